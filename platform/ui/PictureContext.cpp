#include "platform/ui/PictureContext.h"

#include <string>

#include "platform/ui/AttributedString.h"

namespace platform {

void PictureContext::replay(Context& context) const {
  context.save();
  for (const auto& operation : operations_) operation(context);
  context.restore();
}

void PictureContext::save() {
  operations_.push_back([](Context& c) { c.save(); });
}

void PictureContext::restore() {
  operations_.push_back([](Context& c) { c.restore(); });
}

void PictureContext::translate(double dx, double dy) {
  operations_.push_back([dx, dy](Context& c) { c.translate(dx, dy); });
}

void PictureContext::concat(const AffineTransform& transform) {
  operations_.push_back([transform](Context& c) { c.concat(transform); });
}

void PictureContext::setAlpha(double alpha) {
  operations_.push_back([alpha](Context& c) { c.setAlpha(alpha); });
}

void PictureContext::setBlendMode(BlendMode mode) {
  operations_.push_back([mode](Context& c) { c.setBlendMode(mode); });
}

void PictureContext::clip(const Rect& rect, double cornerRadius) {
  operations_.push_back([rect, cornerRadius](Context& c) { c.clip(rect, cornerRadius); });
}

void PictureContext::fillRect(const Rect& rect, const Color& color, double cornerRadius) {
  operations_.push_back([rect, color, cornerRadius](Context& c) { c.fillRect(rect, color, cornerRadius); });
}

void PictureContext::strokeRect(const Rect& rect, const Color& color, double lineWidth, double cornerRadius) {
  operations_.push_back(
      [rect, color, lineWidth, cornerRadius](Context& c) { c.strokeRect(rect, color, lineWidth, cornerRadius); });
}

void PictureContext::fillAndEdgeRects(std::span<const Rect> rects, std::span<const Color> colors, double lineWidth) {
  operations_.push_back([rects = std::vector<Rect>(rects.begin(), rects.end()),
                         colors = std::vector<Color>(colors.begin(), colors.end()),
                         lineWidth](Context& c) { c.fillAndEdgeRects(rects, colors, lineWidth); });
}

void PictureContext::fillRects(std::span<const Rect> rects, const Color& color) {
  operations_.push_back(
      [rects = std::vector<Rect>(rects.begin(), rects.end()), color](Context& c) { c.fillRects(rects, color); });
}

void PictureContext::drawLine(Point from, Point to, const Color& color, double lineWidth) {
  operations_.push_back([from, to, color, lineWidth](Context& c) { c.drawLine(from, to, color, lineWidth); });
}

void PictureContext::drawShadow(const Rect& rect, const Color& color, double blur, double cornerRadius) {
  operations_.push_back(
      [rect, color, blur, cornerRadius](Context& c) { c.drawShadow(rect, color, blur, cornerRadius); });
}

void PictureContext::drawImage(const Image& image, const Rect& rect) {
  operations_.push_back([image = &image, rect](Context& c) { c.drawImage(*image, rect); });
}

void PictureContext::drawText(std::string_view text, const Rect& rect, const TextStyle& style) {
  operations_.push_back([text = std::string(text), rect, style](Context& c) { c.drawText(text, rect, style); });
}

void PictureContext::drawAttributedText(const AttributedString& text, const Rect& rect, const TextStyle& style) {
  operations_.push_back([text, rect, style](Context& c) { c.drawAttributedText(text, rect, style); });
}

void PictureContext::fillPath(const Path& path, const Color& color, FillRule rule) {
  operations_.push_back([path, color, rule](Context& c) { c.fillPath(path, color, rule); });
}

void PictureContext::strokePath(const Path& path, const Color& color, const StrokeStyle& style) {
  operations_.push_back([path, color, style](Context& c) { c.strokePath(path, color, style); });
}

}  // namespace platform
