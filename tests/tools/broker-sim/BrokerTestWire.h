/*
 * Builds request frames for the 2013 and 2011 markers and takes 2013 answer frames apart. The
 * builders put together a body with put16, put32 and putText, then set the two marker bytes and
 * the body's length in front. readAnswer goes the other way: it checks the lengths, copies the
 * clear parts, recomputes the check bytes, then opens, inflates and passes the plain bytes to
 * readFields.
 */
#pragma once
// The tests' own packing of requests and reading of answers, a few lines each, written from
// the format and not from the sim's reader and writer. The packet cipher itself is the sim's
// (checked separately against known answers and against the client's cipher); the check bytes
// are verified here with a bitwise CRC of the tests' own.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/broker-sim/BrokerCipher.h"
#include "tools/broker-sim/BrokerKeys.h"
#include "tools/broker-sim/ReceivedRequest.h"

namespace brokertest {

// Low byte first, and anything above 16 bits is dropped: 2013 is 0x07DD and goes out as DD 07, the
// marker itself.
inline void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
inline void putText(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
// Neither getter knows where its buffer ends, so the caller must have checked that two or four
// bytes are there.
inline uint32_t get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t get32(const uint8_t* p) { return get16(p) | (get16(p + 2) << 16); }
inline std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

inline uint32_t bitwiseCrc32(std::span<const uint8_t> data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : data) {
    crc ^= b;
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is mixed in only for a set bit, without a branch.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// No count and no end mark: {"ab", "c"} becomes 02 00 'a' 'b' 01 00 00 00 'c', and a reader stops
// when the bytes run out.
inline std::vector<uint8_t> fieldBlock(const brokersim::Fields& fields) {
  std::vector<uint8_t> out;
  for (const auto& f : fields) {
    put16(out, static_cast<uint32_t>(f.name.size()));
    putText(out, f.name);
    put32(out, static_cast<uint32_t>(f.value.size()));
    putText(out, f.value);
  }
  return out;
}

// A whole 2013 request frame.
inline std::vector<uint8_t> request2013(uint16_t action, std::string_view key, std::string_view block,
                                        const brokersim::Fields& fields, const brokersim::FramedKey& cipherKey,
                                        bool compress = false) {
  std::vector<uint8_t> plain = fieldBlock(fields);
  uint32_t plainLength = 0;
  if (compress) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 1);
    // compressBound gave the worst case; compress2 has put the real length in size. Without the
    // cut, the unused rest of the buffer would be sealed too.
    packed.resize(size);
    // Taken before the move below, while plain still holds the uncompressed bytes.
    plainLength = static_cast<uint32_t>(plain.size());
    plain = std::move(packed);
  }
  std::vector<uint8_t> body;
  put16(body, action);
  put16(body, 0);
  put16(body, static_cast<uint32_t>(key.size()));
  putText(body, key);
  put16(body, static_cast<uint32_t>(block.size()));
  putText(body, block);
  put32(body, plainLength);
  const std::vector<uint8_t> sealed = brokersim::sealFramed(plain, cipherKey, {0x5A, 0x01, 0xFF, 0x80});
  body.insert(body.end(), sealed.begin(), sealed.end());
  std::vector<uint8_t> frame{0xDD, 0x07};
  // Counts the body only, not the six bytes of marker and length.
  put32(frame, static_cast<uint32_t>(body.size()));
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// The body is just the action, 0x2E = 46, without the rest of the clear header.
inline const std::vector<uint8_t> kShortHeartbeat{0xDD, 0x07, 0x02, 0x00, 0x00, 0x00, 0x2E, 0x00};

// A 2011 request frame in plain mode: the action and unnamed values.
inline std::vector<uint8_t> request2011(uint16_t action, const std::vector<std::string>& values, std::string_view key) {
  std::vector<uint8_t> plain;
  put16(plain, action);
  for (const auto& v : values) {
    put32(plain, static_cast<uint32_t>(v.size()));
    putText(plain, v);
  }
  // The action is converted along with the values, so only the marker and the length stay
  // readable.
  const std::vector<uint8_t> sealed = brokersim::convertPlain(plain, key);
  std::vector<uint8_t> frame{0xDB, 0x07};
  put32(frame, static_cast<uint32_t>(sealed.size()));
  frame.insert(frame.end(), sealed.begin(), sealed.end());
  return frame;
}

// One 2013 answer frame taken apart.
struct Answer {
  uint32_t n = 0;
  uint16_t action = 0;
  std::string key;
  std::vector<uint8_t> block;
  uint32_t plainLength = 0;
  std::vector<uint8_t> sealed;
  bool checksVerify = false;                // check bytes and trailer agree with a bitwise CRC of the cipher bytes
  std::optional<brokersim::Fields> fields;  // opened, inflated and read; nothing when that failed
};

// The reverse of fieldBlock. An empty block gives an empty list; a pair cut short anywhere gives
// nothing.
inline std::optional<brokersim::Fields> readFields(std::span<const uint8_t> block) {
  brokersim::Fields out;
  size_t at = 0;
  while (at < block.size()) {
    if (block.size() - at < 2) return std::nullopt;
    const size_t k = get16(block.data() + at);
    // Asks for the name and the four length bytes after it together, so get32 below stays inside
    // the block and the next subtraction cannot wrap.
    if (block.size() - at - 2 < k + 4) return std::nullopt;
    std::string name(block.begin() + at + 2, block.begin() + at + 2 + k);
    at += 2 + k;
    const size_t v = get32(block.data() + at);
    if (block.size() - at - 4 < v) return std::nullopt;
    out.push_back({std::move(name), std::string(block.begin() + at + 4, block.begin() + at + 4 + v)});
    at += 4 + v;
  }
  return out;
}

inline uint8_t swapNibbles(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

// Returns nothing when the clear part does not add up. Later failures still return the answer,
// with fields left empty.
inline std::optional<Answer> readAnswer(std::span<const uint8_t> frame, const brokersim::FramedKey& cipherKey) {
  if (frame.size() < 6 || frame[0] != 0xDD || frame[1] != 0x07) return std::nullopt;
  Answer a;
  a.n = get32(frame.data() + 2);
  // Exactly one frame, no bytes after it. Twelve is the clear part with an empty key and block: 2
  // + 2 + 2 + 2 + 4.
  if (frame.size() != 6 + a.n || a.n < 12) return std::nullopt;
  const uint8_t* b = frame.data() + 6;
  a.action = static_cast<uint16_t>(get16(b));
  const size_t r = get16(b + 4);
  if (a.n < 12 + r) return std::nullopt;
  a.key.assign(b + 6, b + 6 + r);
  const size_t l = get16(b + 6 + r);
  if (a.n < 12 + r + l) return std::nullopt;
  a.block.assign(b + 8 + r, b + 8 + r + l);
  a.plainLength = get32(b + 8 + r + l);
  a.sealed.assign(b + 12 + r + l, b + a.n);
  if (a.sealed.size() < 10) return a;
  // Seven bytes stand before the cipher bytes and three after: of 18 sealed bytes, 8 are cipher,
  // at 7 to 14.
  const size_t n = a.sealed.size() - 10;
  const uint32_t crc = bitwiseCrc32(std::span<const uint8_t>(a.sealed).subspan(7, n));
  const uint8_t c0 = crc & 0xFF, c1 = (crc >> 8) & 0xFF, c2 = (crc >> 16) & 0xFF, c3 = crc >> 24;
  const auto& s = a.sealed;
  const auto& m = cipherKey.masks;
  // Set before opening, so a test can tell wrong check bytes from a body that fails later. c1 and
  // c2 appear twice, nibble-swapped in front and masked in the trailer.
  a.checksVerify = s[4] == (c0 ^ m[0]) && s[5] == swapNibbles(c1) && s[6] == swapNibbles(c2) &&
                   s[7 + n] == (c1 ^ m[1]) && s[8 + n] == (c2 ^ m[2]) && s[9 + n] == (c3 ^ m[3]);
  auto opened = brokersim::openFramed(a.sealed, cipherKey);
  if (!opened) return a;
  std::vector<uint8_t> plain = std::move(*opened);
  if (a.plainLength > 0) {
    std::vector<uint8_t> inflated(a.plainLength);
    uLongf size = a.plainLength;
    // The buffer has exactly the announced size: a longer stream fails in uncompress, a shorter
    // one at the size comparison.
    if (uncompress(inflated.data(), &size, plain.data(), static_cast<uLong>(plain.size())) != Z_OK ||
        size != a.plainLength)
      return a;
    plain = std::move(inflated);
  }
  a.fields = readFields(plain);
  return a;
}

}  // namespace brokertest
