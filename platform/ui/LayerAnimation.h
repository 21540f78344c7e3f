#pragma once
// Animations of a layer's own numeric keys ("startAngle", "endAngle", "zPosition", ...)
// from one value to another, added to a LayerNode under a key. Unlike the view
// animations of Animation.h these are shown in between: the layer's presented value of
// the key follows the timing curve on the one clock while the animation runs, and the
// model value (the one the code set) shows once it has ended.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Clock.h"

namespace platform {

// A timing curve: the cubic Bézier from (0, 0) to (1, 1) through two control points,
// mapping the share of time gone to the share of the change made.
struct TimingFunction {
  double c1x = 0.25, c1y = 0.1, c2x = 0.25, c2y = 1.0;

  // The platform's default curve (a gentle ease in and out).
  static TimingFunction defaultFunction() { return {}; }
  static TimingFunction linear() { return {0, 0, 1, 1}; }
  static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
  static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
  static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

  // The share of the change at the share of time t (clamped to 0..1).
  double valueAt(double t) const;

  friend bool operator==(const TimingFunction&, const TimingFunction&) = default;
};

struct BasicAnimation;

// Told when an animation starts (when it is added) and stops: finished YES when it ran
// to its end, NO when it was replaced, removed, or its layer left the tree.
class LayerAnimationDelegate {
 public:
  virtual ~LayerAnimationDelegate() = default;
  virtual void animationDidStart(const BasicAnimation& animation) { (void)animation; }
  virtual void animationDidStop(const BasicAnimation& animation, bool finished) {
    (void)animation;
    (void)finished;
  }
};

struct BasicAnimation {
  std::string keyPath;
  // Missing: the presented value when added / the model value.
  std::optional<double> fromValue;
  std::optional<double> toValue;
  // Missing: the duration of the innermost open transaction (see Transaction.h).
  std::optional<double> duration;
  TimingFunction timingFunction = TimingFunction::defaultFunction();
  std::weak_ptr<LayerAnimationDelegate> delegate;  // not retained

  // Set when added: a number no other animation has, and when it began.
  uint64_t id = 0;
  Clock::TimePoint beginTime;
};

}  // namespace platform
