/*
 * Lays out a grid of four parts, keeps the scrolling ones in step and turns the end of a scroll
 * into a request for other rows. A new frame or count goes through onSetSubViewFrame, which
 * settles the row count, creates the parts on first use and sizes them. While a part moves, its
 * callbacks lead to SetContentScrollView; when it comes to rest, setScrollViewEnd adds the paging
 * check, which calls the page operations and may show a tip. The row window is shared with the
 * subclass, whose page operations can change it in the middle of that check.
 */
#include "Vantel/qmxTableGrid/QMXUIBaseGridView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"

using platform::Point;
using platform::Rect;
using platform::ScrollView;
using platform::Size;

namespace {

// Tests a single bit: a level of 3 prints nothing here, a level of 5 does.
bool traces() { return (g_qmxLogLevel.load() & 4) != 0; }

// Where a part goes when it follows an offset `at` of the part it follows, whose extent
// is `extent`. Parts of the same extent take the offset as it is (the proportion would
// only bring in rounding, and with it an endless back and forth between the parts); an
// extent of 0 gives no proportion at all.
std::optional<double> follow(double at, double ownExtent, double extent) {
  if (extent <= 0) return std::nullopt;
  if (ownExtent == extent) return at;
  // A part 300 high that follows offset 90 of a 600-high one goes to 45. After a layout pass the
  // strips match the data area in the direction they follow, so they take the branch above.
  return ownExtent * at / extent;
}

}  // namespace

void QMXUIBaseGridView::init(const Rect& frame) {
  // The defaults come first: the base sets the frame, which runs the layout pass.
  initdata();
  platform::View::init(frame);
}

void QMXUIBaseGridView::initdata() {
  const bool pad = platform::Environment::current().isPad();
  nDefaultCellHeight_ = pad ? 51 : 45;
  nLeftCellWidth_ = pad ? 120 : 80;
  nDefaultCellWidth_ = pad ? 105 : 80;
  fixRowCount_ = 0;
  nTopViewHeight_ = 35 + nDefaultCellHeight_ * static_cast<double>(fixRowCount_);
  szCenterViewSize_ = Size{};
  reqAdd_ = 0;
  colCount_ = 4;
  rowCount_ = 0;
  fixColCount_ = 1;
  haveCode_ = false;
  nCurPage_ = 1;
  nValueCount_ = 0;
  nPageCount_ = 1;
  nReqPage_ = 3;
  indexStarPos_ = 0;
  nReportType_ = 0;
  bScrollEnable_ = false;
}

void QMXUIBaseGridView::setFrame(const Rect& frame) {
  platform::View::setFrame(frame);
  // The frame has to be stored first, because the layout pass reads frame() as well as the
  // rectangle it is given.
  onSetSubViewFrame(frame);
}

void QMXUIBaseGridView::setNDefaultCellHeight(double height) {
  nDefaultCellHeight_ = height;
  onSetSubViewFrame(frame());
}

void QMXUIBaseGridView::setColCount(int64_t count) {
  // An equal count skips the layout pass, which is not without effect: it can raise rowCount_ by
  // one.
  if (count == colCount_) return;
  colCount_ = count;
  onSetSubViewFrame(frame());
}

void QMXUIBaseGridView::setFixColCount(int64_t count) {
  if (count == fixColCount_) return;
  fixColCount_ = count;
  onSetSubViewFrame(frame());
}

void QMXUIBaseGridView::setFixRowCount(int64_t count) {
  if (count == fixRowCount_) return;
  fixRowCount_ = count;
  onSetSubViewFrame(frame());
}

// The title strip is left out: it is not dragged and moves by following the data area.
void QMXUIBaseGridView::setBScrollEnable(bool enable) {
  bScrollEnable_ = enable;
  if (leftview_) leftview_->setScrollEnabled(enable);
  if (centerview_) centerview_->setScrollEnabled(enable);
}

