#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Control.h"

namespace platform {

namespace {

// A touch that moves this far is a drag, not a tap.
constexpr double kDragSlop = 10;

}  // namespace

std::shared_ptr<TableView> TableView::tableView(const Rect& frame, TableViewStyle style) {
  return View::create<TableView>(frame, style);
}

void TableView::init(const Rect& frame) {
  ScrollView::init(frame);
  setBackgroundColor(Color::whiteColor());
  setClipsToBounds(true);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  rowsKnown_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  std::weak_ptr<ScrollViewDelegate> scrollDelegate = delegate.lock();
  ScrollView::setDelegate(scrollDelegate);
  delegate_ = std::move(delegate);
  rowsKnown_ = false;
  setNeedsLayout();
}

void TableView::setRowHeight(double height) {
  if (height == rowHeight_) return;
  rowHeight_ = height;
  rowsKnown_ = false;
  setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  if (style == separatorStyle_) return;
  separatorStyle_ = style;
  setNeedsLayout();
}

void TableView::setSeparatorColor(const Color& color) {
  if (color == separatorColor_) return;
  separatorColor_ = color;
  setNeedsLayout();
}

void TableView::ensureRows() {
  if (rowsKnown_) return;
  rowsKnown_ = true;
  const std::shared_ptr<TableViewDataSource> source = dataSource();
  const std::shared_ptr<TableViewDelegate> d = delegate();
  const int64_t rows = source ? std::max<int64_t>(0, source->tableView_numberOfRowsInSection(*this, 0)) : 0;
  rowTops_.assign(1, 0.0);
  rowTops_.reserve(static_cast<size_t>(rows) + 1);
  for (int64_t row = 0; row < rows; ++row) {
    double height = rowHeight_;
    if (d) height = d->tableView_heightForRowAtIndexPath(*this, IndexPath::forRow(row)).value_or(rowHeight_);
    rowTops_.push_back(rowTops_.back() + std::max(0.0, height));
  }
  if (selected_ && selected_->row >= rows) selected_.reset();
  setContentSize(Size{bounds().width(), rowTops_.back()});
}

void TableView::reloadData() {
  for (const auto& [row, cell] : std::map(visible_)) enqueue(cell);
  visible_.clear();
  rowsKnown_ = false;
  layoutCells();
}

int64_t TableView::numberOfRowsInSection(int64_t section) {
  ensureRows();
  return section == 0 ? static_cast<int64_t>(rowTops_.size()) - 1 : 0;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
  ensureRows();
  if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(0)) return Rect::zero();
  const auto row = static_cast<size_t>(indexPath.row);
  return Rect(0, rowTops_[row], bounds().width(), rowTops_[row + 1] - rowTops_[row]);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  ensureRows();
  if (point.y < 0 || point.x < 0 || point.x >= bounds().width() || point.y >= rowTops_.back()) return std::nullopt;
  const auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), point.y);
  return IndexPath::forRow(static_cast<int64_t>(it - rowTops_.begin()) - 1);
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
  layoutIfNeeded();
  if (indexPath.section != 0) return nullptr;
  const auto it = visible_.find(indexPath.row);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (const auto& [row, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<IndexPath> rows;
  for (const auto& [row, cell] : visible_) rows.push_back(IndexPath::forRow(row));
  return rows;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty()) return nullptr;
  std::shared_ptr<TableViewCell> cell = std::move(it->second.back());
  it->second.pop_back();
  return cell;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  cell->prepareForReuse();
  if (!cell->reuseIdentifier().empty()) reusable_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  layoutCells();
}

