#include "Vantel/qmxTableGrid/QMXUIScrollView.h"

#include <cmath>
#include <cstdlib>

void QMXUIScrollView::init(const platform::Rect& frame) {
  platform::ScrollView::init(frame);
  // As the device's scroll views do: content scrolled out of the part is not shown (and
  // the panes inside draw only the rows in sight).
  setClipsToBounds(true);
  setDirectionalLockEnabled(true);
  setCanCancelContentTouches(true);
  setDelaysContentTouches(true);
}

void QMXUIScrollView::CatchStarPoint() {
  orientationScroll_ = kLockWaiting;
  startPoint_ = contentOffset();
}

void QMXUIScrollView::ReleaseStarPoint() {
  orientationScroll_ = kLockFree;
  startPoint_ = contentOffset();
}

void QMXUIScrollView::SetStarPoint(platform::Point point) {
  if (!singleScroll_) return;
  // Whole points decide: a drift of a fraction of a point across does not lock sideways.
  const int64_t dx = std::llabs(static_cast<int64_t>(std::trunc(point.x - startPoint_.x)));
  const int64_t dy = std::llabs(static_cast<int64_t>(std::trunc(point.y - startPoint_.y)));
  if (orientationScroll_ == kLockWaiting) orientationScroll_ = dx > dy ? kLockHorizontal : kLockVertical;
}

void QMXUIScrollView::setContentOffset(platform::Point offset, bool animated) {
  if (offset.x < 0) offset.x = 0;
  if (singleScroll_) {
    if (orientationScroll_ == kLockWaiting) SetStarPoint(offset);
    if (orientationScroll_ == kLockHorizontal) offset.y = startPoint_.y;
    else if (orientationScroll_ == kLockVertical) offset.x = startPoint_.x;
  }
  platform::ScrollView::setContentOffset(offset, animated);
}
