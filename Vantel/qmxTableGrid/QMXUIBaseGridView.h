#pragma once
// QMXUIBaseGridView: the frame of a grid with fixed title rows and fixed leading columns,
// the layout of the quote lists. Its area is cut into four parts kept scrolled in step:
//   topleftview  the corner: titles of the fixed columns; never scrolls
//   topview      the title strip: titles of the scrolling columns; follows the data across
//   leftview     the fixed-column strip: follows the data down and can be dragged down
//   centerview   the data area: scrolls both ways
// It works out how many rows fit under the titles (a page), holds a window of nReqPage
// pages, and when a scroll ends in the last third of the window (or the first, when there
// is a window before it) asks for the next (previous) one through OnPageNext (OnPageBack),
// then shows a short page tip at the bottom. It draws no data and sends no requests: a
// subclass puts its panes into the parts and answers the page operations.
//
// The window (indexStarPos, nValueCount, nPageCount, nCurPage) is the owner's: the frame
// only reads it, except rowCount and reqAdd, which a layout pass may set.
//
// Main thread only, like every view.

#include <cstdint>
#include <memory>

#include "Vantel/qmxTableGrid/QMXUIScrollView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

class QMXUIBaseGridView : public platform::View,
                          public platform::ScrollViewDelegate,
                          public qmxUIScrollViewDelegate {
 public:
  QMX_VIEW(QMXUIBaseGridView, platform::View)

  // The page tip's layer key, length (seconds) and place above the bottom edge.
  static constexpr const char* kTipAnimationKey = "animationTipID";
  static constexpr double kTipDuration = 0.6;
  static constexpr double kTipWidth = 150;
  static constexpr double kTipHeight = 30;
  static constexpr double kTipBottom = 35;

  // The parts exist from the first layout of a non-empty frame on; they belong to the
  // view tree.
  const std::shared_ptr<platform::View>& topleftview() const { return topleftview_; }
  const std::shared_ptr<QMXUIScrollView>& topview() const { return topview_; }
  const std::shared_ptr<QMXUIScrollView>& leftview() const { return leftview_; }
  const std::shared_ptr<QMXUIScrollView>& centerview() const { return centerview_; }

  double nTopViewHeight() const { return nTopViewHeight_; }
  void setNTopViewHeight(double height) { nTopViewHeight_ = height; }
  double nLeftCellWidth() const { return nLeftCellWidth_; }
  void setNLeftCellWidth(double width) { nLeftCellWidth_ = width; }
  double nDefaultCellHeight() const { return nDefaultCellHeight_; }
  // Lays out again, always.
  void setNDefaultCellHeight(double height);
  double nDefaultCellWidth() const { return nDefaultCellWidth_; }
  void setNDefaultCellWidth(double width) { nDefaultCellWidth_ = width; }
  platform::Size szCenterViewSize() const { return szCenterViewSize_; }
  void setSzCenterViewSize(platform::Size size) { szCenterViewSize_ = size; }
  int64_t reqAdd() const { return reqAdd_; }
  void setReqAdd(int64_t rows) { reqAdd_ = rows; }
  int64_t colCount() const { return colCount_; }
  // These three lay out again when the value changes.
  void setColCount(int64_t count);
  int64_t fixColCount() const { return fixColCount_; }
  void setFixColCount(int64_t count);
  int64_t fixRowCount() const { return fixRowCount_; }
  void setFixRowCount(int64_t count);
  int64_t rowCount() const { return rowCount_; }
  // Takes effect at the next layout pass, as do the other plain setters.
  void setRowCount(int64_t count) { rowCount_ = count; }
  bool haveCode() const { return haveCode_; }
  void setHaveCode(bool on) { haveCode_ = on; }
  int64_t nCurPage() const { return nCurPage_; }
  void setNCurPage(int64_t page) { nCurPage_ = page; }
  int64_t nValueCount() const { return nValueCount_; }
  void setNValueCount(int64_t count) { nValueCount_ = count; }
  int64_t nPageCount() const { return nPageCount_; }
  void setNPageCount(int64_t count) { nPageCount_ = count; }
  int64_t nReqPage() const { return nReqPage_; }
  void setNReqPage(int64_t pages) { nReqPage_ = pages; }
  int64_t indexStarPos() const { return indexStarPos_; }
  void setIndexStarPos(int64_t position) { indexStarPos_ = position; }
  int64_t nReportType() const { return nReportType_; }
  void setNReportType(int64_t type) { nReportType_ = type; }
  bool bScrollEnable() const { return bScrollEnable_; }
  // Also switches scrolling of the fixed-column strip and the data area.
  void setBScrollEnable(bool enable);

  void setFrame(const platform::Rect& frame) override;
  // The layout pass with the rectangle; nothing for a null or empty one, or while the
  // frame itself is empty.
  virtual void onSetSubViewFrame(const platform::Rect& rect);
  // NO before the data area exists or for the size it has; otherwise sizes the contents
  // of the three scrolling parts to it.
  virtual bool SetCenterViewSize(platform::Size size);
  // Moves one part to follow a scroll whose offset and extent `rect` gives: the title
  // strip across, the fixed-column strip and the data area down; `flag` flashes its
  // scroll indicators afterwards.
  void SetScrollViewContent(platform::ScrollView& part, const platform::Rect& rect, bool flag);
  // The other parts follow the data area or the fixed-column strip.
  void SetContentScrollView(platform::ScrollView& part, bool flag);
  // A scroll of the data area or the fixed-column strip has ended: last follow-up, then
  // the paging check.
  void setScrollViewEnd(platform::ScrollView& part, bool flag);
  // The paging check at that content offset, with its page tip.
  void scrollviewDidRequest(platform::Point offset);
  // The owner moved the window by `rows` (positive: on); the same rows stay in view.
  void dataupdataOffset(int64_t rows);
  // YES when indexStarPos + rowCount >= nValueCount.
  bool IsLastPage() const;

  // The frame's own versions fetch nothing and answer 1; a subclass fetches a window and
  // answers the first row number the page tip shows. The frame never calls OnPageRefresh.
  virtual int64_t OnPageNext();
  virtual int64_t OnPageBack();
  virtual int64_t OnPageRefresh();

  // The page tip's transition began (the tip shows) or ended (it hides).
  void animationDidStart();
  void animationDidStop(bool finished);

  // From the fixed-column strip and the data area.
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewDidZoom(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewWillBeginDecelerating(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;

 protected:
  QMXUIBaseGridView() = default;
  // The defaults, then the layout pass with the frame (none for an empty one).
  void init(const platform::Rect& frame) override;
  // The defaults of a new grid (tablet values on a tablet); a subclass runs this first.
  virtual void initdata();
  // Whole rows that fit under the title rows, from the last layout pass.
  int64_t nPageRow() const { return nPageRow_; }

 private:
  bool isDataPart(const platform::ScrollView& part) const;
  void createParts();
  void showTip(const std::string& text);

  std::shared_ptr<platform::View> topleftview_;
  std::shared_ptr<QMXUIScrollView> topview_;
  std::shared_ptr<QMXUIScrollView> leftview_;
  std::shared_ptr<QMXUIScrollView> centerview_;
  std::shared_ptr<platform::Label> labtip_;

  double nTopViewHeight_ = 35;
  double nLeftCellWidth_ = 80;
  double nDefaultCellHeight_ = 45;
  double nDefaultCellWidth_ = 80;
  platform::Size szCenterViewSize_;
  int64_t reqAdd_ = 0;
  int64_t colCount_ = 4;
  int64_t rowCount_ = 0;
  int64_t fixColCount_ = 1;
  int64_t fixRowCount_ = 0;
  bool haveCode_ = false;
  int64_t nCurPage_ = 1;
  int64_t nValueCount_ = 0;
  int64_t nPageCount_ = 1;
  int64_t nReqPage_ = 3;
  int64_t indexStarPos_ = 0;
  int64_t nReportType_ = 0;
  bool bScrollEnable_ = false;
  int64_t nPageRow_ = 0;
};