void QMXUIBaseGridView::onSetSubViewFrame(const Rect& rect) {
  const Rect own = frame();
  // Both are needed: the number of rows comes from the view's own height, the sizes of the parts
  // from the rectangle.
  if (rect.isNull() || rect.isEmpty() || own.isNull() || own.isEmpty()) return;
  // The lower limit also keeps the divisions by the cell height away from zero.
  if (nDefaultCellHeight_ < 20) nDefaultCellHeight_ = 20;
  // With cells of 45 and two fixed rows this gives 125. A height above 0 is kept, even when the
  // cell height or the number of fixed rows has changed since.
  if (nTopViewHeight_ <= 0) nTopViewHeight_ = 35 + nDefaultCellHeight_ * static_cast<double>(fixRowCount_);

  // A frame lower than the title rows holds no row, not a negative number of them.
  const double below = own.height() - nTopViewHeight_;
  // A frame 500 high with titles of 35 leaves 465, which holds 10 whole rows of 45.
  nPageRow_ = std::max<int64_t>(0, static_cast<int64_t>(below / nDefaultCellHeight_));

  if (rowCount_ > 0) {
    reqAdd_ = nReqPage_ != 0 ? rowCount_ / 3 : 0;
    // A partly visible last row counts: a short window grows by one row per layout pass
    // until it fills the page and the part below it.
    const auto whole = static_cast<int64_t>(below);
    const auto cell = static_cast<int64_t>(nDefaultCellHeight_);
    // With 465 points and cells of 45, 15 points remain: a window of 10 rows becomes 11, and the
    // next pass leaves it there because 11 is more than the page.
    if (rowCount_ <= nPageRow_ && cell > 0 && whole % cell != 0) ++rowCount_;
    SetCenterViewSize(Size{nDefaultCellWidth_ * static_cast<double>(colCount_),
                           nDefaultCellHeight_ * static_cast<double>(rowCount_)});
  }
  if (rowCount_ <= 0) {
    const int64_t page = std::max<int64_t>(0, nPageRow_ - fixRowCount_);
    if (nReqPage_ != 0) {
      // A page of 10 rows and nReqPage_ 3 give a window of 30 rows and a reqAdd_ of 10.
      rowCount_ = page * std::max<int64_t>(0, nReqPage_);
      reqAdd_ = rowCount_ / 3;
    } else {
      rowCount_ = page;
      reqAdd_ = 0;
    }
    szCenterViewSize_ = Size{std::max(0.0, nDefaultCellWidth_ * static_cast<double>(colCount_)),
                             nDefaultCellHeight_ * static_cast<double>(rowCount_)};
    // Four columns of 80 make 320 points; in a rectangle 375 wide the content is widened to 375.
    if (rect.width() > szCenterViewSize_.width) szCenterViewSize_.width = rect.width();
  }

  // The lines below use the parts without a test, so they must exist from here on.
  createParts();

  // With no fixed column the corner would be one point narrower than nothing.
  topleftview_->setFrame(
      Rect(0, 0, std::max(0.0, nLeftCellWidth_ * static_cast<double>(fixColCount_) - 1), std::max(0.0, nTopViewHeight_)));
  // The other parts are placed around this frame. One fixed column of 80 makes the corner 79 wide,
  // which leaves 296 of a width of 375.
  const Rect corner = topleftview_->frame();
  const double restWidth = std::max(0.0, rect.width() - corner.width());
  const double restHeight = std::max(0.0, rect.height() - corner.height());
  topview_->setFrame(Rect(corner.width(), 0, restWidth, corner.height()));
  // The strip shares the content width of the data area, so both have the same range across; its
  // content is as high as the strip itself, which leaves no room to scroll down.
  topview_->setContentSize(Size{szCenterViewSize_.width, corner.height()});
  leftview_->setFrame(Rect(0, corner.height(), corner.width(), restHeight));
  leftview_->setContentSize(Size{corner.width(), szCenterViewSize_.height});
  centerview_->setFrame(Rect(corner.width(), corner.height(), restWidth, restHeight));
  centerview_->setContentSize(szCenterViewSize_);
}

