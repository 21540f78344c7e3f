/*
 * Looks up the answer-size cap afresh on each call and keeps no copy.
 */
#include "Kestrum/qmxSocket/qmxPacketFormat.h"

#include "Kestrum/base/qmxAppStrings.h"
#include "platform/core/Numbers.h"

uint32_t qmxMaxAnswerBytes() {
  const std::string text = qmxAppSysValueWithDefault(kqmxMaxAnswerBytesKey, "");
  const int64_t value = platform::longLongValue(text);
  // Above 4294967295 the default applies, not a clamp; otherwise the cast below would turn
  // 4294967296 into 0.
  if (value <= 0 || static_cast<uint64_t>(value) > kqmxMaxLongLength) return kqmxDefaultMaxAnswerBytes;
  return static_cast<uint32_t>(value);
}
