/*
 * Seals text together with the current time under the stream cipher as Base64, and opens it again,
 * refusing an envelope that is too old and passing through text that is no envelope.
 */
#include "Kestrum/qmxServer/qmxWebDataEnvelope.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/core/Clock.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/security/Base64.h"
#include "platform/security/ByteView.h"

namespace qmxHttpPrivate {

namespace {

uint64_t nowSeconds() {
  const double now = platform::Clock::shared().wallNow();
  // Converting a negative double to an unsigned type is undefined, so a clock before the epoch
  // gives 0.
  return now > 0 ? static_cast<uint64_t>(std::floor(now)) : 0;
}

}  // namespace

std::string qmxEncryptData(std::string_view content) {
  std::string sealed = std::to_string(nowSeconds());
  sealed += kqmxEnvelopeMarker;
  sealed += content;
  const platform::Data ciphered = qmxStreamCipherKeyA(platform::byteView(sealed));
  return platform::Base64::encode(ciphered);
}

// Nothing means the age was refused; input that fails to decode, is not UTF-8 once deciphered or
// lacks the marker comes back as it was.
std::optional<std::string> qmxDescryptData(std::string_view text) {
  const std::optional<platform::Data> decoded = platform::Base64::decode(text);
  if (!decoded || decoded->empty()) return std::string(text);
  const platform::Data plain = qmxStreamCipherKeyA(*decoded);
  const std::optional<std::string> opened = platform::stringFromUtf8(plain);
  if (!opened) return std::string(text);
  const std::vector<std::string> pieces = platform::split(*opened, kqmxEnvelopeMarker);
  if (pieces.size() < 2) return std::string(text);
  // Unsigned on purpose: a time in the future wraps to a huge age and is refused.
  const uint64_t sealedAt = static_cast<uint64_t>(platform::longLongValue(pieces[0]));
  // Opened at 1030, a stamp of 1000 gives 30, while 1031 gives 2^64 - 1.
  const uint64_t age = nowSeconds() - sealedAt;
  if (age > kqmxEnvelopeMaxAgeSeconds) return std::nullopt;
  return pieces[1];
}

}  // namespace qmxHttpPrivate
