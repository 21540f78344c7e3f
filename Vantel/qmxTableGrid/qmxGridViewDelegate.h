#pragma once
// qmxGridViewDelegate: what the quote-grid panes tell the report grid, and what the report
// grid tells its owner (taps on rows and titles, requests for the previous, next or a
// fresh window of rows). Every operation is optional: the default body does nothing, or
// answers nothing where the caller must know that the receiver lacks the operation (the
// page requests). Delegates are never retained.
//
// The first argument is the report grid; a pane reporting to the grid passes nothing.
// Click numbers: 1 a single tap, 2 a double tap, 3 a tap on a pinned row of a title pane.
//
// The operations share the first part of their names; each keeps the rest of its name
// joined with "_", so an implementer that overrides one does not hide the others.

#include <cstdint>
#include <memory>
#include <optional>

#include "Vantel/qmxTableGrid/QMXGridData.h"
#include "Vantel/qmxTableGrid/QMXGridDataTitle.h"

namespace platform {
class Object;
class View;
}  // namespace platform

class qmxGridViewDelegate {
 public:
  virtual ~qmxGridViewDelegate() = default;

  // A tap changed the data pane's selected row (it may be -1 or lie beyond the data).
  virtual void qmxGridView_shouldSelectRowAtIndex(platform::View* gridView, int64_t row) {
    (void)gridView;
    (void)row;
  }
  // A row was tapped: its index, the click number and the row's cells (nothing when the
  // row is outside the data).
  virtual void qmxGridView_didSelectRowAtIndex(platform::View* gridView, int64_t row, int64_t clicknum,
                                               const std::shared_ptr<QMXGridDataRow>& gridData) {
    (void)gridView;
    (void)row;
    (void)clicknum;
    (void)gridData;
  }
  // Window requests: the first row of the window the owner now shows, or nothing when the
  // owner does not serve that request.
  virtual std::optional<int64_t> qmxGridView_pageRefreshAtPage(platform::View* gridView, int64_t page) {
    (void)gridView;
    (void)page;
    return std::nullopt;
  }
  virtual std::optional<int64_t> qmxGridView_pageBackAtPage(platform::View* gridView, int64_t page) {
    (void)gridView;
    (void)page;
    return std::nullopt;
  }
  virtual std::optional<int64_t> qmxGridView_pageNextAtPage(platform::View* gridView, int64_t page) {
    (void)gridView;
    (void)page;
    return std::nullopt;
  }
  // A sortable title was tapped: its column and the title with its sort tag.
  virtual void qmxGridView_didClickTitle(platform::View* gridView, int64_t index,
                                         const std::shared_ptr<QMXGridDataTitle>& title) {
    (void)gridView;
    (void)index;
    (void)title;
  }
  // Stepping through the rows; the report grid implements them for its owner.
  virtual std::shared_ptr<QMXGridDataRow> qmxGetPreStock() { return nullptr; }
  virtual std::shared_ptr<QMXGridDataRow> qmxGetNextStock() { return nullptr; }
  virtual std::shared_ptr<QMXGridDataRow> qmxGetCurrent() { return nullptr; }
  // Declared for hosts; nothing sends them.
  virtual std::optional<bool> qmxGestureRecognizerShouldBegin(const std::shared_ptr<platform::Object>& object) {
    (void)object;
    return std::nullopt;
  }
  virtual void qmxGridViewAddUserAddSynsView(int32_t value) { (void)value; }
};
