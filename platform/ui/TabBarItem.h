#pragma once
// TabBarItem: one item of a tab bar: a title, an image (another when selected), a tag and
// a badge text.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/ui/Image.h"

namespace platform {

class TabBarItem : public Object {
 public:
  QMX_OBJECT(TabBarItem, Object)

  static std::shared_ptr<TabBarItem> withTitle(std::string title, std::shared_ptr<const Image> image, int64_t tag);

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
  // The image when unset.
  const std::shared_ptr<const Image>& selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
  void setSelectedImage(std::shared_ptr<const Image> image) { selectedImage_ = std::move(image); }
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  // "" shows no badge.
  const std::string& badgeValue() const { return badgeValue_; }
  void setBadgeValue(std::string value) { badgeValue_ = std::move(value); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

 protected:
  TabBarItem() = default;

 private:
  std::string title_;
  std::shared_ptr<const Image> image_;
  std::shared_ptr<const Image> selectedImage_;
  int64_t tag_ = 0;
  std::string badgeValue_;
  bool enabled_ = true;
};

}  // namespace platform
