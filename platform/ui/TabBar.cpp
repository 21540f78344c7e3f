/*
 * Draws the items in columns of equal width and turns the end of a touch into a selection. Drawing
 * and touch handling both get their columns from rectForItem, so a tap lands on the item shown
 * there. The selection is held weakly, and the setters keep it to an item on the bar or nothing.
 */
#include "platform/ui/TabBar.h"

#include <algorithm>

#include "platform/ui/Context.h"

namespace platform {

namespace {

const Font kTitleFont = Font::systemFont(10);
constexpr double kImageSide = 30;

}  // namespace

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated) {
  (void)animated;
  // drawRect and touchesEnded dereference each item without a check, so nulls must go first.
  std::erase(items, nullptr);
  items_ = std::move(items);
  if (auto selected = selected_.lock(); selected && std::find(items_.begin(), items_.end(), selected) == items_.end())
    selected_.reset();
  setNeedsDisplay();
}

void TabBar::setSelectedItem(const std::shared_ptr<TabBarItem>& item) {
  // Null passes and clears the selection; an item not on the bar leaves the present one in place.
  if (item && std::find(items_.begin(), items_.end(), item) == items_.end()) return;
  selected_ = item;
  setNeedsDisplay();
}

void TabBar::setTintColor(const Color& color) {
  if (tintColor_ == color) return;
  tintColor_ = color;
  setNeedsDisplay();
}

Rect TabBar::rectForItem(const TabBarItem& item) const {
  // Four items on a bar 320 wide get 80 each, so the third starts at x = 160.
  const double w = items_.empty() ? 0 : bounds().size.width / static_cast<double>(items_.size());
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == &item) return Rect(w * static_cast<double>(i), 0, w, bounds().size.height);
  return Rect::null();
}

void TabBar::touchesEnded(const Touches& touches) {
  if (touches.empty() || items_.empty()) return;
  const Point p = touches.front().locationIn(this);
  for (const auto& item : items_) {
    if (!rectForItem(*item).contains(p)) continue;
    // A tap on a disabled item ends here, with the selection unchanged and the delegate not told.
    if (!item->isEnabled()) return;
    // Keeps the bar alive if the delegate drops the last other reference to it during the call.
    auto self = std::static_pointer_cast<TabBar>(sharedView());
    setSelectedItem(item);
    if (auto d = delegate_.lock()) d->tabBar_didSelectItem(*this, *item);
    return;
  }
}

void TabBar::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Size size = bounds().size;
  if (!backgroundColor()) context.fillRect(Rect(0, 0, size.width, size.height), Color::white(0.97));
  context.drawLine({0, 0.25}, {size.width, 0.25}, Color::white(0, 0.3), 0.5);
  const auto selected = selected_.lock();
  for (const auto& item : items_) {
    const Rect r = rectForItem(*item);
    const bool on = item == selected;
    Color color = on ? tintColor_ : Color::white(0.57);
    // Only the title fades; the image and badge of a disabled item are drawn as usual.
    if (!item->isEnabled()) color = color.withAlpha(0.35);
    const auto& image = on ? item->selectedImage() : item->image();
    if (image) context.drawImage(*image, Rect(r.midX() - kImageSide / 2, 3, kImageSide, kImageSide));
    TextStyle style;
    style.font = kTitleFont;
    style.color = color;
    style.alignment = TextAlignment::Center;
    style.numberOfLines = 1;
    context.drawText(item->title(), Rect(r.minX(), size.height - 15, r.width(), 13), style);
    if (!item->badgeValue().empty()) {
      const Rect badge(r.midX() + 6, 2, 18, 18);
      context.fillRect(badge, Color::red(), 9);
      style.color = Color::whiteColor();
      context.drawText(item->badgeValue(), badge.insetBy(0, 2), style);
    }
  }
}

}  // namespace platform
