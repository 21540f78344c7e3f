/*
 * Writes each byte as two digits, high half first, so 0x2f gives 2F or 2f by the case asked.
 */
#include "platform/security/Hex.h"

namespace platform {

std::string toHex(std::span<const uint8_t> bytes, HexCase letterCase) {
  const char* digits = letterCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

}  // namespace platform
