#pragma once
// The packet ciphers of the simulated servers, written from the algorithm and kept apart from
// the client's (see BrokerFormat.h for the sealed layout).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tools/broker-sim/BrokerKeys.h"

namespace brokersim {

// The table-based stream routine: an RC4-like keystream whose table starts at 1..256 instead
// of 0..255. Works in place and is its own inverse. An empty key leaves the bytes unchanged.
void streamConvert(std::string_view key, std::span<uint8_t> bytes);

// CRC-32 with the zlib polynomial, start value 0.
uint32_t checksum(std::span<const uint8_t> bytes);

// Framed mode: n plain bytes become n + 10. `head` are the four random bytes H0..H3, each
// 1..255 (a 0 would shorten the working key, which is a zero-terminated text to the client).
std::vector<uint8_t> sealFramed(std::span<const uint8_t> plain, const FramedKey& key,
                                const std::array<uint8_t, 4>& head);
// The plain bytes, or nothing when the block is shorter than 10 bytes, a head byte is 0 or
// a check fails. Ten bytes open to an empty block.
std::optional<std::vector<uint8_t>> openFramed(std::span<const uint8_t> sealed, const FramedKey& key);

// Plain mode: the stream routine under the 8-digit key, same length both ways.
std::vector<uint8_t> convertPlain(std::span<const uint8_t> bytes, std::string_view key);

}  // namespace brokersim
