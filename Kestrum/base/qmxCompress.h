#pragma once
// Thin wrappers over zlib: compression of request bodies, exact-length decompression of
// answers, inflation of gzip or zlib data, and the CRC-32 of the packet check bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/Value.h"

// Inflation stops here: a stream that would produce more gives nothing.
inline constexpr size_t kqmxInflateCap = 64u * 1024 * 1024;
// The bounded inflater's first room when nothing tells a better size.
inline constexpr size_t kqmxInflateStep = 64u * 1024;

// Compress `source` into `dest` (zlib's default level, or level 1 for qmxcompress2).
// The output may use at most sourceLen bytes, and never more than the *destLen given: output
// that would be longer than the source fails, so callers keep the source when compression
// does not pay. On success *destLen is the compressed length.
bool qmxcompress(uint8_t* dest, size_t* destLen, const uint8_t* source, size_t sourceLen);
bool qmxcompress2(uint8_t* dest, size_t* destLen, const uint8_t* source, size_t sourceLen);

// True only when the source inflates to exactly expectedLen bytes into `dest` (which has room
// for expectedLen bytes and is zeroed first). A length below 1 is refused.
bool qmxUncompress(const uint8_t* source, size_t sourceLen, uint8_t* dest, size_t expectedLen);

enum class qmxInflateResult {
  Done,      // the stream ended within the cap
  TooLarge,  // the output passed the cap: inflating stopped there
  Damaged,   // not a stream, damaged, or cut short
};
enum class qmxInflateFormat { Zlib, ZlibOrGzip };

// Inflates `source` and appends the output to `out`, stopping as soon as the output passes
// `maxBytes`: a small stream that inflates to much (a bomb) costs at most the larger of
// maxBytes + 1 and kqmxInflateStep bytes of room, never what it would inflate to. `sizeHint` (the
// length the sender announced, 0 when none) sizes the first step when it is plausible for
// the input. On any result but Done `out` is left as it was. `produced`, when given, is
// the count of output bytes inflated before it stopped.
qmxInflateResult qmxInflateBounded(std::span<const uint8_t> source, size_t maxBytes, platform::Data& out,
                                   qmxInflateFormat format = qmxInflateFormat::Zlib, size_t sizeHint = 0,
                                   size_t* produced = nullptr);

// Inflates a zlib stream or a gzip file (the header tells which). Nothing for empty or
// damaged input, a stream cut short, or output above `cap` bytes.
std::optional<platform::Data> uncompressZippedData(std::span<const uint8_t> data, size_t cap = kqmxInflateCap);

// zlib's CRC-32, starting value 0.
uint32_t qmxCrc32(std::span<const uint8_t> bytes);
