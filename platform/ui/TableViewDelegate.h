#pragma once
// TableViewDelegate: what a table view asks and tells its delegate (not retained), on top
// of what a scroll view tells. Every operation has the platform's answer for a delegate
// without it as its default.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TableViewDataSource.h"

namespace platform {

class TableView;
class TableViewCell;
class View;

class TableViewDelegate : public ScrollViewDelegate {
 public:
  // Nothing: the table's rowHeight.
  virtual std::optional<double> tableView_heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return std::nullopt;
  }
  // The row to select instead of the touched one; nothing selects no row.
  virtual std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView& tableView,
                                                                     const IndexPath& indexPath) {
    (void)tableView;
    return indexPath;
  }
  // The user selected the row.
  virtual void tableView_didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  // Selecting another row took the selection from this one.
  virtual void tableView_didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  // The cell is about to show for the row.
  virtual void tableView_willDisplayCell_forRowAtIndexPath(TableView& tableView, TableViewCell& cell,
                                                           const IndexPath& indexPath) {
    (void)tableView;
    (void)cell;
    (void)indexPath;
  }
  // Nothing: the table's sectionHeaderHeight.
  virtual std::optional<double> tableView_heightForHeaderInSection(TableView& tableView, int64_t section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  // The header of the section, asked each time the header comes into sight; nothing
  // leaves the header's place empty.
  virtual std::shared_ptr<View> tableView_viewForHeaderInSection(TableView& tableView, int64_t section) {
    (void)tableView;
    (void)section;
    return nullptr;
  }
  // Nothing: level 0.
  virtual std::optional<int64_t> tableView_indentationLevelForRowAtIndexPath(TableView& tableView,
                                                                           const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return std::nullopt;
  }
  // Nothing: Delete.
  virtual std::optional<TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(TableView& tableView,
                                                                                        const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return std::nullopt;
  }
  // Nothing: "Delete".
  virtual std::optional<std::string> tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(
      TableView& tableView, const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return std::nullopt;
  }
};

}  // namespace platform