// Each part is made once; later layout passes find it and just move and size it.
void QMXUIBaseGridView::createParts() {
  // The parts get the grid as a weak delegate, because the grid owns them and a strong pointer
  // back would keep both alive.
  const auto self = std::static_pointer_cast<QMXUIBaseGridView>(shared_from_this());
  if (!topleftview_) {
    topleftview_ = platform::View::create();
    topleftview_->setBackgroundColor(platform::Color::clear());
    addSubview(topleftview_);
  }
  if (!topview_) {
    topview_ = platform::View::create<QMXUIScrollView>();
    topview_->setBackgroundColor(platform::Color::clear());
    // The strip gets no delegate, so moving it calls nothing back in the grid.
    topview_->setScrollEnabled(false);
    addSubview(topview_);
  }
  if (!leftview_) {
    leftview_ = platform::View::create<QMXUIScrollView>();
    leftview_->setBackgroundColor(platform::Color::clear());
    leftview_->setSingleScroll(true);
    leftview_->setShowsHorizontalScrollIndicator(false);
    leftview_->setShowsVerticalScrollIndicator(false);
    leftview_->setBounces(false);
    leftview_->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
    leftview_->setScrollEnabled(true);
    leftview_->setDelaysContentTouches(true);
    leftview_->setDirectionalLockEnabled(true);
    addSubview(leftview_);
  }
  if (!centerview_) {
    centerview_ = platform::View::create<QMXUIScrollView>();
    centerview_->setBackgroundColor(platform::Color::clear());
    centerview_->setSingleScroll(true);
    centerview_->setBounces(false);
    centerview_->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
    centerview_->setQmxDelegate(std::weak_ptr<qmxUIScrollViewDelegate>(self));
    centerview_->setDelaysContentTouches(true);
    centerview_->setDirectionalLockEnabled(true);
    centerview_->setIndicatorStyle(platform::ScrollViewIndicatorStyle::White);
    addSubview(centerview_);
  }
}

bool QMXUIBaseGridView::SetCenterViewSize(Size size) {
  // The data area is the last part to be created, so once it exists the two strips used below
  // exist as well.
  if (!centerview_ || size == szCenterViewSize_) return false;
  szCenterViewSize_ = size;
  centerview_->setContentSize(size);
  // Each strip takes over just the dimension in which it follows and keeps its own extent in the
  // other.
  topview_->setContentSize(Size{size.width, topview_->contentSize().height});
  leftview_->setContentSize(Size{leftview_->contentSize().width, size.height});
  return true;
}

// Compares addresses, so the title strip and any foreign scroll view are refused. Callers rely on
// this before they cast a part to QMXUIScrollView.
bool QMXUIBaseGridView::isDataPart(const ScrollView& part) const {
  return (centerview_ && &part == centerview_.get()) || (leftview_ && &part == leftview_.get());
}

void QMXUIBaseGridView::SetScrollViewContent(ScrollView& part, const Rect& rect, bool flag) {
  const Point offset = part.contentOffset();
  const Size own = part.frame().size;
  if (topview_ && &part == topview_.get()) {
    if (offset.x == rect.minX()) return;
    const auto x = follow(rect.minX(), own.width, rect.width());
    if (!x) return;
    part.setContentOffset(Point{*x, offset.y}, false);
  } else if (isDataPart(part)) {
    // A part that is already in place is not set again. This ends the exchange between the data
    // area and the left strip when moving one reports back through scrollViewDidScroll and moves
    // the other.
    if (offset.y == rect.minY()) return;
    const auto y = follow(rect.minY(), own.height, rect.height());
    if (!y) return;
    part.setContentOffset(Point{offset.x, *y}, false);
  } else {
    return;
  }
  // Reached when the part has been moved; the early returns above flash nothing.
  if (flag) part.flashScrollIndicators();
}

void QMXUIBaseGridView::SetContentScrollView(ScrollView& part, bool flag) {
  if (!isDataPart(part)) return;
  const auto keep = shared_from_this();
  // The extent is that of the data area even when the left strip was the one scrolled; a layout
  // pass gives both the same height.
  const Rect q(part.contentOffset(), centerview_->frame().size);
  if (&part == centerview_.get()) {
    SetScrollViewContent(*topview_, q, flag);
    SetScrollViewContent(*leftview_, q, flag);
  } else {
    // The left strip passes on a move down and the data area keeps its place across, so the title
    // strip has nothing to follow.
    SetScrollViewContent(*centerview_, q, flag);
  }
}

