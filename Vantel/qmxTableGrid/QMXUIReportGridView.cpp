/*
 * Builds a quote grid from four panes: a corner and a title pane on top, fixed columns on the left
 * and the scrolling data pane. onSetSubViewFrame makes the panes on the first layout and resizes
 * them later; CreatePageData splits a page of rows and titles among them, settles the counts and
 * then the content size. The grid is the panes' delegate: it turns their row numbers into indexes
 * of the whole page, keeps curIndexRow_ and passes taps on to its owner. Settings are stored here
 * as well, so they can be given before the panes exist.
 */
#include "Vantel/qmxTableGrid/QMXUIReportGridView.h"

#include <algorithm>

#include "Vantel/qmxTableGrid/QMXUIHQINCenterView.h"
#include "Vantel/qmxTableGrid/QMXUIHQINDrawing.h"
#include "Vantel/qmxTableGrid/QMXUIHQINLeftView.h"
#include "Vantel/qmxTableGrid/QMXUIHQINTopView.h"
#include "platform/ui/Environment.h"

using platform::Rect;
using platform::Size;

namespace {

bool onPhone() { return !platform::Environment::current().isPad(); }

}  // namespace

void QMXUIReportGridView::initdata() {
  QMXUIBaseGridView::initdata();
  setBackgroundColor(platform::Color::clear());
  ayData_.reset();
  // CreatePageData and ClearGridData refill these four objects in place instead of replacing them,
  // so they must exist before either is called.
  ayFixTitle_ = std::make_shared<QMXGridDataTitleRows>();
  ayGridTitle_ = std::make_shared<QMXGridDataTitleRows>();
  ayFixData_ = std::make_shared<QMXGridDataRows>();
  ayGriddata_ = std::make_shared<QMXGridDataRows>();
  curIndexRow_ = -1;
  reportType_ = false;
  nMaxColNum_ = -1;
  nsBackBg_ = qmxgridpane::kFlagOff;
  bGridLines_ = false;
  bLeftTop_ = false;
  pDrawFont_.reset();
  nGridType_ = 0;
  ayStockType_.reset();
  setIndexStarPos(1);
}

// The pane is never narrower than the visible area: 240 points of columns in an area of 320 give
// 320, so that row colours and lines reach the right edge.
double QMXUIReportGridView::dataPaneWidth() const {
  const double area = centerview() ? centerview()->frame().width() : 0;
  return std::max(szCenterViewSize().width, area);
}

