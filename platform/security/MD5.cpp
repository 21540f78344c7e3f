/*
 * Hashes bytes with nettle's MD5 and gives the digest raw or as hexadecimal; the text overloads
 * only view their characters as bytes, so a text and its bytes hash alike.
 */
#include "platform/security/MD5.h"

#include <nettle/md5.h>

#include "platform/security/ByteView.h"
#include "platform/security/Hex.h"

namespace platform {

MD5::Digest MD5::digest(std::span<const uint8_t> bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), bytes.data());
  Digest out{};
  // Nettle writes as many bytes as it is told, so the full array size is what yields an
  // untruncated digest.
  md5_digest(&ctx, out.size(), out.data());
  return out;
}

MD5::Digest MD5::digest(std::string_view text) { return digest(byteView(text)); }

std::string MD5::hex(std::span<const uint8_t> bytes) { return toHex(digest(bytes), HexCase::Upper); }

std::string MD5::hex(std::string_view text) { return hex(byteView(text)); }

std::string MD5::hexLower(std::span<const uint8_t> bytes) {
  return toHex(digest(bytes), HexCase::Lower);
}

std::string MD5::hexLower(std::string_view text) { return hexLower(byteView(text)); }

}  // namespace platform
