#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/Value.h"

namespace platform {

// Single DES in ECB mode with PKCS#7 padding: the form texts and files already enciphered
// by the system are in, so it stays compatible rather than strong.
class DES {
 public:
  static constexpr size_t kBlockSize = 8;
  using Key = std::array<uint8_t, 8>;  // parity bits are ignored; weak keys are accepted

  // Always pads, so the result is 8 to 8*n+8 bytes (an empty input gives one pad block).
  static Data encrypt(std::span<const uint8_t> plain, const Key& key);
  // Nothing when the input is empty, not a whole number of blocks, or its padding is wrong.
  static std::optional<Data> decrypt(std::span<const uint8_t> cipher, const Key& key);
};

}  // namespace platform