void QMXUIBaseGridView::setScrollViewEnd(ScrollView& part, bool flag) {
  if (!isDataPart(part)) return;
  // The paging check runs subclass code, which could let go of the grid or the part; both are
  // still needed after it.
  const auto keep = shared_from_this();
  const auto keepPart = part.shared_from_this();
  SetContentScrollView(part, flag);
  const Point offset = part.contentOffset();
  // A tip left from the previous scroll goes away even if the check below shows no new one.
  if (labtip_) labtip_->setHidden(true);
  scrollviewDidRequest(offset);
  // The cast holds because isDataPart has let through just the two parts created as
  // QMXUIScrollView.
  static_cast<QMXUIScrollView&>(part).ReleaseStarPoint();
}

void QMXUIBaseGridView::scrollviewDidRequest(Point offset) {
  // An nReqPage_ of 0 turns paging off, and the tip with it.
  if (nReqPage_ == 0 || !centerview_) return;
  const auto keep = shared_from_this();
  const double window = centerview_->frame().height();
  const double content = centerview_->contentSize().height;
  // The greatest offset: 30 rows of 45 make 1350, less a window of 465 gives 885. The next rows
  // are then asked for beyond 590, the previous ones below 295.
  const double over = content - window;
  const Rect own = frame();

  if (!labtip_) {
    labtip_ = platform::View::create<platform::Label>();
    labtip_->layer().setCornerRadius(5);
    labtip_->layer().setBorderWidth(0.5);
    labtip_->layer().setBorderColor(qmxThemeBorderColor());
    labtip_->setBackgroundColor(qmxThemeBackgroundColor());
    labtip_->setTextColor(qmxThemeTextColorLabel());
    labtip_->setFont(platform::Font::named(g_nsFontName.get(), 14));
    labtip_->setTextAlignment(platform::TextAlignment::Center);
    labtip_->setAdjustsFontSizeToFitWidth(true);
    labtip_->setHidden(true);
    addSubview(labtip_);
    bringSubviewToFront(labtip_);
  }
  labtip_->setFrame(Rect((own.width() - kTipWidth) / 2, own.height() - kTipBottom, kTipWidth, kTipHeight));

  int64_t first = 0;
  bool requested = false;
  // With content lower than the area the limit is negative, so even offset 0 counts as the last
  // third.
  if (offset.y > over * 2 / 3) {
    // A window that already holds the last row of a counted list has no next one: without
    // this a short list, whose data never fills the area, asked again at every scroll end.
    const bool holdsLastRow = nValueCount_ > 0 && indexStarPos_ + rowCount_ - 1 >= nValueCount_;
    if (!holdsLastRow) {
      first = OnPageNext();
      requested = true;
    }
  } else if (offset.y < over / 3 && (indexStarPos_ > 1 || nPageCount_ == 0)) {
    first = OnPageBack();
    requested = true;
  }

  std::string tip;
  // The window is read again here, after the page operations, so the tip fits a window they have
  // already moved. The order decides as well: a list that fits one window is at its first and last
  // page at once, and the first wins.
  if (offset.y <= 0 && indexStarPos_ <= 1) {
    tip = "第一页";
  } else if (nValueCount_ > 0 && offset.y >= over && indexStarPos_ + rowCount_ >= nValueCount_) {
    tip = "最后一页";
  } else if (rowCount_ > 0 && nPageCount_ > 1 && requested) {
    const int64_t from = std::max<int64_t>(1, first);
    // From row 21 with 30 rows and a reqAdd_ of 10 the tip ends at 41, or at nValueCount_ if that
    // is lower.
    const int64_t to = std::min(from + rowCount_ - reqAdd_, nValueCount_);
    tip = platform::format("当前第%ld～%ld,共%ld条", {from, to, nValueCount_});
  }
  // Coming to rest in the middle without a request leaves the text empty, and no tip is shown.
  if (!tip.empty()) showTip(tip);
}

