/*
 * Shows a grid's fixed columns, with row numbers or market icons, using child labels over painted
 * row backgrounds. The children are created once per tag and then reused; a layout pass hides
 * those last shown, places them again if the geometry changed, and fills the rows in sight.
 * Painting handles just the backgrounds, selection bar and lines, and relies on the row height
 * that layout has settled. Selections are handed on to inScrollView_, so both panes highlight the
 * same row.
 */
#include "Vantel/qmxTableGrid/QMXUIHQINLeftView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxTableGrid/QMXUIHQINDrawing.h"
#include "Vantel/qmxTableGrid/qmxStockInfoMarket.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

using platform::Color;
using platform::Context;
using platform::Rect;

namespace {

constexpr double kIconWidth = 12;
constexpr double kIconHeight = 9;

double atLeastZero(double v) { return std::max(0.0, v); }

// A missing settings dictionary or a missing entry counts as no icons.
bool showsMarketIcons() {
  const auto dict = QMXCSystermConfig::valueOf(&QMXCSystermConfig::pDict);
  if (!dict) return false;
  const platform::Value* v = dict->find("MarketIcon");
  return v && v->boolValue();
}

}  // namespace

void QMXUIHQINLeftView::init(const Rect& frame) {
  View::init(frame);
  initdata();
}

// Needs View::init to have run, because the column width is taken from the bounds.
void QMXUIHQINLeftView::initdata() {
  cellWidth_ = bounds().width();
  colCount_ = 1;
  cellHeight_ = 45;
  rowCount_ = 0;
  indexStarPos_ = 1;
  curIndexRow_ = -1;
  previousRow_ = -1;
  haveIndex_ = 0;
  haveCode_ = 0;
  nsBackBg_ = qmxgridpane::kFlagOff;
  bGridLines_ = false;
  nGridType_ = 0;
  labels_.clear();
  byTag_.clear();
  placed_ = {};
  shown_.clear();
}

// The columns share the new width evenly: 160 points and 2 columns give 80 each. Raising the count
// to at least 1 first keeps the division valid.
void QMXUIHQINLeftView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  if (colCount_ < 1) colCount_ = 1;
  cellWidth_ = bounds().width() / static_cast<double>(colCount_);
  setNeedsLayout();
}

// The texts are filled during layout, not in drawRect, so a redraw request has to ask for layout
// too; otherwise the labels would keep their old contents.
void QMXUIHQINLeftView::setNeedsDisplay() {
  View::setNeedsDisplay();
  setNeedsLayout();
}

void QMXUIHQINLeftView::setHaveIndex(int64_t have) {
  if (haveIndex_ == have) return;
  haveIndex_ = have;
  setNeedsLayout();
}

// CreateTextView runs even for an unchanged value. If the rest of the geometry is unchanged as
// well, it merely blanks the labels on show; a new value alters the placement, so the frames are
// worked out again.
void QMXUIHQINLeftView::setHaveCode(int64_t have) {
  if (haveCode_ != have) haveCode_ = have;
  CreateTextView();
  setNeedsLayout();  // the labels are filled again at the next pass
}

// A count below 1 becomes 20 rows, so 0 does not empty the pane.
void QMXUIHQINLeftView::ChangeMaxRowCount(int64_t n) { setRowCount(n < 1 ? 20 : n); }

std::shared_ptr<platform::View> QMXUIHQINLeftView::childWithTag(int64_t tag) const {
  const auto it = byTag_.find(tag);
  return it == byTag_.end() ? nullptr : it->second;
}

// Leaves the label hidden until DrawGridData has a text for it. The style is applied only on
// creation, so a tag must stand for the same kind of label throughout; an existing label just gets
// its new frame.
void QMXUIHQINLeftView::placeLabel(int64_t tag, const Rect& frame, Style style) {
  if (auto existing = childWithTag(tag)) {
    existing->setFrame(frame);
    existing->setHidden(true);
    return;
  }
  auto label = platform::View::create<platform::Label>(frame);
  label->setTag(tag);
  label->setHidden(true);
  label->setTextColor(Color::whiteColor());
  label->setBackgroundColor(Color::clear());
  switch (style) {
    case Style::RowNumber:
      label->setFont(qmxgridpane::reportFont(3));
      label->setAdjustsFontSizeToFitWidth(true);
      break;
    case Style::Code:
      label->setFont(qmxgridpane::reportFont(-4.5));
      label->setAdjustsFontSizeToFitWidth(true);
      break;
    case Style::Name:
      label->setFont(qmxgridpane::reportFont());
      label->setAdjustsFontSizeToFitWidth(true);
      break;
    // Column labels keep their font size, unlike the other styles, which shrink a long text to fit
    // the width.
    case Style::Column:
      label->setFont(qmxgridpane::reportFont());
      label->setTextAlignment(platform::TextAlignment::Center);
      break;
  }
  // Each child is registered twice besides being a subview: labels_ serves to hide them all when
  // the placement changes, byTag_ to find one by its tag.
  labels_.push_back(label);
  byTag_[tag] = label;
  addSubview(label);
}

