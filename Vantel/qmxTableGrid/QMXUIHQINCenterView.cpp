/*
 * Paints a grid's scrolling columns in layers, row backgrounds first and cell texts last, and
 * keeps the index of the highlighted row. A press moves the highlight at once. Lifting the finger
 * over a row with data runs the full selection, which tells the delegate and may drop the
 * highlight again. A cancelled press drops it on a phone's quote grid. The painting methods are
 * const and only read that index, so state changes belong in the touch handlers, the setters or
 * the layout step.
 */
#include "Vantel/qmxTableGrid/QMXUIHQINCenterView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxTableGrid/QMXUIHQINDrawing.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"

using platform::Color;
using platform::Context;
using platform::Rect;

void QMXUIHQINCenterView::init(const Rect& frame) {
  View::init(frame);
  initdata();
}

void QMXUIHQINCenterView::initdata() {
  setBackgroundColor(Color::clear());
  cellWidth_ = 80;
  cellHeight_ = kDefaultCellHeight;
  colCount_ = 0;
  rowCount_ = 0;
  curIndexRow_ = -1;
  previousRow_ = -1;
  haveButton_ = false;
  btnImage_ = imageQmxNamed("QMXReportSort.png");
  btnImageUp_ = imageQmxNamed("ReportArrowUp.png");
  btnImageDown_ = imageQmxNamed("ReportArrowDown.png");
  nsBackBg_ = qmxgridpane::kFlagOff;
  bGridLines_ = false;
  bFirstColLeft_ = false;
  pDrawFont_.reset();
  nGridType_ = 0;
}

void QMXUIHQINCenterView::setNeedsDisplay() {
  View::setNeedsDisplay();
  setNeedsLayout();
}

void QMXUIHQINCenterView::layoutSubviews() {
  View::layoutSubviews();
  // The row height is settled before drawing, so touches use the height that is drawn.
  if (colCount_ >= 1 && cellHeight_ <= 0) cellHeight_ = kDefaultCellHeight;
}

// The layers go back to front, so the order of the calls matters: a background drawn later would
// cover the selection bar and the texts. A null intersection means that no part of the dirty area
// is in sight.
void QMXUIHQINCenterView::drawRect(Context& context, const Rect& rect) const {
  const Rect shown = qmxgridpane::visibleBounds(*this).intersection(rect);
  if (shown.isNull()) return;
  DrawBackground(context, shown);
  DrawSelectBG(context);
  DrawGridLine(context, shown);
  DrawString(context, shown);
}

void QMXUIHQINCenterView::DrawBackground(Context& context, const Rect& shown) const {
  if (colCount_ < 1) return;
  const double h = rowHeight();
  const double w = bounds().width();
  qmxgridpane::drawRowBands(context, shown, h, w, rowCount_, nsBackBg_, nGridType_, 0.5);
}

// The index is checked against the data, not against rowCount_, so an index past the last data row
// paints no bar.
void QMXUIHQINCenterView::DrawSelectBG(Context& context) const {
  if (!ayGridData_ || ayGridData_->empty() || curIndexRow_ < 0 ||
      curIndexRow_ >= static_cast<int64_t>(ayGridData_->size()) || colCount_ < 1)
    return;
  const double h = rowHeight();
  // The bar covers the wider of pane and columns, cut to whole points: in a pane 375.5 wide, 2
  // columns of 80 give 375 and 5 columns give 400.
  const double w = std::trunc(std::max(bounds().width(), cellWidth_ * colCount_));
  if (auto image = imageQmxNamed("QMXReportContentSelect.png")) {
    // The image stops one point short of the row's bottom: with 45-point rows, row 3 gets it from
    // y = 135 to 179.
    context.drawImage(*image, Rect(0, h * curIndexRow_, w, std::max(0.0, h - 1)));
    return;
  }
  context.fillRect(Rect(0, h * curIndexRow_, w, h),
                   nGridType_ == 1 ? qmxJYTableSelectColor() : qmxThemeHQTableSelectColor());
}

void QMXUIHQINCenterView::DrawGridLine(Context& context, const Rect& shown) const {
  if (qmxgridpane::imageMode(nsBackBg_) || !bGridLines_ || colCount_ < 1) return;
  const double h = rowHeight();
  // Across the pane like the row colours and the selection bar: where the columns are
  // narrower than the screen (a tablet) the lines would stop short of its edge.
  const double w = std::trunc(std::max(bounds().width(), cellWidth_ * colCount_));
  const Color c = nGridType_ == 1 ? qmxThemeJYGridColor() : qmxThemeHQGridColor();
  // Line i lies at the top edge of row i; the half-point line below the shown part is
  // taken in by widening the range by one row.
  const auto [first, last] = qmxgridpane::bandsIn(shown.minY(), shown.maxY() + h, h, rowCount_ + 1);
  std::vector<Rect> lines;
  for (int64_t i = first; i < last; ++i) lines.emplace_back(0, -1 + i * h, w, 0.5);
  context.fillRects(lines, c);
}

