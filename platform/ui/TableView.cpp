/*
 * Shows a scrolling list of rows in sections, holding cells only for the rows in sight. ensureRows
 * turns the counts and heights into running y offsets, which the geometry queries search; a setter
 * that affects them clears rowsKnown_ and asks for layout. layoutCells compares the rows in sight
 * with visible_, queues the cells that left, asks the data source for those that came, then places
 * the headers. The touch handlers sort a touch into a tap, a drag passed to the scroll view, or a
 * sideways swipe that brings up a delete button.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"

namespace platform {

namespace {

// A touch that moves this far is a drag, not a tap.
constexpr double kDragSlop = 10;
// A sideways swipe at least this long shows the delete button.
constexpr double kSwipeDistance = 30;
constexpr double kDeleteButtonWidth = 82;
// A finger that rested this long before lifting throws nothing.
constexpr double kVelocityWindow = 0.1;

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
  // Forces the rows to be measured again, but rows already on screen keep their cells until
  // reloadData, since layoutCells asks only for rows missing from visible_.
  rowsKnown_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  // The scroll view keeps its own weak reference to the same object. It is taken before delegate
  // is moved from below, which would leave nothing to lock.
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

void TableView::setSectionHeaderHeight(double height) {
  if (height == sectionHeaderHeight_) return;
  sectionHeaderHeight_ = height;
  rowsKnown_ = false;
  setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  if (style == separatorStyle_) return;
  separatorStyle_ = style;
  // Separators do not affect the offsets, so rowsKnown_ stays set; the layout hands the new value
  // to the visible cells.
  setNeedsLayout();
}

void TableView::setSeparatorColor(const Color& color) {
  if (color == separatorColor_) return;
  separatorColor_ = color;
  setNeedsLayout();
}

// Measures every section and row once and keeps the result until rowsKnown_ is cleared. Without a
// data source there are no sections; negative counts and heights are taken as zero.
void TableView::ensureRows() {
  if (rowsKnown_) return;
  // Set before the work, because isValid below calls back into this method, as does a data source
  // that queries the table while being asked. Setting it last would recurse without end.
  rowsKnown_ = true;
  const std::shared_ptr<TableViewDataSource> source = dataSource();
  const std::shared_ptr<TableViewDelegate> d = delegate();
  const int64_t count = source ? std::max<int64_t>(0, source->numberOfSectionsInTableView(*this)) : 0;
  sections_.assign(static_cast<size_t>(count), Section{});
  double y = 0;
  for (int64_t s = 0; s < count; ++s) {
    Section& section = sections_[static_cast<size_t>(s)];
    section.top = y;
    double header = sectionHeaderHeight_;
    if (d) header = d->tableView_heightForHeaderInSection(*this, s).value_or(sectionHeaderHeight_);
    section.headerHeight = std::max(0.0, header);
    y += section.headerHeight;
    const int64_t rows = std::max<int64_t>(0, source->tableView_numberOfRowsInSection(*this, s));
    section.rowTops.reserve(static_cast<size_t>(rows) + 1);
    // rowTops holds one entry more than there are rows, the last being the end of the section. A
    // 20-point header at y = 0 and two rows of 44 give 20, 64, 108. An empty section still has one
    // entry, so front() and back() can be used on it.
    section.rowTops.push_back(y);
    for (int64_t row = 0; row < rows; ++row) {
      double height = rowHeight_;
      if (d) height = d->tableView_heightForRowAtIndexPath(*this, IndexPath::forRow(row, s)).value_or(rowHeight_);
      y += std::max(0.0, height);
      section.rowTops.push_back(y);
    }
  }
  contentHeight_ = y;
  // New counts may have removed the selected row or the one with the delete button, so neither may
  // outlive this point unchecked.
  if (selected_ && !isValid(*selected_)) selected_.reset();
  if (deleteRow_ && !isValid(*deleteRow_)) hideDeleteConfirmation();
  setContentSize(Size{bounds().width(), contentHeight_});
}

bool TableView::isValid(const IndexPath& indexPath) {
  ensureRows();
  if (indexPath.section < 0 || indexPath.section >= static_cast<int64_t>(sections_.size()) || indexPath.row < 0)
    return false;
  // The size is at least 1, so an empty section gives 0 here and no row passes.
  return indexPath.row < static_cast<int64_t>(sections_[static_cast<size_t>(indexPath.section)].rowTops.size()) - 1;
}

void TableView::reloadData() {
  // Walks a copy of the map, so code run while a cell is taken out and reset cannot upset the
  // loop.
  for (const auto& [path, cell] : std::map(visible_)) enqueue(cell);
  visible_.clear();
  for (const auto& [section, header] : headers_) header->removeFromSuperview();
  headers_.clear();
  // The button is a subview of a cell that has just been queued, so it must come off before that
  // cell serves another row.
  hideDeleteConfirmation();
  rowsKnown_ = false;
  layoutCells();
}

// Works by a full reload, so the data source must already report the rows as gone when this is
// called. The selection follows its row to the new number, or is dropped with it.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
  if (selected_) {
    std::optional<IndexPath> moved = selected_;
    for (const IndexPath& gone : indexPaths) {
      // The paths use the old numbering and are compared with the old selection, while moved
      // collects the shift: with row 5 selected, deleting rows 1, 3 and 7 of that section leaves
      // row 3 selected. Each path should be listed once, as a repeated one counts again.
      if (gone == *selected_) moved.reset();
      else if (moved && gone.section == selected_->section && gone.row < selected_->row) --moved->row;
    }
    selected_ = moved;
  }
  const std::optional<IndexPath> keep = selected_;
  reloadData();
  selected_ = keep && isValid(*keep) ? keep : std::nullopt;
  if (selected_)
    if (auto cell = cellForRowAtIndexPath(*selected_)) cell->setSelected(true);
}

int64_t TableView::numberOfSections() {
  ensureRows();
  return static_cast<int64_t>(sections_.size());
}

int64_t TableView::numberOfRowsInSection(int64_t section) {
  ensureRows();
  if (section < 0 || section >= static_cast<int64_t>(sections_.size())) return 0;
  return static_cast<int64_t>(sections_[static_cast<size_t>(section)].rowTops.size()) - 1;
}

Rect TableView::rectForSection(int64_t section) {
  ensureRows();
  if (section < 0 || section >= static_cast<int64_t>(sections_.size())) return Rect::zero();
  const Section& s = sections_[static_cast<size_t>(section)];
  // Covers the header and the rows, from the section's top to the end of its last row.
  return Rect(0, s.top, bounds().width(), s.rowTops.back() - s.top);
}

Rect TableView::rectForHeaderInSection(int64_t section) {
  ensureRows();
  if (section < 0 || section >= static_cast<int64_t>(sections_.size())) return Rect::zero();
  const Section& s = sections_[static_cast<size_t>(section)];
  // The header's place in the content, not where layoutHeaders may be holding it at the top edge.
  return Rect(0, s.top, bounds().width(), s.headerHeight);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
  if (!isValid(indexPath)) return Rect::zero();
  const std::vector<double>& tops = sections_[static_cast<size_t>(indexPath.section)].rowTops;
  const auto row = static_cast<size_t>(indexPath.row);
  return Rect(0, tops[row], bounds().width(), tops[row + 1] - tops[row]);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  ensureRows();
  if (point.y < 0 || point.x < 0 || point.x >= bounds().width() || point.y >= contentHeight_) return std::nullopt;
  // Finds the first section that starts below the point; the one before it holds the point. Among
  // sections with the same top this picks the last, so empty ones without a header are passed
  // over.
  const auto sit = std::upper_bound(sections_.begin(), sections_.end(), point.y,
                                    [](double y, const Section& s) { return y < s.top; });
  if (sit == sections_.begin()) return std::nullopt;
  const Section& section = *std::prev(sit);
  const std::vector<double>& tops = section.rowTops;
  if (point.y < tops.front() || point.y >= tops.back()) return std::nullopt;  // the header, or past the end
  // With tops 20, 64, 108 and y = 64 this stops at 108, index 2, so the row is 1: a point on a
  // boundary belongs to the lower row.
  const auto it = std::upper_bound(tops.begin(), tops.end(), point.y);
  return IndexPath::forRow(static_cast<int64_t>(it - tops.begin()) - 1,
                           static_cast<int64_t>(std::prev(sit) - sections_.begin()));
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
  // Brings any pending layout up to date first, so the lookup sees the current rows. A row out of
  // sight gives null.
  layoutIfNeeded();
  const auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::headerViewForSection(int64_t section) {
  layoutIfNeeded();
  const auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (const auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<IndexPath> rows;
  for (const auto& [path, cell] : visible_) rows.push_back(path);
  return rows;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty()) return nullptr;
  // The cell leaves the pool with the caller, so it cannot be handed out twice. It was already
  // reset when it was queued.
  std::shared_ptr<TableViewCell> cell = std::move(it->second.back());
  it->second.pop_back();
  return cell;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  cell->prepareForReuse();
  // A cell without an identifier could not be asked for again, so it is not kept.
  if (!cell->reuseIdentifier().empty()) reusable_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  layoutCells();
}

// Lays out at once, without waiting for a layout pass, so the rows keep up with the offset.
void TableView::contentOffsetDidChange() { layoutCells(); }

void TableView::layoutCells() {
  ensureRows();
  const double top = contentOffset().y;
  const double bottom = top + bounds().height();
  const double width = bounds().width();
  // A new width changes only the content size; the row heights are not measured again.
  if (contentSize().width != width) setContentSize(Size{width, contentHeight_});

  // The rows that reach into [top, bottom).
  std::vector<IndexPath> wanted;
  for (size_t s = 0; s < sections_.size(); ++s) {
    const std::vector<double>& tops = sections_[s].rowTops;
    if (tops.back() <= top || tops.front() >= bottom || tops.size() < 2) continue;
    const auto rows = static_cast<int64_t>(tops.size()) - 1;
    // With tops 20, 64, 108 and a view from 64 to 100, both first and last come out as 1: row 0
    // ends exactly at 64 and is left out. When the view starts above the first row, the search
    // gives -1, which the next line raises to 0.
    int64_t first = static_cast<int64_t>(std::upper_bound(tops.begin(), tops.end(), top) - tops.begin()) - 1;
    first = std::max<int64_t>(first, 0);
    int64_t last = static_cast<int64_t>(std::lower_bound(tops.begin(), tops.end(), bottom) - tops.begin()) - 1;
    last = std::min(last, rows - 1);
    for (int64_t row = first; row <= last; ++row) wanted.push_back(IndexPath::forRow(row, static_cast<int64_t>(s)));
  }

  // Rows that left are queued before new ones are asked for, so the data source can reuse their
  // cells in this same pass.
  for (auto it = visible_.begin(); it != visible_.end();) {
    // The binary search needs wanted in ascending order, which holds because it was filled by
    // section and then by row.
    if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
      // Takes the button off before the cell is queued, or it would turn up on another row.
      if (deleteRow_ == it->first) hideDeleteConfirmation();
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
  for (const IndexPath& path : wanted) {
    if (!source) break;
    const std::vector<double>& tops = sections_[static_cast<size_t>(path.section)].rowTops;
    const auto r = static_cast<size_t>(path.row);
    const Rect frame(0, tops[r], width, tops[r + 1] - tops[r]);
    if (auto it = visible_.find(path); it != visible_.end()) {
      it->second->setFrame(frame);
      it->second->setSeparatorColor(separator);
      continue;
    }
    std::shared_ptr<TableViewCell> cell = source->tableView_cellForRowAtIndexPath(*this, path);
    // The row stays blank and is asked for again at the next layout, as it never enters visible_.
    if (!cell) continue;
    cell->setFrame(frame);
    cell->setSeparatorColor(separator);
    // Cells are reused, so the selection is set afresh from selected_ each time one comes in. This
    // is also how a row selected while out of sight gets its look.
    cell->setSelected(selected_ == path);
    if (d) cell->setIndentationLevel(d->tableView_indentationLevelForRowAtIndexPath(*this, path).value_or(0));
    // Comes after the table's own settings, so the delegate has the last word on the cell before
    // it is shown.
    if (d) d->tableView_willDisplayCell_forRowAtIndexPath(*this, *cell, path);
    // Index 0 puts the cell beneath headers, indicators and other subviews.
    insertSubview(cell, 0);
    visible_[path] = cell;
  }
  layoutHeaders(top, bottom);
}

void TableView::layoutHeaders(double top, double bottom) {
  const std::shared_ptr<TableViewDelegate> d = delegate();
  const double width = bounds().width();
  // A plain table holds each header at the top edge while its section passes under it.
  const double pinAt = top + contentInset().top;
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    const auto section = static_cast<int64_t>(i);
    double y = s.top;
    // With a section from 0 to 108 and a 20-point header, pinAt = 50 puts the header at 50, while
    // pinAt = 100 gives 88: the end of the section pushes it up, so it never overlaps the next
    // one.
    if (style_ == TableViewStyle::Plain) y = std::max(s.top, std::min(pinAt, s.rowTops.back() - s.headerHeight));
    const bool inSight = s.headerHeight > 0 && y < bottom && y + s.headerHeight > top;
    auto it = headers_.find(section);
    if (!inSight) {
      if (it != headers_.end()) {
        it->second->removeFromSuperview();
        headers_.erase(it);
      }
      continue;
    }
    if (it == headers_.end()) {
      // The view is asked for when the header comes into sight and kept until it leaves; a null
      // answer is asked for again at the next layout.
      std::shared_ptr<View> header = d ? d->tableView_viewForHeaderInSection(*this, section) : nullptr;
      if (!header) continue;
      it = headers_.emplace(section, std::move(header)).first;
    }
    it->second->setFrame(Rect(0, y, width, s.headerHeight));
    // Above the rows, below the indicators and other views.
    if (it->second->superview().get() != this) insertSubview(it->second, visible_.size());
  }
}

double TableView::maxOffsetY() const { return maxContentOffset().y; }

// Selecting from code tells the delegate nothing; tapRow is the path that does. A row that does
// not exist is not selected.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position) {
  if (selected_ && selected_ != indexPath) deselectRowAtIndexPath(*selected_, animated);
  if (!indexPath || !isValid(*indexPath)) return;
  selected_ = indexPath;
  if (auto cell = cellForRowAtIndexPath(*indexPath)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  if (selected_ == indexPath) selected_.reset();
  // Only a visible cell needs changing; layoutCells sets the others when they come in.
  if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setSelected(false, animated);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  if (!isValid(indexPath)) return;
  const Rect r = rectForRowAtIndexPath(indexPath);
  const double height = bounds().height();
  const double current = contentOffset().y;
  // A pinned header covers the top of the section's rows.
  const double header = style_ == TableViewStyle::Plain
                            ? sections_[static_cast<size_t>(indexPath.section)].headerHeight
                            : 0;
  double y = current;
  switch (position) {
    // A row at 64 under a pinned 20-point header scrolls to 44, so the header does not cover it.
    case TableViewScrollPosition::Top: y = r.minY() - header; break;
    case TableViewScrollPosition::Middle: y = r.midY() - height / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - height; break;
    case TableViewScrollPosition::None:
      // Scrolls no further than needed: a row above the view comes to the top, one below comes to
      // the bottom, and one fully in sight leaves y alone.
      if (r.minY() - header < current) y = r.minY() - header;
      else if (r.maxY() > current + height) y = r.maxY() - height;
      break;
  }
  y = std::clamp(y, -contentInset().top, maxOffsetY());
  setContentOffset(Point{contentOffset().x, y}, animated);
}

std::shared_ptr<View> TableView::hitTest(Point point) {
  std::shared_ptr<View> hit = ScrollView::hitTest(point);
  // A control keeps its touches, so a button in a cell still works. Only the hit view itself is
  // tested, not the views around it.
  if (!hit || hit.get() == this || dynamic_cast<Control*>(hit.get())) return hit;
  // A touch on a header belongs to the header (it may take taps of its own).
  for (const auto& [section, header] : headers_)
    if (hit == header || hit->isDescendantOf(header.get())) return hit;
  // Touches on a row's content select the row.
  return sharedView();
}

void TableView::touchesBegan(const Touches& touches) {
  if (touches.empty()) return;
  // Window coordinates are used because the table's own move with the content while it scrolls.
  touchStart_ = touchLast_ = touches.front().windowLocation;
  touchTime_ = Clock::shared().now();
  touchVelocity_ = {};
  dragging_ = false;
  swiping_ = false;
  if (deleteRow_) {
    // A touch anywhere but on the delete button puts the button away and does nothing else.
    hideDeleteConfirmation();
    touchRow_.reset();
    return;
  }
  // Nothing when the touch is on a header or past the last row; such a touch can drag but not tap.
  touchRow_ = indexPathForRowAtPoint(touches.front().locationIn(this));
  if (touchRow_)
    if (auto cell = cellForRowAtIndexPath(*touchRow_)) cell->setHighlighted(true);
}

void TableView::touchesMoved(const Touches& touches) {
  if (touches.empty()) return;
  const Point p = touches.front().windowLocation;
  const double dx = p.x - touchStart_.x;
  const double dy = p.y - touchStart_.y;
  if (!dragging_ && !swiping_ && std::hypot(dx, dy) > kDragSlop) {
    if (touchRow_)
      if (auto cell = cellForRowAtIndexPath(*touchRow_)) cell->setHighlighted(false);
    // A mostly sideways move on a deletable row is a swipe: dx = -12, dy = 3 is about 12.4 long,
    // past the slop of 10. Anything else is offered to the scroll view as a drag.
    if (touchRow_ && std::abs(dx) > std::abs(dy) && canSwipeToDelete(*touchRow_)) swiping_ = true;
    else dragging_ = beginDragging();
    // The scroll view refused the drag, but the finger has moved too far for a tap, so the row is
    // given up.
    if (!swiping_ && !dragging_) touchRow_.reset();
  }
  const Clock::TimePoint now = Clock::shared().now();
  const double dt = Clock::toSeconds(now - touchTime_);
  const Point step{p.x - touchLast_.x, p.y - touchLast_.y};
  // The velocity is that of the content offset, which runs against the finger: 8 points up in
  // 0.016 s gives +500 per second. Two moves at the same instant give zero instead of a division
  // by zero.
  touchVelocity_ = dt > 0 ? Point{-step.x / dt, -step.y / dt} : Point{};
  touchTime_ = now;
  if (dragging_) dragBy(Point{0, step.y});
  // Updated on moves before the drag as well, so the first drag step covers only the latest move
  // and the content does not jump by the slop.
  touchLast_ = p;
}

void TableView::touchesEnded(const Touches& touches) {
  // Keeps the table alive through the delegate and data source calls below, which may release it.
  const std::shared_ptr<View> keep = sharedView();
  const std::optional<IndexPath> row = touchRow_;
  touchRow_.reset();
  if (row)
    if (auto cell = cellForRowAtIndexPath(*row)) cell->setHighlighted(false);
  if (dragging_) {
    dragging_ = false;
    // touchTime_ is the time of the last move, so a finger that rested 0.25 s before lifting ends
    // the drag with no velocity.
    const bool fresh = Clock::toSeconds(Clock::shared().now() - touchTime_) <= kVelocityWindow;
    endDragging(fresh ? Point{0, touchVelocity_.y} : Point{});
    return;
  }
  if (swiping_) {
    swiping_ = false;
    // Only a swipe to the left counts: -30 shows the button, while -29 or any move to the right
    // does not.
    if (row && !touches.empty() && touches.front().windowLocation.x - touchStart_.x <= -kSwipeDistance)
      showDeleteConfirmation(*row);
    return;
  }
  if (touches.empty() || !row) return;
  // A tap must end on the row it began on.
  if (indexPathForRowAtPoint(touches.front().locationIn(this)) == row) tapRow(*row);
}

void TableView::touchesCancelled(const Touches& touches) {
  (void)touches;
  if (touchRow_)
    if (auto cell = cellForRowAtIndexPath(*touchRow_)) cell->setHighlighted(false);
  touchRow_.reset();
  swiping_ = false;
  if (dragging_) {
    dragging_ = false;
    endDragging(Point{});
  }
}

void TableView::tapRow(const IndexPath& indexPath) {
  const std::shared_ptr<TableViewDelegate> d = delegate();
  std::optional<IndexPath> target = indexPath;
  // The delegate may name another row or refuse with nothing. A refusal returns before the old row
  // is touched, so the present selection stays.
  if (d) target = d->tableView_willSelectRowAtIndexPath(*this, indexPath);
  if (!target || !isValid(*target)) return;
  if (selected_ && selected_ != target) {
    // A copy, because deselecting resets selected_ and the delegate still has to be told which row
    // it was.
    const IndexPath old = *selected_;
    deselectRowAtIndexPath(old, false);
    if (d) d->tableView_didDeselectRowAtIndexPath(*this, old);
  }
  selected_ = target;
  if (auto cell = cellForRowAtIndexPath(*target)) cell->setSelected(true);
  // Also called for a tap on the row already selected, which skips only the deselection above.
  if (d) d->tableView_didSelectRowAtIndexPath(*this, *target);
}

// ---- deletion ----

bool TableView::canSwipeToDelete(const IndexPath& indexPath) {
  const std::shared_ptr<TableViewDataSource> source = dataSource();
  // Without a data source that can commit an edit the button would have nothing to do, so the
  // swipe is not offered.
  if (!source || !source->implementsCommitEditingStyle() || !isValid(indexPath)) return false;
  if (!source->tableView_canEditRowAtIndexPath(*this, indexPath)) return false;
  const std::shared_ptr<TableViewDelegate> d = delegate();
  const TableViewCellEditingStyle style =
      d ? d->tableView_editingStyleForRowAtIndexPath(*this, indexPath).value_or(TableViewCellEditingStyle::Delete)
        : TableViewCellEditingStyle::Delete;
  // Delete is the style when there is no delegate or it gives no answer; any other style turns the
  // swipe off.
  return style == TableViewCellEditingStyle::Delete;
}

void TableView::showDeleteConfirmation(const IndexPath& indexPath) {
  // At most one row shows the button, so an earlier one goes first.
  hideDeleteConfirmation();
  const std::shared_ptr<TableViewCell> cell = cellForRowAtIndexPath(indexPath);
  if (!cell) return;
  std::string title = "Delete";
  if (auto d = delegate())
    title = d->tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(*this, indexPath).value_or(title);
  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(Color::whiteColor(), ControlState::Normal);
  button->setBackgroundColor(Color(0.9, 0.2, 0.2));
  const Rect b = cell->bounds();
  // Sits at the cell's right edge: in a cell 320 wide it runs from 238 to 320.
  button->setFrame(Rect(b.width() - kDeleteButtonWidth, 0, kDeleteButtonWidth, b.height()));
  // The table holds the button and the button holds this action, so a strong reference here would
  // be a cycle that keeps the table alive.
  std::weak_ptr<View> weak = sharedView();
  button->addAction(
      [weak](Control&) {
        if (auto table = std::static_pointer_cast<TableView>(weak.lock())) table->commitDeletion();
      },
      ControlEvent::TouchUpInside);
  cell->addSubview(button);
  deleteRow_ = indexPath;
  deleteButton_ = button;
}

void TableView::hideDeleteConfirmation() {
  if (deleteButton_) deleteButton_->removeFromSuperview();
  deleteButton_.reset();
  deleteRow_.reset();
}

void TableView::commitDeletion() {
  // Copied first, since hiding the button clears deleteRow_.
  const std::optional<IndexPath> row = deleteRow_;
  hideDeleteConfirmation();
  const std::shared_ptr<TableViewDataSource> source = dataSource();
  if (!row || !source) return;
  const std::shared_ptr<View> keep = sharedView();
  // The table removes nothing itself; the row goes once the data source has changed its data and
  // calls deleteRowsAtIndexPaths or reloadData.
  source->tableView_commitEditingStyle_forRowAtIndexPath(*this, TableViewCellEditingStyle::Delete, *row);
}

}  // namespace platform
