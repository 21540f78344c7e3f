#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Context.h"
#include "platform/ui/Control.h"

namespace platform {

namespace {

// A finger that moves this far turns the wheel rather than tapping a row.
constexpr double kTurnSlop = 5;
Font rowFont() { return Font::systemFont(21); }

}  // namespace

std::shared_ptr<PickerView> PickerView::pickerView(const Rect& frame) { return View::create<PickerView>(frame); }

void PickerView::init(const Rect& frame) {
  View::init(frame.isEmpty() ? Rect(frame.isNull() ? Point{} : frame.origin, Size{kDefaultWidth, kDefaultHeight})
                             : frame);
  setClipsToBounds(true);
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  componentsKnown_ = false;
  setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  componentsKnown_ = false;
  setNeedsLayout();
}

void PickerView::setShowsSelectionIndicator(bool shows) {
  if (shows == showsSelectionIndicator_) return;
  showsSelectionIndicator_ = shows;
  setNeedsDisplay();
}

void PickerView::ensureComponents() {
  if (componentsKnown_) return;
  componentsKnown_ = true;
  const std::shared_ptr<PickerViewDataSource> source = dataSource();
  const std::shared_ptr<PickerViewDelegate> d = delegate();
  const int64_t count = source ? std::max<int64_t>(0, source->numberOfComponentsInPickerView(*this)) : 0;
  std::vector<Component> old = std::move(components_);
  components_.assign(static_cast<size_t>(count), Component{});
  for (int64_t i = 0; i < count; ++i) {
    Component& c = components_[static_cast<size_t>(i)];
    c.rows = std::max<int64_t>(0, source->pickerView_numberOfRowsInComponent(*this, i));
    const int64_t before = static_cast<size_t>(i) < old.size() ? old[static_cast<size_t>(i)].selected : 0;
    c.selected = c.rows == 0 ? -1 : std::clamp<int64_t>(before, 0, c.rows - 1);
    if (d) c.rowHeight = d->pickerView_rowHeightForComponent(*this, i).value_or(kDefaultRowHeight);
    if (c.rowHeight <= 0) c.rowHeight = kDefaultRowHeight;
  }
  placeComponents();
}

void PickerView::placeComponents() {
  const std::shared_ptr<PickerViewDelegate> d = delegate();
  const double width = bounds().width();
  const auto n = static_cast<double>(components_.size());
  if (components_.empty()) return;
  const double share = std::max(0.0, (width - 2 * kSideMargin - (n - 1) * kComponentGap) / n);
  double total = 0;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = components_[i];
    c.width = share;
    if (d) c.width = std::max(0.0, d->pickerView_widthForComponent(*this, static_cast<int64_t>(i)).value_or(share));
    total += c.width;
  }
  total += (n - 1) * kComponentGap;
  double x = (width - total) / 2;  // the columns stand centred as a group
  for (Component& c : components_) {
    c.x = x;
    x += c.width + kComponentGap;
  }
}

int64_t PickerView::numberOfComponents() {
  ensureComponents();
  return static_cast<int64_t>(components_.size());
}

int64_t PickerView::numberOfRowsInComponent(int64_t component) {
  ensureComponents();
  if (component < 0 || component >= static_cast<int64_t>(components_.size())) return 0;
  return components_[static_cast<size_t>(component)].rows;
}

Size PickerView::rowSizeForComponent(int64_t component) {
  ensureComponents();
  if (component < 0 || component >= static_cast<int64_t>(components_.size())) return Size{};
  const Component& c = components_[static_cast<size_t>(component)];
  return Size{c.width, c.rowHeight};
}

Rect PickerView::rectForComponent(int64_t component) {
  ensureComponents();
  if (component < 0 || component >= static_cast<int64_t>(components_.size())) return Rect::zero();
  const Component& c = components_[static_cast<size_t>(component)];
  return Rect(c.x, 0, c.width, bounds().height());
}

void PickerView::reloadAllComponents() {
  componentsKnown_ = false;
  for (auto& [key, view] : rowViews_) view->removeFromSuperview();
  rowViews_.clear();
  layoutRows();
}

