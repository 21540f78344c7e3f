#pragma once
// UITabBarDelegateEx: the self-drawn tab bar's owner (not retained) beyond the platform's
// tab bar delegate: it hears each touched item once per touch.

#include <memory>

#include "platform/ui/TabBarDelegate.h"
#include "platform/ui/TabBarItem.h"

class UITabBarDelegateEx : public platform::TabBarDelegate {
 public:
  virtual void tabBarItemClicked(const std::shared_ptr<platform::TabBarItem>& item) = 0;
};