// Compares the geometry with that of the last placement, so a pass that only brings new data
// creates and moves nothing.
void QMXUIHQINLeftView::CreateTextView() {
  const Placement placement{rowCount_, colCount_, haveIndex_, haveCode_, cellWidth_, cellHeight_};
  const bool placedAlready = placement == placed_;
  // With the same placement, only the children shown last time need hiding. After a change all are
  // hidden, since rows or columns that have dropped out would otherwise stay on screen. The cast
  // is needed because the list also holds icons, which have no text.
  for (const auto& v : placedAlready ? shown_ : labels_) {
    v->setHidden(true);
    if (auto* label = dynamic_cast<platform::Label*>(v.get())) label->setText("");
  }
  shown_.clear();
  if (placedAlready) return;
  placed_ = placement;
  const double h = cellHeight_;
  // The left margin is 17 points beside a row number and 5 without one; the texts start 2 points
  // further in.
  const double s = haveIndex_ ? 17 : 5;
  // With 45-point rows and a code, c = trunc(41 / 3) = 13 and the name height is 45 - 13 - 2 = 30.
  // The name then runs from 2 to 32 within the row and the code from 28 to 41. Without a code, c
  // is 0 and the name gets 43 points.
  const double c = haveCode_ ? std::trunc((h - 4) / 3) : 0;
  const double nameHeight = atLeastZero(h - c - 2);
  const double textWidth = atLeastZero(cellWidth_ - s - 2);
  for (int64_t i = 0; i < rowCount_; ++i) {
    const int64_t b = rowBase(i);
    const double y0 = i * h;
    if (haveIndex_) {
      placeLabel(b, Rect(0, y0, s, atLeastZero(h)), Style::RowNumber);
    } else {
      // Inside the pane at its left edge, so the whole icon shows.
      const Rect frame(0, y0 + (nameHeight - kIconHeight) / 2 + 2, kIconWidth, kIconHeight);
      // The icon is centred on the name, not on the row: a name 30 points high puts it at 12.5
      // within the row, one of 43 points at 19.
      if (auto icon = childWithTag(iconTag(b))) {
        icon->setFrame(frame);
        icon->setHidden(true);
      } else {
        auto view = platform::View::create<platform::ImageView>(frame);
        view->setTag(iconTag(b));
        view->setHidden(true);
        labels_.push_back(view);
        byTag_[iconTag(b)] = view;
        addSubview(view);
      }
    }
    placeLabel(b + 1, Rect(s + 2, y0 + 2 + 2 * c, textWidth, atLeastZero(c)), Style::Code);
    placeLabel(b + 2, Rect(s + 2, y0 + 2, textWidth, nameHeight), Style::Name);
    // Starts at 1 because column 0 is the name label, tag b + 2; column j follows at b + 2 + j,
    // the tags that DrawGridData looks up.
    for (int64_t j = 1; j < colCount_; ++j)
      placeLabel(b + 2 + j, Rect(cellWidth_ * j, y0, atLeastZero(cellWidth_), atLeastZero(h)), Style::Column);
  }
}

