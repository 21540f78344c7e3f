#pragma once
// QMXUIReportGridView: the quote report grid. It is the grid frame with a drawing pane in
// each of its four parts:
//   corner               fixed-column title pane  (QMXUIHQINTopView, bLeftTop)
//   title strip          scrolling title pane     (QMXUIHQINTopView)
//   fixed-column strip   fixed-column pane        (QMXUIHQINLeftView)
//   data area            data pane                (QMXUIHQINCenterView)
// The owner hands one window of rows at a time to CreatePageData: each row holds its
// cells in title order (with haveCode, the last title and cell are the stock code). The
// grid splits every row into its fixed and scrolling cells, gives them to the panes,
// sizes the scrolling area and keeps the selection. Towards its owner it speaks
// qmxGridViewDelegate: row selections (the row counted in the rows given), title clicks,
// and requests for the next or previous window from the frame's paging check, which the
// owner answers by calling CreatePageData again with the shift of the window.
//
// Rows, cells and titles are shared with the owner, never copied; the grid may recolour
// the code cell of a row grey when it moves it to the front.
//
// Main thread only, like every view.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/qmxTableGrid/QMXGridData.h"
#include "Vantel/qmxTableGrid/QMXGridDataTitle.h"
#include "Vantel/qmxTableGrid/QMXUIBaseGridView.h"
#include "Vantel/qmxTableGrid/qmxGridViewDelegate.h"
#include "platform/core/Value.h"
#include "platform/ui/Font.h"

class QMXUIHQINCenterView;
class QMXUIHQINLeftView;
class QMXUIHQINTopView;

class QMXUIReportGridView : public QMXUIBaseGridView, public qmxGridViewDelegate {
 public:
  QMX_VIEW(QMXUIReportGridView, QMXUIBaseGridView)

  // One row of column titles, in column order.
  using Titles = std::vector<std::shared_ptr<QMXGridDataTitle>>;

  // Shows a window of rows with its titles. `shift` is 0 for a new list and the number of
  // rows by which the window moved for a page request (positive: on), so the rows in view
  // stay in view. Nothing happens without rows or titles.
  void CreatePageData(const std::shared_ptr<QMXGridDataRows>& rows, const std::shared_ptr<const Titles>& titles,
                      int64_t shift);
  // Empties what the panes show (the rows last given stay in ayData) and the selection.
  void ClearGridData();
  // The number of scrolling columns: 0 or less means 3; with nMaxColNum above 0 it is
  // always nMaxColNum - 1.
  void setShowColNum(int64_t count);
  // Selects the row in both halves without telling the owner.
  void setCurIndexRow(int64_t row);
  // Selects the row as a single tap would, telling the owner.
  void setSelectRow(int64_t row);
  // The corner pane's frame, or the zero rectangle before it exists.
  platform::Rect getLeftTopViewFrame() const;
  // The frame's redraw, and each pane redrawn (the two title panes and the data pane with
  // pDrawFont).
  void setNeedsDisplay();

  // Stepping through the rows given: the row before (wrapping to the last) or after
  // (wrapping to the first) the selected one, and the selected one; nothing without rows.
  // They move curIndexRow only, not the panes' bars.
  std::shared_ptr<QMXGridDataRow> qmxGetPreStock() override;
  std::shared_ptr<QMXGridDataRow> qmxGetNextStock() override;
  std::shared_ptr<QMXGridDataRow> qmxGetCurrent() override;
  // The selected row; none selected (-1) means the last row.
  std::shared_ptr<QMXGridDataRow> qmxGetCurStock();

  // -1 without an owner that serves the request; else the owner's first row.
  int64_t OnPageNext() override;
  int64_t OnPageBack() override;
  int64_t OnPageRefresh() override;

  void onSetSubViewFrame(const platform::Rect& rect) override;
  // The frame's following, and the fixed-column pane filled again for the rows now in
  // sight (it fills only those).
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  bool SetCenterViewSize(platform::Size size) override;