void QMXUIReportGridView::onSetSubViewFrame(const Rect& rect) {
  if (rect.isEmpty()) return;
  QMXUIBaseGridView::onSetSubViewFrame(rect);
  if (!centerview()) return;  // the frame laid nothing out
  const auto self = std::static_pointer_cast<QMXUIReportGridView>(shared_from_this());
  // The panes get a weak reference, as the grid already holds them strongly and a strong one back
  // would keep both alive for good.
  const std::weak_ptr<qmxGridViewDelegate> me = self;
  const double width = dataPaneWidth();
  const double fixCols = static_cast<double>(fixColCount());
  // Kinds and lines set on the grid before its panes existed reach them when they are made.
  const auto madeNow = [this](auto& pane) {
    pane->setNGridType(nGridType_);
    pane->setBGridLines(bGridLines_);
  };

  if (!leftTopPane_) {
    leftTopPane_ = platform::View::create<QMXUIHQINTopView>(topleftview()->frame());
    leftTopPane_->setBackgroundColor(platform::Color::clear());
    leftTopPane_->setDelegate(me);
    leftTopPane_->setBLeftTop(true);
    madeNow(leftTopPane_);
    topleftview()->addSubview(leftTopPane_);
  } else {
    leftTopPane_->setFrame(topleftview()->frame());
  }
  // Fixed columns have a width of their own, nLeftCellWidth; the title and data panes use
  // nDefaultCellWidth. The corner pane must match the fixed pane under it, and the title pane the
  // data pane.
  leftTopPane_->setCellWidth(nLeftCellWidth());
  leftTopPane_->setCellHeight(nDefaultCellHeight());
  leftTopPane_->setRowCount(fixRowCount());
  leftTopPane_->setColCount(fixColCount());
  leftTopPane_->setNsBlackBg(nsBackBg_);
  leftTopPane_->setNeedsDisplay();

  const Rect titleFrame(0, 0, width, nTopViewHeight());
  if (!topPane_) {
    topPane_ = platform::View::create<QMXUIHQINTopView>(titleFrame);
    topPane_->setBackgroundColor(platform::Color::clear());
    topPane_->setDelegate(me);
    madeNow(topPane_);
    topview()->addSubview(topPane_);
  } else {
    // Without fixed columns the first scrolling column is the leftmost one and takes over the look
    // of the corner.
    topPane_->setBLeftTop(fixColCount() < 1);
    topPane_->setFrame(titleFrame);
  }
  topPane_->setNsBlackBg(nsBackBg_);
  topPane_->setCellWidth(nDefaultCellWidth());
  topPane_->setCellHeight(nDefaultCellHeight());
  topPane_->setRowCount(fixRowCount());
  topPane_->setColCount(colCount());
  topPane_->setNeedsDisplay();

  const Rect leftFrame(0, 0, nLeftCellWidth() * fixCols, szCenterViewSize().height);
  // The pane shares its width out over its columns when its frame is set: a new pane
  // gets its own values after the frame, a laid-out one before it.
  const bool newLeft = !leftPane_;
  if (newLeft) {
    leftPane_ = platform::View::create<QMXUIHQINLeftView>(leftFrame);
    leftPane_->setBackgroundColor(platform::Color::clear());
    madeNow(leftPane_);
    leftview()->addSubview(leftPane_);
  }
  // For a laid-out pane the column count must be in place before setFrame. Two fixed columns of 80
  // make a frame of 160, which is divided back into 80 each; with an old count of 1 the single
  // column would become 160 wide.
  leftPane_->setNsBackBg(nsBackBg_);
  leftPane_->setCellWidth(nLeftCellWidth());
  leftPane_->setColCount(fixColCount());
  leftPane_->setCellHeight(nDefaultCellHeight());
  // Later row counts do not pass through here: CreatePageData and ClearGridData hand them over
  // together with the rows.
  if (newLeft) leftPane_->setRowCount(rowCount());
  else leftPane_->setFrame(leftFrame);
  leftPane_->setNeedsDisplay();

  const Rect dataFrame(0, 0, width, szCenterViewSize().height);
  if (!centerPane_) {
    centerPane_ = platform::View::create<QMXUIHQINCenterView>(dataFrame);
    centerPane_->setBackgroundColor(platform::Color::clear());
    centerPane_->setDelegate(me);
    centerPane_->setRowCount(rowCount());
    madeNow(centerPane_);
    centerview()->addSubview(centerPane_);
    // This link lets a tap on a fixed column select the same row in the data pane.
    leftPane_->setInScrollView(centerPane_);
  } else {
    centerPane_->setBFirstColLeft(fixColCount() < 1);
    centerPane_->setFrame(dataFrame);
  }
  centerPane_->setNsBackBg(nsBackBg_);
  centerPane_->setCellWidth(nDefaultCellWidth());
  centerPane_->setCellHeight(nDefaultCellHeight());
  centerPane_->setColCount(colCount());
  centerPane_->setNeedsDisplay();
}

void QMXUIReportGridView::scrollViewDidScroll(platform::ScrollView& scrollView) {
  QMXUIBaseGridView::scrollViewDidScroll(scrollView);
  // The fixed pane fills its labels for the rows in sight, so when its own scroll view moves it
  // needs a new layout pass for the rows that came into view.
  if (leftPane_ && leftview() && &scrollView == leftview().get()) leftPane_->setNeedsLayout();
}

