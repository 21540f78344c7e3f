#pragma once
// qmxUITableListViewDelegate: what the menu list view tells the screen that owns it (not
// retained). Every operation is optional. The defaults answer as a delegate without the
// operation would: the menu choice is not handled, and nothing else happens. Market-menu
// choices go to DealWithMenu only when implementsDealWithMenu answers YES; otherwise the
// view goes on to the other operations.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class qmxUITableListView;
class qmxUITableListInfo;

class qmxUITableListViewDelegate {
 public:
  virtual ~qmxUITableListViewDelegate() = default;

  // Whether the delegate takes market-menu choices (DealWithMenu).
  virtual bool implementsDealWithMenu() const { return false; }
  // A market-menu choice: the outline row's message type and parameter, and the whole row
  // (nothing when the row does not exist).
  virtual void DealWithMenu(int64_t msgType, const std::string& param,
                            const std::optional<std::vector<std::string>>& row) {
    (void)msgType;
    (void)param;
    (void)row;
  }
  // A menu entry of that message type was chosen; `value` is its whole menu item string
  // (nothing when the choice came from SetMsgType). YES: the delegate handled it.
  virtual bool qmxUITableListView_withMsgType(qmxUITableListView& view, int64_t msgType,
                                              const std::optional<std::string>& value) {
    (void)view;
    (void)msgType;
    (void)value;
    return false;
  }
  // A row the delegate did not handle; its node, or nothing when the row has none.
  virtual void qmxUITableListView_didSelectCell(qmxUITableListView& view,
                                                const std::shared_ptr<qmxUITableListInfo>& node) {
    (void)view;
    (void)node;
  }
  // A section header the delegate did not handle.
  virtual void qmxUITableListView_didSelectSection(qmxUITableListView& view,
                                                   const std::shared_ptr<qmxUITableListInfo>& node) {
    (void)view;
    (void)node;
  }
};
