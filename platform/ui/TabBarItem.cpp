/*
 * Makes a tab bar item from its title, image and tag; the other fields keep their defaults.
 */
#include "platform/ui/TabBarItem.h"

namespace platform {

std::shared_ptr<TabBarItem> TabBarItem::withTitle(std::string title, std::shared_ptr<const Image> image, int64_t tag) {
  std::shared_ptr<TabBarItem> item(new TabBarItem());
  item->title_ = std::move(title);
  item->image_ = std::move(image);
  item->tag_ = tag;
  return item;
}

}  // namespace platform