bool QMXUIReportGridView::SetCenterViewSize(Size size) {
  // Row counts, heights and the corner's visibility are passed on even if the base then refuses
  // the size; the frames below change only when it accepts.
  if (leftTopPane_) {
    leftTopPane_->setRowCount(fixRowCount());
    leftTopPane_->setCellHeight(nDefaultCellHeight());
    leftTopPane_->setHidden(fixColCount() < 1);
  }
  if (topPane_) {
    topPane_->setRowCount(fixRowCount());
    topPane_->setCellHeight(nDefaultCellHeight());
  }
  if (!QMXUIBaseGridView::SetCenterViewSize(size)) return false;
  const double width = dataPaneWidth();
  // At least one column is counted because the fixed pane divides its frame width by its columns.
  // With no fixed columns the pane is hidden but keeps a usable cell width instead of 0.
  const double fixedWidth = nLeftCellWidth() * static_cast<double>(std::max<int64_t>(1, fixColCount()));
  if (leftTopPane_) leftTopPane_->setFrame(Rect(0, 0, fixedWidth, nTopViewHeight()));
  if (topPane_) topPane_->setFrame(Rect(0, 0, width, nTopViewHeight()));
  if (leftPane_) {
    leftPane_->setFrame(Rect(0, 0, fixedWidth, szCenterViewSize().height));
    leftPane_->setHidden(fixColCount() < 1);
  }
  if (centerPane_) centerPane_->setFrame(Rect(0, 0, width, szCenterViewSize().height));
  return true;
}

// Splits a page into fixed and scrolling parts. Take the titles name, price, change and code, one
// fixed column and haveCode set: n = 4 and code = 3. The corner gets name, the title pane price
// and change. A row becomes code and name on the left, price and change on the right. If an
// argument or a target object is missing, nothing changes.
void QMXUIReportGridView::CreatePageData(const std::shared_ptr<QMXGridDataRows>& rows,
                                         const std::shared_ptr<const Titles>& titles, int64_t shift) {
  if (!rows || !titles || !ayFixTitle_ || !ayGridTitle_ || !ayFixData_ || !ayGriddata_) return;
  // The grid is held until the end, so a callback that drops the last outside reference cannot
  // destroy it midway.
  const auto keep = shared_from_this();
  *ayFixTitle_ = QMXGridDataTitleRows{};
  *ayGridTitle_ = QMXGridDataTitleRows{};
  ayFixData_->clear();
  ayGriddata_->clear();

  const auto n = static_cast<int64_t>(titles->size());
  const int64_t fixCols = fixColCount();
  const int64_t code = haveCode() ? n - 1 : -1;
  const int64_t withCode = haveCode() ? 1 : 0;
  for (int64_t i = 0; i < fixCols && i < n; ++i)
    if (i != code) ayFixTitle_->titles.push_back((*titles)[static_cast<size_t>(i)]);
  for (int64_t i = std::max<int64_t>(0, fixCols); i < n; ++i)
    if (i != code) ayGridTitle_->titles.push_back((*titles)[static_cast<size_t>(i)]);

  // The page is also kept whole and in its given order; rowAt serves selection from it, with
  // pinned rows counted.
  ayData_ = rows;
  for (size_t i = 0; i < rows->size(); ++i) {
    auto fixed = std::make_shared<QMXGridDataRow>();
    auto scrolling = std::make_shared<QMXGridDataRow>();
    // A missing or empty row still adds an empty row to both sides, so the row numbers of the two
    // panes stay equal.
    if (const auto& row = (*rows)[i]; row && !row->empty()) {
      const auto length = static_cast<int64_t>(row->size());
      if (code >= 0 && code < length) {
        // The code goes first, in grey, under the name of its row.
        const auto& cell = (*row)[static_cast<size_t>(code)];
        // Cells are shared, so the grey also shows in the rows the caller passed in.
        if (cell) cell->setTextColor(platform::Color::gray());
        fixed->push_back(cell);
      }
      for (int64_t j = 0; j < fixCols && j < length; ++j)
        if (j != code) fixed->push_back((*row)[static_cast<size_t>(j)]);
      for (int64_t j = std::max<int64_t>(0, fixCols); j < length; ++j)
        if (j != code) scrolling->push_back((*row)[static_cast<size_t>(j)]);
    }
    // The first fixRowCount() rows go under the titles. With two of them, page row 5 is row 3 of
    // the data pane, which is the offset didSelectRowAtIndex adds back.
    if (static_cast<int64_t>(i) < fixRowCount()) {
      ayFixTitle_->pinned.push_back(fixed);
      ayGridTitle_->pinned.push_back(scrolling);
    } else {
      ayFixData_->push_back(fixed);
      ayGriddata_->push_back(scrolling);
    }
  }

  // The corner pane must skip the code cell at the front of its pinned rows. The title pane needs
  // no such flag, since its rows had the code taken out.
  if (leftTopPane_) {
    leftTopPane_->setAyTitle(ayFixTitle_);
    leftTopPane_->setHaveCode(withCode);
  }
  if (topPane_) topPane_->setAyTitle(ayGridTitle_);

  // This comes before the panes and the content size below read colCount(), which it may change.
  // In the example above it is 4 - 1 - 1 = 2.
  setShowColNum(n - fixCols - withCode);

  // The row count is set anew for requested page 0 or one at or past the page count; otherwise it
  // stays. It is at least nPageRow() + 1: 12 rows with a page row of 20 give 21.
  if (nPageCount() <= nReqPage() || nReqPage() == 0)
    setRowCount(std::max(static_cast<int64_t>(rows->size()), nPageRow() + 1));

  if (leftPane_) {
    leftPane_->setIndexStarPos(indexStarPos());
    leftPane_->setAyFixGridData(ayFixData_);
    leftPane_->setCellHeight(nDefaultCellHeight());
    leftPane_->setRowCount(rowCount());
    // setHaveCode lays the labels out at once, so the rows, the cell height and the row count have
    // to be in place before it.
    leftPane_->setHaveCode(withCode);
    leftPane_->setAyStockType(ayStockType_);
  }
  if (centerPane_) {
    centerPane_->setHaveButton(reportType_);
    centerPane_->setAyGridData(ayGriddata_);
    centerPane_->setCellHeight(nDefaultCellHeight());
    centerPane_->setCellWidth(nDefaultCellWidth());
    centerPane_->setColCount(colCount());
    centerPane_->setRowCount(rowCount());
  }

  // On a phone the bar marks a row the user just tapped; once the window moves that row
  // has moved too, so the bar goes. A tablet keeps its selection.
  if (onPhone() && shift != 0) {
    curIndexRow_ = -1;
    if (leftPane_) leftPane_->doSelectAtRow(-1);
    if (centerPane_) centerPane_->setCurIndexRow(-1);
  }

  // Counts and cell sizes are final by now: two columns of 120 and 21 rows of 45 make 240 x 945.
  SetCenterViewSize(Size{nDefaultCellWidth() * static_cast<double>(colCount()),
                         nDefaultCellHeight() * static_cast<double>(rowCount())});
  setNeedsDisplay();
  // The shift is applied last, when the rows and the content size it moves within are in place.
  if (shift != 0) dataupdataOffset(shift);
}

