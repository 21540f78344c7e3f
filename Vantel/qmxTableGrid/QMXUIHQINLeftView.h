#pragma once
// QMXUIHQINLeftView: the fixed left columns of a quote grid. Per row: an optional row
// number, the stock name with an optional code line under it (or, without row numbers, a
// market icon for Hong Kong and US stocks), and the values of the further fixed columns.
// It paints alternating row colours, the selection bar and row lines itself and shows its
// texts in child labels and image views, made once per row position and found again by
// tag. Touches select rows; the linked data pane (inScrollView) keeps its selection in
// step and reports the selection to the grid.
//
// Row geometry (s = 17 with row numbers, else 5; c = (cellHeight - 4) / 3 truncated with a
// code line, else 0; row i starts at y0 = i x cellHeight; negative sizes count as 0):
//   row number   (0, y0, s, cellHeight)
//   name         (s + 2, y0 + 2, cellWidth - s - 2, cellHeight - c - 2)
//   code         (s + 2, y0 + 2 + 2c, cellWidth - s - 2, c)
//   column j>=1  (cellWidth x j, y0, cellWidth, cellHeight)
//   market icon  12 x 9 at the left edge, centred on the name
// Tags, with the row base b = i x (colCount + 2) + 1077248: row number b, code b + 1, name
// b + 2, column j b + 2 + j. The market icon takes -b: negative, so it can never meet a
// label's tag however many rows there are.
//
// A display pass (setNeedsDisplay) lays the child views out and fills them before the
// rows are painted. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Vantel/qmxTableGrid/QMXGridData.h"
#include "Vantel/qmxTableGrid/QMXUIHQINCenterView.h"
#include "platform/core/Value.h"
#include "platform/ui/View.h"

class QMXUIHQINLeftView : public platform::View {
 public:
  QMX_VIEW(QMXUIHQINLeftView, platform::View)

  static constexpr int64_t kTagBase = 1077248;

  // Sets the defaults: one column as wide as the pane, rows 45 high, numbering from 1, no
  // selection, background flag "0", an empty label list.
  void initdata();

  // The frame, then at least one column and each column an equal share of the width.
  void setFrame(const platform::Rect& frame) override;
  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

  // Lays every child view out for the current rows and hides it (made when missing).
  void CreateTextView();
  // rowCount = n, or 20 when n < 1.
  void ChangeMaxRowCount(int64_t n);
  // Moves the bar to the row (redrawn when it changed); no report.
  void doSelectAtRow(int64_t row);
  // A tap on a row: the data pane selects it too and reports it to the grid. On a phone
  // the bar of a quote grid goes again after the tap.
  void doSelectAtRow(int64_t row, bool doubleTap);

  void touchesBegan(const platform::Touches& touches) override;
  void touchesEnded(const platform::Touches& touches) override;
  void touchesCancelled(const platform::Touches& touches) override;

