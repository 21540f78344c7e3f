#include "platform/ui/ViewRenderer.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/ui/CairoContext.h"
#include "platform/ui/LayerNode.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// Whether a subview can leave a mark inside `visible` (its parent's coordinates, grown by
// a point so that anti-aliased edges shared with the clip still count).
bool mayShow(const View& sub, const Rect& visible) {
  const Rect f = sub.frame();
  return f.minX() <= visible.maxX() + 1 && f.maxX() >= visible.minX() - 1 && f.minY() <= visible.maxY() + 1 &&
         f.maxY() >= visible.minY() - 1;
}

// Under everything else of the view. A layer that masks to bounds would clip it away.
void drawShadow(const Layer& layer, const Rect& bounds, Context& context) {
  if (layer.shadowOpacity() <= 0 || !layer.shadowColor() || layer.masksToBounds()) return;
  const Color& c = *layer.shadowColor();
  const Color color = c.isPattern() ? c : c.withAlpha(c.alpha() * std::min(1.0, layer.shadowOpacity()));
  const Rect shape = layer.shadowPath() ? *layer.shadowPath() : bounds;
  const Size offset = layer.shadowOffset();
  context.drawShadow(shape.offsetBy(offset.width, offset.height), color, layer.shadowRadius(),
                     layer.shadowPath() ? 0 : layer.cornerRadius());
}

// `visible`: the part of this view's bounds that clipping ancestors let through, or none
// when nothing clips it (or a transform makes the part no longer a rectangle).
// `saved`: the caller saved the context's state just before and restores it just after,
// so the view's changes to it need no bracket of their own.
void drawNode(View& view, Context& context, double parentAlpha, std::optional<Rect> visible, bool saved) {
  if (view.isHidden() || view.alpha() <= 0) return;
  const double alpha = parentAlpha * view.alpha();
  const Rect b = view.bounds();
  const Layer& layer = view.layer();

  if (!saved) context.save();
  context.setAlpha(alpha);
  if (b.origin.x != 0 || b.origin.y != 0) context.translate(-b.origin.x, -b.origin.y);
  drawShadow(layer, b, context);
  if (const auto& background = view.backgroundColor()) context.fillRect(b, *background, layer.cornerRadius());
  if (layer.masksToBounds()) {
    context.clip(b, layer.cornerRadius());
    visible = visible ? visible->intersection(b) : b;
  }

  context.save();
  context.clip(b);
  view.drawRect(context, b);
  context.restore();
  const LayerNode* sublayers = layer.sublayerRootIfMade();
  if (sublayers) sublayers->renderSublayers(context, LayerNode::ZRange::BelowZero);

  // By index, so drawing code that changes the subviews cannot invalidate the walk.
  const auto& subviews = view.subviews();
  for (size_t i = 0; i < subviews.size(); ++i) {
    const View& candidate = *subviews[i];
    if (candidate.isHidden()) continue;
    const bool identity = candidate.transform().isIdentity();
    // A subview that clips, or has no subviews, draws only inside its frame: when that is
    // out of sight (a row scrolled away in a long list) it is not walked at all.
    if (visible && identity && (candidate.clipsToBounds() || candidate.subviews().empty())) {
      if (visible->isNull() || !mayShow(candidate, *visible)) continue;
    }
    std::shared_ptr<View> sub = subviews[i];
    std::optional<Rect> subVisible;
    context.save();
    if (identity) {
      const Rect f = sub->frame();
      const Point o = sub->bounds().origin;
      context.translate(f.origin.x, f.origin.y);
      if (visible) subVisible = visible->offsetBy(o.x - f.origin.x, o.y - f.origin.y);
    } else {
      const Point c = sub->center();
      const Size s = sub->bounds().size;
      context.translate(c.x, c.y);
      context.concat(sub->transform());
      context.translate(-s.width / 2, -s.height / 2);
    }
    drawNode(*sub, context, alpha, subVisible, true);
    context.restore();
  }

  if (sublayers) {
    context.setAlpha(alpha);
    sublayers->renderSublayers(context, LayerNode::ZRange::ZeroAndAbove);
  }

  if (view.drawsOverSubviews()) {
    context.save();
    context.setAlpha(alpha);
    context.clip(b);
    view.drawOverSubviews(context, b);
    context.restore();
  }

  if (const double w = layer.borderWidth(); w > 0) {
    context.setAlpha(alpha);
    context.strokeRect(b.insetBy(w / 2, w / 2), layer.borderColor(), w, std::max(0.0, layer.cornerRadius() - w / 2));
  }
  if (!saved) context.restore();
  view.clearNeedsDisplay();
}

}  // namespace

namespace {
thread_local uint64_t t_openPass = 0;
std::atomic<uint64_t> g_lastPass{0};
}  // namespace

DrawingPass::DrawingPass() : outermost_(t_openPass == 0) {
  if (outermost_) t_openPass = ++g_lastPass;
}

DrawingPass::~DrawingPass() {
  if (outermost_) t_openPass = 0;
}

uint64_t DrawingPass::current() { return t_openPass; }

void drawViewTree(View& view, Context& context) {
  const DrawingPass pass;
  view.layoutIfNeeded();
  drawNode(view, context, 1, std::nullopt, false);
}

std::shared_ptr<Image> renderToImage(View& view, double scale) {
  view.layoutIfNeeded();
  CairoContext context(view.bounds().size, scale);
  if (!context.isValid()) return nullptr;
  drawViewTree(view, context);
  return context.image();
}

bool renderToPNG(View& view, const std::string& path, double scale) {
  std::shared_ptr<Image> image = renderToImage(view, scale);
  return image && image->writePNG(path);
}

}  // namespace platform
