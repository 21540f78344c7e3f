#include "Vantel/qmxtablelist/qmxMutilScrollView.h"

#include <algorithm>
#include <cmath>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/ui/Environment.h"

using platform::Point;
using platform::Rect;
using platform::Size;

std::shared_ptr<qmxMutilScrollView> qmxMutilScrollView::init() {
  auto view = View::create<qmxMutilScrollView>();
  view->bUseSysPageControl_ = true;
  view->initdata();
  return view;
}

std::shared_ptr<qmxMutilScrollView> qmxMutilScrollView::initWithFrame(const Rect& frame) {
  return View::create<qmxMutilScrollView>(frame);
}

void qmxMutilScrollView::init(const Rect& frame) {
  View::init({});
  initdata();
  initialised_ = true;
  setFrame(frame);
}

void qmxMutilScrollView::initdata() {
  setBackgroundColor(qmxThemeBackgroundColorHQ());
  qmxdelegate_.reset();
  nCurPage_ = 0;
  bLoopScroll_ = true;
  if (!scrollView_) {
    scrollView_ = View::create<platform::ScrollView>();
    scrollView_->setDelegate(std::static_pointer_cast<qmxMutilScrollView>(sharedView()));
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setCanCancelContentTouches(false);
    scrollView_->setBounces(false);
    scrollView_->setBackgroundColor(platform::Color::clear());
    // Pages waiting in the outer slots or outside the content never show beside it.
    scrollView_->setClipsToBounds(true);
    addSubview(scrollView_);
  }
  if (!pageControl_) {
    pageControl_ = View::create<qmxPageControl>();
    pageControl_->setUserInteractionEnabled(false);
    pageControl_->setBackgroundColor(platform::Color::clear());
    pageControl_->setDelegate(std::static_pointer_cast<qmxMutilScrollView>(sharedView()));
    addSubview(pageControl_);
  }
  if (!sysPageControl_) {
    sysPageControl_ = platform::PageControl::pageControl();
    sysPageControl_->setBackgroundColor(platform::Color::clear());
    sysPageControl_->setUserInteractionEnabled(false);
    addSubview(sysPageControl_);
  }
  applyColours();
}

void qmxMutilScrollView::applyColours() {
  if (!sysPageControl_ || platform::Environment::current().systemMajorVersion() < 6) return;
  if (g_nSkinType.load() < 1) {
    sysPageControl_->setPageIndicatorTintColor(platform::Color::white(0.3, 0.5));
    sysPageControl_->setCurrentPageIndicatorTintColor(platform::Color::white(0.9, 0.5));
  } else {
    sysPageControl_->setPageIndicatorTintColor(platform::Color::white(0.5, 0.5));
    sysPageControl_->setCurrentPageIndicatorTintColor(platform::Color::white(0.0, 0.5));
  }
}

void qmxMutilScrollView::setFrame(const Rect& frame) {
  if (frame.isNull() || frame.isEmpty()) return;
  View::setFrame(frame);
  if (initialised_) initsubframe();
}

void qmxMutilScrollView::layoutSubviews() {
  View::layoutSubviews();
  setBackgroundColor(qmxThemeBackgroundColorHQ());
  if (sysPageControl_) sysPageControl_->setBackgroundColor(qmxThemeBackgroundColorHQ());
  applyColours();
}

bool qmxMutilScrollView::looping() const { return bSupportLoop_ && pageCount() >= 2; }

double qmxMutilScrollView::slotHeight() const {
  return bounds().height() - (hidePagecontrol_ ? 0 : kIndicatorHeight);
}

