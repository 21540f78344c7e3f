#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// HMAC-SHA256, for signing and checking values the system hands out and takes back.
class Hmac {
 public:
  static constexpr size_t kSha256Size = 32;
  using Sha256 = std::array<uint8_t, kSha256Size>;

  static Sha256 sha256(std::span<const uint8_t> key, std::span<const uint8_t> message);
  static Sha256 sha256(std::string_view key, std::string_view message);
  // 64 lower-case hexadecimal digits.
  static std::string sha256Hex(std::string_view key, std::string_view message);

  // Compares in time independent of where the inputs differ, so a signature cannot be
  // guessed byte by byte from response times. Different lengths compare unequal.
  static bool constantTimeEqual(std::string_view a, std::string_view b);
};

}  // namespace platform