// A count of 0 or less becomes 3. A phone returns early when the count is unchanged, which keeps
// its cell width.
void QMXUIReportGridView::setShowColNum(int64_t count) {
  if (count <= 0) count = 3;
  const bool phone = onPhone();
  if (phone && colCount() == count) return;
  setColCount(count);
  if (phone && (colCount() == 1 || colCount() == 2)) {
    // One or two columns share 240 points on a phone: 240 for one, 120 each for two.
    setNDefaultCellWidth(static_cast<double>(240 / colCount()));
    if (topPane_) topPane_->setCellWidth(nDefaultCellWidth());
  }
  // A set maximum overrides the count worked out from the titles: 6 gives 5 columns.
  if (nMaxColNum_ > 0) setColCount(nMaxColNum_ - 1);
  if (topPane_) {
    topPane_->setCellWidth(nDefaultCellWidth());
    topPane_->setColCount(colCount());
  }
  if (centerPane_) centerPane_->setColCount(colCount());
}

// Removes titles and cells but leaves the row and column counts as they are, so the grid keeps its
// extent with empty rows, scrolled back to the start. initdata must have run, because the four
// objects are used directly.
void QMXUIReportGridView::ClearGridData() {
  *ayFixTitle_ = QMXGridDataTitleRows{};
  *ayGridTitle_ = QMXGridDataTitleRows{};
  ayFixData_->clear();
  ayGriddata_->clear();
  if (leftTopPane_) {
    leftTopPane_->setAyTitle(ayFixTitle_);
    leftTopPane_->setColCount(fixColCount());
  }
  if (leftPane_) {
    leftPane_->setAyFixGridData(ayFixData_);
    leftPane_->setColCount(fixColCount());
    leftPane_->setRowCount(rowCount());
  }
  if (centerPane_) {
    centerPane_->setAyGridData(ayGriddata_);
    centerPane_->setRowCount(rowCount());
    centerPane_->setColCount(colCount());
  }
  SetCenterViewSize(Size{nDefaultCellWidth() * static_cast<double>(colCount()),
                         nDefaultCellHeight() * static_cast<double>(rowCount())});
  if (centerview()) centerview()->setContentOffset(platform::Point{0, 0});
  curIndexRow_ = -1;
}

