#pragma once
// qmxUIBaseViewCheckDelegate: a check box, a two-state switch or a radio group's member
// tells its owner (not retained) that its state changed. Optional.

#include "platform/ui/View.h"

class qmxUIBaseViewCheckDelegate {
 public:
  virtual ~qmxUIBaseViewCheckDelegate() = default;

  virtual void qmxUIBaseView_checked(platform::View& control, bool checked) {
    (void)control;
    (void)checked;
  }
};
