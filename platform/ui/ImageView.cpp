/*
 * Draws one image inside a view, placed by the view's content mode. setImage stores the picture
 * and asks for a redraw; drawRect then passes the image's size and the view's bounds to
 * contentRect, and drawImage fills the resulting rectangle. Without an image nothing is drawn.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/ui/Context.h"

namespace platform {

std::shared_ptr<ImageView> ImageView::withImage(std::shared_ptr<const Image> image) {
  const Size size = image ? image->size() : Size{};
  auto view = View::create<ImageView>(Rect({0, 0}, size));
  view->setImage(std::move(image));
  return view;
}

void ImageView::init(const Rect& frame) {
  View::init(frame);
  setUserInteractionEnabled(false);
}

// Compares pointers, not pixels; null clears the picture.
void ImageView::setImage(std::shared_ptr<const Image> image) {
  if (image == image_) return;
  image_ = std::move(image);
  setNeedsDisplay();
}

// Settles the size first, then the place. A 200x100 image in 100x100 bounds fits at half size as
// 100x50 with y 25, and fills at full size as 200x100 with x -50, overhanging both sides alike.
Rect ImageView::contentRect(ContentMode mode, Size size, const Rect& bounds) {
  const double bw = bounds.size.width;
  const double bh = bounds.size.height;
  double w = size.width;
  double h = size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // An image without area would divide by zero below.
      if (w <= 0 || h <= 0) return bounds;
      const double sx = bw / w;
      const double sy = bh / h;
      const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      w *= s;
      h *= s;
      break;
    }
    default: break;
  }
  // Horizontal and vertical placement: 0 leading, 0.5 centre, 1 trailing.
  double fx = 0.5;
  double fy = 0.5;
  switch (mode) {
    case ContentMode::Top: fy = 0; break;
    case ContentMode::Bottom: fy = 1; break;
    case ContentMode::Left: fx = 0; break;
    case ContentMode::Right: fx = 1; break;
    case ContentMode::TopLeft: fx = 0; fy = 0; break;
    case ContentMode::TopRight: fx = 1; fy = 0; break;
    case ContentMode::BottomLeft: fx = 0; fy = 1; break;
    case ContentMode::BottomRight: fx = 1; fy = 1; break;
    default: break;
  }
  return Rect(bounds.origin.x + (bw - w) * fx, bounds.origin.y + (bh - h) * fy, w, h);
}

Size ImageView::sizeThatFits(Size size) const {
  (void)size;
  return image_ ? image_->size() : Size{};
}

void ImageView::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  if (image_) drawImage(context, *image_, contentRect(contentMode(), image_->size(), bounds()));
}

}  // namespace platform
