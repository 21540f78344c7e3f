#pragma once
// qmxSysKeyboardDelegate: keyboard requests between form controls and their owners. Every
// operation is optional and does nothing by default. Only keyboardDidHide is sent by the
// system (upwards, from a form row to its form view to the form container, when the user
// touched the background: close the keyboard); the others are declared for owners.

#include <memory>

#include "platform/core/Object.h"

class qmxSysKeyboardDelegate {
 public:
  virtual ~qmxSysKeyboardDelegate() = default;

  virtual void showSysKeyboard(const std::shared_ptr<platform::Object>& sender, bool show) {
    (void)sender;
    (void)show;
  }
  virtual void keyboardWillShow(const std::shared_ptr<platform::Object>& sender) { (void)sender; }
  virtual void keyboardWillHide() {}
  virtual void keyboardDidHide() {}
};