// Fills labels that CreateTextView has just hidden. Whatever is made visible here must also go
// into shown_, or the next pass with the same placement would not hide it.
void QMXUIHQINLeftView::DrawGridData() {
  if (!ayFixGridData_ || ayFixGridData_->empty()) return;
  const bool icons = !haveIndex_ && showsMarketIcons();
  const Color fallback = qmxThemeHQFixTextColor();
  // With codes on, cell 0 of a row is the code and the columns start at cell 1. For 2 columns,
  // cells 0, 1 and 2 go to tags b + 1, b + 2 and b + 3.
  const int64_t o = haveCode_ ? 1 : 0;
  const auto show = [&](int64_t tag, const std::shared_ptr<QMXGridData>& cell) {
    auto label = std::dynamic_pointer_cast<platform::Label>(childWithTag(tag));
    // A null cell leaves its label hidden and blank, so no text of an earlier row shows through.
    if (!label || !cell) return;
    label->setTextColor(cell->textColor().value_or(fallback));
    label->setText(cell->text());
    label->setHidden(false);
    shown_.push_back(label);
  };
  const int64_t rows = std::min<int64_t>(rowCount_, static_cast<int64_t>(ayFixGridData_->size()));
  // In a scroll view only the rows in sight get their texts: filling every row would make
  // each pass cost the length of the window. The grid lays the pane out again when the
  // strip scrolls.
  int64_t first = 0;
  int64_t last = rows;
  // Applies only when the direct parent is a scroll view; elsewhere all rows are filled. The
  // height test guards the divisions below.
  if (cellHeight_ > 0 && dynamic_cast<const platform::ScrollView*>(superview().get())) {
    const Rect shown = qmxgridpane::visibleBounds(*this);
    if (shown.isNull()) return;
    // With 45-point rows and 90 to 300 in sight, first is 2 and last is ceil(6.7) = 7, so rows 2
    // to 6 are filled, partly visible ones included.
    first = std::clamp<int64_t>(static_cast<int64_t>(std::floor(shown.minY() / cellHeight_)), 0, rows);
    last = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(shown.maxY() / cellHeight_)), first, rows);
  }
  for (int64_t i = first; i < last; ++i) {
    const auto& row = (*ayFixGridData_)[i];
    if (!row || row->empty()) continue;
    const int64_t b = rowBase(i);
    if (haveIndex_) {
      if (auto label = std::dynamic_pointer_cast<platform::Label>(childWithTag(b))) {
        char text[32];
        // Numbers count from indexStarPos_ and are padded to three places: row 0 with a start of 1
        // gives two blanks and a 1.
        std::snprintf(text, sizeof text, "%3lld", static_cast<long long>(i + indexStarPos_));
        label->setText(text);
        label->setHidden(false);
        shown_.push_back(label);
      }
    } else if (icons) {
      auto icon = std::dynamic_pointer_cast<platform::ImageView>(childWithTag(iconTag(b)));
      // The type list may be shorter than the rows; a row without a type keeps its icon hidden.
      if (icon && ayStockType_ && i < static_cast<int64_t>(ayStockType_->size())) {
        const int32_t type = (*ayStockType_)[i].intValue();
        std::shared_ptr<const platform::Image> image;
        if (MakeUSMarket(type)) {
          image = imageQmxNamed("QMXUSIcon@2x.png");
        } else if (MakeHKMarket(type)) {
          image = imageQmxNamed("QMXHKIcon@2x.png");
        }
        // Setting a null image for other markets clears the picture that the reused view had
        // before.
        icon->setImage(image);
        icon->setHidden(!MakeUSMarket(type) && !MakeHKMarket(type));
        if (!icon->isHidden()) shown_.push_back(icon);
      }
    }
    if (haveCode_) show(b + 1, (*row)[0]);
    // Stops at the shorter of the column count and the row's cells, so labels without a cell stay
    // hidden.
    for (int64_t j = 0; j < colCount_ && j + o < static_cast<int64_t>(row->size()); ++j) show(b + 2 + j, (*row)[j + o]);
  }
}

// Replaces a height of 0 or less, in image mode by the content image's own height, else by 45. An
// image that is missing or has no height also ends at 45.
void QMXUIHQINLeftView::settleCellHeight() {
  if (colCount_ < 1 || cellHeight_ > 0) return;
  if (qmxgridpane::imageMode(nsBackBg_)) {
    if (auto image = imageQmxNamed("QMXReportContentBG.png")) cellHeight_ = image->size().height;
  }
  if (cellHeight_ <= 0) cellHeight_ = 45;
}

// Works in one direction and passes on only a row that has data: clearing this pane's selection
// does not clear the other one here.
void QMXUIHQINLeftView::syncDataPaneSelection() {
  if (!ayFixGridData_ || curIndexRow_ < 0 || curIndexRow_ >= static_cast<int64_t>(ayFixGridData_->size())) return;
  if (inScrollView_ && inScrollView_->curIndexRow() != curIndexRow_) inScrollView_->setCurIndexRow(curIndexRow_);
}

// The order matters: the height feeds the label frames, and CreateTextView blanks the labels, so
// filling them before it would lose the texts.
void QMXUIHQINLeftView::layoutSubviews() {
  View::layoutSubviews();
  // The steps of a display pass that change state run here, before the rows are painted.
  settleCellHeight();
  CreateTextView();
  syncDataPaneSelection();
  DrawGridData();
}

void QMXUIHQINLeftView::drawRect(Context& context, const Rect& rect) const {
  const Rect shown = qmxgridpane::visibleBounds(*this).intersection(rect);
  if (shown.isNull()) return;
  DrawBackground(context, shown);
  DrawSelectBG(context);
  DrawGridLine(context, shown);
}

