#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class MD5 {
 public:
  static constexpr size_t kDigestSize = 16;
  using Digest = std::array<uint8_t, kDigestSize>;

  static Digest digest(std::span<const uint8_t> bytes);
  static Digest digest(std::string_view text);

  // 32 upper-case hexadecimal digits: the form checksums and signatures are compared in.
  static std::string hex(std::span<const uint8_t> bytes);
  static std::string hex(std::string_view text);
  // 32 lower-case hexadecimal digits.
  static std::string hexLower(std::span<const uint8_t> bytes);
  static std::string hexLower(std::string_view text);
};

}  // namespace platform
