#pragma once
// QMXUIToolBarView: the application's main navigation bar at the bottom of the screen, one
// page button (a qmxUISwitch) per page of the shared tab-bar profile, in profile order.
// A tap asks the owner (QMXUIToolBarViewDelegate, through pDelegate) whether to switch,
// moves the selection, pops the navigation stack to its root for the home pages 0x10001
// and 0x10016 (also when the owner refused), and refills g_ayPushedViewController from the
// navigation stack (without the root screen and screens of show type -3). The more page
// 0x10005 asks the owner to show the more panel instead; the selection comes back to the
// real page when the panel posts "QMXNotifi_HiddenMoreView".
//
// Two display modes, chosen at every layout: icon-only (phone, profile's DrawName 0: each
// button is its normal image's size, centred in its slot) and drawn (tablet, or DrawName:
// the button fills its slot with an icon view, and on phones a name label under it; a
// tablet draws no names and keeps no row for them). A held button glows in both modes.
// While a page has a status number, its image names "name.png" become "name+<status>".
//
// Subviews, found by tag at every layout and created once:
//   1023      logo button (tablets, when "QMXLogo.png" exists)
//   1024 + i  page button of position i
//   2048 + i  separator after button i (profile's ShowSeperator)
//   3072 + i  icon view inside button i (drawn mode)
//   4096 + i  name label inside button i (drawn mode on phones with DrawName)
// Positions beyond the pages shown (after a theme change to fewer pages) are hidden and
// refuse taps; labels and separators follow the current names and colour.
//
// Notifications observed (any sender): "QMXNotifi_HiddenMoreView", "QMXNotifi_ChangeTheme"
// (reloads the profile, lays out) and "QMXNotifi_ChangeTabBarStatus" (rereads the status
// numbers, lays out). Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "Vantel/bars/QMXPageInfoItem.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ImageView.h"

class qmxUISwitch;
class QMXUIToolBarView;

// A place where the host may keep its bar; the libraries never read or write it.
extern std::weak_ptr<QMXUIToolBarView> g_pToolBarView;

class QMXUIToolBarView : public QMXUIBaseView {
 public:
  QMX_VIEW(QMXUIToolBarView, QMXUIBaseView)

  static constexpr std::string_view kHiddenMoreView = "QMXNotifi_HiddenMoreView";
  static constexpr std::string_view kChangeTheme = "QMXNotifi_ChangeTheme";
  static constexpr std::string_view kChangeTabBarStatus = "QMXNotifi_ChangeTabBarStatus";
  static constexpr uint32_t kMorePageID = 0x10005;
  static constexpr uint32_t kHomePageID = 0x10001;
  static constexpr uint32_t kHomePageID2 = 0x10016;
  static constexpr int64_t kLogoTag = 1023;
  static constexpr int64_t kButtonTag = 1024;
  static constexpr int64_t kSeperatorTag = 2048;
  static constexpr int64_t kIconTag = 3072;
  static constexpr int64_t kLabelTag = 4096;
  // The page names of the drawn bar, in every skin: the bar's ground must be dark.
  static constexpr uint32_t kNameColour = 0xB7B7B7;

  ~QMXUIToolBarView() override;

  // An empty frame is ignored; any other lays the bar out.
  void setFrame(const platform::Rect& frame) override;
  void reload();
  void OnChangeTheme();
  // Rereads the page status numbers, then reload.
  void ReloadToolBar(const platform::Notification* notification);
  void OnHiddenMoreView(const platform::Notification& notification);

  // The page button with tag `tag`, made when missing (then not yet a subview) and set up
  // for the page.
  std::shared_ptr<qmxUISwitch> CreateButton(const QMXPageInfoItem& page, const platform::Rect& rect, int64_t tag);
  // Called after an existing page button was set up again; does nothing here.
  virtual void setSwitch(qmxUISwitch& button, const QMXPageInfoItem& page);
  // The action of every page button.
  void OnPageInfoItem(const std::shared_ptr<platform::Object>& sender);
  // Switches to the page at `index` when the owner allows; also for the host's own use.
  void OnDealToolBarAtIndex(int64_t index, const std::shared_ptr<platform::Object>& options);
  void OnDealToolBarByName(std::string_view name);
  int GetTabItemIndexByName(std::string_view name) const;
  int GetTabItemIndexByID(uint32_t pageID) const;

  int64_t nSelected() const { return nSelected_; }
  void setNSelected(int64_t index) { nSelected_ = index; }
  int64_t nPreSelectd() const { return nPreSelectd_; }
  void setNPreSelectd(int64_t index) { nPreSelectd_ = index; }
  const std::shared_ptr<platform::ImageView>& pBackGroundView() const { return pBackGroundView_; }
  void setPBackGroundView(std::shared_ptr<platform::ImageView> view) { pBackGroundView_ = std::move(view); }
  const std::shared_ptr<platform::ImageView>& pSelectedView() const { return pSelectedView_; }
  void setPSelectedView(std::shared_ptr<platform::ImageView> view) { pSelectedView_ = std::move(view); }

  // The number of page buttons the last layout showed.
  int64_t shownCount() const { return shownCount_; }
  // The page button of a position, or nothing.
  std::shared_ptr<qmxUISwitch> buttonAt(int64_t index);
  // The image name shown for a page's image name: the status variant "<name before its
  // first '.'>+<status>" while the status is above 0; "" stays "".
  static std::string StatusImageName(const std::string& name, int32_t status);

 protected:
  QMXUIToolBarView() = default;
  void init(const platform::Rect& frame) override;

 private:
  bool drawnMode() const;
  void setButtonChecked(int64_t index, bool checked);
  bool isShownPosition(int64_t index) const;
  bool isMorePosition(int64_t index) const;
  void RefillPushedViewControllers();

  int64_t nSelected_ = 0;
  int64_t nPreSelectd_ = -1;
  std::shared_ptr<platform::ImageView> pBackGroundView_;
  std::shared_ptr<platform::ImageView> pSelectedView_;
  int64_t shownCount_ = 0;
};
