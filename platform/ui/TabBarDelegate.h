#pragma once
// TabBarDelegate: hears which item of a tab bar the user selected. Optional: the default
// does nothing.

namespace platform {

class TabBar;
class TabBarItem;

class TabBarDelegate {
 public:
  virtual ~TabBarDelegate() = default;

  virtual void tabBar_didSelectItem(TabBar& tabBar, TabBarItem& item) {
    (void)tabBar;
    (void)item;
  }
};

}  // namespace platform
