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

// One page or none has nothing to loop through: its three slots would leave the view on
// content that holds no page.
bool qmxMutilScrollView::looping() const { return bSupportLoop_ && pageCount() >= 2; }

double qmxMutilScrollView::slotHeight() const {
  return bounds().height() - (hidePagecontrol_ ? 0 : kIndicatorHeight);
}

// In loop mode the view always rests on the middle slot, limited (without bLoopScroll) or
// not: slots in order there would show a neighbour as the current page.
bool qmxMutilScrollView::middleSlots() const { return looping() || pageCount() >= 3; }

void qmxMutilScrollView::setContentSizeForPages() {
  scrollView_->setContentSize(
      Size{bounds().width() * static_cast<double>(std::min<int64_t>(pageCount(), 3)), bounds().height()});
}

double qmxMutilScrollView::restingX() const {
  const double w = bounds().width();
  return middleSlots() ? w : w * static_cast<double>(nCurPage_);
}

int64_t qmxMutilScrollView::pageInSlot(double x) const {
  const double w = bounds().width();
  for (int64_t i = 0; i < pageCount(); ++i) {
    const Rect f = pageViews_[static_cast<size_t>(i)]->frame();
    if (f.minX() == x && f.width() == w) return i;
  }
  return -1;
}

void qmxMutilScrollView::initsubframe() {
  const double w = bounds().width();
  const double h = bounds().height();
  const double s = hidePagecontrol_ ? 0 : kIndicatorHeight;
  const Rect indicator((w - kIndicatorWidth) / 2, h - s, kIndicatorWidth, s);
  scrollView_->setBounces(bounces_);
  scrollView_->setFrame(Rect(0, 0, w, h));
  const int64_t n = pageCount();
  setContentSizeForPages();
  // Before the offset is worked out, so a current page beyond the pages (pages taken
  // away) never leaves the view beyond the content.
  if (nCurPage_ < 0 || nCurPage_ >= n) nCurPage_ = 0;
  placeSlots();
  // The view rests on the slot of the current page: W x nCurPage would show the empty
  // left slot, or the right neighbour, where the current page sits in the middle.
  scrollView_->setContentOffset(Point{restingX(), 0}, false);
  const int64_t shown = looping() ? nCurPage_ : std::max<int64_t>(nCurPage_ - 1, 0);
  if (bUseSysPageControl_) {
    sysPageControl_->setNumberOfPages(n);
    sysPageControl_->setCurrentPage(shown);
    sysPageControl_->setFrame(indicator);
    sysPageControl_->setHidden(hidePagecontrol_);
    pageControl_->setHidden(true);
  } else {
    sysPageControl_->setHidden(true);
    pageControl_->setHidden(hidePagecontrol_);
    pageControl_->setPage(shown);
    pageControl_->setFrame(indicator);
  }
}

// The left and right slots are filled before the current one, so with two pages in a
// loop the other page ends in the right slot until a drag reveals the left one.
void qmxMutilScrollView::placeSlots() {
  const double w = bounds().width();
  const double h = slotHeight();
  setLeftViewFrame(Rect(0, 0, w, h));
  if (middleSlots()) {
    setRightViewFrame(Rect(w * 2, 0, w, h));
    setCurrentViewFrame(Rect(w, 0, w, h));
  } else {
    setRightViewFrame(Rect(w, 0, w, h));
    setCurrentViewFrame(Rect(w * static_cast<double>(nCurPage_), 0, w, h));
  }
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

// Pages in no slot wait at x = -320; one wider than that waits its own width out, since
// at -320 it would still reach into the left slot. Outside loop mode too (three pages or
// more): there a page in no slot would otherwise stay where the host or an earlier
// layout put it, over a slot.
void qmxMutilScrollView::setOtherViewFrame() {
  const int64_t n = pageCount();
  if (n < 3) return;
  const bool loop = looping();
  const int64_t left = nCurPage_ - 1 < 0 ? (loop ? n - 1 : -1) : nCurPage_ - 1;
  const int64_t right = nCurPage_ + 1 >= n ? (loop ? 0 : -1) : nCurPage_ + 1;
  for (int64_t i = 0; i < n; ++i) {
    if (i == nCurPage_ || i == left || i == right) continue;
    const auto& page = pageViews_[static_cast<size_t>(i)];
    const Rect f = page->frame();
    page->setFrame(Rect(std::min(kOffSlotX, -f.width()), f.minY(), f.width(), f.height()));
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
  // Laid out at once, so pages changed while shown never show beside stale slots; the
  // setFrame the host sends next lays out the same way again.
  if (!bounds().isEmpty()) initsubframe();
}

void qmxMutilScrollView::setScrollEnabled(bool enabled) {
  scrollView_->setScrollEnabled(enabled);
  scrollView_->setPagingEnabled(enabled);
}

// The slots hold the current page and its neighbours, not the pages in order, so
// position i is the slot page i sits in; a page in no slot, and in a loop any page,
// becomes current in its slot first.
void qmxMutilScrollView::scrollToIndex(int64_t index, bool animated) {
  if (index < 0 || index >= pageCount()) return;
  const double w = bounds().width();
  for (double slot : {0.0, w, 2 * w}) {
    if (!looping() && pageInSlot(slot) == index) {
      scrollView_->setContentOffset(Point{slot, 0}, animated);
      return;
    }
  }
  nCurPage_ = index;
  placeSlots();
  scrollView_->setContentOffset(Point{restingX(), 0}, animated);
}

void qmxMutilScrollView::scrollToView(const std::shared_ptr<platform::View>& view, bool animated) {
  (void)animated;  // the page is placed at once either way
  const auto it = std::find(pageViews_.begin(), pageViews_.end(), view);
  if (!view || it == pageViews_.end()) return;
  const std::shared_ptr<View> keep = sharedView();  // the delegate may let go of the scroller
  const int64_t index = it - pageViews_.begin();
  if (index == nCurPage_) return;
  nCurPage_ = index;
  setContentSizeForPages();
  placeSlots();
  // The view rests on the slot the page now fills; left where it was it would show a
  // neighbour or an empty slot.
  scrollView_->setContentOffset(Point{restingX(), 0}, false);
  if (auto d = qmxdelegate()) d->qmxMutilPageViewDidAppear(nCurPage_);
}

// With two pages in a loop the other page fills both neighbour slots and ends in the
// right one, which the two-page content never shows: it moves to the left slot as that
// comes into view.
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
    // The current page is the one in the slot the view settles on (slots lie on whole
    // multiples of the width; rounding keeps a position a hair short of one on its slot).
    // An empty slot is no page: back to the current one.
    const double slot = w * static_cast<double>(std::clamp<int64_t>(std::llround(x / w), 0, 2));
    const int64_t page = pageInSlot(slot);
    if (page < 0) {
      const bool known = nCurPage_ >= 0 && nCurPage_ < n;
      scrollView_->setContentOffset(
          Point{known ? pageViews_[static_cast<size_t>(nCurPage_)]->frame().minX() : restingX(), 0}, true);
      return;
    }
    nCurPage_ = page;
  } else {
    int step = 0;
    if (x < w / 2) step = -1;
    else if (x > w * 3 / 2) step = 1;
    if (step == 0) return;
    if (!bLoopScroll_) {
      // Positions 0 .. nMaxCount - 1 from where the scroller started, whatever the order
      // of the swipes.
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
    setContentSizeForPages();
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