void QMXUIHQINCenterView::DrawString(Context& context, const Rect& shown) const {
  if (!ayGridData_ || ayGridData_->empty()) return;
  platform::TextStyle style;
  style.font = pDrawFont_ ? *pDrawFont_ : qmxgridpane::reportFont();
  style.numberOfLines = 1;
  style.lineBreakMode = platform::LineBreakMode::TruncateTail;
  const double h = rowHeight();
  // Rows need both data and a place within rowCount_; the smaller number limits the loop, so the
  // array is not read past its end.
  const int64_t n = std::min(static_cast<int64_t>(ayGridData_->size()), rowCount_);
  // Centres one line of text vertically: a 45-point row and a 17-point line height give an inset
  // of 14 above and below. A font taller than the row gets 0.
  const double inset = std::max(0.0, (h - style.font.lineHeight()) / 2);
  const Color fallback = qmxThemeHQFixTextColor();
  // The highlighted button goes with the selected row, or with the first row when the
  // selection lies beyond the rows drawn.
  const int64_t buttonRow = curIndexRow_ >= n ? 0 : curIndexRow_;
  const auto [first, last] = qmxgridpane::bandsIn(shown.minY(), shown.maxY(), h, n);
  for (int64_t i = first; i < last; ++i) {
    const auto& row = (*ayGridData_)[i];
    if (!row) continue;
    for (int64_t j = 0; j < colCount_; ++j) {
      const Rect cell(j * cellWidth_, i * h, cellWidth_, h);
      // Columns scrolled out of sight cost their text layout all the same; leave them out.
      if (cell.maxX() <= shown.minX() || cell.minX() >= shown.maxX()) continue;
      // The button comes before the length check below, so a row of exactly two cells still gets
      // it in column 2. A text in that cell is drawn afterwards, on top of the image.
      if (haveButton_ && btnImage_ && j == 2) {
        if (i == buttonRow) {
          // Save and restore keep the blend mode and alpha from leaking into the texts and cells
          // drawn next.
          context.save();
          context.setAlpha(1);
          context.setBlendMode(platform::BlendMode::HardLight);
          context.drawImage(*btnImage_, cell);
          context.restore();
        } else {
          context.drawImage(*btnImage_, cell);
        }
      }
      // A short row ends here, since the later columns have no cells either; a null cell skips
      // just its own column.
      if (j >= static_cast<int64_t>(row->size())) break;
      const auto& data = (*row)[j];
      if (!data) continue;
      style.color = data->textColor().value_or(fallback);
      const Rect textRect(cell.minX(), cell.minY() + inset, std::max(0.0, cellWidth_ - 2),
                          std::max(0.0, h - 2 * inset));
      if (bFirstColLeft_ && j == 0) {
        style.alignment = platform::TextAlignment::Left;
        context.drawText(" " + data->text(), textRect, style);
      } else {
        style.alignment = platform::TextAlignment::Center;
        context.drawText(data->text(), textRect, style);
      }
    }
  }
}

// The row may be -1, which tells the delegate that the highlight has gone. The delegate is held
// weakly, so an expired one is passed over.
void QMXUIHQINCenterView::reportShouldSelect(int64_t row) const {
  if (auto d = delegate()) d->qmxGridView_shouldSelectRowAtIndex(nullptr, row);
}

void QMXUIHQINCenterView::doSelectAtRow(int64_t row) {
  previousRow_ = curIndexRow_;
  curIndexRow_ = row;
  setNeedsDisplay();
}

// The tap is reported while the row is still selected, and the highlight is dropped afterwards. On
// a phone's quote grid, a tap on row 3 after its press starts with 3 in both indexes, reports 3,
// then falls to -1, so the change is redrawn and -1 is reported. On a tablet both stay at 3 and
// neither follows.
void QMXUIHQINCenterView::doSelectAtRow(int64_t row, bool doubleTap) {
  previousRow_ = curIndexRow_;
  curIndexRow_ = row;
  // A negative row selects nothing; reporting it would make the grid pick a real row.
  if (row >= 0) {
    if (auto d = delegate()) d->qmxGridView_didSelectRowAtIndex(nullptr, curIndexRow_, doubleTap ? 2 : 1, nullptr);
  }
  if (!platform::Environment::current().isPad() && nGridType_ != 1) curIndexRow_ = -1;
  if (curIndexRow_ != previousRow_) {
    setNeedsDisplay();
    reportShouldSelect(curIndexRow_);
  }
}

void QMXUIHQINCenterView::touchesBegan(const platform::Touches& touches) {
  View::touchesBegan(touches);
  // The height can still be 0 or less before the next layout pass, and the division below must not
  // run with it.
  if (touches.empty() || cellHeight_ <= 0) return;
  const platform::Point p = touches.front().locationIn(this);
  const auto row = static_cast<int64_t>(p.y / cellHeight_);
  previousRow_ = curIndexRow_;
  curIndexRow_ = row;
  setNeedsDisplay();
  reportShouldSelect(row);
}

void QMXUIHQINCenterView::touchesEnded(const platform::Touches& touches) {
  View::touchesEnded(touches);
  if (touches.empty() || cellHeight_ <= 0) return;
  const platform::Touch& touch = touches.front();
  const platform::Point p = touch.locationIn(this);
  const auto row = static_cast<int64_t>(p.y / cellHeight_);
  // The test on p.y is needed besides the one on row: the cast cuts toward zero, so y = -20 with
  // 45-point rows would count as row 0.
  if (ayGridData_ && row >= 0 && p.y >= 0 && row < static_cast<int64_t>(ayGridData_->size())) {
    // Only the vertical distance counts, cut to whole points: 4.9 apart is near, 5 is not. A
    // second tap further away is treated as a single tap.
    const bool near = lastTapEnd_ && std::abs(std::trunc(p.y - lastTapEnd_->y)) < 5;
    doSelectAtRow(row, touch.tapCount >= 2 && near);
  }
  // Stored after the comparison, since storing it earlier would make the distance 0 each time.
  // Taps that end outside the data rows are remembered too.
  lastTapEnd_ = p;
}

// Undoes the highlight set by the press and reports -1 to the delegate; a trading grid or a tablet
// keeps the pressed row.
void QMXUIHQINCenterView::touchesCancelled(const platform::Touches& touches) {
  View::touchesCancelled(touches);
  if (nGridType_ == 1 || platform::Environment::current().isPad()) return;
  curIndexRow_ = -1;
  setNeedsDisplay();
  reportShouldSelect(curIndexRow_);
}
