#pragma once
// QMXUIScrollView: the scroll view of a quote grid's title strip, fixed-column strip and
// data area. With direction locking on (singleScroll), the first move of a drag or a
// deceleration decides the axis: more across than down locks the vertical offset,
// anything else (equal movement too) locks the horizontal one, until the grid releases
// the lock at the scroll's end. Every change of the offset, by the finger, by a
// deceleration step or by the grid keeping its parts in step, passes the lock, and a
// negative horizontal offset is never taken.
//
// Main thread only, like every view.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/ScrollView.h"

// Declared for the grid frame, which adopts it; nothing sends it.
class qmxUIScrollViewDelegate {
 public:
  virtual ~qmxUIScrollViewDelegate() = default;
  // Nothing: the delegate does not answer.
  virtual std::optional<bool> qmxGestureRecognizerShouldBegin(const std::shared_ptr<platform::Object>& recognizer) {
    (void)recognizer;
    return std::nullopt;
  }
};

class QMXUIScrollView : public platform::ScrollView {
 public:
  QMX_VIEW(QMXUIScrollView, platform::ScrollView)

  // The lock states of orientationScroll.
  static constexpr int64_t kLockFree = 0;
  static constexpr int64_t kLockWaiting = -1;
  static constexpr int64_t kLockHorizontal = 1;  // the vertical offset is pinned
  static constexpr int64_t kLockVertical = 2;    // the horizontal offset is pinned

  bool singleScroll() const { return singleScroll_; }
  void setSingleScroll(bool on) { singleScroll_ = on; }
  int64_t orientationScroll() const { return orientationScroll_; }
  void setOrientationScroll(int64_t orientation) { orientationScroll_ = orientation; }
  // Not retained.
  std::shared_ptr<qmxUIScrollViewDelegate> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<qmxUIScrollViewDelegate> delegate) { qmxDelegate_ = std::move(delegate); }

  // Arms the lock: the next offset change decides it, measured from the offset now.
  void CatchStarPoint();
  // Frees the lock and takes the offset now as the start point.
  void ReleaseStarPoint();
  // Decides an armed lock from the move to `point`; nothing without singleScroll.
  void SetStarPoint(platform::Point point);

  using platform::ScrollView::setContentOffset;
  void setContentOffset(platform::Point offset, bool animated) override;

 protected:
  QMXUIScrollView() = default;
  void init(const platform::Rect& frame) override;

 private:
  bool singleScroll_ = false;
  int64_t orientationScroll_ = kLockFree;
  platform::Point startPoint_;  // the offset when the drag or the deceleration began
  std::weak_ptr<qmxUIScrollViewDelegate> qmxDelegate_;
};