  // Rows of fixed cells; with haveCode each row begins with its code cell.
  const std::shared_ptr<QMXGridDataRows>& ayFixGridData() const { return ayFixGridData_; }
  void setAyFixGridData(std::shared_ptr<QMXGridDataRows> rows) { ayFixGridData_ = std::move(rows); setNeedsLayout(); }
  // The data pane kept in step (retained).
  const std::shared_ptr<QMXUIHQINCenterView>& inScrollView() const { return inScrollView_; }
  void setInScrollView(std::shared_ptr<QMXUIHQINCenterView> pane) { inScrollView_ = std::move(pane); }
  double cellWidth() const { return cellWidth_; }
  void setCellWidth(double width) { cellWidth_ = width; setNeedsLayout(); }
  int64_t colCount() const { return colCount_; }
  void setColCount(int64_t count) { colCount_ = count; setNeedsLayout(); }
  // A height of 0 or less is settled at the next display pass (45, or the row image's).
  double cellHeight() const { return cellHeight_; }
  void setCellHeight(double height) { cellHeight_ = height; setNeedsLayout(); }
  int64_t rowCount() const { return rowCount_; }
  void setRowCount(int64_t count) { rowCount_ = count; setNeedsLayout(); }
  // The number shown for row 0.
  int64_t indexStarPos() const { return indexStarPos_; }
  void setIndexStarPos(int64_t pos) { indexStarPos_ = pos; setNeedsLayout(); }
  // -1: no selection.
  int64_t curIndexRow() const { return curIndexRow_; }
  void setCurIndexRow(int64_t row) { curIndexRow_ = row; setNeedsLayout(); }
  int64_t haveIndex() const { return haveIndex_; }
  void setHaveIndex(int64_t have);
  // Stores the value and lays the child views out at once.
  int64_t haveCode() const { return haveCode_; }
  void setHaveCode(int64_t have);
  const std::string& nsBackBg() const { return nsBackBg_; }
  void setNsBackBg(std::string flag) { nsBackBg_ = std::move(flag); setNeedsLayout(); }
  bool bGridLines() const { return bGridLines_; }
  void setBGridLines(bool lines) { bGridLines_ = lines; }
  int64_t nGridType() const { return nGridType_; }
  void setNGridType(int64_t type) { nGridType_ = type; setNeedsLayout(); }
  // Per row, a value whose integer value is the row's stock type.
  const std::shared_ptr<const platform::Array>& ayStockType() const { return ayStockType_; }
  void setAyStockType(std::shared_ptr<const platform::Array> types) { ayStockType_ = std::move(types); setNeedsLayout(); }

  // The tag of the market icon of a row base.
  static int64_t iconTag(int64_t rowBase) { return -rowBase; }

  // Marks the pane for its next display pass.
  void setNeedsDisplay();

 protected:
  QMXUIHQINLeftView() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  enum class Style { RowNumber, Code, Name, Column };

  int64_t rowBase(int64_t row) const { return row * (colCount_ + 2) + kTagBase; }
  std::shared_ptr<platform::View> childWithTag(int64_t tag) const;
  void placeLabel(int64_t tag, const platform::Rect& frame, Style style);
  void settleCellHeight();
  void DrawGridData();
  void syncDataPaneSelection();
  void DrawBackground(platform::Context& context, const platform::Rect& shown) const;
  void DrawSelectBG(platform::Context& context) const;
  void DrawGridLine(platform::Context& context, const platform::Rect& shown) const;

  std::shared_ptr<QMXGridDataRows> ayFixGridData_;
  std::shared_ptr<QMXUIHQINCenterView> inScrollView_;
  double cellWidth_ = 0;
  int64_t colCount_ = 1;
  double cellHeight_ = 45;
  int64_t rowCount_ = 0;
  int64_t indexStarPos_ = 1;
  int64_t curIndexRow_ = -1;
  int64_t haveIndex_ = 0;
  int64_t haveCode_ = 0;
  std::string nsBackBg_ = "0";
  bool bGridLines_ = false;
  int64_t nGridType_ = 0;
  std::shared_ptr<const platform::Array> ayStockType_;
  int64_t previousRow_ = -1;
  // Every child view made, in creation order, and the same by tag (a window of many rows
  // makes thousands; a search of the tree per lookup would cost their square).
  std::vector<std::shared_ptr<platform::View>> labels_;
  std::unordered_map<int64_t, std::shared_ptr<platform::View>> byTag_;
  // What the labels were last placed for. While it holds, a pass only hides what the pass
  // before showed (a scroll step then costs the rows in sight, not the rows held).
  struct Placement {
    int64_t rows = -1, columns = 0, haveIndex = 0, haveCode = 0;
    double cellWidth = 0, cellHeight = 0;
    bool operator==(const Placement&) const = default;
  };
  Placement placed_;
  std::vector<std::shared_ptr<platform::View>> shown_;
};
