/*
 * Looks up the forms' zone once and returns it thereafter.
 */
#include "Vantel/forms/qmxUIDatePickerZone.h"

platform::TimeZone qmxDatePickerTimeZone() {
  static const platform::TimeZone zone =
      platform::TimeZone::named(kQmxDatePickerZoneName).value_or(platform::TimeZone::fixed(8 * 3600));
  return zone;
}
