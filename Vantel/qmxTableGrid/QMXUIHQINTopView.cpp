/*
 * Paints a header block of one title row over pinned rows and turns taps on it into delegate
 * calls. setNeedsDisplay asks for both a layout and a paint. The layout places and hides the
 * labels in CreateTextView, then DrawString fills and shows those with content, while drawRect
 * paints the bands and bottom line behind them. Both label steps find a label through byTag_ by a
 * key worked out from row, column and colCount_, so the counts must not change between them. Taps
 * use the same cell sizes to tell a pinned row from a title.
 */
#include "Vantel/qmxTableGrid/QMXUIHQINTopView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxTableGrid/QMXUIHQINDrawing.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"

using platform::Color;
using platform::Context;
using platform::Rect;

namespace {

double atLeastZero(double v) { return std::max(0.0, v); }

bool endsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The title's font, made smaller where the mark would not fit the room it is given.
platform::Font sortMarkFont(const std::string& mark, const platform::Font& titleFont) {
  // The font shrinks in proportion to the overshoot: a mark 10 wide at 14 points gets 14 x 5 / 10
  // = 7 points. An empty mark has no width and leaves by the early return, so the division never
  // meets a zero.
  const double width = platform::TextMeasurer::current()->sizeOfLine(mark, titleFont).width;
  if (!(width > QMXUIHQINTopView::kSortMarkRoom)) return titleFont;
  return titleFont.withSize(titleFont.pointSize() * QMXUIHQINTopView::kSortMarkRoom / width);
}

}  // namespace

void QMXUIHQINTopView::init(const Rect& frame) {
  View::init(frame);
  initdata();
}

void QMXUIHQINTopView::initdata() {
  cellWidth_ = 0;
  cellHeight_ = 0;
  colCount_ = 0;
  rowCount_ = 0;
  ayTitle_.reset();
  haveCode_ = 0;
  nsBlackBg_ = qmxgridpane::kFlagOff;
  bGridLines_ = false;
  bLeftTop_ = false;
  nGridType_ = 0;
  pDrawFont_.reset();
  labels_.clear();
  byTag_.clear();
}

// Painting alone would leave old texts in the labels, since these are filled during layout; hence
// both marks are set.
void QMXUIHQINTopView::setNeedsDisplay() {
  View::setNeedsDisplay();
  setNeedsLayout();
}

std::shared_ptr<platform::Label> QMXUIHQINTopView::labelWithTag(int64_t tag) const {
  const auto it = byTag_.find(tag);
  return it == byTag_.end() ? nullptr : it->second;
}

// The order matters: CreateTextView blanks and hides the labels, so running it after DrawString
// would wipe what was just filled.
void QMXUIHQINTopView::layoutSubviews() {
  View::layoutSubviews();
  CreateTextView();
  DrawString();
}

void QMXUIHQINTopView::CreateTextView() {
  // This covers labels outside the current grid too, so that a grid that has shrunk leaves no old
  // text on show.
  for (const auto& label : labels_) {
    label->setHidden(true);
    label->setText("");
  }
  if (colCount_ < 1) return;
  const double height = bounds().height();
  double y = 0;
  for (int64_t r = 0; r <= rowCount_; ++r) {
    double h = cellHeight_;
    // The title row takes the height the pinned rows leave. In a pane 100 high with two pinned
    // rows of 30, the title gets 40, the first pinned row 30 at y = 40 and the last 28 at y = 70.
    // Row 0 is tested first, so without pinned rows the title has the full height.
    if (r == 0) h = height - cellHeight_ * rowCount_;
    else if (r == rowCount_) h = cellHeight_ - 2;
    h = atLeastZero(h);
    for (int64_t c = 0; c < colCount_; ++c) {
      const Rect frame(c * cellWidth_, y, atLeastZero(cellWidth_ - 5), h);
      // The tag depends on colCount_, so after a change of columns a label can serve another cell.
      // With 4 columns the base + 4 is row 1, column 0; with 3 columns it is row 1, column 1. That
      // is why a label found again gets its frame anew.
      const int64_t tag = r * colCount_ + c + kLabelTagBase;
      if (auto label = labelWithTag(tag)) {
        label->setFrame(frame);
        label->setHidden(true);
        continue;
      }
      auto label = platform::View::create<platform::Label>(frame);
      label->setTag(tag);
      label->setHidden(true);
      label->setClipsToBounds(true);
      label->setTextColor(Color::whiteColor());
      label->setBackgroundColor(Color::clear());
      label->setAdjustsFontSizeToFitWidth(true);
      label->setTextAlignment(platform::TextAlignment::Center);
      label->setFont(pDrawFont_ ? *pDrawFont_ : qmxgridpane::reportFont());
      labels_.push_back(label);
      byTag_[tag] = label;
      addSubview(label);
    }
    y += h;
  }
}

