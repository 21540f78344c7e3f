#pragma once
// zlib streams of field blocks, as the servers deflate answers and inflate requests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brokersim {

// A zlib stream of the bytes (never fails for inputs up to kMaxPlainLength).
std::vector<uint8_t> deflateBlock(std::span<const uint8_t> plain);
// The stream inflated to exactly `expected` bytes; nothing when it is corrupt, shorter or
// longer, or when `expected` is 0 or above kMaxPlainLength.
std::optional<std::vector<uint8_t>> inflateExactly(std::span<const uint8_t> stream, size_t expected);

}  // namespace brokersim
