/*
 * Lets a pie slice's two angles be read, written and animated by key, next to the keys its base
 * class handles. A write to either angle also asks for a redraw.
 */
#include "Vantel/widgets/qmxSliceLayer.h"

#include <numbers>

#include "platform/core/Text.h"

bool qmxSliceLayer::needsDisplayForKey(std::string_view key) { return key == "startAngle" || key == "endAngle"; }

platform::BasicAnimation qmxSliceLayer::createArcAnimationForKey(
    const std::string& key, double fromValue, double toValue, std::weak_ptr<platform::LayerAnimationDelegate> delegate) {
  platform::BasicAnimation animation;
  animation.keyPath = key;
  // Read before the target is stored below: a slice caught at 1.2 while turning from 1.0 to 2.0
  // starts again from 1.2, so it does not jump.
  animation.fromValue = presentedValue(key).value_or(fromValue);
  animation.toValue = toValue;
  animation.delegate = std::move(delegate);
  animation.timingFunction = platform::TimingFunction::defaultFunction();
  const platform::BasicAnimation added = addAnimation(animation, key);
  // The animation only changes what is shown, so the slice's own angle must already hold the
  // target when it ends.
  setNumericValue(key, toValue);
  return added;
}

std::string qmxSliceLayer::qmxDescription() const {
  constexpr double pi = std::numbers::pi;
  return platform::format("value:%f, percentage:%0.2f, start:%f, end:%f", value, percentage, startAngle / pi * 180,
                          endAngle / pi * 180);
}

std::optional<double> qmxSliceLayer::numericValue(std::string_view key) const {
  if (key == "startAngle") return startAngle;
  if (key == "endAngle") return endAngle;
  return ShapeLayer::numericValue(key);
}

bool qmxSliceLayer::setNumericValue(std::string_view key, double v) {
  if (key == "startAngle") {
    startAngle = v;
  } else if (key == "endAngle") {
    endAngle = v;
  } else {
    return ShapeLayer::setNumericValue(key, v);
  }
  setNeedsDisplay();
  return true;
}
