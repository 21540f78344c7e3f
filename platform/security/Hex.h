#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Hexadecimal text of digests and keys: two digits per byte, no separators.
enum class HexCase { Upper, Lower };

std::string toHex(std::span<const uint8_t> bytes, HexCase letterCase);

}  // namespace platform
