#pragma once
// TableView: a scroll view of rows in one section. It asks its data source for the number
// of rows and for a cell per visible row, and keeps the cells that scroll out of sight for
// reuse by their reuse identifier. Row heights come from the delegate or rowHeight. A tap
// on a row selects it (the delegate may pick another row or none) and tells the delegate;
// a drag scrolls. Cells are laid out for the rows in sight at every layout and scroll.
// The data source and the delegate are not retained.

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

  // Asks the data source again; the visible cells are made anew.
  void reloadData();
  int64_t numberOfRowsInSection(int64_t section);
  // In the table's content coordinates.
  Rect rectForRowAtIndexPath(const IndexPath& indexPath);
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

  void setContentOffset(Point offset, bool animated) override;
  using ScrollView::setContentOffset;

  std::shared_ptr<View> hitTest(Point point) override;
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 protected:
  explicit TableView(TableViewStyle style = TableViewStyle::Plain) : style_(style) {}
  void init(const Rect& frame) override;
  void layoutSubviews() override;

 private:
  void ensureRows();
  void layoutCells();
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void tapRow(const IndexPath& indexPath);
  double maxOffsetY() const;

  TableViewStyle style_ = TableViewStyle::Plain;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color(0.78, 0.78, 0.8);
  bool rowsKnown_ = false;
  std::vector<double> rowTops_;  // the top of each row; one more entry for the end
  std::map<int64_t, std::shared_ptr<TableViewCell>> visible_;  // by row
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusable_;
  std::optional<IndexPath> selected_;
  // The touch on its way: where it began, the row under it, whether it became a drag.
  Point touchStart_;
  Point touchLast_;
  std::optional<IndexPath> touchRow_;
  bool dragging_ = false;
};

}  // namespace platform
