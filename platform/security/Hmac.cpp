#include "platform/security/Hmac.h"

#include <nettle/hmac.h>
#include <nettle/memops.h>

#include "platform/security/ByteView.h"
#include "platform/security/Hex.h"

namespace platform {

Hmac::Sha256 Hmac::sha256(std::span<const uint8_t> key, std::span<const uint8_t> message) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), key.data());
  hmac_sha256_update(&ctx, message.size(), message.data());
  Sha256 out{};
  hmac_sha256_digest(&ctx, out.size(), out.data());
  return out;
}

Hmac::Sha256 Hmac::sha256(std::string_view key, std::string_view message) {
  return sha256(byteView(key), byteView(message));
}

std::string Hmac::sha256Hex(std::string_view key, std::string_view message) {
  return toHex(sha256(key, message), HexCase::Lower);
}

bool Hmac::constantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  return a.empty() || memeql_sec(a.data(), b.data(), a.size()) != 0;
}

}  // namespace platform
