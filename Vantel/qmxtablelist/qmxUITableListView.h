#pragma once
// qmxUITableListView: a menu shown as a sectioned, expandable table. Every top-level node
// of the menu tree is a section with a tappable header; the visible descendants of an
// expanded section are its rows, indented by level. The menu comes from a list of a menu
// list file, from menu dictionaries, or from a market menu's outline data. On a tablet
// (bExpandALL) sections and rows open and close in place; on a phone every tap goes to the
// delegate, which decides what a menu entry does. A chosen entry keeps a selection mark
// (shown on a tablet); the owner may select an entry by its message type.
//
// Table property: "tableproperty" of the menu list file, a "|"-separated key=value list
// (keys in any case): "SectionHeight" and "CellHeight" (used when above 0, else 44) and
// "bordercolor" (RGB string of the table's border). The same dictionary becomes the cell
// property of every row cell and header (see qmxUITableListCellView); without one the
// cells keep their own defaults.
//
// Hidden entries: identifiers (the node's image name) listed by setAyHiddenList are left
// out of menu list files (any case); those of nsHiddenMenuID, joined by "|", out of menu
// dictionaries (exact text). The default nsHiddenMenuID "" hides a dictionary whose
// "Image" is "" (splitting "" gives one empty identifier), not one without "Image".
//
// Main thread only. The delegate is not retained.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vantel/qmxtablelist/QMXOutLineData.h"
#include "Vantel/qmxtablelist/qmxUITableListInfo.h"
#include "Vantel/qmxtablelist/qmxUITableListSectionViewDelegate.h"
#include "Vantel/qmxtablelist/qmxUITableListViewDelegate.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"

class qmxUITableListView : public platform::View,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public qmxUITableListSectionViewDelegate {
 public:
  QMX_VIEW(qmxUITableListView, platform::View)

  using Node = std::shared_ptr<qmxUITableListInfo>;

  static constexpr double kDefaultHeight = 44;
  static constexpr double kRoundInset = 10;
  static constexpr const char* kCellIdentifier = "qmxTablelistCell";

  static std::shared_ptr<qmxUITableListView> initWithFrame(const platform::Rect& frame);

  // Also places the table again and has it reload.
  void setFrame(const platform::Rect& frame) override;

  // The sections from the list `listname` of the menu list file `file`.
  void setPlistfile(std::string_view file, std::string_view listname);
  // The sections from menu dictionaries (elements of another kind are skipped).
  void setAyListInfo(const platform::Array& dicts);
  // Appends the sections of the market menu of the outline list file `name`; its outline
  // data replaces the earlier one. The owner sets isMarketMenu itself.
  void setMarketMenu(std::string_view name);

  // Takes effect at the next load from a menu list file.
  void setAyHiddenList(std::vector<std::string> list) { ayHiddenList_ = std::move(list); }
  const std::vector<std::string>& ayHiddenList() const { return ayHiddenList_; }
  // Takes effect at the next setAyListInfo.
  void setNsHiddenMenuID(std::string ids) { nsHiddenMenuID_ = std::move(ids); }
  const std::string& nsHiddenMenuID() const { return nsHiddenMenuID_; }
  // YES for a non-empty identifier equal to one of the hidden list, ignoring case.
  bool menuShouldHidden(std::string_view id) const;

  // The table's corner radius; bRound follows (radius > 0).
  void setTableCornerRadius(double radius);
  // Non-zero: the chart background colour for the view and the table.
  void setNFixBackColor(int32_t fix);
  int32_t nFixBackColor() const { return nFixBackColor_; }

  // The table reloads, then is placed again.
  void reloadData();
  // The bottom edge of the last section in the table; 0 without sections.
  double getShowMaxHeight();

  // Selects the entry of the message type, tells the delegate and reloads.
  void SetMsgType(int64_t msgType);
  // Clears the selection marks below the entry of the message type (no reload).
  void CancelSelectedWithID(int64_t msgType);
  // Clears the marks of the leaves below the node (a node with children keeps its own).
  void CancelSelected(const Node& node);
  // The entry of the message type at or below the node; with bExpandALL only leaves are
  // found, and the nodes on the way to one are expanded.
  Node searchTableListInfo(const Node& node, int64_t msgType);

