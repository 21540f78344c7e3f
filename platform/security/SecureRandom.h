#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/Value.h"

namespace platform {

// Random bytes from the kernel's generator, for keys, nonces and random header bytes.
class SecureRandom {
 public:
  // False only when the kernel refuses (never on a supported system); the buffer is then
  // not to be used.
  static bool fill(std::span<uint8_t> out);
  // Nothing on failure; an empty request gives empty data.
  static std::optional<Data> bytes(size_t count);
  static std::optional<uint32_t> uint32();
};

}  // namespace platform
