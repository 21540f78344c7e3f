/*
 * Deflates and inflates whole blocks in single zlib calls, with the output buffer sized
 * beforehand.
 */
#include "tools/broker-sim/BrokerCompress.h"

#include <zlib.h>

#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {

std::vector<uint8_t> deflateBlock(std::span<const uint8_t> plain) {
  // The worst-case size; compress2() then sets `size` to the bytes really written, and the buffer
  // is trimmed to that.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

std::optional<std::vector<uint8_t>> inflateExactly(std::span<const uint8_t> stream, size_t expected) {
  if (expected == 0 || expected > kMaxPlainLength || stream.empty()) return std::nullopt;
  // One byte of room beyond the announced length tells "longer" apart from "exact".
  std::vector<uint8_t> out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  const int rc = uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
  // With 100 expected the buffer holds 101: a 101-byte result fails on size, a longer one already
  // in uncompress() for want of room.
  if (rc != Z_OK || size != expected) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace brokersim
