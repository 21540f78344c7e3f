#include "Kestrum/base/qmxDatePrivate.h"

#include "platform/core/Clock.h"
#include "platform/core/DateFormat.h"

// Days since the platform's reference date (2001-01-01) and since 1970 both start at a
// UTC midnight, so the remainder is the same whichever epoch it is counted from.
double timeIntervalSinceToday() {
  return platform::DateFormat::secondsSinceUtcMidnight(platform::Date{platform::Clock::shared().wallNow()});
}
