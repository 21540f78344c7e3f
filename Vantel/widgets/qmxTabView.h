#pragma once
// qmxTabView: a strip of closable tabs over a content area. Each tab hosts one view of the
// host; the content area shows the active tab's view. The host adds views as tabs, finds
// an open trade view by message type, reads the active view and closes tabs; the user
// switches with a tab's title and closes with its close button.
//
// A tab container in the strip holds the close button (first subview) and the title
// button (second); the hosted view, its container and both buttons carry the tab's index
// (renumbered after every close), the hosted view also its name (never renumbered).
// Tabs are 45 points wider than their title and lie 45 points apart.
//
// A view made active is asked to reload with the host hook "OnRequestData" (by name).
// Trade views are host views of the class "qmxBaseTradeView" answering "isEqualMsgType:".
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxTabViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class qmxTabView : public platform::View {
 public:
  QMX_VIEW(qmxTabView, platform::View)

  static constexpr double kStripHeight = 33;
  static constexpr double kTabHeight = 28;
  static constexpr double kRelaidTabHeight = 29;
  static constexpr double kTabGap = 45;  // also what a tab adds to its title's width
  static constexpr double kTitleFontSize = 12;
  static constexpr double kSwitchSeconds = 0.3;

  // Adds the view as a new tab named `name` ("标签<index>" when empty) and makes it
  // active, or activates its tab when the view is already hosted. A nil view is ignored.
  void AddViewToTab(const std::shared_ptr<platform::View>& view, const std::string& nsName);
  // Activates the first hosted trade view serving the message type; NO when there is none.
  bool IsExistType(int64_t nMsgType);
  // -1 when the view is not hosted.
  int GetViewIndex(const std::shared_ptr<platform::View>& view) const;
  // Nil with no tab. While the delegate is told of a close: the closing tab's view.
  std::shared_ptr<platform::View> GetActiveTabView() const;
  // Removes one tab; indexes outside the tabs are ignored.
  void RemoveViewAtIndex(int64_t index);
  // Closes every tab as its close button would, last tab first: one close report each,
  // and the neighbour activated and reported while tabs remain.
  void RemoveAllViews();
  // Marks a tab as active in the strip; an index outside the tabs is ignored.
  void setActiveBarIndex(int64_t index);
  // Shows a hosted view (an index past the end: the last tab); ignored with no tab.
  void setActiveViewIndex(int64_t index);
  // The actions of the close and title buttons; the tab is the index the button carries.
  void closeButtonAtIndex(platform::View& button);
  void selectButtonAtIndex(platform::View& button);

  std::weak_ptr<qmxTabViewDelegate> qmxdelegate() const { return qmxdelegate_; }
  void setQmxdelegate(std::weak_ptr<qmxTabViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }

  int64_t nActiveBarIndex() const { return _nActiveBarIndex; }
  int64_t nActiveViewIndex() const { return _nActiveViewIndex; }
  size_t tabCount() const { return _ayTabViews.size(); }
  const std::vector<std::shared_ptr<platform::View>>& ayTabViews() const { return _ayTabViews; }
  const std::vector<std::shared_ptr<platform::View>>& ayButtonViews() const { return _ayButtonViews; }
  const std::shared_ptr<platform::ScrollView>& tabbedBar() const { return _tabbedBar; }
  const std::shared_ptr<platform::View>& shadowView() const { return _shadowView; }
  const std::shared_ptr<platform::View>& tabbedView() const { return _tabbedView; }
  const std::shared_ptr<platform::ImageView>& leftCanc() const { return _leftCanc; }
  const std::shared_ptr<platform::ImageView>& rightCanc() const { return _rightCanc; }

 protected:
  qmxTabView() = default;
  void init(const platform::Rect& frame) override;

 private:
  void styleTab(size_t index, bool active);
  void showGradients();
  void sendSwitch();
  // Removes tab k and everything of it; the caller renumbers.
  void detachTab(size_t k);
  // The close and title buttons of a tab container.
  static std::shared_ptr<platform::Button> closeButtonOf(const platform::View& container);
  static std::shared_ptr<platform::Button> titleButtonOf(const platform::View& container);

  std::weak_ptr<qmxTabViewDelegate> qmxdelegate_;
  std::vector<std::shared_ptr<platform::View>> _ayTabViews;
  std::vector<std::shared_ptr<platform::View>> _ayButtonViews;
  std::shared_ptr<platform::ScrollView> _tabbedBar;
  std::shared_ptr<platform::View> _shadowView;
  std::shared_ptr<platform::View> _tabbedView;
  std::shared_ptr<platform::ImageView> _leftCanc;
  std::shared_ptr<platform::ImageView> _rightCanc;
  int64_t _nActiveBarIndex = 0;
  int64_t _nActiveViewIndex = 0;
  std::shared_ptr<platform::View> _closingView;  // while the delegate hears of its close
};