void QMXUIReportGridView::setCurIndexRow(int64_t row) {
  curIndexRow_ = row;
  if (leftPane_) leftPane_->setCurIndexRow(row);
  if (centerPane_) centerPane_->setCurIndexRow(row);
}

// The row is a number of the data pane, so pinned rows are not counted. Before the panes are made
// the call has no effect.
void QMXUIReportGridView::setSelectRow(int64_t row) {
  if (centerPane_) centerPane_->doSelectAtRow(row, false);
}

void QMXUIReportGridView::setBackBg(std::string flag) {
  nsBackBg_ = std::move(flag);
  if (leftTopPane_) leftTopPane_->setNsBlackBg(nsBackBg_);
  if (topPane_) topPane_->setNsBlackBg(nsBackBg_);
  if (leftPane_) leftPane_->setNsBackBg(nsBackBg_);
  if (centerPane_) centerPane_->setNsBackBg(nsBackBg_);
}

// For the title pane this lasts until the next onSetSubViewFrame, which sets the flag again from
// the number of fixed columns.
void QMXUIReportGridView::setBLeftTop(bool leftTop) {
  bLeftTop_ = leftTop;
  if (leftTopPane_) leftTopPane_->setBLeftTop(leftTop);
  if (topPane_) topPane_->setBLeftTop(leftTop);
}

// The value is stored as well, because onSetSubViewFrame gives it to panes made later;
// setNGridType works the same way.
void QMXUIReportGridView::setBGridLines(bool lines) {
  bGridLines_ = lines;
  if (leftTopPane_) leftTopPane_->setBGridLines(lines);
  if (topPane_) topPane_->setBGridLines(lines);
  if (leftPane_) leftPane_->setBGridLines(lines);
  if (centerPane_) centerPane_->setBGridLines(lines);
}

void QMXUIReportGridView::setNGridType(int64_t type) {
  nGridType_ = type;
  if (leftTopPane_) leftTopPane_->setNGridType(type);
  if (topPane_) topPane_->setNGridType(type);
  if (leftPane_) leftPane_->setNGridType(type);
  if (centerPane_) centerPane_->setNGridType(type);
}

// The font is handed over before the panes are marked, so labels made in the coming pass already
// use it. The fixed pane takes no font from here.
void QMXUIReportGridView::setNeedsDisplay() {
  platform::View::setNeedsDisplay();
  if (leftTopPane_) {
    leftTopPane_->setPDrawFont(pDrawFont_);
    leftTopPane_->setNeedsDisplay();
  }
  if (topPane_) {
    topPane_->setPDrawFont(pDrawFont_);
    topPane_->setNeedsDisplay();
  }
  if (centerPane_) {
    centerPane_->setPDrawFont(pDrawFont_);
    centerPane_->setNeedsDisplay();
  }
  if (leftPane_) leftPane_->setNeedsDisplay();
}

Rect QMXUIReportGridView::getLeftTopViewFrame() const { return leftTopPane_ ? leftTopPane_->frame() : Rect(); }

// The index counts pinned rows. Outside the page, or before any page is set, the result is null,
// so callers may pass -1.
std::shared_ptr<QMXGridDataRow> QMXUIReportGridView::rowAt(int64_t index) const {
  if (!ayData_ || index < 0 || index >= static_cast<int64_t>(ayData_->size())) return nullptr;
  return (*ayData_)[static_cast<size_t>(index)];
}

// Steps back and wraps round: with five rows, 0 leads to 4, and so does -1 for no selection. An
// empty page leaves the index at -1 and returns null. The selection bars do not move.
std::shared_ptr<QMXGridDataRow> QMXUIReportGridView::qmxGetPreStock() {
  if (!ayData_) return nullptr;
  if (--curIndexRow_ < 0) curIndexRow_ = static_cast<int64_t>(ayData_->size()) - 1;
  return rowAt(curIndexRow_);
}

