/*
 * Ties a wheel to one drop list and converts between the list's text and a moment. forDroplist
 * samples the hour bit once and fixes the wheel's mode by it; writeBack later formats by that
 * remembered kind, while parse and format go by the bits their caller passes.
 */
#include "Vantel/forms/qmxUIVCBaseViewDatePicker.h"

#include "Vantel/forms/qmxUIDatePickerZone.h"
#include "platform/core/DateFormat.h"

std::shared_ptr<qmxUIVCBaseViewDatePicker> qmxUIVCBaseViewDatePicker::forDroplist(
    const std::shared_ptr<qmxUIDroplistView>& droplist) {
  auto picker = platform::View::create<qmxUIVCBaseViewDatePicker>();
  picker->droplist_ = droplist;
  // A null list gives a date wheel; its writeBack returns false, since the weak pointer has
  // nothing to lock.
  picker->hourList_ = droplist && isHourList(droplist->droplistViewType());
  picker->setLocale(std::string(kQmxDatePickerLocale));
  picker->setTimeZone(qmxDatePickerTimeZone());
  picker->setDatePickerMode(picker->hourList_ ? platform::DatePickerMode::Time : platform::DatePickerMode::Date);
  return picker;
}

std::optional<platform::Date> qmxUIVCBaseViewDatePicker::parse(std::string_view text, int64_t droplistViewType) {
  return platform::DateFormat(formatFor(droplistViewType), qmxDatePickerTimeZone()).parse(text);
}

std::string qmxUIVCBaseViewDatePicker::format(platform::Date date, int64_t droplistViewType) {
  return platform::DateFormat(formatFor(droplistViewType), qmxDatePickerTimeZone()).format(date);
}

bool qmxUIVCBaseViewDatePicker::writeBack() {
  auto list = droplist_.lock();
  // The weak pointer is locked for the whole write, so the list cannot go away between this test
  // and setText.
  if (!list) return false;
  // The wheel's own mode says which text it shows, so a list whose bits changed since
  // cannot be given a text of the other kind.
  list->setText(format(date(), hourList_ ? qmxUIDroplistView::kListHour : 0));
  return true;
}
