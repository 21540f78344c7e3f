#pragma once
// TableView: a scroll view of rows in sections. It asks its data source for the sections,
// their rows and a cell per visible row, and keeps the cells that scroll out of sight for
// reuse by their reuse identifier. Each section starts with its header (height and view
// from the delegate; a plain table keeps the header of the section at the top in sight
// while the section scrolls under it). Row heights come from the delegate or rowHeight,
// indentation levels from the delegate. A tap on a row selects it (the delegate may pick
// another row or none) and tells the delegate; a drag scrolls. A swipe to the left over a
// row whose data source takes deletions shows a delete button on the row; its tap passes
// the deletion to the data source. Cells are laid out for the rows in sight at every
// layout and scroll. The data source and the delegate are not retained.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform {

// The platform's numbering.
enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

class TableView : public ScrollView {
 public:
  QMX_VIEW(TableView, ScrollView)

  static std::shared_ptr<TableView> tableView(const Rect& frame, TableViewStyle style = TableViewStyle::Plain);

  TableViewStyle style() const { return style_; }

  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  const Color& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& color);

  // Header height for a delegate that gives none; 0 by default.
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);

  // Asks the data source again; the visible cells and headers are made anew.
  void reloadData();
  int64_t numberOfSections();
  int64_t numberOfRowsInSection(int64_t section);
  // In the table's content coordinates; the zero rectangle for what does not exist.
  Rect rectForSection(int64_t section);
  Rect rectForHeaderInSection(int64_t section);
  Rect rectForRowAtIndexPath(const IndexPath& indexPath);
  // The header on show for the section, or nothing.
  std::shared_ptr<View> headerViewForSection(int64_t section);
  // After the data source removed the rows: the table reads its counts again; the
  // selection follows its row or goes with it.
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
  // The row showing its delete button, or nothing; the button itself.
  std::optional<IndexPath> rowShowingDeleteConfirmation() const { return deleteRow_; }
  std::shared_ptr<View> deleteConfirmationButton() const { return deleteButton_; }
  // The row under a point of the content, or nothing.
  std::optional<IndexPath> indexPathForRowAtPoint(Point point);
  // The cell on show for the row, or nothing.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();

  // A cell kept for reuse under the identifier, or nothing.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  // Selects without telling the delegate; nothing clears the selection.
  void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                            TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  std::shared_ptr<View> hitTest(Point point) override;
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 protected:
  explicit TableView(TableViewStyle style = TableViewStyle::Plain) : style_(style) {}
  void init(const Rect& frame) override;
  void layoutSubviews() override;
  void contentOffsetDidChange() override;

 private:
  struct Section {
    double top = 0;            // where its header starts
    double headerHeight = 0;
    std::vector<double> rowTops;  // the top of each row; one more entry for the end
  };

  void ensureRows();
  void layoutCells();
  void layoutHeaders(double top, double bottom);
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void tapRow(const IndexPath& indexPath);
  double maxOffsetY() const;
  bool isValid(const IndexPath& indexPath);
  bool canSwipeToDelete(const IndexPath& indexPath);
  void showDeleteConfirmation(const IndexPath& indexPath);
  void hideDeleteConfirmation();
  void commitDeletion();

  TableViewStyle style_ = TableViewStyle::Plain;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color(0.78, 0.78, 0.8);
  double sectionHeaderHeight_ = 0;
  bool rowsKnown_ = false;
  std::vector<Section> sections_;
  double contentHeight_ = 0;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<int64_t, std::shared_ptr<View>> headers_;  // by section, those in sight
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusable_;
  std::optional<IndexPath> selected_;
  // The touch on its way: where it began, the row under it, whether it became a drag.
  Point touchStart_;
  Point touchLast_;
  Clock::TimePoint touchTime_{};
  Point touchVelocity_;  // of the finger's last move, points per second
  std::optional<IndexPath> touchRow_;
  bool dragging_ = false;
  bool swiping_ = false;
  std::optional<IndexPath> deleteRow_;
  std::shared_ptr<View> deleteButton_;
};

}  // namespace platform
