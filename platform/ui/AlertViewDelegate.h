#pragma once
// AlertViewDelegate: hears which button of an alert was pressed and when it closes.
// Every call is optional: the defaults do nothing.

#include <cstdint>

namespace platform {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;

  virtual void alertViewClickedButtonAtIndex(AlertView& alertView, int64_t buttonIndex) {
    (void)alertView;
    (void)buttonIndex;
  }
  virtual void alertViewWillDismissWithButtonIndex(AlertView& alertView, int64_t buttonIndex) {
    (void)alertView;
    (void)buttonIndex;
  }
  virtual void alertViewDidDismissWithButtonIndex(AlertView& alertView, int64_t buttonIndex) {
    (void)alertView;
    (void)buttonIndex;
  }
};

}  // namespace platform
