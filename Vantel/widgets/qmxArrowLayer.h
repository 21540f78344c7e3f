#pragma once
// qmxArrowLayer: the small pointer triangle of a pie slice's info callout, drawn in the
// slice's colour in one of four forms chosen by where the slice lies on the circle.

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/TextLayer.h"

class qmxArrowLayer : public platform::TextLayer {
 public:
  const std::optional<platform::Color>& drawColor() const { return drawColor_; }
  void setDrawColor(std::optional<platform::Color> color);
  int nPosition() const { return nPosition_; }
  void setNPosition(int position);

  // The text layer's own content, then the triangle filled and outlined in drawColor
  // (none without one); a form other than 0 to 3 draws no triangle.
  void drawInContext(platform::Context& context) const override;

 protected:
  qmxArrowLayer() = default;

 private:
  friend class platform::LayerNode;

  std::optional<platform::Color> drawColor_;
  int nPosition_ = 0;
};
