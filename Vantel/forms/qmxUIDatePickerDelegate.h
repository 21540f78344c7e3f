#pragma once
// qmxUIDatePickerDelegate: what the date picker panel reports to its delegate. The one
// operation is optional: the default body ignores the report.

#include "platform/core/Value.h"

class qmxUIDatePicker;

class qmxUIDatePickerDelegate {
 public:
  virtual ~qmxUIDatePickerDelegate() = default;

  // The wheel turned, or the confirm button was touched: the wheel's date.
  virtual void qmxUIDatePicker_selectDate(qmxUIDatePicker& picker, platform::Date date) {
    (void)picker;
    (void)date;
  }
};
