#pragma once
// TabBar: a row of items of equal width, the image above the title, the selected one in
// the tint colour. A tap on an enabled item selects it and tells the delegate (not
// retained); selecting from code tells nobody.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TabBarDelegate.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

namespace platform {

class TabBar : public View {
 public:
  QMX_VIEW(TabBar, View)

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  // A selected item that is not among the new items is unselected.
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated = false);
  std::shared_ptr<TabBarItem> selectedItem() const { return selected_.lock(); }
  // Nothing, or one of the items.
  void setSelectedItem(const std::shared_ptr<TabBarItem>& item);
  std::shared_ptr<TabBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabBarDelegate> delegate) { delegate_ = std::move(delegate); }
  const Color& tintColor() const { return tintColor_; }
  void setTintColor(const Color& color);

  // Where the item lies in the bar's coordinates; the null rectangle for an item not on it.
  Rect rectForItem(const TabBarItem& item) const;

  void touchesEnded(const Touches& touches) override;
  void drawRect(Context& context, const Rect& rect) const override;

 protected:
  TabBar() = default;

 private:
  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::weak_ptr<TabBarItem> selected_;
  std::weak_ptr<TabBarDelegate> delegate_;
  Color tintColor_{0, 0.48, 1};
};

}  // namespace platform