void PickerView::reloadComponent(int64_t component) {
  ensureComponents();
  if (component < 0 || component >= static_cast<int64_t>(components_.size())) return;
  const std::shared_ptr<PickerViewDataSource> source = dataSource();
  Component& c = components_[static_cast<size_t>(component)];
  c.rows = source ? std::max<int64_t>(0, source->pickerView_numberOfRowsInComponent(*this, component)) : 0;
  c.selected = c.rows == 0 ? -1 : std::clamp<int64_t>(std::max<int64_t>(c.selected, 0), 0, c.rows - 1);
  for (auto it = rowViews_.begin(); it != rowViews_.end();) {
    if (it->first.first == component) {
      it->second->removeFromSuperview();
      it = rowViews_.erase(it);
    } else {
      ++it;
    }
  }
  layoutRows();
}

void PickerView::selectRow(int64_t row, int64_t component, bool animated) {
  (void)animated;
  ensureComponents();
  if (component < 0 || component >= static_cast<int64_t>(components_.size())) return;
  Component& c = components_[static_cast<size_t>(component)];
  if (c.rows == 0) return;
  const int64_t r = std::clamp<int64_t>(row, 0, c.rows - 1);
  if (r == c.selected) return;
  c.selected = r;
  layoutRows();
}

int64_t PickerView::selectedRowInComponent(int64_t component) {
  ensureComponents();
  if (component < 0 || component >= static_cast<int64_t>(components_.size())) return -1;
  return components_[static_cast<size_t>(component)].selected;
}

std::shared_ptr<View> PickerView::viewForRow_forComponent(int64_t row, int64_t component) {
  layoutIfNeeded();
  const auto it = rowViews_.find({component, row});
  return it == rowViews_.end() ? nullptr : it->second;
}

double PickerView::rowTop(int64_t component, int64_t row) const {
  const Component& c = components_[static_cast<size_t>(component)];
  const double band = (bounds().height() - c.rowHeight) / 2;
  const double spin = component == touchComponent_ ? spin_ : 0;
  return bounds().minY() + band + static_cast<double>(row - c.selected) * c.rowHeight + spin;
}

void PickerView::layoutSubviews() {
  View::layoutSubviews();
  ensureComponents();
  placeComponents();
  layoutRows();
}

// Reads the titles and places the row views of the rows in sight.
void PickerView::layoutRows() {
  ensureComponents();
  const std::shared_ptr<PickerViewDelegate> d = delegate();
  const double height = bounds().height();
  std::map<std::pair<int64_t, int64_t>, std::shared_ptr<View>> kept;
  titles_.clear();
  for (size_t i = 0; i < components_.size(); ++i) {
    const Component& c = components_[i];
    const auto component = static_cast<int64_t>(i);
    if (c.rows == 0) continue;
    // The rows whose place reaches into the view.
    const double above = (rowTop(component, c.selected) - bounds().minY()) / c.rowHeight;
    const int64_t first = std::max<int64_t>(0, c.selected - static_cast<int64_t>(std::ceil(above)));
    const int64_t last = std::min<int64_t>(c.rows - 1, c.selected + static_cast<int64_t>(std::ceil(height / c.rowHeight)) + 1);
    for (int64_t row = first; row <= last; ++row) {
      const double y = rowTop(component, row);
      if (y + c.rowHeight <= bounds().minY() || y >= bounds().minY() + height) continue;
      const std::pair<int64_t, int64_t> key{component, row};
      std::shared_ptr<View> reusing;
      if (auto it = rowViews_.find(key); it != rowViews_.end()) reusing = it->second;
      std::shared_ptr<View> view = d ? d->pickerView_viewForRow_forComponent_reusingView(*this, row, component, reusing)
                                     : nullptr;
      if (reusing && reusing != view) reusing->removeFromSuperview();
      if (view) {
        view->setFrame(Rect(c.x, y, c.width, c.rowHeight));
        if (view->superview().get() != this) addSubview(view);
        kept[key] = view;
        continue;
      }
      if (d) titles_[key] = d->pickerView_titleForRow_forComponent(*this, row, component).value_or("");
    }
  }
  for (auto& [key, view] : rowViews_)
    if (!kept.count(key) && view->superview().get() == this) view->removeFromSuperview();
  rowViews_ = std::move(kept);
  setNeedsDisplay();
}

