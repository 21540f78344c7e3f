#pragma once
// qmxUIVCBaseViewDatePicker: the date or time wheel a form container shows for a date or
// hour drop list. It knows the drop list it edits without keeping it alive: once the
// list is gone the wheel writes nowhere. Which wheel a list gets, and the text it reads
// and writes, follow the list's hour bit (0x1000) alone: an hour list shows a time wheel
// and reads and writes "HH:mm"; every other list a date wheel with "yyyyMMdd". Texts are
// Shanghai wall-clock times whatever zone the device is in.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vantel/forms/qmxUIDroplistView.h"
#include "platform/ui/DatePicker.h"

class qmxUIVCBaseViewDatePicker : public platform::DatePicker {
 public:
  QMX_VIEW(qmxUIVCBaseViewDatePicker, platform::DatePicker)

  static constexpr std::string_view kDateFormat = "yyyyMMdd";
  static constexpr std::string_view kHourFormat = "HH:mm";

  // A wheel for the list, in the mode its bits ask for, in the Shanghai zone and the
  // Chinese locale, at the wheel's own size.
  static std::shared_ptr<qmxUIVCBaseViewDatePicker> forDroplist(const std::shared_ptr<qmxUIDroplistView>& droplist);

  // The list it writes to, while the list lives.
  std::shared_ptr<qmxUIDroplistView> droplist() const { return droplist_.lock(); }
  bool isHourList() const { return hourList_; }

  // True for the bits of an hour list.
  static bool isHourList(int64_t droplistViewType) { return (droplistViewType & qmxUIDroplistView::kListHour) != 0; }
  static std::string_view formatFor(int64_t droplistViewType) {
    return isHourList(droplistViewType) ? kHourFormat : kDateFormat;
  }
  // The moment the text names in the format of the bits, in Shanghai; nothing for a text
  // that does not parse.
  static std::optional<platform::Date> parse(std::string_view text, int64_t droplistViewType);
  static std::string format(platform::Date date, int64_t droplistViewType);

  // Writes the wheel's moment into its list; false when the list is gone.
  bool writeBack();

 protected:
  qmxUIVCBaseViewDatePicker() = default;

 private:
  std::weak_ptr<qmxUIDroplistView> droplist_;
  bool hourList_ = false;
};
