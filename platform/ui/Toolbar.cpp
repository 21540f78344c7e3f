/*
 * Turns bar items into a row of views. Items, views and rectangles are kept in three lists matched
 * by index. setItems rebuilds the first two and lays out at once; layoutSubviews measures the
 * items, places the views and fills the rectangles that rectForItem reads. Changes of style or
 * tint also ask for layout, because the buttons get their title colours there.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {

const Font kItemFont = Font::systemFont(15);

bool isSpace(const BarButtonItem& item) {
  return item.systemItem() == BarButtonSystemItem::FixedSpace ||
         item.systemItem() == BarButtonSystemItem::FlexibleSpace;
}

}  // namespace

void Toolbar::init(const Rect& frame) {
  View::init(frame);
  setAutoresizingMask(AutoresizingFlexibleWidth);
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
  (void)animated;
  // A space without a custom view has a null entry here.
  for (const auto& view : itemViews_)
    if (view) view->removeFromSuperview();
  itemViews_.clear();
  items_.clear();
  for (auto& item : items) {
    if (!item) continue;
    std::shared_ptr<View> view;
    if (item->customView()) {
      view = item->customView();
    } else if (!isSpace(*item)) {
      auto button = Button::buttonWithType(ButtonType::Custom);
      button->setTitle(item->title(), ControlState::Normal);
      button->setImage(item->image(), ControlState::Normal);
      button->setFont(kItemFont);
      button->setEnabled(item->isEnabled());
      // Held weakly, so the button's action does not keep the item alive; once the item is gone, a
      // press does nothing.
      std::weak_ptr<BarButtonItem> weakItem = item;
      button->addAction(
          [weakItem](Control&) {
            if (auto i = weakItem.lock()) i->sendAction();
          },
          ControlEvent::TouchUpInside);
      view = button;
    }
    if (view) {
      addSubview(view);
      item->setView(view);
    }
    // Pushed even when null, so an index means the same item in both lists.
    itemViews_.push_back(view);
    items_.push_back(std::move(item));
  }
  setNeedsLayout();
  // Fills itemRects_ now, so rectForItem answers for the new items as soon as this returns.
  layoutIfNeeded();
  setNeedsDisplay();
}

void Toolbar::setBarStyle(BarStyle style) {
  if (barStyle_ == style) return;
  barStyle_ = style;
  setNeedsLayout();
  setNeedsDisplay();
}

void Toolbar::setTintColor(std::optional<Color> color) {
  if (tintColor_ == color) return;
  tintColor_ = std::move(color);
  setNeedsLayout();
  setNeedsDisplay();
}

Color Toolbar::titleColor() const {
  if (tintColor_) return *tintColor_;
  return barStyle_ == BarStyle::Black ? Color::whiteColor() : Color(0, 0.48, 1);
}

// A set width wins over the content, even for a custom view. Otherwise a 40-point title with a
// 20-point image gives 40 + 20 + 2 * 10 = 80. A flexible space counts as 0, since layoutSubviews
// works out its share.
double Toolbar::itemWidth(const BarButtonItem& item) const {
  if (item.systemItem() == BarButtonSystemItem::FlexibleSpace) return 0;
  if (item.width() > 0) return item.width();
  if (item.customView()) return item.customView()->frame().width();
  if (item.systemItem() == BarButtonSystemItem::FixedSpace) return 0;
  double w = TextMeasurer::current()->sizeOfLine(item.title(), kItemFont).width;
  if (item.image()) w += item.image()->size().width;
  return w + 2 * kItemMargin;
}

void Toolbar::layoutSubviews() {
  const Size size = bounds().size;
  double fixed = 0;
  int flexible = 0;
  for (const auto& item : items_) {
    if (item->systemItem() == BarButtonSystemItem::FlexibleSpace)
      ++flexible;
    else
      fixed += itemWidth(*item);
  }
  // In a 320-point bar with 100 points of fixed items, two flexible spaces get (320 - 20 - 100) /
  // 2 = 100 each and the row starts at 10. With no flexible space the row is centred and starts at
  // 110. Items too wide for the bar leave a share of 0.
  const double share = flexible > 0 ? std::max(size.width - 2 * kItemMargin - fixed, 0.0) / flexible : 0;
  double x = flexible > 0 ? kItemMargin : std::max((size.width - fixed) / 2, 0.0);
  itemRects_.clear();
  const Color color = titleColor();
  for (size_t i = 0; i < items_.size(); ++i) {
    const BarButtonItem& item = *items_[i];
    const double w = item.systemItem() == BarButtonSystemItem::FlexibleSpace ? share : itemWidth(item);
    const auto& view = itemViews_[i];
    // The recorded rectangle is the frame the item chose, which need not lie at x.
    if (view && item.customView() && item.placesCustomView()) {
      itemRects_.push_back(view->frame());
      x += w;
      continue;
    }
    // A custom view keeps its height up to the bar's: 30 points in a 44-point bar lie at y = 7.
    double h = size.height;
    if (view && item.customView()) h = std::min(view->frame().height(), size.height);
    const Rect r(x, (size.height - h) / 2, w, h);
    itemRects_.push_back(r);
    if (view) view->setFrame(r);
    if (auto button = std::dynamic_pointer_cast<Button>(view)) {
      button->setTitleColor(color, ControlState::Normal);
      button->setTitleColor(color.withAlpha(0.35), ControlState::Disabled);
    }
    x += w;
  }
}

Rect Toolbar::rectForItem(const BarButtonItem& item) const {
  // The second bound covers a call made before layout has filled the rectangles.
  for (size_t i = 0; i < items_.size() && i < itemRects_.size(); ++i)
    if (items_[i].get() == &item) return itemRects_[i];
  return Rect::null();
}

void Toolbar::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Size size = bounds().size;
  if (!backgroundColor())
    context.fillRect(Rect(0, 0, size.width, size.height),
                     barStyle_ == BarStyle::Black ? Color::white(0.1) : Color::white(0.97));
  context.drawLine({0, 0.25}, {size.width, 0.25}, Color::white(0, 0.3), 0.5);
}

}  // namespace platform
