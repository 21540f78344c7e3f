#pragma once
// qmxNineGridViewDelegate: a cell of the function-icon grid was tapped. A cell tells its
// grid (no sending grid), the grid tells its owner (itself as the sending grid), and the
// more panel hands either on to its own owner (the grid, or no grid for a list row).
// Optional: the default does nothing, so a delegate without it loses the click. Delegates
// are never retained.

#include <memory>

class qmxNineCellData;
class qmxUINineGridView;

class qmxNineGridViewDelegate {
 public:
  virtual ~qmxNineGridViewDelegate() = default;

  virtual void qmxNineGridView_clickCellData(const std::shared_ptr<qmxUINineGridView>& gridView,
                                             const std::shared_ptr<qmxNineCellData>& cellData) {
    (void)gridView;
    (void)cellData;
  }
};
