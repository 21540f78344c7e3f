#include "platform/ui/ViewRenderer.h"

#include <algorithm>

#include "platform/ui/CairoContext.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

void drawNode(View& view, Context& context, double parentAlpha) {
  if (view.isHidden() || view.alpha() <= 0) return;
  const double alpha = parentAlpha * view.alpha();
  const Rect b = view.bounds();
  const Layer& layer = view.layer();

  context.save();
  context.setAlpha(alpha);
  context.translate(-b.origin.x, -b.origin.y);
  if (const auto& background = view.backgroundColor()) context.fillRect(b, *background, layer.cornerRadius());
  if (layer.masksToBounds()) context.clip(b, layer.cornerRadius());

  context.save();
  context.clip(b);
  view.drawRect(context, b);
  context.restore();

  for (const auto& sub : std::vector(view.subviews())) {
    context.save();
    if (sub->transform().isIdentity()) {
      context.translate(sub->frame().origin.x, sub->frame().origin.y);
    } else {
      const Point c = sub->center();
      const Size s = sub->bounds().size;
      context.translate(c.x, c.y);
      context.concat(sub->transform());
      context.translate(-s.width / 2, -s.height / 2);
    }
    drawNode(*sub, context, alpha);
    context.restore();
  }

  if (const double w = layer.borderWidth(); w > 0) {
    context.setAlpha(alpha);
    context.strokeRect(b.insetBy(w / 2, w / 2), layer.borderColor(), w, std::max(0.0, layer.cornerRadius() - w / 2));
  }
  context.restore();
  view.clearNeedsDisplay();
}

}  // namespace

void drawViewTree(View& view, Context& context) {
  view.layoutIfNeeded();
  drawNode(view, context, 1);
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
