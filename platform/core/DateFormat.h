#pragma once
// Date formatting and strict parsing with fixed patterns, Gregorian calendar and
// ASCII digits, in a time zone (TimeZone::defaultZone() unless given).
//
// Pattern letters (a run of one letter is one field; n = the run's length):
//   y     year: "y" unpadded, "yy" the last two digits, "yyy"+ padded to n
//   M     month number, padded to n ("M" 1, "MM" 01)
//   d     day of month, padded to n
//   H     hour 0-23, padded to n          h  hour 1-12, padded to n
//   m     minute, padded to n
//   s     second, padded to n: "sss" prints 7 seconds as 007 (not milliseconds)
//   S     fraction of the second, n digits, truncated ("SSS" milliseconds)
//   a     "AM" or "PM"
// Text in single quotes is literal ('' is a quote); other characters that are not
// ASCII letters are literal. Any other letter is copied as a literal.
//
// Parsing is strict: every literal must match, every field must be in range
// (month 1-12, day within its month, hour 0-23 or 1-12, minute and second 0-59),
// and nothing may follow the last field. Numeric fields that touch another numeric
// field ("yyyyMMdd") take exactly n digits each; others take all the digits present
// (at most 9). "yy" reads 00-69 as 2000-2069 and 70-99 as
// 1970-1999. Fields the pattern lacks default to 1970-01-01 00:00:00.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/TimeZone.h"
#include "platform/core/Value.h"

namespace platform {

class DateFormat {
 public:
  explicit DateFormat(std::string_view pattern, TimeZone zone = TimeZone::defaultZone());

  const std::string& pattern() const { return pattern_; }
  const TimeZone& timeZone() const { return zone_; }

  std::string format(Date date) const;
  std::string format(double secondsSince1970) const { return format(Date{secondsSince1970}); }
  std::optional<Date> parse(std::string_view text) const;

  // One-off helpers in the default zone.
  static std::string format(std::string_view pattern, Date date);
  static std::optional<Date> parse(std::string_view pattern, std::string_view text);

  // The wall-clock time of the process clock (manual in tests).
  static Date now();
  std::string formatNow() const { return format(now()); }

  // Seconds, with fraction, since the last midnight UTC before the moment.
  static double secondsSinceUtcMidnight(Date date);
  static double secondsSinceUtcMidnight() { return secondsSinceUtcMidnight(now()); }

 private:
  struct Field {
    char letter = 0;      // 0 for literal text
    int count = 0;        // run length of the letter
    std::string literal;  // the text of a literal
  };

  std::string pattern_;
  TimeZone zone_;
  std::vector<Field> fields_;
};

}  // namespace platform
