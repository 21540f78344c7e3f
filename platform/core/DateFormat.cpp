/*
 * Compiles a date pattern into a list of fields once, in the constructor, and then walks that list
 * in both directions. Formatting shifts the moment by the zone's offset, splits it into calendar
 * parts and prints them field by field. Parsing reads the text against the same fields, starting
 * from defaults, and turns the resulting wall-clock time back into a moment through the zone. The
 * static helpers build a temporary object per call.
 */
#include "platform/core/DateFormat.h"

#include <cmath>
#include <cstdint>

#include "platform/core/CivilCalendar.h"
#include "platform/core/Clock.h"

namespace platform {
namespace {

using civil::civilFromDays;
using civil::daysFromCivil;
using civil::daysInMonth;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// 'a' is left out because it reads letters, so a numeric field beside it does not count as
// touching another number.
bool isNumeric(char letter) { return std::string_view("yMdHhmsS").find(letter) != std::string_view::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The width counts digits only and the sign comes first: -5 at width 3 gives "-005". Longer values
// are never cut.
void appendPadded(std::string& out, int64_t v, int width) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (v < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
  out += digits;
}

}  // namespace

DateFormat::DateFormat(std::string_view pattern, TimeZone zone) : pattern_(pattern), zone_(std::move(zone)) {
  auto addLiteral = [&](std::string_view text) {
    if (text.empty()) return;
    // Neighbouring pieces of literal text merge into one field, so parse() compares them in one
    // go.
    if (fields_.empty() || fields_.back().letter != 0) fields_.push_back(Field{});
    fields_.back().literal.append(text);
  };
  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        addLiteral("'");
        i += 2;
        continue;
      }
      // Quoted text runs to the next lone quote; '' inside it is one quote.
      std::string text;
      size_t j = i + 1;
      for (; j < pattern.size(); ++j) {
        if (pattern[j] != '\'') {
          text += pattern[j];
        } else if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
          text += '\'';
          ++j;
        } else {
          break;
        }
      }
      addLiteral(text);
      // j stands on the closing quote, or at the pattern's end when the quote is never closed; the
      // rest is then literal and the loop stops.
      i = j + 1;
      continue;
    }
    if (isLetter(c) && (isNumeric(c) || c == 'a')) {
      size_t j = i;
      while (j < pattern.size() && pattern[j] == c) ++j;
      fields_.push_back(Field{c, static_cast<int>(j - i), {}});
      i = j;
      continue;
    }
    addLiteral(pattern.substr(i, 1));
    ++i;
  }
}

std::string DateFormat::format(Date date) const {
  double t = date.secondsSince1970;
  if (!std::isfinite(t) || std::fabs(t) > 1e14) return {};
  // Whole microseconds first, so 0.123 s prints "123" and not "122".
  auto micros = static_cast<int64_t>(std::llround((t + zone_.offsetAt(t)) * 1e6));
  // Rounds down rather than toward zero, so the remainders below are never negative. At -0.5 s in
  // UTC, secs is -1, micro 500000, days -1 and sod 86399: 23:59:59.5 on the day before.
  int64_t secs = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
  int64_t micro = micros - secs * 1000000;
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t sod = secs - days * 86400;
  int64_t year = 0;
  int month = 0, day = 0;
  civilFromDays(days, year, month, day);
  int hour = static_cast<int>(sod / 3600), minute = static_cast<int>(sod / 60 % 60), second = static_cast<int>(sod % 60);

  std::string out;
  for (const Field& f : fields_) {
    switch (f.letter) {
      case 0: out += f.literal; break;
      case 'y':
        // Adding 100 keeps the result positive for years below zero: -1 gives 99.
        if (f.count == 2) appendPadded(out, ((year % 100) + 100) % 100, 2);
        else appendPadded(out, year, f.count);
        break;
      case 'M': appendPadded(out, month, f.count); break;
      case 'd': appendPadded(out, day, f.count); break;
      case 'H': appendPadded(out, hour, f.count); break;
      case 'h': appendPadded(out, hour % 12 == 0 ? 12 : hour % 12, f.count); break;
      case 'm': appendPadded(out, minute, f.count); break;
      case 's': appendPadded(out, second, f.count); break;
      case 'S': {
        std::string six;
        // Padding to six digits first keeps leading zeros: 5000 microseconds become "005000", so
        // "SSS" prints 005. Places beyond the sixth are filled with zeros.
        appendPadded(six, micro, 6);
        out += six.substr(0, static_cast<size_t>(std::min(f.count, 6)));
        if (f.count > 6) out.append(static_cast<size_t>(f.count - 6), '0');
        break;
      }
      case 'a': out += hour < 12 ? "AM" : "PM"; break;
    }
  }
  return out;
}