void qmxMutilScrollView::initsubframe() {
  const double w = bounds().width();
  const double h = bounds().height();
  const double s = hidePagecontrol_ ? 0 : kIndicatorHeight;
  const Rect indicator((w - kIndicatorWidth) / 2, h - s, kIndicatorWidth, s);
  scrollView_->setBounces(bounces_);
  scrollView_->setFrame(Rect(0, 0, w, h));
  const int64_t n = pageCount();
  // Before the offset is worked out, so pages taken away never leave the view on
  // empty content.
  if (nCurPage_ < 0 || nCurPage_ >= n) nCurPage_ = 0;
  if (looping()) {
    placeSlots();
    scrollView_->setContentOffset(Point{w, 0}, false);
  } else {
    scrollView_->setContentSize(Size{w * static_cast<double>(n), h});
    for (int64_t i = 0; i < n; ++i)
      pageViews_[static_cast<size_t>(i)]->setFrame(Rect(w * static_cast<double>(i), 0, w, h - s));
    scrollView_->setContentOffset(Point{w * static_cast<double>(nCurPage_), 0}, false);
  }
  if (bUseSysPageControl_) {
    sysPageControl_->setNumberOfPages(n);
    sysPageControl_->setCurrentPage(nCurPage_);
    sysPageControl_->setFrame(indicator);
    sysPageControl_->setHidden(hidePagecontrol_);
    pageControl_->setHidden(true);
  } else {
    sysPageControl_->setHidden(true);
    pageControl_->setHidden(hidePagecontrol_);
    pageControl_->setFrame(indicator);
    pageControl_->setPage(nCurPage_);
  }
}

// Three slots, the current page in the middle. The left and right slots are filled
// first, so with two pages the other page ends in the right slot until a drag reveals
// the left one.
void qmxMutilScrollView::placeSlots() {
  const double w = bounds().width();
  const double h = slotHeight();
  scrollView_->setContentSize(Size{w * 3, bounds().height()});
  setLeftViewFrame(Rect(0, 0, w, h));
  setRightViewFrame(Rect(w * 2, 0, w, h));
  setCurrentViewFrame(Rect(w, 0, w, h));
  setOtherViewFrame();
}

void qmxMutilScrollView::setLeftViewFrame(const Rect& rect) {
  int64_t index = nCurPage_ - 1;
  if (index < 0) {
    if (!looping()) return;
    index = pageCount() - 1;
  }
  if (index >= 0 && index < pageCount()) pageViews_[static_cast<size_t>(index)]->setFrame(rect);
}

void qmxMutilScrollView::setCurrentViewFrame(const Rect& rect) {
  if (nCurPage_ < 0 || nCurPage_ >= pageCount()) nCurPage_ = 0;
  if (nCurPage_ < pageCount()) pageViews_[static_cast<size_t>(nCurPage_)]->setFrame(rect);
}

void qmxMutilScrollView::setRightViewFrame(const Rect& rect) {
  int64_t index = nCurPage_ + 1;
  if (index >= pageCount()) {
    if (!looping()) return;
    index = 0;
  }
  if (index >= 0 && index < pageCount()) pageViews_[static_cast<size_t>(index)]->setFrame(rect);
}

// Out of the content by the page's own width, and at least a slot's: a page merely
// shifted by a fixed amount would still reach into the left slot on a screen wider than
// that amount.
void qmxMutilScrollView::setOtherViewFrame() {
  const int64_t n = pageCount();
  if (!looping() || n < 4) return;
  const int64_t left = nCurPage_ - 1 < 0 ? n - 1 : nCurPage_ - 1;
  const int64_t right = nCurPage_ + 1 >= n ? 0 : nCurPage_ + 1;
  for (int64_t i = 0; i < n; ++i) {
    if (i == nCurPage_ || i == left || i == right) continue;
    const auto& page = pageViews_[static_cast<size_t>(i)];
    const Rect f = page->frame();
    page->setFrame(Rect(-std::max(f.width(), bounds().width()), f.minY(), f.width(), f.height()));
  }
}

void qmxMutilScrollView::setPageViews(const std::vector<std::shared_ptr<platform::View>>& views) {
  for (const auto& page : pageViews_) page->removeFromSuperview();
  pageViews_.clear();
  for (const auto& page : views) {
    if (!page) continue;
    pageViews_.push_back(page);
    scrollView_->addSubview(page);
  }
  if (!bounds().isEmpty()) initsubframe();
}

