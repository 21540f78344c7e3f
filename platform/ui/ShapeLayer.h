#pragma once
// ShapeLayer: a layer that draws a path in its own coordinates, filled and then stroked.
// By default the fill is black and there is no stroke.

#include <optional>

#include "platform/ui/Context.h"
#include "platform/ui/LayerNode.h"
#include "platform/ui/Path.h"

namespace platform {

class ShapeLayer : public LayerNode {
 public:
  const Path& path() const { return path_; }
  void setPath(Path path);
  // Nothing: not filled.
  const std::optional<Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<Color> color);
  FillRule fillRule() const { return fillRule_; }
  void setFillRule(FillRule rule);
  // Nothing: not stroked.
  const std::optional<Color>& strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<Color> color);
  double lineWidth() const { return stroke_.lineWidth; }
  void setLineWidth(double width);
  LineJoin lineJoin() const { return stroke_.join; }
  void setLineJoin(LineJoin join);
  const std::vector<double>& lineDashPattern() const { return stroke_.dash; }
  void setLineDashPattern(std::vector<double> dash, double phase = 0);
  const StrokeStyle& strokeStyle() const { return stroke_; }

  void drawInContext(Context& context) const override;
  std::optional<double> numericValue(std::string_view key) const override;
  bool setNumericValue(std::string_view key, double value) override;

 protected:
  ShapeLayer() = default;

 private:
  friend class LayerNode;

  Path path_;
  std::optional<Color> fillColor_ = Color::black();
  FillRule fillRule_ = FillRule::NonZero;
  std::optional<Color> strokeColor_;
  StrokeStyle stroke_;
};

}  // namespace platform
