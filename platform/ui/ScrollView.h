#pragma once
// ScrollView: a view whose bounds origin is the content offset, so the subviews
// (the content) move as it scrolls. Scrolling takes effect at once; whether it was
// asked animated is recorded.

#include <memory>

#include "platform/ui/ScrollViewDelegate.h"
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
  // Not retained. Kept for the views that adopt the interface; the scroll view does not
  // call it yet.
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  // Recorded only: scrolling takes effect at once and never overshoots.
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }

 protected:
  ScrollView() = default;

 private:
  Size contentSize_;
  EdgeInsets contentInset_;
  bool lastOffsetAnimated_ = false;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace platform
