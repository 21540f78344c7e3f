#pragma once
// qmxUINineGridView: a screen's functions as a grid of cells (icon and title, or a text
// button), rowCount rows by colCount columns, of which nFixCol columns make one page; the
// pages lie side by side and are reached by scrolling sideways (no snapping), with a
// page indicator at the bottom centre while the grid has more than one page. Records
// fill the whole content row by row: with 3 rows, 6 columns and 3 per page, the first
// page shows records 0-2, 6-8 and 12-14. Rows are at most 90 points high; fCellSize
// makes them that high at least (scrolling down), except in the more panel, whose rows
// share its height less kMoreViewBottomMargin. The indicator's page count follows the
// column counts at every layout, and it hides once the grid no longer pages. A tap on a cell reports its record to the delegate (not
// retained).
//
// Trade rights: the host posts "QMXNotifi_CheckTradeGrid" with a dictionary
// {"FunctionID", "Show", "ShowAll"} (keys in any case; a missing one reads 0). Each
// notification is recorded once in g_ayTradeRights, whatever the number of grids
// alive; "ShowAll" non-zero empties it instead. What the list says is read as one map
// from function id to shown, the latest entry of an id winning ("Show" below 1 hides);
// an id no entry names is shown. Both ways to fill a grid filter through that map:
// setAyCellData at once, and every grid alive at each notification, rebuilt from its
// full list (setAyCellDataAll), or from the records last given to setAyCellData when it
// was never given a full list.
//
// Main thread only; the notification is posted and handled there.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxNineCellData.h"
#include "Vantel/widgets/qmxNineCellView.h"
#include "Vantel/widgets/qmxNineGridViewDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

// Every trade-rights dictionary received since the last "ShowAll", oldest first; made by
// the first one recorded, never freed.
extern std::shared_ptr<platform::Array> g_ayTradeRights;

class qmxUINineGridView : public platform::View,
                          public platform::ScrollViewDelegate,
                          public qmxNineGridViewDelegate {
 public:
  QMX_VIEW(qmxUINineGridView, platform::View)

  static constexpr const char* kCheckTradeGrid = "QMXNotifi_CheckTradeGrid";
  // The cell view of visible record i carries this tag plus i.
  static constexpr int64_t kCellTagBase = 0x110000;
  static constexpr double kMaxRowHeight = 90;
  // Room the more panel's grid keeps under its last row: a title sits at the bottom of
  // its cell, and the next row's icon keeps the other rows' titles clear of what follows;
  // the last row's titles would otherwise touch the bar under the panel.
  static constexpr double kMoreViewBottomMargin = 8;
  // The page indicator: width and height, centred on the bottom edge.
  static constexpr double kIndicatorWidth = 110;
  static constexpr double kIndicatorHeight = 10;

  // The configured main title under which the scroll area is made with no content size;
  // nothing (the default): never. Read when a grid makes its scroll area.
  static void setNoContentMainTitle(std::optional<std::string> mainTitle);
  // What g_ayTradeRights says: function id -> shown, the latest entry of an id winning.
  static std::map<int64_t, bool> tradeRightsShown();

  ~qmxUINineGridView() override;

  // Sets the frame, then lays out with it.
  void setFrame(const platform::Rect& frame) override;

  // Replaces the full list (empty texts skipped); no filter, no layout.
  void setAyCellDataAll(const std::vector<std::string>& cells);
  // Replaces the visible records (empty texts skipped), without those the trade rights
  // hide, then lays out.
  void setAyCellData(const std::vector<std::string>& cells);
  const std::vector<std::shared_ptr<qmxNineCellData>>& aycelldataAll() const { return aycelldataAll_; }
  const std::vector<std::shared_ptr<qmxNineCellData>>& aycelldata() const { return aycelldata_; }
  // Every cell view made so far, in order of creation.
  const std::vector<std::shared_ptr<qmxNineCellView>>& aycell() const { return aycell_; }

  int64_t rowCount() const { return rowCount_; }
  // Stores and lays out.
  void setRowCount(int64_t count);
  int64_t colCount() const { return colCount_; }
  // Stores (nFixCol too) and lays out.
  void setColCount(int64_t count);
  // The plain setters below take effect at the next layout.
  int64_t nFixCol() const { return nFixCol_; }
  void setNFixCol(int64_t count) { nFixCol_ = count; }
  double fCellSize() const { return fCellSize_; }
  void setFCellSize(double size) { fCellSize_ = size; }
  bool bIsMoreView() const { return bIsMoreView_; }
  void setBIsMoreView(bool on) { bIsMoreView_ = on; }
  const std::optional<platform::Color>& clText() const { return clText_; }
  void setClText(std::optional<platform::Color> color) { clText_ = std::move(color); }
  const std::optional<platform::Color>& bgColor() const { return bgColor_; }
  void setBgColor(std::optional<platform::Color> color) { bgColor_ = std::move(color); }
  const std::string& nsBackImage() const { return nsBackImage_; }
  void setNsBackImage(std::string name) { nsBackImage_ = std::move(name); }
  std::shared_ptr<qmxNineGridViewDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxNineGridViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }

  const std::shared_ptr<platform::ScrollView>& pScrollView() const { return pScrollView_; }
  const std::shared_ptr<platform::PageControl>& pageControl() const { return pageControl_; }

  // A cell's click: handed to the delegate with this grid as the sender.
  void qmxNineGridView_clickCellData(const std::shared_ptr<qmxUINineGridView>& gridView,
                                     const std::shared_ptr<qmxNineCellData>& cellData) override;
  // The trade-rights notification: the records shown again filtered, and laid out.
  void OnCheckTradeGrid(const platform::Notification& notification);

  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewWillBeginDecelerating(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

  // A touch ending beside the buttons is neither handled nor handed on.
  void touchesEnded(const platform::Touches& touches) override;

 protected:
  qmxUINineGridView() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  void initsubframe(const platform::Rect& frame);
  void updateCurrentPage();
  // The records that pass the trade rights, in order.
  static std::vector<std::shared_ptr<qmxNineCellData>> filtered(
      const std::vector<std::shared_ptr<qmxNineCellData>>& records);

  std::weak_ptr<qmxNineGridViewDelegate> qmxdelegate_;
  int64_t rowCount_ = 3;
  int64_t colCount_ = 3;
  int64_t nFixCol_ = 0;
  double fCellSize_ = 0;
  bool bIsMoreView_ = false;
  std::optional<platform::Color> clText_;
  std::optional<platform::Color> bgColor_;
  std::string nsBackImage_;
  std::shared_ptr<platform::ScrollView> pScrollView_;
  std::shared_ptr<platform::PageControl> pageControl_;
  std::vector<std::shared_ptr<qmxNineCellData>> aycelldataAll_;
  std::vector<std::shared_ptr<qmxNineCellData>> aycelldata_;
  // The records of the last setAyCellData before filtering: what a grid without a full
  // list rebuilds from.
  std::vector<std::shared_ptr<qmxNineCellData>> aycelldataGiven_;
  std::vector<std::shared_ptr<qmxNineCellView>> aycell_;
  bool initialised_ = false;  // layouts wait for the defaults
};
