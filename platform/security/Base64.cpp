#include "platform/security/Base64.h"

#include <nettle/base64.h>

#include "platform/security/ByteView.h"

namespace platform {

namespace {

bool inAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

std::string Base64::encode(std::span<const uint8_t> bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  if (!out.empty()) {
    base64_encode_raw(out.data(), bytes.size(), bytes.data());
  }
  return out;
}

std::string Base64::encode(std::string_view text) {
  return encode(byteView(text));
}

std::optional<Data> Base64::decode(std::string_view text) {
  // Nettle refuses unknown characters and unpadded ends, so the text is filtered first and
  // the padding left off; a leftover of 2 or 4 bits is what missing padding looks like.
  std::string clean;
  clean.reserve(text.size());
  bool padding = false;
  for (char c : text) {
    if (c == '=') {
      padding = true;
    } else if (inAlphabet(c)) {
      if (padding) {
        return std::nullopt;
      }
      clean.push_back(c);
    }
  }
  if (clean.size() % 4 == 1) {
    return std::nullopt;
  }
  Data out(BASE64_DECODE_LENGTH(clean.size()));
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  size_t produced = out.size();
  if (base64_decode_update(&ctx, &produced, out.data(), clean.size(), clean.data()) != 1) {
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}

}  // namespace platform
