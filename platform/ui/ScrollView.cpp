#include "platform/ui/ScrollView.h"

namespace platform {

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  setNeedsLayout();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  lastOffsetAnimated_ = animated;
  setBounds(Rect(offset, bounds().size));
}

}  // namespace platform
