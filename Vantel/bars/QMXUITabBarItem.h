#pragma once
// QMXUITabBarItem: an item of the self-drawn tab bar that draws itself into its slot:
// background image (moved against the bounce), highlight and icon of its state, and the
// title when the profile draws names. Colours and title drawing come from the shared
// tab-bar profile when the item is made; placement is read from it at every draw.
//
// CreateTabBarItem makes an item from a page of the profile: its selected and background
// images and the profile's highlight, no title and no unselected icon (the caller sets
// those when it wants them).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Vantel/bars/QMXPageInfoItem.h"
#include "platform/core/Object.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TabBarItem.h"

namespace platform {
class Context;
}

class QMXUITabBarItem : public platform::TabBarItem {
 public:
  QMX_OBJECT(QMXUITabBarItem, platform::TabBarItem)

  // Tag 0; target and action are kept for the owner only.
  static std::shared_ptr<QMXUITabBarItem> initWithTitle(std::string title, std::shared_ptr<const platform::Image> image,
                                                        std::weak_ptr<platform::Object> target, std::string action);

  // The profile's fixed width when above 10, else defaultWidth when at least 10, else 64.
  int GetWidth() const;
  // Draws the item into slot `rect`, raised by `offset` points (negative: lowered).
  void DrawInRect(platform::Context& context, int offset, const platform::Rect& rect, int selected) const;
  // Draws the title centred on `rect`, a little high; a line taller than `rect` is kept
  // from passing its foot, which is the bar's bottom edge.
  void DrawTitle(platform::Context& context, const platform::Rect& rect, const std::optional<platform::Color>& color,
                 int fontSize) const;

  std::shared_ptr<platform::Object> target() const { return target_.lock(); }
  void setTarget(std::weak_ptr<platform::Object> target) { target_ = std::move(target); }
  const std::string& action() const { return action_; }
  void setAction(std::string action) { action_ = std::move(action); }
  int defaultWidth() const { return defaultWidth_; }
  void setDefaultWidth(int width) { defaultWidth_ = width; }
  const std::shared_ptr<const platform::Image>& unselectedImage() const { return unselectedImage_; }
  void setUnselectedImage(std::shared_ptr<const platform::Image> image) { unselectedImage_ = std::move(image); }
  // The item's own selected icon (no fallback to the unselected one, unlike the platform
  // item's; the platform's own drawing is never used for these items).
  const std::shared_ptr<const platform::Image>& selectedImage() const { return selectedImage_; }
  void setSelectedImage(std::shared_ptr<const platform::Image> image) { selectedImage_ = std::move(image); }
  const std::shared_ptr<const platform::Image>& hightImage() const { return hightImage_; }
  void setHightImage(std::shared_ptr<const platform::Image> image) { hightImage_ = std::move(image); }
  const std::shared_ptr<const platform::Image>& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(std::shared_ptr<const platform::Image> image) { backgroundImage_ = std::move(image); }
  const std::optional<platform::Color>& selectedColor() const { return selectedColor_; }
  void setSelectedColor(std::optional<platform::Color> color) { selectedColor_ = std::move(color); }
  const std::optional<platform::Color>& unselectedColor() const { return unselectedColor_; }
  void setUnselectedColor(std::optional<platform::Color> color) { unselectedColor_ = std::move(color); }
  bool drawText() const { return drawText_; }
  void setDrawText(bool on) { drawText_ = on; }
  int selectFont() const { return selectFont_; }
  void setSelectFont(int size) { selectFont_ = size; }
  int unselectFont() const { return unselectFont_; }
  void setUnselectFont(int size) { unselectFont_ = size; }
  // The slot of the last draw; written by the bar while it draws.
  const platform::Rect& drawRect() const { return drawRect_; }
  void setDrawRect(const platform::Rect& rect) const { drawRect_ = rect; }

 protected:
  QMXUITabBarItem() = default;

 private:
  std::weak_ptr<platform::Object> target_;
  std::string action_;
  int defaultWidth_ = 0;
  std::shared_ptr<const platform::Image> unselectedImage_;
  std::shared_ptr<const platform::Image> selectedImage_;
  std::shared_ptr<const platform::Image> hightImage_;
  std::shared_ptr<const platform::Image> backgroundImage_;
  std::optional<platform::Color> selectedColor_;
  std::optional<platform::Color> unselectedColor_;
  bool drawText_ = false;
  int selectFont_ = 14;
  int unselectFont_ = 14;
  mutable platform::Rect drawRect_;
};

// A tab item for a page of the profile.
std::shared_ptr<QMXUITabBarItem> CreateTabBarItem(const QMXPageInfoItem& page);
