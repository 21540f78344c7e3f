/*
 * Builds toolbar items through factories, each filling in only the fields of its kind, and
 * performs an item's action when it is pressed. A callable and a target with a method name are
 * kept side by side, so setting one leaves the other in place.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/core/MethodRegistry.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style,
                                                        std::weak_ptr<Object> target, std::string action) {
  std::shared_ptr<BarButtonItem> item(new BarButtonItem());
  item->title_ = std::move(title);
  item->style_ = style;
  item->setTarget(std::move(target), std::move(action));
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<const Image> image, BarButtonItemStyle style,
                                                        std::weak_ptr<Object> target, std::string action) {
  std::shared_ptr<BarButtonItem> item(new BarButtonItem());
  item->image_ = std::move(image);
  item->style_ = style;
  item->setTarget(std::move(target), std::move(action));
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  std::shared_ptr<BarButtonItem> item(new BarButtonItem());
  item->customView_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem systemItem) {
  std::shared_ptr<BarButtonItem> item(new BarButtonItem());
  item->systemItem_ = systemItem;
  return item;
}

void BarButtonItem::setTarget(std::weak_ptr<Object> target, std::string action) {
  target_ = std::move(target);
  selector_ = std::move(action);
}

// The enabled flag is read once, so a callable that disables the item does not stop the method
// call. Method name and target are read after the callable, so changes it makes to them take
// effect in the same press.
void BarButtonItem::sendAction() {
  if (!enabled_) return;
  auto self = sharedAs<BarButtonItem>();  // the action may drop the last other reference
  if (callable_) callable_(*this);
  if (selector_.empty()) return;
  // The locked reference keeps the target alive during the call; a target already gone is skipped
  // silently.
  if (auto target = target_.lock()) perform(target.get(), selector_, objectArg(self));
}

}  // namespace platform
