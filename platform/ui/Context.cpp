/*
 * Supplies the fallbacks for contexts that do not override them: attributed text is drawn plain,
 * paths draw nothing, and a picture is kept as operations that are replayed later.
 */
#include "platform/ui/Context.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/AttributedString.h"
#include "platform/ui/PictureContext.h"

namespace platform {

std::vector<double> StrokeStyle::effectiveDash() const {
  // An empty list fails the second test, as does {0, 0}; {4, 0} passes both and is returned
  // unchanged.
  const bool usable = std::all_of(dash.begin(), dash.end(), [](double d) { return std::isfinite(d) && d >= 0; }) &&
                      std::any_of(dash.begin(), dash.end(), [](double d) { return d > 0; });
  return usable ? dash : std::vector<double>{};
}

void Context::drawAttributedText(const AttributedString& text, const Rect& rect, const TextStyle& style) {
  drawText(text.string(), rect, style);
}

// A context that has no paths of its own draws none.
void Context::fillPath(const Path& path, const Color& color, FillRule rule) {
  (void)path;
  (void)color;
  (void)rule;
}

void Context::strokePath(const Path& path, const Color& color, const StrokeStyle& style) {
  (void)path;
  (void)color;
  (void)style;
}

std::unique_ptr<Context> Context::makePicture(Size size) const {
  (void)size;
  return std::make_unique<PictureContext>();
}

bool Context::drawPicture(const Context& picture, Point origin) {
  // Only a picture of recorded operations can be replayed here. The type is tested before save(),
  // so a refusal leaves this context's state untouched.
  const auto* kept = dynamic_cast<const PictureContext*>(&picture);
  if (kept == nullptr) return false;
  save();
  translate(origin.x, origin.y);
  kept->replay(*this);
  restore();
  return true;
}

}  // namespace platform
