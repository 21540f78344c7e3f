#pragma once
// Animations on the one clock. The screen layer shows no frames in between: every
// animation sets its final values at once, is recorded in the animation log where tests
// (and anyone else) can see what was asked, and runs its completion on the main run loop
// when the clock reaches its end (delay + duration, times the repeat count for key
// frames). An animation taken off its layer early completes at once with finished NO.
//
//   Animation::animate(0.3, [&] { view->setAlpha(0); }, [&](bool finished) { view->removeFromSuperview(); });
//
// Kinds:
// - view animation blocks: the changes run at once; the log lists each view and property
//   (frame, bounds, center, transform, alpha, backgroundColor) changed inside the block;
// - key-frame animations of a layer property ("transform"), added with Layer::addAnimation:
//   the view's value stays as it is unless the animation keeps its last value
//   (fillsForwards and not removedOnCompletion), which then is set at once;
// - transitions (fade, push, move in, reveal) of a view's content, added with
//   Layer::addTransition or run around changes with Animation::transition.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/ui/AffineTransform.h"

namespace platform {

class View;

// The platform's numbering.
enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };
enum class AnimationKind { Block, KeyFrame, Transition };
enum class TransitionType { Fade, Push, MoveIn, Reveal };
enum class TransitionSubtype { None, FromRight, FromLeft, FromTop, FromBottom };

// Called with YES when the animation ran to its end, NO when it was taken off early.
using AnimationCompletion = std::function<void(bool finished)>;

struct KeyframeAnimation {
  std::string keyPath = "transform";
  std::vector<AffineTransform> values;
  std::vector<double> keyTimes;  // 0..1, one per value (may be empty)
  double duration = 0.25;
  double repeatCount = 0;  // 0 counts as once
  AnimationCurve curve = AnimationCurve::Linear;
  bool removedOnCompletion = true;
  bool fillsForwards = false;
  AnimationCompletion completion;  // the animation delegate's "did stop"
};

struct Transition {
  TransitionType type = TransitionType::Fade;
  TransitionSubtype subtype = TransitionSubtype::None;
  double duration = 0.25;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  AnimationCompletion completion;
};

// One recorded animation.
struct AnimationRecord {
  struct Change {
    std::weak_ptr<View> view;
    std::string property;  // "frame", "bounds", "center", "transform", "alpha", "backgroundColor"
  };

  uint64_t id = 0;
  AnimationKind kind = AnimationKind::Block;
  double duration = 0;
  double delay = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  Clock::TimePoint start;          // when it was added
  std::weak_ptr<View> view;        // the layer's view (key frames, transitions)
  std::string key;                 // the layer key it was added under
  std::vector<Change> changes;     // blocks: what the changes touched, in order
  KeyframeAnimation keyframes;     // key frames (completion left out)
  TransitionType transitionType = TransitionType::Fade;
  TransitionSubtype transitionSubtype = TransitionSubtype::None;
  bool completed = false;          // its completion has run (or it had none and ended)
  bool finished = false;           // what the completion was told

  // Whether the block changed that property of that view.
  bool changed(const View& view, std::string_view property) const;
};

class Animation {
 public:
  // How many records the log keeps, the oldest dropped first.
  static constexpr size_t kLogLimit = 256;

  static void animate(double duration, double delay, AnimationCurve curve, const std::function<void()>& changes,
                      AnimationCompletion completion = {});
  static void animate(double duration, const std::function<void()>& changes, AnimationCompletion completion = {});
  // A transition of `view`'s content around `changes` (which run at once).
  static void transition(const std::shared_ptr<View>& view, const Transition& transition,
                         const std::function<void()>& changes = {});

  // While off, blocks run their changes unrecorded and complete on the next turn of the
  // main loop (finished YES).
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);

  // The log, oldest first, with the state of each record now.
  static std::vector<AnimationRecord> records();
  static std::vector<AnimationRecord> recordsFor(const View& view);
  static void clearRecords();

  // For the screen layer: a view's animatable property changed (recorded while a block
  // runs its changes).
  static void noteChange(View& view, std::string_view property);

 private:
  friend class Layer;

  // Records the animation and schedules its end on the clock; its id.
  static uint64_t begin(AnimationRecord record, AnimationCompletion completion, double seconds);
  // Ends it now, as taken off (finished NO), when it has not ended yet.
  static void stop(uint64_t id);
  static bool isRunning(uint64_t id);
};

}  // namespace platform
