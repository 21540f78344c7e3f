#pragma once
// A control that closes the keyboard whenever it takes or gives up the focus: form
// containers hear kQmxHideKeyBoardNotification and end any editing in progress.
//
// A mixin rather than a named class, so the control's class chain (what pages and hosts
// test by name) stays as the platform's.

#include <string>

#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "platform/core/NotificationCenter.h"

template <class Base>
class qmxHidesKeyboardOnFocus : public Base {
 public:
  bool becomeFirstResponder() override {
    Base::becomeFirstResponder();
    postHideKeyboard();
    return true;
  }
  bool resignFirstResponder() override {
    postHideKeyboard();
    return Base::resignFirstResponder();
  }

 private:
  // The mixin is the control's first base, so this is the control's own address, the
  // sender every other form notification carries.
  void postHideKeyboard() {
    platform::NotificationCenter::defaultCenter().post(std::string(kQmxHideKeyBoardNotification), this);
  }
};
