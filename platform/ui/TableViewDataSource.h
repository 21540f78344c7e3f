#pragma once
// TableViewDataSource: where a table view gets its rows and their cells (not retained).

#include <cstdint>
#include <memory>

#include "platform/ui/IndexPath.h"

namespace platform {

class TableView;
class TableViewCell;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;

  virtual int64_t tableView_numberOfRowsInSection(TableView& tableView, int64_t section) = 0;
  // A cell for the row, normally one the table gives back by its reuse identifier
  // (TableView::dequeueReusableCellWithIdentifier); nothing leaves the row empty.
  virtual std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                        const IndexPath& indexPath) = 0;
};

}  // namespace platform
