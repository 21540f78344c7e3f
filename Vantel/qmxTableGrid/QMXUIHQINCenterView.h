#pragma once
// QMXUIHQINCenterView: the scrolling body of a quote grid. It paints the cells of every
// data row in the scrolling columns straight into itself (no child views), with alternating
// row colours, the selection bar and row lines, and turns touches into row selections,
// telling single from double taps by the platform's tap count and by where the previous
// tap ended. The fixed-column pane keeps its own selection in step with it.
//
// Drawing: the rows are painted from the properties at every display pass; only the rows
// that meet the part on show are painted. No setter redraws: the owner calls
// setNeedsDisplay after changing values.
//
// Cell (i, j) is (j x cellWidth, i x cellHeight, cellWidth, cellHeight).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Vantel/qmxTableGrid/QMXGridData.h"
#include "Vantel/qmxTableGrid/qmxGridViewDelegate.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

class QMXUIHQINCenterView : public platform::View {
 public:
  QMX_VIEW(QMXUIHQINCenterView, platform::View)

  // Sets the defaults: cells 80 x 45, no columns or rows, no selection, the button images
  // loaded, background flag "0".
  void initdata();

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

  // A selection with its reports: the row becomes the selected row and is reported to the
  // delegate as a tap (click number 2 when `doubleTap`, else 1). On a phone the bar of a
  // quote grid goes again after the tap; a trading grid and a tablet keep it. A negative
  // row is no selection: it only clears the bar, and nothing is reported as selected.
  void doSelectAtRow(int64_t row, bool doubleTap);
  // Moves the bar to the row without any report.
  void doSelectAtRow(int64_t row);

  void touchesBegan(const platform::Touches& touches) override;
  void touchesEnded(const platform::Touches& touches) override;
  void touchesCancelled(const platform::Touches& touches) override;

  std::shared_ptr<qmxGridViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<qmxGridViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // Shared with the owner: emptying the array empties the pane at its next pass.
  const std::shared_ptr<QMXGridDataRows>& ayGridData() const { return ayGridData_; }
  void setAyGridData(std::shared_ptr<QMXGridDataRows> rows) { ayGridData_ = std::move(rows); }
  double cellWidth() const { return cellWidth_; }
  void setCellWidth(double width) { cellWidth_ = width; }
  // A height of 0 or less becomes 45 at the next display pass.
  double cellHeight() const { return cellHeight_; }
  void setCellHeight(double height) {
    cellHeight_ = height;
    setNeedsLayout();
  }
  int64_t colCount() const { return colCount_; }
  void setColCount(int64_t count) { colCount_ = count; }
  // Rows drawn at most; rows beyond the data are painted as empty rows.
  int64_t rowCount() const { return rowCount_; }
  void setRowCount(int64_t count) { rowCount_ = count; }
  // -1: no selection.
  int64_t curIndexRow() const { return curIndexRow_; }
  void setCurIndexRow(int64_t row) { curIndexRow_ = row; }
  // Draw btnImage in column 2 of every row.
  bool haveButton() const { return haveButton_; }
  void setHaveButton(bool have) { haveButton_ = have; }
  const std::shared_ptr<const platform::Image>& btnImage() const { return btnImage_; }
  void setBtnImage(std::shared_ptr<const platform::Image> image) { btnImage_ = std::move(image); }
  // Kept for the owner; the pane does not draw them.
  const std::shared_ptr<const platform::Image>& btnImageUp() const { return btnImageUp_; }
  void setBtnImageUp(std::shared_ptr<const platform::Image> image) { btnImageUp_ = std::move(image); }
  const std::shared_ptr<const platform::Image>& btnImageDown() const { return btnImageDown_; }
  void setBtnImageDown(std::shared_ptr<const platform::Image> image) { btnImageDown_ = std::move(image); }
  // A decimal flag: non-zero paints with theme colours even in image mode.
  const std::string& nsBackBg() const { return nsBackBg_; }
  void setNsBackBg(std::string flag) { nsBackBg_ = std::move(flag); }
  bool bGridLines() const { return bGridLines_; }
  void setBGridLines(bool lines) { bGridLines_ = lines; }
  // Column 0 left-aligned behind one blank (a grid without fixed columns).
  bool bFirstColLeft() const { return bFirstColLeft_; }
  void setBFirstColLeft(bool left) { bFirstColLeft_ = left; }
  // Nothing: the report font of the chart settings.
  const std::optional<platform::Font>& pDrawFont() const { return pDrawFont_; }
  void setPDrawFont(std::optional<platform::Font> font) { pDrawFont_ = std::move(font); }
  // 1: a trading grid; any other value: a quote grid.
  int64_t nGridType() const { return nGridType_; }
  void setNGridType(int64_t type) { nGridType_ = type; }

  // Marks the pane for its next display pass (drawing, with the row height settled first).
  void setNeedsDisplay();

 protected:
  QMXUIHQINCenterView() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  double rowHeight() const { return cellHeight_ > 0 ? cellHeight_ : kDefaultCellHeight; }
  void DrawBackground(platform::Context& context, const platform::Rect& shown) const;
  void DrawSelectBG(platform::Context& context) const;
  void DrawGridLine(platform::Context& context, const platform::Rect& shown) const;
  void DrawString(platform::Context& context, const platform::Rect& shown) const;
  void reportShouldSelect(int64_t row) const;

  static constexpr double kDefaultCellHeight = 45;

  std::weak_ptr<qmxGridViewDelegate> delegate_;
  std::shared_ptr<QMXGridDataRows> ayGridData_;
  double cellWidth_ = 80;
  double cellHeight_ = kDefaultCellHeight;
  int64_t colCount_ = 0;
  int64_t rowCount_ = 0;
  int64_t curIndexRow_ = -1;
  bool haveButton_ = false;
  std::shared_ptr<const platform::Image> btnImage_;
  std::shared_ptr<const platform::Image> btnImageUp_;
  std::shared_ptr<const platform::Image> btnImageDown_;
  std::string nsBackBg_ = "0";
  bool bGridLines_ = false;
  bool bFirstColLeft_ = false;
  std::optional<platform::Font> pDrawFont_;
  int64_t nGridType_ = 0;
  int64_t previousRow_ = -1;                    // the selected row before the last change
  std::optional<platform::Point> lastTapEnd_;  // where the previous tap ended, for double taps
};
