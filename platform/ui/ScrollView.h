#pragma once
// ScrollView: a view whose bounds origin is the content offset, so the subviews
// (the content) move as it scrolls. Setting the offset takes effect at once; an animated
// scroll reports its end to the delegate when its time on the clock is up.
//
// A finger drags it through beginDragging / dragBy / endDragging (the table view feeds
// them from its touches; tests call them directly). While dragging, the content follows
// the finger, held to the scroll limits, or past them at half the pace where it bounces.
// On release with a speed the view works out where it comes to rest (the next page when
// paging), lets the delegate move that place, and decelerates there in steps of the
// clock's timers; a view released outside its limits springs back the same way. Every
// move of the offset, also each step, goes through the virtual setContentOffset.
// The delegate (not retained) hears of scrolling, dragging, deceleration, the end of an
// animated scroll and scroll-to-top. Indicators show while the view moves and when
// flashed, as two thin bars along the right and bottom edges.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/Timer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace platform {

// The platform's numbering.
enum class ScrollViewIndicatorStyle { Default = 0, Black = 1, White = 2 };

class ScrollView : public View {
 public:
  QMX_VIEW(ScrollView, View)

  // Length of an animated scroll and of the springing back to a page or an edge, seconds.
  static constexpr double kScrollAnimationDuration = 0.3;
  // Time between two deceleration steps, seconds.
  static constexpr double kDecelerationStep = 1.0 / 60;
  // How long flashed indicators stay, seconds.
  static constexpr double kIndicatorFlashDuration = 0.5;
  // A release slower than this (points per second) turns no page.
  static constexpr double kPagingSpeed = 250;

  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets) { contentInset_ = insets; }
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset) { setContentOffset(offset, false); }
  // Tells the delegate it scrolled when the offset changed; animated, it also reports
  // the end of the scroll after kScrollAnimationDuration on the clock.
  virtual void setContentOffset(Point offset, bool animated);
  // The animated flag of the last setContentOffset.
  bool lastOffsetAnimated() const { return lastOffsetAnimated_; }
  // Scrolls the least needed to bring the rectangle of the content into view.
  void scrollRectToVisible(const Rect& rect, bool animated);
  // The offsets the view rests within: from minus the top/left insets to the content's
  // end plus the bottom/right insets less the bounds (never below the start).
  Point minContentOffset() const;
  Point maxContentOffset() const;

  // Not retained.
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  // Bounce on an axis whose content fits the bounds (it cannot scroll otherwise).
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  // A drag that starts mostly along one axis stays on that axis until it ends.
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  // Kept for the views that set them; touches reach the content as they come.
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool on) { delaysContentTouches_ = on; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool on) { canCancelContentTouches_ = on; }

  bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
  void setShowsHorizontalScrollIndicator(bool on);
  bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
  void setShowsVerticalScrollIndicator(bool on);
  ScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
  void setIndicatorStyle(ScrollViewIndicatorStyle style);
  // Shows the indicators of the scrollable axes for kIndicatorFlashDuration.
  void flashScrollIndicators();
  // The indicator bars on show (the vertical one first), or nothing: in the view's
  // coordinates, i.e. over the content in sight.
  std::shared_ptr<View> verticalScrollIndicator() const;
  std::shared_ptr<View> horizontalScrollIndicator() const;

  // ---- the finger ----
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  // A finger takes the view: deceleration stops; the delegate hears that dragging begins.
  // False (nothing happens) when scrolling is off.
  bool beginDragging();
  // The finger moved by `distance` (in the view's coordinates): the content follows it.
  void dragBy(Point distance);
  // The finger lifts moving at `velocity` (points per second, in the direction the
  // offset grows; the opposite of the finger's direction).
  void endDragging(Point velocity);
  // A whole drag: begins, moves by `distance` in one step, releases at `velocity`.
  bool drag(Point distance, Point velocity = {});
  // A tap on the status bar: scrolls to the top, animated, when the view scrolls to the
  // top and its delegate agrees; the delegate hears of it once the scroll has ended.
  bool scrollToTop();

 protected:
  ScrollView() = default;
  void layoutSubviews() override;
  // After the content offset changed, before the delegate hears of it.
  virtual void contentOffsetDidChange() {}

 private:
  struct Motion {
    Point from;
    Point to;
    Clock::TimePoint start;
    double duration = 0;
  };

  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  Point clampOffset(Point offset) const;
  Point restingOffset(Point velocity) const;
  void startDeceleration(Point target, double duration);
  void stepDeceleration();
  void stopDeceleration();
  void showIndicators(bool show);
  void updateIndicators();
  void scheduleIndicatorHide(double delay);

  Size contentSize_;
  EdgeInsets contentInset_;
  bool lastOffsetAnimated_ = false;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool directionalLock_ = false;
  bool scrollsToTop_ = true;
  bool delaysContentTouches_ = true;
  bool canCancelContentTouches_ = true;
  bool showsHorizontalIndicator_ = true;
  bool showsVerticalIndicator_ = true;
  ScrollViewIndicatorStyle indicatorStyle_ = ScrollViewIndicatorStyle::Default;
  std::weak_ptr<ScrollViewDelegate> delegate_;

  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  Point dragStart_;            // the offset when the finger took the view
  enum class Lock { None, Undecided, Horizontal, Vertical } lock_ = Lock::None;
  Motion motion_;
  std::shared_ptr<Timer> stepTimer_;
  std::shared_ptr<Timer> indicatorTimer_;
  uint64_t animatedScroll_ = 0;  // the animated scroll whose end is still to be told
  bool scrollingToTop_ = false;
  std::shared_ptr<View> verticalIndicator_;
  std::shared_ptr<View> horizontalIndicator_;
  bool indicatorsShown_ = false;
};

}  // namespace platform