void TableView::layoutCells() {
  ensureRows();
  const double top = contentOffset().y;
  const double bottom = top + bounds().height();
  const double width = bounds().width();
  if (contentSize().width != width) setContentSize(Size{width, rowTops_.back()});
  const int64_t rows = static_cast<int64_t>(rowTops_.size()) - 1;
  // Rows that reach into [top, bottom).
  int64_t first = static_cast<int64_t>(std::upper_bound(rowTops_.begin(), rowTops_.end(), top) - rowTops_.begin()) - 1;
  first = std::max<int64_t>(first, 0);
  int64_t last = static_cast<int64_t>(std::lower_bound(rowTops_.begin(), rowTops_.end(), bottom) - rowTops_.begin()) - 1;
  last = std::min(last, rows - 1);

  for (auto it = visible_.begin(); it != visible_.end();) {
    if (it->first < first || it->first > last) {
      enqueue(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  const std::shared_ptr<TableViewDataSource> source = dataSource();
  const std::shared_ptr<TableViewDelegate> d = delegate();
  std::optional<Color> separator;
  if (separatorStyle_ != TableViewCellSeparatorStyle::None) separator = separatorColor_;
  for (int64_t row = first; row <= last && source; ++row) {
    const auto r = static_cast<size_t>(row);
    const Rect frame(0, rowTops_[r], width, rowTops_[r + 1] - rowTops_[r]);
    if (auto it = visible_.find(row); it != visible_.end()) {
      it->second->setFrame(frame);
      it->second->setSeparatorColor(separator);
      continue;
    }
    std::shared_ptr<TableViewCell> cell = source->tableView_cellForRowAtIndexPath(*this, IndexPath::forRow(row));
    if (!cell) continue;
    cell->setFrame(frame);
    cell->setSeparatorColor(separator);
    cell->setSelected(selected_ && selected_->row == row);
    if (d) d->tableView_willDisplayCell_forRowAtIndexPath(*this, *cell, IndexPath::forRow(row));
    insertSubview(cell, 0);
    visible_[row] = cell;
  }
}

double TableView::maxOffsetY() const {
  const EdgeInsets& inset = contentInset();
  return std::max(-inset.top, contentSize().height + inset.bottom - bounds().height());
}

void TableView::setContentOffset(Point offset, bool animated) {
  const Point old = contentOffset();
  ScrollView::setContentOffset(offset, animated);
  if (old == contentOffset()) return;
  layoutCells();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position) {
  if (selected_ && selected_ != indexPath) deselectRowAtIndexPath(*selected_, animated);
  if (!indexPath || indexPath->section != 0 || indexPath->row < 0 || indexPath->row >= numberOfRowsInSection(0)) return;
  selected_ = indexPath;
  if (auto cell = cellForRowAtIndexPath(*indexPath)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  if (selected_ == indexPath) selected_.reset();
  if (auto it = visible_.find(indexPath.row); indexPath.section == 0 && it != visible_.end())
    it->second->setSelected(false, animated);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(0)) return;
  const Rect r = rectForRowAtIndexPath(indexPath);
  const double height = bounds().height();
  const double current = contentOffset().y;
  double y = current;
  switch (position) {
    case TableViewScrollPosition::Top: y = r.minY(); break;
    case TableViewScrollPosition::Middle: y = r.midY() - height / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - height; break;
    case TableViewScrollPosition::None:
      if (r.minY() < current) y = r.minY();
      else if (r.maxY() > current + height) y = r.maxY() - height;
      break;
  }
  y = std::clamp(y, -contentInset().top, maxOffsetY());
  setContentOffset(Point{contentOffset().x, y}, animated);
}

std::shared_ptr<View> TableView::hitTest(Point point) {
  std::shared_ptr<View> hit = ScrollView::hitTest(point);
  if (!hit || hit.get() == this || dynamic_cast<Control*>(hit.get())) return hit;
  // Touches on a row's content select the row.
  return sharedView();
}

void TableView::touchesBegan(const Touches& touches) {
  if (touches.empty()) return;
  touchStart_ = touchLast_ = touches.front().windowLocation;
  dragging_ = false;
  touchRow_ = indexPathForRowAtPoint(touches.front().locationIn(this));
  if (touchRow_)
    if (auto cell = cellForRowAtIndexPath(*touchRow_)) cell->setHighlighted(true);
}

void TableView::touchesMoved(const Touches& touches) {
  if (touches.empty()) return;
  const Point p = touches.front().windowLocation;
  if (!dragging_ && std::hypot(p.x - touchStart_.x, p.y - touchStart_.y) > kDragSlop) {
    dragging_ = true;
    if (touchRow_)
      if (auto cell = cellForRowAtIndexPath(*touchRow_)) cell->setHighlighted(false);
  }
  if (dragging_ && isScrollEnabled()) {
    const double y = std::clamp(contentOffset().y + touchLast_.y - p.y, -contentInset().top, maxOffsetY());
    setContentOffset(Point{contentOffset().x, y}, false);
  }
  touchLast_ = p;
}

void TableView::touchesEnded(const Touches& touches) {
  const std::shared_ptr<View> keep = sharedView();
  const std::optional<IndexPath> row = touchRow_;
  touchRow_.reset();
  if (row)
    if (auto cell = cellForRowAtIndexPath(*row)) cell->setHighlighted(false);
  if (touches.empty() || dragging_ || !row) return;
  if (indexPathForRowAtPoint(touches.front().locationIn(this)) == row) tapRow(*row);
}

void TableView::touchesCancelled(const Touches& touches) {
  (void)touches;
  if (touchRow_)
    if (auto cell = cellForRowAtIndexPath(*touchRow_)) cell->setHighlighted(false);
  touchRow_.reset();
}

void TableView::tapRow(const IndexPath& indexPath) {
  const std::shared_ptr<TableViewDelegate> d = delegate();
  std::optional<IndexPath> target = indexPath;
  if (d) target = d->tableView_willSelectRowAtIndexPath(*this, indexPath);
  if (!target || target->row < 0 || target->row >= numberOfRowsInSection(0)) return;
  if (selected_ && selected_ != target) {
    const IndexPath old = *selected_;
    deselectRowAtIndexPath(old, false);
    if (d) d->tableView_didDeselectRowAtIndexPath(*this, old);
  }
  selected_ = target;
  if (auto cell = cellForRowAtIndexPath(*target)) cell->setSelected(true);
  if (d) d->tableView_didSelectRowAtIndexPath(*this, *target);
}

}  // namespace platform