void QMXUIBaseGridView::showTip(const std::string& text) {
  bringSubviewToFront(labtip_);
  labtip_->setText(text);
  platform::Transition push;
  push.type = platform::TransitionType::Push;
  push.subtype = platform::TransitionSubtype::FromTop;
  push.duration = kTipDuration;
  push.curve = platform::AnimationCurve::Linear;
  // The transition may end after the grid is gone, so the completion must not hold it.
  std::weak_ptr<platform::Object> weak = shared_from_this();
  push.completion = [weak](bool finished) {
    if (auto grid = std::static_pointer_cast<QMXUIBaseGridView>(weak.lock())) grid->animationDidStop(finished);
  };
  // A tip still running is taken off first, and hides; the new one shows as it starts.
  labtip_->layer().addTransition(push, kTipAnimationKey);
  animationDidStart();
}

void QMXUIBaseGridView::animationDidStart() {
  if (labtip_) labtip_->setHidden(false);
}

// A tip that was cut short hides just like one that ran to its end.
void QMXUIBaseGridView::animationDidStop(bool finished) {
  (void)finished;
  if (labtip_) labtip_->setHidden(true);
}

void QMXUIBaseGridView::dataupdataOffset(int64_t rows) {
  if (nReqPage_ == 0 || !centerview_) return;
  const auto keep = shared_from_this();
  const double over = centerview_->contentSize().height - centerview_->frame().height();
  double y = centerview_->contentOffset().y;
  // A move by more than rowCount_ rows leaves no row in common, so the view goes to the top or the
  // bottom. Otherwise the offset moves against the rows: with 10 rows of 45, offset 600 becomes
  // 150 and shows the same rows.
  if (rows < -rowCount_) y = 0;
  else if (rows > rowCount_) y = over;
  else y -= static_cast<double>(rows) * nDefaultCellHeight_;
  // A window shorter than the area has no room to scroll: the top.
  y = std::max(0.0, std::min(y, over));
  centerview_->ReleaseStarPoint();
  const Rect q(Point{centerview_->contentOffset().x, y}, centerview_->frame().size);
  SetScrollViewContent(*topview_, q, false);
  // This move may already have brought the left strip along through scrollViewDidScroll; the next
  // call then finds it in place.
  SetScrollViewContent(*centerview_, q, false);
  SetScrollViewContent(*leftview_, q, false);
}

// With a count of 0 this is true for every start and row count that are not negative.
bool QMXUIBaseGridView::IsLastPage() const { return indexStarPos_ + rowCount_ >= nValueCount_; }

int64_t QMXUIBaseGridView::OnPageNext() { return 1; }
int64_t QMXUIBaseGridView::OnPageBack() { return 1; }
int64_t QMXUIBaseGridView::OnPageRefresh() { return 1; }

void QMXUIBaseGridView::scrollViewDidScroll(ScrollView& scrollView) { SetContentScrollView(scrollView, false); }

void QMXUIBaseGridView::scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }

void QMXUIBaseGridView::scrollViewWillBeginDragging(ScrollView& scrollView) {
  // Has to come before the cast, which would not be valid for another kind of scroll view.
  if (!isDataPart(scrollView)) return;
  static_cast<QMXUIScrollView&>(scrollView).CatchStarPoint();
  SetContentScrollView(scrollView, false);
}

void QMXUIBaseGridView::scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
  if (traces()) qmxConsoleLog("scrollViewDidEndDragging");
  // A part that runs on is not at rest yet: scrollViewDidEndDecelerating then does this, so one
  // drag leads to one paging check.
  if (!willDecelerate) setScrollViewEnd(scrollView, true);
}

void QMXUIBaseGridView::scrollViewWillBeginDecelerating(ScrollView& scrollView) {
  if (!isDataPart(scrollView)) return;
  static_cast<QMXUIScrollView&>(scrollView).CatchStarPoint();
  SetContentScrollView(scrollView, false);
}

void QMXUIBaseGridView::scrollViewDidEndDecelerating(ScrollView& scrollView) {
  if (traces()) qmxConsoleLog("scrollViewDidEndDecelerating");
  setScrollViewEnd(scrollView, false);
}

void QMXUIBaseGridView::scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {
  // A follow-up without the paging check: the end of a scroll animation asks for no rows.
  SetContentScrollView(scrollView, false);
}