void QMXUIHQINLeftView::DrawBackground(Context& context, const Rect& shown) const {
  if (colCount_ < 1 || cellHeight_ <= 0) return;
  const double h = cellHeight_;
  const double w = bounds().width();
  qmxgridpane::drawRowBands(context, shown, h, w, rowCount_, nsBackBg_, nGridType_, 1);
}

void QMXUIHQINLeftView::DrawSelectBG(Context& context) const {
  if (!ayFixGridData_ || curIndexRow_ < 0 || curIndexRow_ >= static_cast<int64_t>(ayFixGridData_->size())) return;
  const double h = cellHeight_;
  const double w = bounds().width();
  if (auto image = imageQmxNamed("QMXReportContentSelect.png")) {
    context.drawImage(*image, Rect(0, h * curIndexRow_, w, atLeastZero(h - 1)));
    return;
  }
  context.fillRect(Rect(0, h * curIndexRow_, w, atLeastZero(h)),
                   nGridType_ == 1 ? qmxJYTableSelectColor() : qmxThemeHQTableSelectColor());
}

void QMXUIHQINLeftView::DrawGridLine(Context& context, const Rect& shown) const {
  if (qmxgridpane::imageMode(nsBackBg_) || !bGridLines_ || cellHeight_ <= 0) return;
  const double h = cellHeight_;
  const double w = std::trunc(bounds().width());
  const auto image = imageQmxNamed("QMXTradeGridContenLine.png");
  const Color c = nGridType_ == 1 ? qmxThemeJYGridColor() : qmxThemeHQGridColor();
  const auto [first, last] = qmxgridpane::bandsIn(shown.minY(), shown.maxY() + h, h, rowCount_ + 1);
  std::vector<Rect> lines;
  for (int64_t i = first; i < last; ++i) {
    const double y = -1 + i * h;
    if (image) {
      context.drawImage(*image, Rect(0, y, w, 2));
    } else {
      lines.emplace_back(0, y, w, 0.5);
    }
  }
  context.fillRects(lines, c);
}

void QMXUIHQINLeftView::doSelectAtRow(int64_t row) {
  previousRow_ = curIndexRow_;
  curIndexRow_ = row;
  if (curIndexRow_ != previousRow_) setNeedsDisplay();
}

// The other pane gets the row first, while it is still set here. Afterwards a phone's quote grid
// drops its own highlight too; a trading grid or a tablet keeps it.
void QMXUIHQINLeftView::doSelectAtRow(int64_t row, bool doubleTap) {
  previousRow_ = curIndexRow_;
  curIndexRow_ = row;
  if (inScrollView_) inScrollView_->doSelectAtRow(row, doubleTap);
  if (!platform::Environment::current().isPad() && nGridType_ != 1) curIndexRow_ = -1;
  setNeedsDisplay();
}

void QMXUIHQINLeftView::touchesBegan(const platform::Touches& touches) {
  View::touchesBegan(touches);
  if (touches.empty() || cellHeight_ <= 0 || !ayFixGridData_) return;
  const platform::Point p = touches.front().locationIn(this);
  const auto row = static_cast<int64_t>(p.y / cellHeight_);
  // Negative positions are refused by p.y, because the cast would turn a small negative quotient
  // into row 0.
  if (p.y < 0 || row >= static_cast<int64_t>(ayFixGridData_->size())) return;
  previousRow_ = curIndexRow_;
  curIndexRow_ = row;
  // This overload moves the other pane's bar without a report; the full selection waits for the
  // finger to lift.
  if (inScrollView_) inScrollView_->doSelectAtRow(row);
  setNeedsDisplay();
}

void QMXUIHQINLeftView::touchesEnded(const platform::Touches& touches) {
  View::touchesEnded(touches);
  if (touches.empty() || cellHeight_ <= 0 || !ayFixGridData_) return;
  const platform::Touch& touch = touches.front();
  const platform::Point p = touch.locationIn(this);
  const auto row = static_cast<int64_t>(p.y / cellHeight_);
  if (p.y < 0 || row >= static_cast<int64_t>(ayFixGridData_->size())) return;
  // A double tap is judged by the tap count alone here, with no check of the distance between
  // taps.
  doSelectAtRow(row, touch.tapCount >= 2);
}

// A trading grid keeps the pressed row. On a tablet the index stays as well and the pane is just
// redrawn.
void QMXUIHQINLeftView::touchesCancelled(const platform::Touches& touches) {
  View::touchesCancelled(touches);
  if (nGridType_ == 1) return;
  // A cancelled touch (the strip began to scroll) selects nothing: the press highlight is
  // taken back on a phone, and the grid hears of no selection.
  if (!platform::Environment::current().isPad()) {
    curIndexRow_ = -1;
    if (inScrollView_) inScrollView_->doSelectAtRow(-1);
  }
  setNeedsDisplay();
}
