#pragma once
// ScrollView: a view whose bounds origin is the content offset, so the subviews
// (the content) move as it scrolls. Scrolling takes effect at once; whether it was
// asked animated is recorded.

#include "platform/ui/View.h"

namespace platform {

class ScrollView : public View {
 public:
  QMX_VIEW(ScrollView, View)

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets) { contentInset_ = insets; }
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset) { setContentOffset(offset, false); }
  virtual void setContentOffset(Point offset, bool animated);
  // The animated flag of the last setContentOffset.
  bool lastOffsetAnimated() const { return lastOffsetAnimated_; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

 protected:
  ScrollView() = default;

 private:
  Size contentSize_;
  EdgeInsets contentInset_;
  bool lastOffsetAnimated_ = false;
  bool scrollEnabled_ = true;
};

}  // namespace platform
