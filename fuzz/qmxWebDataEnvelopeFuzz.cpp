// Seals arbitrary text in the web-data envelope and opens it again: it must open to its
// content (up to any marker inside it). Opening the raw input as an envelope must not
// harm, and text that is no Base64 passes through as it is.
//
// Input: the content, and at the same time the text opened as a received envelope.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxWebDataEnvelope.h"
#include "fuzz/FuzzPieces.h"
#include "platform/core/Text.h"
#include "platform/security/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qmxLogLevel = 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto opened = qmxHttpPrivate::qmxDescryptData(text);
  if (!platform::Base64::decode(text)) check(opened == std::optional<std::string>(std::string(text)));

  // Envelopes carry text: content that is not UTF-8 has no sealed form that opens.
  if (!platform::isValidUtf8(text)) return 0;
  const std::string sealed = qmxHttpPrivate::qmxEncryptData(text);
  const auto back = qmxHttpPrivate::qmxDescryptData(sealed);
  check(back.has_value());
  check(*back == text.substr(0, text.find(kqmxEnvelopeMarker)));
  return 0;
}
