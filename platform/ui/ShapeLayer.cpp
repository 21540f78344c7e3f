/*
 * Holds a path with its fill and stroke settings and paints them on request. Setters report
 * through changed() only when a value differs, except the dash pattern, which reports on each
 * call. The line width can also be reached by name, for code that works with numeric keys.
 */
#include "platform/ui/ShapeLayer.h"

namespace platform {

void ShapeLayer::setPath(Path path) {
  if (path_ == path) return;
  path_ = std::move(path);
  changed();
}

void ShapeLayer::setFillColor(std::optional<Color> color) {
  if (fillColor_ == color) return;
  fillColor_ = std::move(color);
  changed();
}

void ShapeLayer::setFillRule(FillRule rule) {
  if (fillRule_ == rule) return;
  fillRule_ = rule;
  changed();
}

void ShapeLayer::setStrokeColor(std::optional<Color> color) {
  if (strokeColor_ == color) return;
  strokeColor_ = std::move(color);
  changed();
}

void ShapeLayer::setLineWidth(double width) {
  if (stroke_.lineWidth == width) return;
  stroke_.lineWidth = width;
  changed();
}

void ShapeLayer::setLineJoin(LineJoin join) {
  if (stroke_.join == join) return;
  stroke_.join = join;
  changed();
}

void ShapeLayer::setLineDashPattern(std::vector<double> dash, double phase) {
  stroke_.dash = std::move(dash);
  stroke_.dashPhase = phase;
  changed();
}

// The fill goes first so that the stroke stays visible on top of it. An unset colour skips its
// part, as does a line width of zero or less for the stroke.
void ShapeLayer::drawInContext(Context& context) const {
  if (path_.isEmpty()) return;
  if (fillColor_) context.fillPath(path_, *fillColor_, fillRule_);
  if (strokeColor_ && stroke_.lineWidth > 0) context.strokePath(path_, *strokeColor_, stroke_);
}

std::optional<double> ShapeLayer::numericValue(std::string_view key) const {
  if (key == "lineWidth") return stroke_.lineWidth;
  return LayerNode::numericValue(key);
}

bool ShapeLayer::setNumericValue(std::string_view key, double value) {
  if (key == "lineWidth") {
    // Goes through the setter, so an equal value reports no change.
    setLineWidth(value);
    return true;
  }
  return LayerNode::setNumericValue(key, value);
}

}  // namespace platform
