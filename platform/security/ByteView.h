#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// The bytes of a text, for routines that take bytes (UTF-8 text is hashed and ciphered as is).
inline std::span<const uint8_t> byteView(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace platform
