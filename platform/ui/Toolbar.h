#pragma once
// Toolbar: a bar of items laid out left to right. Spaces take their width (flexible
// spaces share what is left); other items are shown by a button of the toolbar's (or
// their custom view), as wide as their width or their content, vertically centred.
// Pressing such a button performs the item's action. An item that places its custom view
// itself keeps the frame it gave the view; the row only reserves the item's width.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform {

// The platform's numbering.
enum class BarStyle { Default = 0, Black = 1 };

class Toolbar : public View {
 public:
  QMX_VIEW(Toolbar, View)

  static constexpr double kItemMargin = 10;

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style);
  // The colour of the item titles; the bar style's when unset.
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);

  // Where the item lies in the toolbar's coordinates; the null rectangle for an item not on it.
  Rect rectForItem(const BarButtonItem& item) const;

  void drawRect(Context& context, const Rect& rect) const override;

 protected:
  Toolbar() = default;
  void init(const Rect& frame) override;
  void layoutSubviews() override;

 private:
  double itemWidth(const BarButtonItem& item) const;
  Color titleColor() const;

  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> itemViews_;  // by item; empty for spaces
  std::vector<Rect> itemRects_;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> tintColor_;
};

}  // namespace platform
