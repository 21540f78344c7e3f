/*
 * Shows records as cells in rows and columns inside a scroll view, leaving out those whose
 * function id has been switched off by notifications. Cell strings become records, the records
 * pass the rights filter, and initsubframe places what remains. The rights history is shared by
 * all grids, while each grid keeps its own unfiltered records so that a later notification can
 * bring hidden ones back. Changes of frame, rows or columns run the same layout again, which
 * reuses existing cells. When more columns exist than fit the width, page dots follow the
 * horizontal scroll position.
 */
#include "Vantel/widgets/qmxUINineGridView.h"

#include <algorithm>
#include <string_view>

#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/ui/Environment.h"

using platform::Rect;
using platform::Size;

// Notification dictionaries in order of arrival, null until the first one is recorded. The order
// matters, because a later entry overrides an earlier one for the same id.
std::shared_ptr<platform::Array> g_ayTradeRights;

namespace {

// Unset differs from an empty title: while unset, no main title can match it.
std::optional<std::string>& noContentMainTitle() {
  static std::optional<std::string> title;
  return title;
}

// A missing key reads as 0, so an entry without "Show" hides its function.
int64_t integerOf(const platform::Dictionary& d, std::string_view key) {
  const platform::Value* v = qmxObjectForKey(d, key);
  return v ? v->longLongValue() : 0;
}

// Records each notification once, before any grid handles it: it is registered before
// the first grid's own observer, and observers are called in the order they came.
void recordTradeRights(const platform::Notification& n) {
  const platform::Dictionary* d = n.object.asDictionary();
  if (!d) return;
  if (!g_ayTradeRights) g_ayTradeRights = std::make_shared<platform::Array>();
  // A "ShowAll" notification empties the history and is not stored itself; with no entries left,
  // the filter lets every record through.
  if (integerOf(*d, "ShowAll") != 0)
    g_ayTradeRights->clear();
  else
    g_ayTradeRights->push_back(n.object);
}

void ensureTradeRightsRecorder() {
  // The static initialiser runs once per process, so further grids do not add a second recorder
  // that would store each notification twice.
  static const bool registered = [] {
    platform::NotificationCenter::defaultCenter().addObserver(qmxUINineGridView::kCheckTradeGrid, nullptr,
                                                              recordTradeRights);
    return true;
  }();
  (void)registered;
}

// Empty strings take no place in the grid: "a", "", "b" gives two records, and "b" lands in the
// second cell.
std::vector<std::shared_ptr<qmxNineCellData>> recordsOf(const std::vector<std::string>& cells) {
  std::vector<std::shared_ptr<qmxNineCellData>> records;
  for (const std::string& cell : cells) {
    if (cell.empty()) continue;
    auto record = qmxNineCellData::init();
    record->setCellData(cell);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

// Does not lay out existing grids again; each compares the title at its next layout.
void qmxUINineGridView::setNoContentMainTitle(std::optional<std::string> mainTitle) {
  noContentMainTitle() = std::move(mainTitle);
}

std::map<int64_t, bool> qmxUINineGridView::tradeRightsShown() {
  std::map<int64_t, bool> shown;
  if (!g_ayTradeRights) return shown;
  for (const platform::Value& entry : *g_ayTradeRights) {
    const platform::Dictionary* d = entry.asDictionary();
    if (!d) continue;
    // Assignment lets the last entry win: id 7 with Show 1 and later Show 0 ends up hidden.
    shown[integerOf(*d, "FunctionID")] = integerOf(*d, "Show") >= 1;
  }
  return shown;
}

// Keeps the order of the records and hides only ids explicitly switched off; an id without an
// entry stays visible. The result shares the record objects with its input.
std::vector<std::shared_ptr<qmxNineCellData>> qmxUINineGridView::filtered(
    const std::vector<std::shared_ptr<qmxNineCellData>>& records) {
  const std::map<int64_t, bool> shown = tradeRightsShown();
  std::vector<std::shared_ptr<qmxNineCellData>> out;
  for (const auto& record : records) {
    const auto it = shown.find(record->cmdid());
    if (it != shown.end() && !it->second) continue;
    out.push_back(record);
  }
  return out;
}

qmxUINineGridView::~qmxUINineGridView() {
  platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  qmxdelegate_.reset();
}

void qmxUINineGridView::init(const Rect& frame) {
  View::init({});
  ensureTradeRightsRecorder();
  platform::NotificationCenter::defaultCenter().addObserver<qmxUINineGridView>(
      std::static_pointer_cast<qmxUINineGridView>(sharedView()), kCheckTradeGrid, nullptr,
      [](qmxUINineGridView& grid, const platform::Notification& n) { grid.OnCheckTradeGrid(n); });
  // Must be set before setFrame, because initsubframe returns at once while it is false and the
  // first layout would be lost.
  initialised_ = true;
  setFrame(frame);
}

void qmxUINineGridView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  initsubframe(frame);
}

void qmxUINineGridView::setRowCount(int64_t count) {
  rowCount_ = count;
  initsubframe(frame());
}

// Also resets the number of columns that fit the width, so all columns fit and paging ends. A
// different fitting count has to be set after this call.
void qmxUINineGridView::setColCount(int64_t count) {
  colCount_ = count;
  nFixCol_ = count;
  initsubframe(frame());
}

// Only stores the records; they reach the screen through the next rights notification, when they
// take precedence over those from setAyCellData.
void qmxUINineGridView::setAyCellDataAll(const std::vector<std::string>& cells) { aycelldataAll_ = recordsOf(cells); }

void qmxUINineGridView::setAyCellData(const std::vector<std::string>& cells) {
  aycelldataGiven_ = recordsOf(cells);
  aycelldata_ = filtered(aycelldataGiven_);
  initsubframe(frame());
}

// Reads nothing from the notification beyond checking its kind: the recorder has already added it
// to the shared history, and the filter works from there.
void qmxUINineGridView::OnCheckTradeGrid(const platform::Notification& notification) {
  if (!notification.object.asDictionary()) return;
  // A grid filled only through setAyCellData keeps its records to filter again.
  aycelldata_ = filtered(aycelldataAll_.empty() ? aycelldataGiven_ : aycelldataAll_);
  initsubframe(frame());
}

// Rebuilds the whole arrangement from the current fields and may be called repeatedly: the scroll
// view, cells and dots are created when first needed and only adjusted afterwards.
void qmxUINineGridView::initsubframe(const Rect& r) {
  if (!initialised_) return;
  // Counts below one fall back to defaults before they are used as divisors further down.
  if (colCount_ < 1) colCount_ = 3;
  if (rowCount_ < 1) rowCount_ = 3;
  if (nFixCol_ < 1) nFixCol_ = colCount_;

  if (!pScrollView_) {
    pScrollView_ = View::create<platform::ScrollView>();
    pScrollView_->setPagingEnabled(false);
    pScrollView_->setShowsHorizontalScrollIndicator(false);
    pScrollView_->setShowsVerticalScrollIndicator(false);
    pScrollView_->setBounces(false);
    pScrollView_->setDelegate(std::static_pointer_cast<qmxUINineGridView>(sharedView()));
    addSubview(pScrollView_);
  }
  // Set at every layout, not only the first: a size left from an earlier frame would let
  // the content scroll into emptiness.
  const auto mainTitle = QMXCSystermConfig::valueOf(&QMXCSystermConfig::strMainTitle);
  const bool noContent = noContentMainTitle() && mainTitle && *mainTitle == *noContentMainTitle();
  Size content = noContent ? Size{} : bounds().size;
  pScrollView_->setFrame(bounds());

  // Column width comes from the fitting columns, not from all of them: at width 320 with 4 fitting
  // and 8 in total, each is 80 wide and the content becomes 640.
  const double cw = r.width() / static_cast<double>(nFixCol_);
  const double rowsHeight = bIsMoreView_ ? std::max(0.0, r.height() - kMoreViewBottomMargin) : r.height();
  double ch = std::min(rowsHeight / static_cast<double>(rowCount_), kMaxRowHeight);
  // A larger requested cell size wins over the row's share and makes the content scroll
  // vertically: 3 rows in a height of 180 get at most 60 each, so a size of 80 gives content 240
  // high.
  if (fCellSize_ > ch && !bIsMoreView_) {
    ch = fCellSize_;
    content = Size{r.width(), fCellSize_ * static_cast<double>(rowCount_)};
  }
  if (nFixCol_ < colCount_) content = Size{cw * static_cast<double>(colCount_), std::max(r.height(), content.height)};
  pScrollView_->setContentSize(content);

  // Hiding everything first removes leftovers when the new list is shorter; the loop shows again
  // just the cells it fills.
  for (const auto& cell : aycell_) cell->setHidden(true);
  const int64_t visible = static_cast<int64_t>(aycelldata_.size());
  for (int64_t row = 0; row < rowCount_; ++row) {
    for (int64_t col = 0; col < colCount_; ++col) {
      const int64_t i = row * colCount_ + col;
      if (i >= visible) continue;
      const Rect rect(cw * static_cast<double>(col), ch * static_cast<double>(row), cw, ch);
      // The tag depends on the record index alone, so a cell survives a change of columns: going
      // from 3 to 4 moves the cell of index 3 from the second row to the end of the first.
      auto cell = std::dynamic_pointer_cast<qmxNineCellView>(viewWithTag(kCellTagBase + i));
      if (!cell) {
        cell = View::create<qmxNineCellView>();
        cell->setQmxdelegate(std::static_pointer_cast<qmxUINineGridView>(sharedView()));
        cell->setTag(kCellTagBase + i);
        aycell_.push_back(cell);
        cell->setHidden(true);
        pScrollView_->addSubview(cell);
      }
      const auto& record = aycelldata_[static_cast<size_t>(i)];
      cell->setFCellSize(fCellSize_);
      cell->setClText(clText_.value_or(platform::Color::whiteColor()));
      cell->setHidden(false);
      // The record goes in before the frame, so that the frame places the title label
      // for it (a new cell would otherwise get its label's place only a layout later);
      // the icon is sized once the button has its place.
      cell->setCellData(record);
      cell->setFrame(rect);
      cell->setCellData(record);
    }
  }

  const Rect b = bounds();
  const Rect indicator((b.width() - kIndicatorWidth) / 2, b.height() - kIndicatorHeight, kIndicatorWidth,
                       kIndicatorHeight);
  const bool paging = nFixCol_ > 0 && nFixCol_ < colCount_;
  if (!pageControl_ && paging) {
    pageControl_ = platform::PageControl::pageControl();
    pageControl_->setBackgroundColor(platform::Color::clear());
    const auto env = platform::Environment::current();
    if (env.isPad() && env.systemMajorVersion() >= 6) {
      pageControl_->setPageIndicatorTintColor(platform::Color::white(0.5, 0.5));
      pageControl_->setCurrentPageIndicatorTintColor(platform::Color::white(0, 0.5));
    }
    addSubview(pageControl_);
    pageControl_->setCurrentPage(0);
  }
  // The page count rounds up, so a partly filled last page gets a dot: 9 columns with 4 fitting
  // give 2 + 1 = 3.
  if (pageControl_) {
    // The count follows the columns at every layout, and a grid that stopped paging hides
    // its dots, rather than showing pages it no longer has.
    if (paging) pageControl_->setNumberOfPages(colCount_ / nFixCol_ + (colCount_ % nFixCol_ != 0 ? 1 : 0));
    pageControl_->setHidden(!paging);
    pageControl_->setFrame(indicator);
  }
}

void qmxUINineGridView::layoutSubviews() {
  View::layoutSubviews();
  // An image name that yields no image falls back to the colour below, as an empty name does.
  std::shared_ptr<const platform::Image> back = nsBackImage_.empty() ? nullptr : imageQmxNamed(nsBackImage_);
  if (back) {
    setBackgroundColor(platform::Color::pattern(back));
  } else {
    // The grid's own colour goes before the theme's. The theme is asked at each layout, so a
    // changed theme shows at the next one.
    const platform::Color colour = bgColor_.value_or(qmxThemeBackgroundColorJY());
    setBackgroundColor(colour);
    if (pScrollView_) pScrollView_->setBackgroundColor(colour);
  }
  if (pageControl_) pageControl_->setBackgroundColor(platform::Color::clear());
}

void qmxUINineGridView::updateCurrentPage() {
  if (!pageControl_ || !pScrollView_) return;
  const auto x = static_cast<int64_t>(pScrollView_->contentOffset().x);
  const double w = frame().width();
  const auto wi = static_cast<int64_t>(w);
  // A grid without width has no pages to tell apart.
  if (wi <= 0) {
    pageControl_->setCurrentPage(0);
    return;
  }
  // A partly scrolled page counts as the next one: at width 320, offset 0 gives page 0, offset 100
  // gives 1.3125 and so page 1, and offset 320 gives exactly 1.
  const double page = static_cast<double>(x) / w + (x % wi != 0 ? 1 : 0);
  pageControl_->setCurrentPage(static_cast<int64_t>(page));
}

// At release the content may still be moving, so the page set here can be provisional; the
// deceleration callbacks set it again.
void qmxUINineGridView::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
  (void)scrollView;
  (void)willDecelerate;
  updateCurrentPage();
}

void qmxUINineGridView::scrollViewWillBeginDecelerating(platform::ScrollView& scrollView) {
  (void)scrollView;
  updateCurrentPage();
}

void qmxUINineGridView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  (void)scrollView;
  updateCurrentPage();
}

// Cells report to the grid, which passes the click on with itself as the sender. If the delegate
// no longer exists, the click is dropped.
void qmxUINineGridView::qmxNineGridView_clickCellData(const std::shared_ptr<qmxUINineGridView>& gridView,
                                                      const std::shared_ptr<qmxNineCellData>& cellData) {
  (void)gridView;
  if (auto delegate = qmxdelegate_.lock())
    delegate->qmxNineGridView_clickCellData(std::static_pointer_cast<qmxUINineGridView>(sharedView()), cellData);
}

// Deliberately empty body: the base class handler is not called, so a touch ending on the grid
// itself goes no further.
void qmxUINineGridView::touchesEnded(const platform::Touches& touches) { (void)touches; }
