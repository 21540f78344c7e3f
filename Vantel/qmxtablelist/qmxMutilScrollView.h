#pragma once
// qmxMutilScrollView: pages horizontally through the host's views (banners, chart or card
// pages), one page at a time, with a page indicator strip (110 x 15) centred at the bottom.
// It reports every settled page to its delegate (not retained).
//
// The scroll area holds at most three slots: the current page and its neighbours.
// - Looping (bSupportLoop, with two pages or more): the current page sits in the middle
//   slot, its neighbours (wrapping) in the outer ones, and every other page waits out of
//   the content, left of it. A swipe that settles on an outer slot turns the page
//   (wrapping both ways) and recentres without animation, so paging never ends. With two
//   pages the content is two slots wide and every turn is a swipe left; the other page
//   moves into the left slot as it comes into view. Without bLoopScroll the turns are
//   limited to nMaxCount positions counted from where the scroller started
//   (0 .. nMaxCount - 1); a refused turn springs back to the current page.
// - Not looping: with three pages or more the slots are 0, W and 2W around the current
//   page (the left one empty on the first page), with fewer the pages sit in order; the
//   view rests at W x nCurPage and the current page is the slot a drag settles on, so
//   only the first three positions are reached. The indicator shows nCurPage - 1 (not
//   below 0) after a layout, the settled page after a drag.
// One page or none never loops.
//
// The host fills pageViews and places the scroller with setFrame (an empty frame is
// refused); both lay the pages out. A current page outside the pages falls back to 0.
// The indicator is the platform's page control (made with init) or the pattern-drawn
// qmxPageControl (made with initWithFrame), to which the host gives pattern and images.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Vantel/qmxtablelist/qmxMutilScrollViewDelegate.h"
#include "Vantel/qmxtablelist/qmxPageControl.h"
#include "Vantel/qmxtablelist/qmxPageControlDelegate.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

class qmxMutilScrollView : public platform::View,
                           public platform::ScrollViewDelegate,
                           public qmxPageControlDelegate {
 public:
  QMX_VIEW(qmxMutilScrollView, platform::View)

  // The indicator strip, centred at the bottom edge.
  static constexpr double kIndicatorWidth = 110;
  static constexpr double kIndicatorHeight = 15;
  // Where pages in no slot wait (further left when wider).
  static constexpr double kOffSlotX = -320;

  // With an empty frame and the platform's page control as the indicator. (Made with
  // View::create(frame), the scroller shows the pattern-drawn indicator.)
  static std::shared_ptr<qmxMutilScrollView> init();
  static std::shared_ptr<qmxMutilScrollView> initWithFrame(const platform::Rect& frame);

  // Refuses an empty or null rectangle; otherwise lays out, also when it did not change.
  void setFrame(const platform::Rect& frame) override;

  const std::vector<std::shared_ptr<platform::View>>& pageViews() const { return pageViews_; }
  const std::vector<std::shared_ptr<platform::View>>& getPageViews() const { return pageViews_; }
  // Takes the old pages off the screen and shows the new ones (empty entries are
  // skipped), laid out at once when the scroller has a frame.
  void setPageViews(const std::vector<std::shared_ptr<platform::View>>& views);

  int64_t nCurPage() const { return nCurPage_; }
  // Only stores; the next layout shows it.
  void setNCurPage(int64_t page) { nCurPage_ = page; }
  std::shared_ptr<qmxMutilScrollViewDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxMutilScrollViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  // The flags below take effect at the next layout.
  bool bSupportLoop() const { return bSupportLoop_; }
  void setBSupportLoop(bool on) { bSupportLoop_ = on; }
  bool bLoopScroll() const { return bLoopScroll_; }
  void setBLoopScroll(bool on) { bLoopScroll_ = on; }
  int64_t nMaxCount() const { return nMaxCount_; }
  void setNMaxCount(int64_t count) { nMaxCount_ = count; }
  bool bounces() const { return bounces_; }
  void setBounces(bool on) { bounces_ = on; }
  bool hidePagecontrol() const { return hidePagecontrol_; }
  void setHidePagecontrol(bool on) { hidePagecontrol_ = on; }
  bool bUseSysPageControl() const { return bUseSysPageControl_; }
  void setBUseSysPageControl(bool on) { bUseSysPageControl_ = on; }
  // A replacement indicator is not added to the scroller: the host places it.
  const std::shared_ptr<qmxPageControl>& pageControl() const { return pageControl_; }
  void setPageControl(std::shared_ptr<qmxPageControl> control) { pageControl_ = std::move(control); }
  const std::shared_ptr<platform::PageControl>& sysPageControl() const { return sysPageControl_; }
  void setSysPageControl(std::shared_ptr<platform::PageControl> control) { sysPageControl_ = std::move(control); }

  // Scrolling and paging of the scroll area together.
  void setScrollEnabled(bool enabled);
  // Moves the view to position i (0 <= i < the pages; others are ignored); in a loop page
  // i becomes current in the middle slot. The indicator and the delegate follow at the
  // next completed drag.
  void scrollToIndex(int64_t index, bool animated);
  // Makes the page `view` current at once (animated or not) and tells the delegate; the
  // indicator follows at the next drag or layout. Nothing for a view that is not a page
  // or is current already.
  void scrollToView(const std::shared_ptr<platform::View>& view, bool animated);

  // Slot placement: the neighbour pages (wrapping in loop mode, else the slot stays
  // empty), the current page (a page outside the list falls back to 0), and the pages in
  // no slot moved out of the content.
  void setLeftViewFrame(const platform::Rect& rect);
  void setCurrentViewFrame(const platform::Rect& rect);
  void setRightViewFrame(const platform::Rect& rect);
  void setOtherViewFrame();

  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

 protected:
  qmxMutilScrollView() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  void initdata();
  void initsubframe();
  void applyColours();
  // Loop mode in force: asked for, with pages to loop through.
  bool looping() const;
  int64_t pageCount() const { return static_cast<int64_t>(pageViews_.size()); }
  double slotHeight() const;
  // Slots at 0, W and 2W around the current page (else the pages in order).
  bool middleSlots() const;
  // Where the view rests to show the current page.
  double restingX() const;
  // The page filling the slot at x, or -1.
  int64_t pageInSlot(double x) const;
  // At most three slots wide.
  void setContentSizeForPages();
  void placeSlots();
  void setScrollViewFrame();
  void showOnIndicator(int64_t page);

  std::vector<std::shared_ptr<platform::View>> pageViews_;
  int64_t nCurPage_ = 0;
  std::weak_ptr<qmxMutilScrollViewDelegate> qmxdelegate_;
  bool bSupportLoop_ = false;
  bool bLoopScroll_ = true;
  int64_t nMaxCount_ = 0;
  bool bounces_ = false;
  bool hidePagecontrol_ = false;
  bool bUseSysPageControl_ = false;
  std::shared_ptr<qmxPageControl> pageControl_;
  std::shared_ptr<platform::PageControl> sysPageControl_;
  std::shared_ptr<platform::ScrollView> scrollView_;
  int64_t nCurCountIndex_ = 0;  // position within the limit of loop mode without bLoopScroll
  bool initialised_ = false;    // setFrame lays out only once the sub-views exist
};
