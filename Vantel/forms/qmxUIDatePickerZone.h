#pragma once
// The zone and locale every date and time wheel of the forms shows its dates in, and in
// which the forms read and write "yyyyMMdd" and "HH:mm" texts: the trading day is
// Shanghai's whatever zone the device is set to.

#include <string_view>

#include "platform/core/TimeZone.h"

inline constexpr std::string_view kQmxDatePickerLocale = "zh_Hans_CN";
inline constexpr std::string_view kQmxDatePickerZoneName = "Asia/Shanghai";

// "Asia/Shanghai" from the zone database; without the database, a fixed UTC+8, which is
// what that zone has kept since 1991.
platform::TimeZone qmxDatePickerTimeZone();