void PickerView::setTextColor(std::optional<Color> color) {
  if (color == textColor_) return;
  textColor_ = std::move(color);
  setNeedsDisplay();
}

void PickerView::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  for (size_t i = 0; i < components_.size(); ++i) {
    const Component& c = components_[i];
    const auto component = static_cast<int64_t>(i);
    for (const auto& [key, title] : titles_) {
      if (key.first != component || title.empty()) continue;
      const double y = rowTop(component, key.second);
      TextStyle style;
      style.font = rowFont();
      style.alignment = TextAlignment::Center;
      style.numberOfLines = 1;
      const bool inBand = key.second == c.selected && component != touchComponent_;
      if (textColor_) style.color = inBand ? *textColor_ : textColor_->withAlpha(textColor_->alpha() * 0.5);
      else style.color = inBand ? Color::black() : Color::gray();
      const double line = style.font.lineHeight();
      context.drawText(title, Rect(c.x, y + (c.rowHeight - line) / 2, c.width, line), style);
    }
  }
  if (showsSelectionIndicator_ && !components_.empty()) {
    const double rh = components_.front().rowHeight;
    const Rect b = bounds();
    const double top = b.minY() + (b.height() - rh) / 2;
    const Color line = Color::white(0.75);
    context.fillRect(Rect(b.minX(), top, b.width(), 0.5), line);
    context.fillRect(Rect(b.minX(), top + rh - 0.5, b.width(), 0.5), line);
  }
}

// ---- the finger ----

std::shared_ptr<View> PickerView::hitTest(Point point) {
  std::shared_ptr<View> hit = View::hitTest(point);
  if (!hit || hit.get() == this || dynamic_cast<Control*>(hit.get())) return hit;
  return sharedView();
}

void PickerView::touchesBegan(const Touches& touches) {
  if (touches.empty()) return;
  ensureComponents();
  const Point p = touches.front().locationIn(this);
  touchComponent_ = -1;
  for (size_t i = 0; i < components_.size(); ++i)
    if (p.x >= components_[i].x && p.x < components_[i].x + components_[i].width && components_[i].rows > 0)
      touchComponent_ = static_cast<int64_t>(i);
  touchStart_ = p;
  spin_ = 0;
  turning_ = false;
}

void PickerView::touchesMoved(const Touches& touches) {
  if (touches.empty() || touchComponent_ < 0) return;
  const Point p = touches.front().locationIn(this);
  if (!turning_ && std::abs(p.y - touchStart_.y) > kTurnSlop) turning_ = true;
  if (!turning_) return;
  spin_ = p.y - touchStart_.y;
  layoutRows();
}

void PickerView::touchesEnded(const Touches& touches) {
  const int64_t component = touchComponent_;
  if (component < 0 || touches.empty()) {
    touchComponent_ = -1;
    return;
  }
  const Component& c = components_[static_cast<size_t>(component)];
  int64_t row = c.selected;
  if (turning_) {
    // The wheel moved down by spin_: the rows above come into the band.
    row = c.selected - static_cast<int64_t>(std::lround(spin_ / c.rowHeight));
  } else {
    const double y = touches.front().locationIn(this).y;
    row = c.selected + static_cast<int64_t>(std::floor((y - rowTop(component, c.selected)) / c.rowHeight));
  }
  touchComponent_ = -1;
  spin_ = 0;
  const bool turned = turning_;
  turning_ = false;
  row = std::clamp<int64_t>(row, 0, c.rows - 1);
  if (!turned && row == c.selected) {
    layoutRows();
    return;
  }
  settle(component, row);
}

void PickerView::touchesCancelled(const Touches& touches) {
  (void)touches;
  touchComponent_ = -1;
  spin_ = 0;
  turning_ = false;
  layoutRows();
}

// Every stop of a turn the finger made is reported, also on the row it started from.
void PickerView::settle(int64_t component, int64_t row) {
  const std::shared_ptr<View> keep = sharedView();
  components_[static_cast<size_t>(component)].selected = row;
  layoutRows();
  if (auto d = delegate()) d->pickerView_didSelectRow_inComponent(*this, row, component);
}

}  // namespace platform
