#pragma once
// BarButtonItem: one item of a toolbar: a title or an image, a custom view, or a space
// (fixed or flexible) between items. Pressing it performs its action: a callable, or a
// method name performed on the target (not retained) with the item as argument. The
// toolbar that lays it out makes the view that shows it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/ui/Image.h"

namespace platform {

class View;

// The platform's numbering.
enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class BarButtonSystemItem { None = -1, FixedSpace = 5, FlexibleSpace = 6 };

class BarButtonItem : public Object {
 public:
  QMX_OBJECT(BarButtonItem, Object)

  using Action = std::function<void(BarButtonItem& item)>;

  static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style,
                                                  std::weak_ptr<Object> target = {}, std::string action = {});
  static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<const Image> image, BarButtonItemStyle style,
                                                  std::weak_ptr<Object> target = {}, std::string action = {});
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item);

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style) { style_ = style; }
  BarButtonSystemItem systemItem() const { return systemItem_; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  // Any item may carry a view of its own, also a space (a slot that shows a button).
  void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
  // YES for items that place their custom view themselves: the toolbar then keeps the
  // view's frame (and its colours) instead of laying it out in the row.
  virtual bool placesCustomView() const { return false; }
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  // A fixed space's width, or a titled item's (0: as wide as its content).
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  void setTarget(std::weak_ptr<Object> target, std::string action);
  void setAction(Action action) { callable_ = std::move(action); }
  // What a press does: the callable, then the method on the target. Nothing when disabled.
  void sendAction();

  // The view that shows the item on its toolbar, while it lives.
  std::shared_ptr<View> view() const { return view_.lock(); }
  void setView(std::weak_ptr<View> view) { view_ = std::move(view); }

 protected:
  BarButtonItem() = default;
  // For subclasses that are a system kind of item and carry more.
  void setSystemItem(BarButtonSystemItem item) { systemItem_ = item; }

 private:
  std::string title_;
  std::shared_ptr<const Image> image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  BarButtonSystemItem systemItem_ = BarButtonSystemItem::None;
  std::shared_ptr<View> customView_;
  int64_t tag_ = 0;
  double width_ = 0;
  bool enabled_ = true;
  std::weak_ptr<Object> target_;
  std::string selector_;
  Action callable_;
  std::weak_ptr<View> view_;
};

}  // namespace platform
