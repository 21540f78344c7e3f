/*
 * Computes HMAC-SHA256 with nettle and compares strings without stopping at the first difference;
 * the text forms view their characters as bytes and end in the one span-based computation.
 */
#include "platform/security/Hmac.h"

#include <nettle/hmac.h>

#include <cstdint>
#include <cstring>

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
  // Every byte is looked at whatever differs, a word at a time.
  uint64_t diff = 0;
  size_t at = 0;
  // For 20 bytes this loop takes offsets 0 and 8 and stops at 16, as 24 exceeds 20; bytes 16 to 19
  // go to the loop below.
  for (; at + sizeof diff <= a.size(); at += sizeof diff) {
    uint64_t x = 0;
    uint64_t y = 0;
    // Copied rather than cast, since a view's text may start at any alignment.
    std::memcpy(&x, a.data() + at, sizeof x);
    std::memcpy(&y, b.data() + at, sizeof y);
    diff |= x ^ y;
  }
  for (; at < a.size(); ++at) diff |= static_cast<uint8_t>(a[at] ^ b[at]);
  return diff == 0;
}

}  // namespace platform
