/*
 * Reads numbers from the front of a text and writes doubles back as text. One scanner accumulates
 * 64-bit integers and the 32-bit reader clamps its result; another marks out a decimal literal,
 * hands just that slice to the standard library, and the float reader narrows what comes back. The
 * functions share no state.
 */
#include "platform/core/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipBlanks(std::string_view t, size_t i = 0) {
  while (i < t.size() && isBlank(t[i])) ++i;
  return i;
}

}  // namespace

int64_t longLongValue(std::string_view t) {
  size_t i = skipBlanks(t);
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // Accumulate as a negative number so INT64_MIN is reachable without overflow.
  int64_t acc = 0;
  bool saturated = false;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < t.size() && isDigit(t[i]); ++i) {
    int d = t[i] - '0';
    if (saturated) continue;
    // Tests before multiplying, so the next step cannot overflow. With acc at -922337203685477580,
    // a digit 8 still passes and lands exactly on the minimum, while 9 gives a limit of
    // -922337203685477579 and saturates.
    if (acc < (kMin + d) / 10) {
      saturated = true;
      continue;
    }
    acc = acc * 10 - d;
  }
  if (saturated) return negative ? kMin : std::numeric_limits<int64_t>::max();
  if (negative) return acc;
  // The minimum has no positive counterpart, so "9223372036854775808" without a minus gives the
  // maximum instead of overflowing on negation.
  return acc == kMin ? std::numeric_limits<int64_t>::max() : -acc;
}

int32_t intValue(std::string_view t) {
  int64_t v = longLongValue(t);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

double doubleValue(std::string_view t) {
  size_t i = skipBlanks(t);
  size_t start = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    // The exponent counts only if a digit follows: "2e+" reads as 2.
    if (j < t.size() && isDigit(t[j])) {
      while (j < t.size() && isDigit(t[j])) ++j;
      i = j;
    }
  }
  std::string_view num = t.substr(start, i - start);
  // from_chars accepts a leading minus but not a plus.
  if (!num.empty() && num[0] == '+') num.remove_prefix(1);
  double out = 0;
  auto res = std::from_chars(num.data(), num.data() + num.size(), out);
  if (res.ec == std::errc::result_out_of_range) {
    // strtod saturates to infinity or underflows to zero, as the platform does.
    return std::strtod(std::string(num).c_str(), nullptr);
  }
  return out;
}

float floatValue(std::string_view t) { return static_cast<float>(doubleValue(t)); }

// "-007" is true because 7 follows the zeros; "0.5" is false because the scan stops at the point.
bool boolValue(std::string_view t) {
  size_t i = skipBlanks(t);
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  while (i < t.size() && t[i] == '0') ++i;
  if (i >= t.size()) return false;
  char c = t[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string numberText(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // Whole values below 1e15 fit int64_t exactly and print as plain digits; the shortest form would
  // turn 100000 into "1e+05".
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
    return std::string(buf, r.ptr);
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

}  // namespace platform