// Steps on and wraps from the last row to 0; with no selection it starts at row 0.
std::shared_ptr<QMXGridDataRow> QMXUIReportGridView::qmxGetNextStock() {
  if (!ayData_) return nullptr;
  if (++curIndexRow_ >= static_cast<int64_t>(ayData_->size())) curIndexRow_ = 0;
  return rowAt(curIndexRow_);
}

// With no selection this picks the last row and stores it as current, whereas qmxGetCurrent
// changes nothing and returns null.
std::shared_ptr<QMXGridDataRow> QMXUIReportGridView::qmxGetCurStock() {
  if (!ayData_) return nullptr;
  if (curIndexRow_ < 0) curIndexRow_ = static_cast<int64_t>(ayData_->size()) - 1;
  return rowAt(curIndexRow_);
}

std::shared_ptr<QMXGridDataRow> QMXUIReportGridView::qmxGetCurrent() { return rowAt(curIndexRow_); }

// The result is -1 when there is no owner or it gives no answer. The grid is held during the call
// because the owner may release it there; OnPageBack and OnPageRefresh follow the same pattern.
int64_t QMXUIReportGridView::OnPageNext() {
  const auto owner = delegate();
  if (!owner) return -1;
  const auto keep = shared_from_this();
  return owner->qmxGridView_pageNextAtPage(this, nCurPage()).value_or(-1);
}

int64_t QMXUIReportGridView::OnPageBack() {
  const auto owner = delegate();
  if (!owner) return -1;
  const auto keep = shared_from_this();
  return owner->qmxGridView_pageBackAtPage(this, nCurPage()).value_or(-1);
}

int64_t QMXUIReportGridView::OnPageRefresh() {
  const auto owner = delegate();
  if (!owner) return -1;
  const auto keep = shared_from_this();
  return owner->qmxGridView_pageRefreshAtPage(this, nCurPage()).value_or(-1);
}

void QMXUIReportGridView::qmxGridView_shouldSelectRowAtIndex(platform::View* gridView, int64_t row) {
  (void)gridView;
  // This form of doSelectAtRow moves the bar without reporting, so the two panes do not call each
  // other in a circle.
  if (leftPane_) leftPane_->doSelectAtRow(row);
}

void QMXUIReportGridView::qmxGridView_didSelectRowAtIndex(platform::View* gridView, int64_t row, int64_t clicknum,
                                                          const std::shared_ptr<QMXGridDataRow>& gridData) {
  (void)gridView;
  (void)gridData;
  // A touch taken back (the strip began to scroll under it) reports no row: it must not
  // reach the owner as a tap on a row, and with pinned rows it would name a real one.
  if (row < 0) {
    if (leftPane_) leftPane_->doSelectAtRow(-1);
    return;
  }
  const auto keep = shared_from_this();
  // Number 3 marks a tap on a pinned row, whose number is already a page index; the owner sees it
  // as a single click. A data row is shifted by the pinned rows: row 3 under two of them becomes
  // 5.
  if (clicknum == 3) {
    clicknum = 1;
    curIndexRow_ = row;
  } else {
    if (leftPane_) leftPane_->doSelectAtRow(row);
    curIndexRow_ = row + fixRowCount();
  }
  if (const auto owner = delegate())
    owner->qmxGridView_didSelectRowAtIndex(this, curIndexRow_, clicknum, rowAt(curIndexRow_));
}

void QMXUIReportGridView::qmxGridView_didClickTitle(platform::View* gridView, int64_t index,
                                                    const std::shared_ptr<QMXGridDataTitle>& title) {
  (void)gridView;
  const auto keep = shared_from_this();
  // The index counts within the pane that was tapped, so the first scrolling title is 0 even
  // beside fixed columns. The title object tells the owner which one it was.
  if (const auto owner = delegate()) owner->qmxGridView_didClickTitle(this, index, title);
}

// Nothing is passed to the base here; taps are handled by the panes and arrive through the
// delegate methods above.
void QMXUIReportGridView::touchesEnded(const platform::Touches& touches) { (void)touches; }