std::optional<Date> DateFormat::parse(std::string_view text) const {
  int64_t year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  // -1 means that no 'h' field was read.
  int hour12 = -1;
  bool pm = false;
  double fraction = 0;
  size_t pos = 0;
  for (size_t k = 0; k < fields_.size(); ++k) {
    const Field& f = fields_[k];
    if (f.letter == 0) {
      // pos moves only over characters that were matched, so it never passes the end of the text,
      // where substr() would throw. Text that is too short yields a shorter piece and fails the
      // comparison.
      if (text.substr(pos, f.literal.size()) != f.literal) return std::nullopt;
      pos += f.literal.size();
      continue;
    }
    if (f.letter == 'a') {
      std::string_view mark = text.substr(pos, 2);
      if (mark == "AM" || mark == "am") pm = false;
      else if (mark == "PM" || mark == "pm") pm = true;
      else return std::nullopt;
      pos += 2;
      continue;
    }
    // Fields in a run of numbers without separators ("yyyyMMdd") cannot tell where
    // they end: each takes exactly its own width.
    auto numericAt = [&](size_t j) { return j < fields_.size() && isNumeric(fields_[j].letter); };
    // A numeric neighbour on either side counts, so the last field of a run is held to its width
    // too.
    bool abutting = numericAt(k + 1) || (k > 0 && numericAt(k - 1));
    size_t maxDigits = abutting ? static_cast<size_t>(f.count) : 9;
    size_t start = pos;
    int64_t v = 0;
    while (pos < text.size() && pos - start < maxDigits && isDigit(text[pos])) v = v * 10 + (text[pos++] - '0');
    size_t digits = pos - start;
    if (digits == 0 || (abutting && digits != static_cast<size_t>(f.count))) return std::nullopt;
    if (f.letter == 'S') {
      // Scaled by the digits actually read, not by the pattern's width: "5" is 0.5 and "050" is
      // 0.05.
      fraction = static_cast<double>(v) / std::pow(10.0, static_cast<double>(digits));
      continue;
    }
    if (f.letter == 'y') {
      // The century is guessed only for exactly two digits; "yy" reading "2024" gives 2024.
      year = (f.count == 2 && digits == 2) ? (v < 70 ? 2000 + v : 1900 + v) : v;
      if (year < 1 || year > 9999) return std::nullopt;
      continue;
    }
    // The day is checked against its month once both are known.
    struct Range { char letter; int min; int max; int* target; };
    const Range kRanges[] = {{'M', 1, 12, &month}, {'d', 1, 31, &day},   {'H', 0, 23, &hour},
                             {'h', 1, 12, &hour12}, {'m', 0, 59, &minute}, {'s', 0, 59, &second}};
    for (const Range& r : kRanges) {
      if (r.letter != f.letter) continue;
      // Checked while still 64 bits wide, before the narrowing cast.
      if (v < r.min || v > r.max) return std::nullopt;
      *r.target = static_cast<int>(v);
    }
  }
  if (pos != text.size()) return std::nullopt;
  // Without a year field this checks against 1970, which is no leap year, so 02-29 is refused.
  if (day > daysInMonth(year, month)) return std::nullopt;
  // An 'h' field overrides any 'H' field, wherever they stand. 12 AM becomes 0 and 12 PM becomes
  // 12; without an 'a' field the hour counts as morning.
  if (hour12 >= 0) hour = hour12 % 12 + (pm ? 12 : 0);
  double wall = static_cast<double>(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
  return Date{zone_.fromWallClock(wall) + fraction};
}

// The pattern is compiled again on every call; keep a DateFormat for repeated use.
std::string DateFormat::format(std::string_view pattern, Date date) { return DateFormat(pattern).format(date); }

std::optional<Date> DateFormat::parse(std::string_view pattern, std::string_view text) {
  return DateFormat(pattern).parse(text);
}

Date DateFormat::now() { return Date{Clock::shared().wallNow()}; }

double DateFormat::secondsSinceUtcMidnight(Date date) {
  double t = date.secondsSince1970;
  // floor() makes moments before 1970 count from their own midnight: -1 gives 86399, not -1.
  return t - 86400.0 * std::floor(t / 86400.0);
}

}  // namespace platform