void QMXUIHQINTopView::DrawString() {
  if (!ayTitle_ || ayTitle_->empty()) return;
  const Color titleColor = nGridType_ == 1 ? qmxThemeTextColorLabel() : qmxThemeHQFixTextColor();
  const bool pad = platform::Environment::current().isPad();
  const auto& titles = ayTitle_->titles;
  // The limit by colCount_ keeps titles out of the pinned rows: with 4 columns, a fifth title
  // would have the tag of the first pinned cell.
  for (int64_t i = 0; i < static_cast<int64_t>(titles.size()) && i < colCount_; ++i) {
    const auto& title = titles[i];
    if (!title) continue;
    const std::string& text = title->text();
    auto label = labelWithTag(kLabelTagBase + i);
    if (!label) continue;
    label->setTextColor(titleColor);
    Rect r = label->bounds();
    const bool padded = bLeftTop_ && i == 0 && !pad;
    const std::string shownText = padded ? text + "    " : text;
    if (bLeftTop_ && i == 0) {
      // Bounds can serve as a frame here because the first title label starts at the pane's
      // origin. CreateTextView resets that frame in each pass, so the 5 points do not add up.
      r.origin.x += 5;
      r.size.width = atLeastZero(r.size.width - 5);
      label->setFrame(r);
      // The mark starts 3 points before the end of the unpadded text. For a text 40 wide in a
      // label 90 wide it starts at 37 and is 53 wide. Other titles give it the last 5 points of
      // the label.
      r.origin.x = platform::TextMeasurer::current()->sizeOfLine(text, label->font()).width - 3;
    } else {
      r.origin.x = r.size.width - 5;
    }
    // The mark begins where the title puts it, but its glyph goes to the right end of what
    // the label shows and is kept within the last kSortMarkRoom points there: from its
    // left edge it would lie over a centred title, and at full size the label would cut
    // it to a sliver.
    r.size.width = atLeastZero(label->bounds().width() - r.origin.x);
    const std::string markText =
        title->enabled() ? QMXCSystermConfig::valueOf(&QMXCSystermConfig::nsOrderIconString).value_or("") : "";
    // The mark is a child of its title label and is made once; later passes move it and set its
    // font and text again.
    auto mark = std::dynamic_pointer_cast<platform::Label>(label->viewWithTag(kSortMarkTagBase + i));
    if (!mark) {
      mark = platform::View::create<platform::Label>(r);
      mark->setTextColor(colorWithQmxRGBStr("68,68,68"));
      mark->setBackgroundColor(Color::clear());
      mark->setTextAlignment(platform::TextAlignment::Right);
      mark->setTag(kSortMarkTagBase + i);
      label->addSubview(mark);
    } else {
      mark->setFrame(r);
    }
    mark->setFont(sortMarkFont(markText, label->font()));
    if (title->enabled()) {
      // A title that already ends in an arrow would otherwise show two signs.
      if (endsWith(text, "↓") || endsWith(text, "↑")) {
        mark->setHidden(true);
      } else {
        mark->setText(markText);
        mark->setHidden(false);
      }
    } else {
      mark->setText("");
      mark->setHidden(true);
    }
    // Alignment and background are set again because under another column count this label may
    // have been a pinned cell, right-aligned and with an image behind it.
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    label->setText(shownText);
    label->setHidden(false);
  }

  const auto& pinned = ayTitle_->pinned;
  // Pinned rows are shown when there is data for the full rowCount_, otherwise none are. This also
  // keeps pinned[j - 1] in range below.
  if (rowCount_ < 1 || static_cast<int64_t>(pinned.size()) < rowCount_) return;
  std::optional<Color> cellBackground;
  if (qmxgridpane::imageMode(nsBlackBg_)) {
    if (auto image = imageQmxNamed("QMXReportContentBG.png")) cellBackground = Color::pattern(image);
  }
  for (int64_t j = 1; j <= rowCount_; ++j) {
    const auto& row = pinned[j - 1];
    if (!row) continue;
    // With a code cell, a row of code, name and price over two columns gives n = 2: column 0 shows
    // the name and column 1 the price.
    const int64_t n = std::min(static_cast<int64_t>(row->size()), colCount_);
    for (int64_t k = 0; k < n; ++k) {
      std::shared_ptr<QMXGridData> cell = (*row)[k];
      // The code cell at the front is not shown: column k shows the cell after it.
      if (haveCode_ && k + 1 < static_cast<int64_t>(row->size())) cell = (*row)[k + 1];
      if (!cell) continue;
      auto label = labelWithTag(j * colCount_ + k + kLabelTagBase);
      if (!label) continue;
      label->setTextAlignment(bLeftTop_ && k == 0 ? platform::TextAlignment::Left : platform::TextAlignment::Right);
      label->setTextColor(cell->textColor().value_or(titleColor));
      if (cellBackground) label->setBackgroundColor(cellBackground);
      label->setText(cell->text());
      label->setHidden(false);
    }
  }
}

