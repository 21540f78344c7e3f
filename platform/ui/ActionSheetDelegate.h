#pragma once
// ActionSheetDelegate: hears which button of an action sheet was pressed and when it
// closes. Every call is optional: the defaults do nothing.

#include <cstdint>

namespace platform {

class ActionSheet;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;

  virtual void actionSheetClickedButtonAtIndex(ActionSheet& actionSheet, int64_t buttonIndex) {
    (void)actionSheet;
    (void)buttonIndex;
  }
  virtual void actionSheetWillDismissWithButtonIndex(ActionSheet& actionSheet, int64_t buttonIndex) {
    (void)actionSheet;
    (void)buttonIndex;
  }
  virtual void actionSheetDidDismissWithButtonIndex(ActionSheet& actionSheet, int64_t buttonIndex) {
    (void)actionSheet;
    (void)buttonIndex;
  }
};

}  // namespace platform
