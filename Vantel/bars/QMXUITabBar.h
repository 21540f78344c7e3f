#pragma once
// QMXUITabBar: a tab bar that draws itself: "QMXTabBarBG.png" stretched over it,
// "QMXLogo.png" at x 10 on its bottom edge, and one slot per shown item, each item
// (QMXUITabBarItem) drawing its own background, highlight, icon and title.
//
// Slots: width = the profile's FixedIconWidth when at least 10, else 64, or the room
// between the margins shared out when the slots would not fit; gap = (room less the shown
// items' slots) / 2, at least 0, or that spare room / (items + 1) where half of it between
// every slot would pass the bar's end (three slots or more); slot k starts at
// gap + MarginHead + k * (gap + width), so every slot lies within the bar. The items shown are the first GetDisplayCount of
// the list (maxDisplay when above 0, never more than the list holds); a touch right of the
// last shown slot, or not right of the head margin, selects nothing.
//
// A touch (touchesBegan) selects the item under it and, unless the profile's HandleMove
// is set, reports it once to the delegate and makes its icon bounce: 50 steps of 0.05 s
// on the clock through MovePointArray, then rest. The platform tab bar's own touch
// handling never runs, so one touch is one report. The bounce timer holds the bar weakly
// and is ended when the bar goes away.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Vantel/bars/UITabBarDelegateEx.h"
#include "platform/core/Timer.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"

// Vertical offsets of the bounce, in points (negative: up), by step mod 17.
inline constexpr int kMovePointCount = 17;
extern const int32_t MovePointArray[kMovePointCount];

class QMXUITabBar : public platform::TabBar {
 public:
  QMX_VIEW(QMXUITabBar, platform::TabBar)

  static constexpr double kMoveInterval = 0.05;
  static constexpr int64_t kMoveSteps = 50;

  ~QMXUITabBar() override;

  void SetItemList(std::vector<std::shared_ptr<platform::TabBarItem>> items);
  const std::vector<std::shared_ptr<platform::TabBarItem>>& ayItemList() const { return ayItemList_; }
  std::shared_ptr<UITabBarDelegateEx> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UITabBarDelegateEx> delegate) { delegate_ = std::move(delegate); }
  int64_t maxDisplay() const { return maxDisplay_; }
  void setMaxDisplay(int64_t count) { maxDisplay_ = count; setNeedsDisplay(); }

  int64_t GetDisplayCount() const;
  // The first slot; `gap` and `width` receive the gap and the slot width.
  platform::Rect InitDrawRect(int64_t& gap, int64_t& width) const;
  // The shown item under the point (by x only), or -1.
  int64_t GetPointAtIndex(platform::Point point) const;
  void ChangeSelect(int64_t index);
  void UndoSelect();
  bool IsSelectTheSameItem() const { return selectIndex_ == preSelIndex_; }
  void StartMovieTimer();
  void EndMovieTimer();
  void OnMoved();

  int64_t selectIndex() const { return selectIndex_; }
  int64_t preSelIndex() const { return preSelIndex_; }
  int64_t moveClick() const { return moveClick_; }
  int64_t moveOffset() const { return moveOffset_; }
  bool bDragged() const { return bDragged_; }
  const std::shared_ptr<platform::Timer>& movieTimer() const { return movieTimer_; }
  // The bounce offset item k is drawn with now.
  int CurrentOffset(int64_t k) const;

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;
  void touchesBegan(const platform::Touches& touches) override;
  // The platform bar would select and report again on these: they do nothing here.
  void touchesMoved(const platform::Touches& touches) override;
  void touchesEnded(const platform::Touches& touches) override;
  void touchesCancelled(const platform::Touches& touches) override;

 protected:
  QMXUITabBar() = default;

 private:
  std::vector<std::shared_ptr<platform::TabBarItem>> ayItemList_;
  std::weak_ptr<UITabBarDelegateEx> delegate_;
  int64_t maxDisplay_ = 0;
  int64_t selectIndex_ = 0;
  int64_t preSelIndex_ = 0;
  int64_t moveClick_ = 0;
  int64_t moveOffset_ = 0;
  std::shared_ptr<platform::Timer> movieTimer_;
  bool bDragged_ = false;
};
