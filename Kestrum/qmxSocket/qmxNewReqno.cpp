#include "Kestrum/qmxSocket/qmxNewReqno.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "Kestrum/base/qmxDatePrivate.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

namespace {

// The nearest millisecond, except that a time just before midnight never reads 86400.000.
long long keyMilliseconds() {
  constexpr long long kLastMillisecond = 86400LL * 1000 - 1;
  return std::min(std::llround(timeIntervalSinceToday() * 1000.0), kLastMillisecond);
}

template <class Number>
void appendDecimal(std::string& out, Number number) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Written digit by digit: every page request makes a key on the network thread, and the
// time is a whole number of milliseconds, so "%.3f" of it is its seconds, a point and
// three digits.
std::string sixFields(int64_t iphonekey, int32_t reqno, int32_t tokenkind, int32_t tokenindex, int32_t reqdefone) {
  std::string out;
  out.reserve(64);
  appendDecimal(out, iphonekey);
  for (const int32_t number : {reqno, tokenkind, tokenindex, reqdefone}) {
    out.push_back('=');
    appendDecimal(out, number);
  }
  out.push_back('=');
  long long ms = keyMilliseconds();
  if (ms < 0) {
    out.push_back('-');
    ms = -ms;
  }
  appendDecimal(out, ms / 1000);
  const int fraction = static_cast<int>(ms % 1000);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + fraction / 100));
  out.push_back(static_cast<char>('0' + fraction / 10 % 10));
  out.push_back(static_cast<char>('0' + fraction % 10));
  return out;
}

// A decimal number truncated toward zero ("12.9" is 12, "1e3" is 1000), 0 when none.
// Integers are read exactly: ids beyond 2^53 would lose digits through a double.
int64_t requesterFrom(std::string_view text) {
  // Plain digits, as keys are written, read the same either way: no second parse.
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (!digits.empty() && digits.size() <= 18 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return platform::longLongValue(text);
  const int64_t whole = platform::longLongValue(text);
  const double real = platform::doubleValue(text);
  constexpr double kExact = 9007199254740992.0;  // 2^53
  if (std::fabs(real) < kExact && std::trunc(real) != static_cast<double>(whole))
    return static_cast<int64_t>(std::trunc(real));
  return whole;
}

}  // namespace

std::string qmxNewReqno::key(int64_t iphonekey, int32_t reqno) { return key(iphonekey, reqno, 0, 0); }

std::string qmxNewReqno::key(int64_t iphonekey, int32_t reqno, int32_t tokenkind, int32_t tokenindex) {
  return key(iphonekey, reqno, tokenkind, tokenindex, 0);
}

std::string qmxNewReqno::key(int64_t iphonekey, int32_t reqno, int32_t tokenkind, int32_t tokenindex,
                             int32_t reqdefone) {
  return sixFields(iphonekey, reqno, tokenkind, tokenindex, reqdefone);
}

std::string qmxNewReqno::key(int64_t iphonekey, int32_t reqno, int32_t tokenkind, int32_t tokenindex,
                             int32_t reqdefone, std::string_view pagedata) {
  std::string out = sixFields(iphonekey, reqno, tokenkind, tokenindex, reqdefone);
  out.push_back('=');
  out.append(pagedata);
  return out;
}

qmxNewReqno qmxNewReqno::reqnoWithString(std::string_view text) {
  qmxNewReqno record;
  record.initwithString(text);
  return record;
}

qmxNewReqno& qmxNewReqno::initwithString(std::string_view text) {
  *this = qmxNewReqno();
  if (text.empty()) return *this;
  // The first seven '='-separated pieces, in place: every answer's key is read this way.
  std::string_view pieces[7];
  size_t count = 0;
  for (size_t at = 0; count < 7;) {
    const size_t hit = text.find('=', at);
    pieces[count++] = text.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at);
    if (hit == std::string_view::npos) break;
    at = hit + 1;
  }
  iphonekey_ = requesterFrom(pieces[0]);
  int32_t* const numbers[] = {&reqno_, &tokenkind_, &tokenindex_, &reqdefone_};
  for (size_t i = 0; i < 4 && i + 1 < count; ++i) *numbers[i] = platform::intValue(pieces[i + 1]);
  if (count >= 7) nsPageData_ = pieces[6];
  return *this;
}

std::string qmxNewReqno::getReqnoValue() const {
  return key(iphonekey_, reqno_, tokenkind_, tokenindex_, reqdefone_, nsPageData_);
}
