/*
 * Turns drags, releases and programmatic scrolls into changes of the bounds origin, all through
 * setContentOffset, which also moves the indicator bars and tells the delegate. A drag runs
 * beginDragging, dragBy, endDragging; the release picks a resting offset, lets the delegate move
 * it, and a repeating timer then eases the content there. A new drag or a scroll to the top stops
 * a running deceleration. Timers hold the view weakly, and methods with work left after a delegate
 * call hold a shared pointer to it.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animation.h"

namespace platform {

namespace {

// Indicator bars: thickness, distance from the edges, shortest length.
constexpr double kIndicatorThickness = 3;
constexpr double kIndicatorMargin = 2;
constexpr double kIndicatorMinLength = 7;
// A free release comes to rest where an easing-out from the release speed ends; its time
// lies within these bounds (seconds).
constexpr double kMinDecelerationTime = 0.2;
constexpr double kMaxDecelerationTime = 3;

// Where one axis goes when the finger moves the content by `d` from `cur`: within the
// limits at full pace, beyond them at half pace when the view bounces, else not at all.
double follow(double cur, double d, double lo, double hi, bool bounce) {
  // The offset moves against the finger. With limits from 0, cur 10 and d 30 the target is -20;
  // the bouncing view covers the 10 points to the limit in full and half of the other 20, ending
  // at -10.
  const double target = cur - d;
  if (!bounce) return std::clamp(target, lo, std::max(lo, hi));
  if (target < lo) {
    // Already beyond the limit, the base is the current offset, so only the new movement is halved
    // and not the overshoot from earlier calls.
    const double base = std::min(cur, lo);
    return base - (base - target) / 2;
  }
  if (target > hi) {
    const double base = std::max(cur, hi);
    return base + (target - base) / 2;
  }
  return target;
}

// The page an axis comes to rest on: one page on from where the drag began in the
// direction of a fast enough release, else the nearest one.
double pageTarget(double offset, double start, double velocity, double page, double lo, double hi) {
  if (page <= 0) return std::clamp(offset, lo, hi);
  const double at = offset / page;
  // A drag that began between two pages counts from the nearer one.
  const double startPage = std::round(start / page);
  double target = std::round(at);
  // With pages of 320 and a drag from 320 to 400, at is 1.25: a slow release goes back to page 1,
  // a fast one forward goes on to page 2.
  if (velocity > ScrollView::kPagingSpeed) target = std::ceil(at);
  else if (velocity < -ScrollView::kPagingSpeed) target = std::floor(at);
  // However far the finger went, one drag turns one page at most: from page 1, an offset of 1000
  // still ends on page 2.
  target = std::clamp(target, startPage - 1, startPage + 1);
  // The last page may be partial, so its start can lie past the limit: with hi at 480, a target of
  // 640 becomes 480.
  return std::clamp(target * page, lo, hi);
}

}  // namespace

ScrollView::~ScrollView() {
  if (stepTimer_) stepTimer_->invalidate();
  if (indicatorTimer_) indicatorTimer_->invalidate();
}

void ScrollView::setContentSize(Size size) {
  // The offset is left alone even if the new size puts it past the limits; the layout pass only
  // refits the bars.
  if (size == contentSize_) return;
  contentSize_ = size;
  setNeedsLayout();
}

Point ScrollView::minContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maxContentOffset() const {
  // Content 1000 high in a view of 480, with insets of 20 above and 10 below, scrolls from -20 to
  // 530. Content of 300 would give -170, so the minimum is used instead: short content has no
  // range, and std::clamp always gets ordered limits.
  const Point lo = minContentOffset();
  return {std::max(lo.x, contentSize_.width + contentInset_.right - bounds().width()),
          std::max(lo.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

Point ScrollView::clampOffset(Point offset) const {
  const Point lo = minContentOffset();
  const Point hi = maxContentOffset();
  return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

bool ScrollView::canScrollHorizontally() const {
  return maxContentOffset().x > minContentOffset().x || (bounces_ && alwaysBounceHorizontal_);
}

bool ScrollView::canScrollVertically() const {
  return maxContentOffset().y > minContentOffset().y || (bounces_ && alwaysBounceVertical_);
}

// Does not clamp, because a bouncing drag has to go past the limits; callers that need a valid
// offset use clampOffset first. The animated flag is recorded even when the offset does not
// change.
void ScrollView::setContentOffset(Point offset, bool animated) {
  lastOffsetAnimated_ = animated;
  const Point old = contentOffset();
  if (offset == old) return;
  const std::shared_ptr<View> keep = sharedView();
  if (animated) {
    // Each animated scroll takes a new number, by which its completion can tell whether a later
    // one has replaced it.
    const uint64_t scroll = ++animatedScroll_;
    const bool toTop = scrollingToTop_;
    // The flag set by scrollToTop is used up here, so that a later scroll is not reported as
    // reaching the top.
    scrollingToTop_ = false;
    std::weak_ptr<View> weak = keep;
    Animation::animate(
        kScrollAnimationDuration, [&] { setBounds(Rect(offset, bounds().size)); },
        [weak, scroll, toTop](bool) {
          auto view = std::static_pointer_cast<ScrollView>(weak.lock());
          // The view is gone or a newer animated scroll has taken over, so this end is not
          // reported.
          if (!view || view->animatedScroll_ != scroll) return;
          view->animatedScroll_ = 0;
          if (auto d = view->delegate()) {
            if (toTop) d->scrollViewDidScrollToTop(*view);
            else d->scrollViewDidEndScrollingAnimation(*view);
          }
        });
  } else {
    setBounds(Rect(offset, bounds().size));
  }
  updateIndicators();
  contentOffsetDidChange();
  // An animated scroll reports this once, here, with the final offset already set.
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  const Rect r = rect.standardized();
  if (r.isNull()) return;
  Point offset = contentOffset();
  const Size size = bounds().size;
  // Moves by the least distance that shows the rect. In a view 100 high at offset 0, a rect from
  // 150 to 180 gives 80, its lower edge on the view's. One from 150 to 350 does not fit, so min
  // picks 150 and its top is shown.
  if (r.minX() < offset.x) offset.x = r.minX();
  else if (r.maxX() > offset.x + size.width) offset.x = std::min(r.minX(), r.maxX() - size.width);
  if (r.minY() < offset.y) offset.y = r.minY();
  else if (r.maxY() > offset.y + size.height) offset.y = std::min(r.minY(), r.maxY() - size.height);
  setContentOffset(clampOffset(offset), animated);
}

bool ScrollView::beginDragging() {
  if (!scrollEnabled_) return false;
  const std::shared_ptr<View> keep = sharedView();
  // Stopped before the start offset is read, so the timer cannot move the content under the finger
  // and paging counts from where the content was caught.
  stopDeceleration();
  tracking_ = true;
  dragging_ = true;
  dragStart_ = contentOffset();
  lock_ = directionalLock_ ? Lock::Undecided : Lock::None;
  showIndicators(true);
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  return true;
}

void ScrollView::dragBy(Point distance) {
  if (!dragging_) return;
  // An axis that cannot scroll is dropped before the lock is chosen, so it cannot win the lock.
  if (!canScrollHorizontally()) distance.x = 0;
  if (!canScrollVertically()) distance.y = 0;
  if (lock_ == Lock::Undecided) {
    // The larger movement decides for the rest of the drag: (3, -8) locks to vertical and loses
    // its 3. Equal distances leave the lock undecided, and that step moves both axes.
    if (std::abs(distance.x) > std::abs(distance.y)) lock_ = Lock::Horizontal;
    else if (std::abs(distance.y) > std::abs(distance.x)) lock_ = Lock::Vertical;
  }
  if (lock_ == Lock::Horizontal) distance.y = 0;
  if (lock_ == Lock::Vertical) distance.x = 0;
  if (distance.x == 0 && distance.y == 0) return;
  const Point cur = contentOffset();
  const Point lo = minContentOffset();
  const Point hi = maxContentOffset();
  setContentOffset(Point{follow(cur.x, distance.x, lo.x, hi.x, bounces_), follow(cur.y, distance.y, lo.y, hi.y, bounces_)},
                   false);
}

Point ScrollView::restingOffset(Point velocity) const {
  const Point offset = contentOffset();
  const Point lo = minContentOffset();
  const Point hi = maxContentOffset();
  if (pagingEnabled_) {
    return {pageTarget(offset.x, dragStart_.x, velocity.x, bounds().width(), lo.x, hi.x),
            pageTarget(offset.y, dragStart_.y, velocity.y, bounds().height(), lo.y, hi.y)};
  }
  // An easing-out that starts at the release speed covers a third of its time times that
  // speed; with the time of half a second per unit of speed it travels speed / 2.
  return clampOffset(Point{offset.x + velocity.x / 2, offset.y + velocity.y / 2});
}

void ScrollView::endDragging(Point velocity) {
  if (!dragging_) return;
  const std::shared_ptr<View> keep = sharedView();
  // Cleared before the delegate is called, so its callbacks already see the drag as over.
  tracking_ = false;
  dragging_ = false;
  if (!canScrollHorizontally() || lock_ == Lock::Vertical) velocity.x = 0;
  if (!canScrollVertically() || lock_ == Lock::Horizontal) velocity.y = 0;
  Point target = restingOffset(velocity);
  const std::shared_ptr<ScrollViewDelegate> d = delegate();
  if (d) {
    d->scrollViewWillEndDragging(*this, velocity, &target);
    // The delegate may have written any offset, so the limits are applied again.
    target = clampOffset(target);
  }
  // A release without speed inside the limits is already at rest. Beyond them the clamped target
  // differs, so the content eases back even at zero speed.
  const bool decelerate = target != contentOffset();
  if (d) d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) {
    scheduleIndicatorHide(kIndicatorFlashDuration);
    return;
  }
  // The delegate is looked up again, as the call before may have replaced it; the start offset is
  // read after this call because the callback may scroll.
  if (auto later = delegate()) later->scrollViewWillBeginDecelerating(*this);
  const Point from = contentOffset();
  const double distance = std::hypot(target.x - from.x, target.y - from.y);
  const double speed = std::hypot(velocity.x, velocity.y);
  double duration = kScrollAnimationDuration;
  // The cubic easing starts at 3 * distance / duration, so this duration makes it start at the
  // release speed: 500 points at 1000 per second take 1.5 seconds. Cut to 20 points by a limit,
  // the 0.06 seconds are raised to the minimum. Slow releases and paging use the fixed time, which
  // also avoids dividing by a speed near zero.
  if (!pagingEnabled_ && speed > 1)
    duration = std::clamp(3 * distance / speed, kMinDecelerationTime, kMaxDecelerationTime);
  startDeceleration(target, duration);
}

bool ScrollView::drag(Point distance, Point velocity) {
  if (!beginDragging()) return false;
  dragBy(distance);
  endDragging(velocity);
  return true;
}

void ScrollView::startDeceleration(Point target, double duration) {
  decelerating_ = true;
  // Start and time are stored so that each step works out its position from the clock; late or
  // missed ticks do not add up to an error.
  motion_ = Motion{contentOffset(), target, Clock::shared().now(), duration};
  std::weak_ptr<View> weak = sharedView();
  stepTimer_ = Timer::scheduled(kDecelerationStep, true, [weak] {
    if (auto view = std::static_pointer_cast<ScrollView>(weak.lock())) view->stepDeceleration();
  });
}

void ScrollView::stepDeceleration() {
  if (!decelerating_) return;
  const std::shared_ptr<View> keep = sharedView();
  const double t = Clock::toSeconds(Clock::shared().now() - motion_.start) / motion_.duration;
  if (t >= 1) {
    // Stopped before the last move, so the delegate sees the deceleration as over; motion_ is
    // still intact, and setting its end exactly leaves no rounding remainder.
    stopDeceleration();
    setContentOffset(motion_.to, false);
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    scheduleIndicatorHide(kIndicatorFlashDuration);
    return;
  }
  // Easing out: fast at first, slowing to rest.
  const double f = 1 - std::pow(1 - t, 3);
  // Halfway through the time, f is 1 - 0.125 = 0.875, so a run from 0 to 800 is already at 700.
  setContentOffset(Point{motion_.from.x + (motion_.to.x - motion_.from.x) * f,
                         motion_.from.y + (motion_.to.y - motion_.from.y) * f},
                   false);
}

// Calls no delegate method; reporting the end is left to stepDeceleration, when the motion runs
// its full time.
void ScrollView::stopDeceleration() {
  decelerating_ = false;
  if (stepTimer_) stepTimer_->invalidate();
  stepTimer_.reset();
}

bool ScrollView::scrollToTop() {
  if (!scrollsToTop_) return false;
  const std::shared_ptr<View> keep = sharedView();
  if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return false;
  stopDeceleration();
  const Point target{contentOffset().x, minContentOffset().y};
  // Already at the top there is no animation whose completion could report, so the delegate is
  // told at once.
  if (target == contentOffset()) {
    if (auto d = delegate()) d->scrollViewDidScrollToTop(*this);
    return true;
  }
  scrollingToTop_ = true;
  setContentOffset(target, true);
  return true;
}

// ---- indicators ----

void ScrollView::setShowsHorizontalScrollIndicator(bool on) {
  if (on == showsHorizontalIndicator_) return;
  showsHorizontalIndicator_ = on;
  updateIndicators();
}

void ScrollView::setShowsVerticalScrollIndicator(bool on) {
  if (on == showsVerticalIndicator_) return;
  showsVerticalIndicator_ = on;
  updateIndicators();
}

void ScrollView::setIndicatorStyle(ScrollViewIndicatorStyle style) {
  if (style == indicatorStyle_) return;
  indicatorStyle_ = style;
  updateIndicators();
}

void ScrollView::flashScrollIndicators() {
  showIndicators(true);
  // While the content moves no hide is scheduled, since the end of the drag or deceleration does
  // that.
  if (!dragging_ && !decelerating_) scheduleIndicatorHide(kIndicatorFlashDuration);
}

std::shared_ptr<View> ScrollView::verticalScrollIndicator() const {
  // The bar object is kept for reuse after it is removed, so having one does not mean it shows;
  // its superview decides.
  return verticalIndicator_ && verticalIndicator_->superview().get() == this ? verticalIndicator_ : nullptr;
}

std::shared_ptr<View> ScrollView::horizontalScrollIndicator() const {
  return horizontalIndicator_ && horizontalIndicator_->superview().get() == this ? horizontalIndicator_ : nullptr;
}

void ScrollView::showIndicators(bool show) {
  // Cancels a pending hide, which would otherwise take the bars away during a new drag.
  if (indicatorTimer_) indicatorTimer_->invalidate();
  indicatorTimer_.reset();
  indicatorsShown_ = show;
  updateIndicators();
}

void ScrollView::scheduleIndicatorHide(double delay) {
  if (indicatorTimer_) indicatorTimer_->invalidate();
  std::weak_ptr<View> weak = sharedView();
  indicatorTimer_ = Timer::performAfter(delay, [weak] {
    auto view = std::static_pointer_cast<ScrollView>(weak.lock());
    // The state is checked again when the delay ends, as a movement may have begun in the
    // meantime.
    if (!view || view->dragging_ || view->decelerating_) return;
    view->indicatorTimer_.reset();
    view->indicatorsShown_ = false;
    view->updateIndicators();
  });
}

void ScrollView::layoutSubviews() {
  View::layoutSubviews();
  updateIndicators();
}

// The bars are subviews only while they show, so a view at rest keeps just its content.
void ScrollView::updateIndicators() {
  const Rect b = bounds();
  const Point lo = minContentOffset();
  const Point hi = maxContentOffset();
  Color color = Color::white(0, 0.35);
  if (indicatorStyle_ == ScrollViewIndicatorStyle::Black) color = Color::white(0, 0.5);
  if (indicatorStyle_ == ScrollViewIndicatorStyle::White) color = Color::white(1, 0.5);

  // Attaches, styles and places one bar, or detaches it when not wanted. The bar is made on first
  // use and ignores touches, so it does not take them from the content.
  const auto place = [&](std::shared_ptr<View>& bar, bool wanted, bool vertical) {
    if (!wanted) {
      if (bar && bar->superview().get() == this) bar->removeFromSuperview();
      return;
    }
    if (!bar) {
      bar = View::create();
      bar->setUserInteractionEnabled(false);
      bar->layer().setCornerRadius(kIndicatorThickness / 2);
    }
    bar->setBackgroundColor(color);
    const double extent = vertical ? b.height() : b.width();
    const double content = vertical ? contentSize_.height + contentInset_.top + contentInset_.bottom
                                    : contentSize_.width + contentInset_.left + contentInset_.right;
    const double track = std::max(0.0, extent - 2 * kIndicatorMargin);
    // The bar takes the share of its track that the view takes of the content: extent 480 gives a
    // track of 476, and content of 960 a bar of 238. Very long content stops at the shortest
    // length, and a track shorter than that limits the bar to itself.
    const double length =
        std::min(track, std::max(kIndicatorMinLength, content > 0 ? track * extent / content : track));
    const double range = vertical ? hi.y - lo.y : hi.x - lo.x;
    const double at = vertical ? b.minY() - lo.y : b.minX() - lo.x;
    // Past the limits the ratio stays at 0 or 1, so the bar waits at its end during a bounce.
    const double ratio = range > 0 ? std::clamp(at / range, 0.0, 1.0) : 0;
    const double along = kIndicatorMargin + ratio * (track - length);
    // The bounds origin moves with the content, so the frame is offset by it to keep the bar still
    // on screen.
    if (vertical)
      bar->setFrame(Rect(b.maxX() - kIndicatorMargin - kIndicatorThickness, b.minY() + along, kIndicatorThickness, length));
    else
      bar->setFrame(Rect(b.minX() + along, b.maxY() - kIndicatorMargin - kIndicatorThickness, length, kIndicatorThickness));
    if (bar->superview().get() != this) addSubview(bar);
  };
  place(verticalIndicator_, indicatorsShown_ && showsVerticalIndicator_ && canScrollVertically(), true);
  place(horizontalIndicator_, indicatorsShown_ && showsHorizontalIndicator_ && canScrollHorizontally(), false);
}

}  // namespace platform