void QMXUIHQINTopView::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  DrawBackground(context);
  if (qmxgridpane::flagValue(nsBlackBg_) != 0 || bGridLines_) DrawGridLine(context);
}

void QMXUIHQINTopView::DrawBackground(Context& context) const {
  const double width = bounds().width();
  // The bands share the height equally: 90 points with two pinned rows make three bands of 30. A
  // negative row count is taken as 0, so the divisor is at least 1.
  const double h = bounds().height() / static_cast<double>(std::max<int64_t>(rowCount_, 0) + 1);
  const bool images = qmxgridpane::imageMode(nsBlackBg_);
  const Rect band(0, 0, width, h);
  const auto titleImage = images ? imageQmxNamed("QMXReportTitleBG.png") : nullptr;
  const auto rowImage = images ? imageQmxNamed("QMXReportContentBG.png") : nullptr;
  // This path also serves image mode when neither image could be loaded. With just one of them
  // loaded, the code below draws that one and fills the other bands with colour.
  if (!titleImage && !rowImage) {
    // Each band filled and edged in its own colour, as below, in one go: the context can
    // lay opaque bands that meet as one fill instead of a fill and a stroke each.
    std::vector<Rect> bands{band};
    std::vector<Color> colours{nGridType_ == 1 ? qmxThemeJYTitleBackColor() : qmxThemeHQTitleBackColor()};
    for (int64_t i = 1; i <= rowCount_; ++i) {
      bands.emplace_back(0, i * h, width, h);
      colours.push_back(Color::black());
    }
    context.fillAndEdgeRects(bands, colours, 1);
    return;
  }
  if (titleImage) {
    context.drawImage(*titleImage, band);
  } else {
    const Color c = nGridType_ == 1 ? qmxThemeJYTitleBackColor() : qmxThemeHQTitleBackColor();
    context.fillRect(band, c);
    context.strokeRect(band, c, 1);
  }
  for (int64_t i = 1; i <= rowCount_; ++i) {
    const Rect pinnedBand(0, i * h, width, h);
    if (rowImage) {
      context.drawImage(*rowImage, pinnedBand);
    } else {
      context.fillRect(pinnedBand, Color::black());
      context.strokeRect(pinnedBand, Color::black(), 1);
    }
  }
}

void QMXUIHQINTopView::DrawGridLine(Context& context) const {
  if (colCount_ < 1) return;
  const double y = std::trunc(bounds().height() - 1);
  const double w = std::trunc(bounds().width());
  // The line image serves whenever images are asked for, whatever the background flag.
  if (g_nUsePNGInTableGrid.load() != 0) {
    if (auto image = imageQmxNamed("QMXTradeGridContenLine.png")) {
      context.drawImage(*image, Rect(0, y, w, 2));
      return;
    }
  }
  context.fillRect(Rect(0, y, w, 0.5), nGridType_ == 1 ? qmxThemeJYGridColor() : qmxThemeHQGridColor());
}

void QMXUIHQINTopView::touchesEnded(const platform::Touches& touches) {
  View::touchesEnded(touches);
  if (touches.empty()) return;
  const platform::Point p = touches.front().locationIn(this);
  // d is how far the tap lies below the top of the pinned rows, which fill the bottom of the pane.
  // In a pane 90 high with two rows of 30, a tap at y = 65 gives d = 35, so row 1; at y = 20 it
  // gives -10, so the tap belongs to the title row.
  const double d = p.y + cellHeight_ * rowCount_ - bounds().height();
  if (d > 0 && cellHeight_ > 0 && rowCount_ > 0) {
    const auto row = static_cast<int64_t>(d / cellHeight_);
    // Click number 3 tells the grid that the row is an index among the pinned rows, to which it
    // must add no offset.
    if (auto del = delegate()) del->qmxGridView_didSelectRowAtIndex(nullptr, row, 3, nullptr);
    return;
  }
  if (cellWidth_ > 0) clickedAt(static_cast<int64_t>(p.x / cellWidth_));
}

void QMXUIHQINTopView::clickedAt(int64_t column) {
  // A column past the last title, a missing title or one that is not enabled drops the tap without
  // a report.
  if (!ayTitle_ || ayTitle_->empty() || column < 0 || column >= static_cast<int64_t>(ayTitle_->titles.size())) return;
  const auto& title = ayTitle_->titles[column];
  if (!title || !title->enabled()) return;
  if (auto del = delegate()) del->qmxGridView_didClickTitle(nullptr, column, title);
}
