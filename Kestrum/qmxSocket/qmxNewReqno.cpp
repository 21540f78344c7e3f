#include "Kestrum/qmxSocket/qmxNewReqno.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Kestrum/base/qmxDatePrivate.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

namespace {

// The nearest millisecond, except that a time just before midnight never prints 86400.000.
double keyTime() {
  constexpr long long kLastMillisecond = 86400LL * 1000 - 1;
  const long long ms = std::min(std::llround(timeIntervalSinceToday() * 1000.0), kLastMillisecond);
  return static_cast<double>(ms) / 1000.0;
}

std::string sixFields(int64_t iphonekey, int32_t reqno, int32_t tokenkind, int32_t tokenindex, int32_t reqdefone) {
  return platform::format("%ld=%d=%d=%d=%d=%.3f", iphonekey, reqno, tokenkind, tokenindex, reqdefone, keyTime());
}

// A decimal number truncated toward zero ("12.9" is 12, "1e3" is 1000), 0 when none.
// Integers are read exactly: ids beyond 2^53 would lose digits through a double.
int64_t requesterFrom(std::string_view text) {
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
  const std::vector<std::string> pieces = platform::split(text, "=");
  iphonekey_ = requesterFrom(pieces[0]);
  int32_t* const numbers[] = {&reqno_, &tokenkind_, &tokenindex_, &reqdefone_};
  for (size_t i = 0; i < 4 && i + 1 < pieces.size(); ++i) *numbers[i] = platform::intValue(pieces[i + 1]);
  if (pieces.size() >= 7) nsPageData_ = pieces[6];
  return *this;
}

std::string qmxNewReqno::getReqnoValue() const {
  return key(iphonekey_, reqno_, tokenkind_, tokenindex_, reqdefone_, nsPageData_);
}