void qmxMutilScrollView::setScrollEnabled(bool enabled) {
  scrollView_->setScrollEnabled(enabled);
  scrollView_->setPagingEnabled(enabled);
}

void qmxMutilScrollView::scrollToIndex(int64_t index, bool animated) {
  if (index < 0 || index >= pageCount()) return;
  if (looping()) {
    nCurPage_ = index;
    placeSlots();
    scrollView_->setContentOffset(Point{bounds().width(), 0}, animated);
  } else {
    nCurPage_ = index;
    scrollView_->setContentOffset(Point{frame().width() * static_cast<double>(index), 0}, animated);
  }
  showOnIndicator(nCurPage_);
}

void qmxMutilScrollView::scrollToView(const std::shared_ptr<platform::View>& view, bool animated) {
  (void)animated;  // the page is placed at once either way
  const auto it = std::find(pageViews_.begin(), pageViews_.end(), view);
  if (!view || it == pageViews_.end()) return;
  const std::shared_ptr<View> keep = sharedView();  // the delegate may let go of the scroller
  const int64_t index = it - pageViews_.begin();
  if (index == nCurPage_) return;
  nCurPage_ = index;
  if (looping()) {
    placeSlots();
    scrollView_->setContentOffset(Point{bounds().width(), 0}, false);
  } else {
    scrollView_->setContentOffset(Point{bounds().width() * static_cast<double>(nCurPage_), 0}, false);
  }
  showOnIndicator(nCurPage_);
  if (auto d = qmxdelegate()) d->qmxMutilPageViewDidAppear(nCurPage_);
}

// With two pages in loop mode the one other page is both neighbours: it goes to the side
// the content is being moved to.
void qmxMutilScrollView::scrollViewDidScroll(platform::ScrollView& scrollView) {
  if (!looping() || pageCount() != 2) return;
  const double w = bounds().width();
  const double x = scrollView.contentOffset().x;
  const auto& other = pageViews_[static_cast<size_t>(nCurPage_ == 0 ? 1 : 0)];
  const Rect f = other->frame();
  if (x < w && f.minX() != 0) other->setFrame(Rect(0, f.minY(), f.width(), f.height()));
  else if (x > w && f.minX() != 2 * w) other->setFrame(Rect(2 * w, f.minY(), f.width(), f.height()));
}

void qmxMutilScrollView::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
  (void)scrollView;
  if (!willDecelerate) setScrollViewFrame();
}

void qmxMutilScrollView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  (void)scrollView;
  setScrollViewFrame();
}

void qmxMutilScrollView::setScrollViewFrame() {
  const std::shared_ptr<View> keep = sharedView();  // the delegate may let go of the scroller
  const double w = bounds().width();
  const int64_t n = pageCount();
  if (w <= 0 || n == 0) return;
  double x = scrollView_->contentOffset().x;
  if (!looping()) {
    // Pages settle on whole multiples of the width; rounding keeps a position a hair
    // short of one on its page.
    nCurPage_ = std::clamp<int64_t>(std::llround(x / w), 0, n - 1);
  } else {
    int step = 0;
    if (x < w / 2) step = -1;
    else if (x > w * 3 / 2) step = 1;
    if (step == 0) return;
    if (!bLoopScroll_) {
      const int64_t next = nCurCountIndex_ + step;
      if (next < 0 || next >= nMaxCount_) {
        // Refused: back to the current page, so what shows is what the indicator says.
        scrollView_->setContentOffset(Point{w, 0}, true);
        return;
      }
      nCurCountIndex_ = next;
    }
    nCurPage_ = (nCurPage_ + step + n) % n;
    x -= step * w;
    placeSlots();
    scrollView_->setContentOffset(Point{x, 0}, false);
  }
  showOnIndicator(nCurPage_);
  if (auto d = qmxdelegate()) d->qmxMutilPageViewDidAppear(nCurPage_);
}

void qmxMutilScrollView::showOnIndicator(int64_t page) {
  if (bUseSysPageControl_) sysPageControl_->setCurrentPage(page);
  else pageControl_->setPage(page);
}