  // The table's questions.
  int64_t numberOfSectionsInTableView(platform::TableView& tableView) override;
  int64_t tableView_numberOfRowsInSection(platform::TableView& tableView, int64_t section) override;
  std::optional<double> tableView_heightForHeaderInSection(platform::TableView& tableView, int64_t section) override;
  std::optional<double> tableView_heightForRowAtIndexPath(platform::TableView& tableView,
                                                          const platform::IndexPath& indexPath) override;
  std::optional<int64_t> tableView_indentationLevelForRowAtIndexPath(platform::TableView& tableView,
                                                                     const platform::IndexPath& indexPath) override;
  std::shared_ptr<platform::View> tableView_viewForHeaderInSection(platform::TableView& tableView,
                                                                   int64_t section) override;
  std::shared_ptr<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView& tableView,
                                                                          const platform::IndexPath& indexPath) override;
  void tableView_didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

  // The headers' taps.
  void sectionHeaderView_sectionOpened(qmxUITableListSectionView& sectionHeaderView, int64_t section) override;
  void sectionHeaderView_sectionClosed(qmxUITableListSectionView& sectionHeaderView, int64_t section) override;

  const std::shared_ptr<platform::TableView>& tableview() const { return tableview_; }
  const std::vector<Node>& aylist() const { return aylist_; }
  const std::optional<platform::Dictionary>& tableproperty() const { return tableproperty_; }
  void setTableproperty(std::optional<platform::Dictionary> property) { tableproperty_ = std::move(property); }
  std::shared_ptr<qmxUITableListViewDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxUITableListViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  bool bExpandALL() const { return bExpandALL_; }
  void setBExpandALL(bool on) { bExpandALL_ = on; }
  bool bLocalTitle() const { return bLocalTitle_; }
  void setBLocalTitle(bool on) { bLocalTitle_ = on; }
  const std::shared_ptr<QMXOutLineData>& qmxOutlineData() const { return qmxOutlineData_; }
  const std::optional<std::string>& nsSelectedTitle() const { return nsSelectedTitle_; }
  void setNsSelectedTitle(std::optional<std::string> title) { nsSelectedTitle_ = std::move(title); }
  double sectionheight() const { return sectionheight_; }
  bool bRound() const { return bRound_; }
  void setBRound(bool on) { bRound_ = on; }
  bool isMarketMenu() const { return isMarketMenu_; }
  void setIsMarketMenu(bool on) { isMarketMenu_ = on; }

 protected:
  qmxUITableListView() = default;
  void init(const platform::Rect& frame) override;

 private:
  struct MarketChoice {
    int64_t msgType = 0;
    std::string param;
    std::optional<std::vector<std::string>> row;
  };

  void placeTable();
  Node sectionNode(int64_t section) const;
  Node rowNode(const platform::IndexPath& indexPath) const;
  double propertyHeight(std::string_view key) const;
  bool matchesMsgType(const qmxUITableListInfo& node, int64_t msgType) const;
  MarketChoice marketChoice(const Node& node) const;
  void cancelAllSections();
  void markSelected(const Node& node);
  // Offers a menu node to the delegate by its message type; a taken node is marked (and the
  // list reloaded when `reload`).
  bool takenByMessageType(qmxUITableListViewDelegate& delegate, const Node& node, bool reload);
  // Flips the node's expansion; YES when it showed rows before or shows rows now.
  static bool toggleExpand(const Node& node);
  // The menu item of the node: its message type and whole string, when it has both.
  static std::optional<std::pair<int64_t, std::string>> menuItem(const Node& node);

  std::shared_ptr<platform::TableView> tableview_;
  std::vector<Node> aylist_;
  std::optional<platform::Dictionary> tableproperty_;
  std::weak_ptr<qmxUITableListViewDelegate> qmxdelegate_;
  bool bExpandALL_ = false;
  bool bLocalTitle_ = true;
  std::shared_ptr<QMXOutLineData> qmxOutlineData_;
  std::optional<std::string> nsSelectedTitle_;
  double sectionheight_ = 0;
  bool bRound_ = true;
  std::string nsHiddenMenuID_;
  bool isMarketMenu_ = false;
  int32_t nFixBackColor_ = 0;
  std::vector<std::string> ayHiddenList_;
};