  // What the panes report.
  void qmxGridView_shouldSelectRowAtIndex(platform::View* gridView, int64_t row) override;
  void qmxGridView_didSelectRowAtIndex(platform::View* gridView, int64_t row, int64_t clicknum,
                                       const std::shared_ptr<QMXGridDataRow>& gridData) override;
  void qmxGridView_didClickTitle(platform::View* gridView, int64_t index,
                                 const std::shared_ptr<QMXGridDataTitle>& title) override;

  // A touch that ends on the grid itself goes no further.
  void touchesEnded(const platform::Touches& touches) override;

  // The owner; not retained.
  std::shared_ptr<qmxGridViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<qmxGridViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // The rows last given (the owner's array itself).
  const std::shared_ptr<QMXGridDataRows>& ayData() const { return ayData_; }
  // The corner's and the title strip's header blocks, and the fixed and scrolling cells
  // of the rows under them; the panes show these very arrays.
  const std::shared_ptr<QMXGridDataTitleRows>& ayFixTitle() const { return ayFixTitle_; }
  const std::shared_ptr<QMXGridDataTitleRows>& ayGridTitle() const { return ayGridTitle_; }
  const std::shared_ptr<QMXGridDataRows>& ayFixData() const { return ayFixData_; }
  const std::shared_ptr<QMXGridDataRows>& ayGriddata() const { return ayGriddata_; }
  // The selected row as an index into ayData; -1: none.
  int64_t curIndexRow() const { return curIndexRow_; }
  // The data pane's sort buttons.
  bool reportType() const { return reportType_; }
  void setReportType(bool on) { reportType_ = on; }
  int64_t nMaxColNum() const { return nMaxColNum_; }
  void setNMaxColNum(int64_t count) { nMaxColNum_ = count; }
  const std::string& nsBackBg() const { return nsBackBg_; }
  void setBackBg(std::string flag);
  bool bGridLines() const { return bGridLines_; }
  void setBGridLines(bool lines);
  bool bLeftTop() const { return bLeftTop_; }
  void setBLeftTop(bool leftTop);
  const std::optional<platform::Font>& pDrawFont() const { return pDrawFont_; }
  void setPDrawFont(std::optional<platform::Font> font) { pDrawFont_ = std::move(font); }
  int64_t nGridType() const { return nGridType_; }
  void setNGridType(int64_t type);
  // Per row, a value whose integer value is its stock type (for the market icons).
  const std::shared_ptr<const platform::Array>& ayStockType() const { return ayStockType_; }
  void setAyStockType(std::shared_ptr<const platform::Array> types) { ayStockType_ = std::move(types); }

  // The panes, once made.
  const std::shared_ptr<QMXUIHQINTopView>& fixTitlePane() const { return leftTopPane_; }
  const std::shared_ptr<QMXUIHQINTopView>& titlePane() const { return topPane_; }
  const std::shared_ptr<QMXUIHQINLeftView>& fixColumnPane() const { return leftPane_; }
  const std::shared_ptr<QMXUIHQINCenterView>& dataPane() const { return centerPane_; }

 protected:
  QMXUIReportGridView() = default;
  void initdata() override;

 private:
  std::shared_ptr<QMXGridDataRow> rowAt(int64_t index) const;
  double dataPaneWidth() const;

  std::weak_ptr<qmxGridViewDelegate> delegate_;
  std::shared_ptr<QMXGridDataRows> ayData_;
  std::shared_ptr<QMXGridDataTitleRows> ayFixTitle_;
  std::shared_ptr<QMXGridDataTitleRows> ayGridTitle_;
  std::shared_ptr<QMXGridDataRows> ayFixData_;
  std::shared_ptr<QMXGridDataRows> ayGriddata_;
  int64_t curIndexRow_ = -1;
  bool reportType_ = false;
  int64_t nMaxColNum_ = -1;
  std::string nsBackBg_ = "0";
  bool bGridLines_ = false;
  bool bLeftTop_ = false;
  std::optional<platform::Font> pDrawFont_;
  int64_t nGridType_ = 0;
  std::shared_ptr<const platform::Array> ayStockType_;

  std::shared_ptr<QMXUIHQINTopView> leftTopPane_;
  std::shared_ptr<QMXUIHQINTopView> topPane_;
  std::shared_ptr<QMXUIHQINLeftView> leftPane_;
  std::shared_ptr<QMXUIHQINCenterView> centerPane_;
};
