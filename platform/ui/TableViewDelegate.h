#pragma once
// TableViewDelegate: what a table view asks and tells its delegate (not retained), on top
// of what a scroll view tells. Every operation has the platform's answer for a delegate
// without it as its default.

#include <optional>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace platform {

class TableView;
class TableViewCell;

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
};

}  // namespace platform
