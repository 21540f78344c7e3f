#pragma once
// TableViewDataSource: where a table view gets its rows and their cells (not retained).

#include <cstdint>
#include <memory>

#include "platform/ui/IndexPath.h"

namespace platform {

class TableView;
class TableViewCell;

// The platform's numbering.
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;

  virtual int64_t tableView_numberOfRowsInSection(TableView& tableView, int64_t section) = 0;
  // A cell for the row, normally one the table gives back by its reuse identifier
  // (TableView::dequeueReusableCellWithIdentifier); nothing leaves the row empty.
  virtual std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                        const IndexPath& indexPath) = 0;
  // One section unless told otherwise.
  virtual int64_t numberOfSectionsInTableView(TableView& tableView) {
    (void)tableView;
    return 1;
  }
  // Rows may be deleted by a sideways swipe only when the data source takes the deletion
  // (implementsCommitEditingStyle) and lets the row be edited.
  virtual bool tableView_canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return true;
  }
  virtual bool implementsCommitEditingStyle() const { return false; }
  // The user confirmed the edit of the row. The data source changes its data, then tells
  // the table (deleteRowsAtIndexPaths or reloadData); the table removes nothing by itself.
  virtual void tableView_commitEditingStyle_forRowAtIndexPath(TableView& tableView, TableViewCellEditingStyle style,
                                                             const IndexPath& indexPath) {
    (void)tableView;
    (void)style;
    (void)indexPath;
  }
};

}  // namespace platform
