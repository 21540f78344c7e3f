#pragma once
// qmxSliceLayer: one slice of a pie chart: a shape layer whose path the chart draws from
// its animatable "startAngle" and "endAngle" (radians, the chart's start angle included),
// with the slice's value, its share of the sum, whether it is moved out as selected, and
// its info text. Its first sublayer is its label.

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/LayerAnimation.h"
#include "platform/ui/ShapeLayer.h"

class qmxSliceLayer : public platform::ShapeLayer {
 public:
  double value = 0;
  double percentage = 0;  // value / sum, 0 to 1
  double startAngle = 0;
  double endAngle = 0;
  bool isSelected = false;
  std::string text;

  // The keys whose change redraws the slice.
  static bool needsDisplayForKey(std::string_view key);

  // Animates the key from what the slice shows (the given from-value while it has not been
  // shown) to the to-value over the enclosing transaction's duration on the default curve,
  // replacing a running animation of the key, and makes the to-value the slice's own.
  platform::BasicAnimation createArcAnimationForKey(const std::string& key, double fromValue, double toValue,
                                                    std::weak_ptr<platform::LayerAnimationDelegate> delegate);
  // "value:%f, percentage:%0.2f, start:%f, end:%f", the angles in degrees.
  std::string qmxDescription() const;

  std::optional<double> numericValue(std::string_view key) const override;
  bool setNumericValue(std::string_view key, double value) override;

 protected:
  qmxSliceLayer() = default;

 private:
  friend class platform::LayerNode;
};
