/*
 * Seals and opens packets with a keyed byte stream. In framed mode four head bytes travel in clear
 * and are mixed into the key digits, so the opener can rebuild the same working key from the
 * packet itself. Six check bytes around the data come from a checksum of the encrypted bytes,
 * which lets opening refuse a damaged packet before decrypting it. Plain mode is the stream alone.
 */
#include "tools/broker-sim/BrokerCipher.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <string>

#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {
namespace {

// 0x3A becomes 0xA3. Doing it twice restores the byte, so sealing and opening share it.
uint8_t swapNibbles(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

// The working key: the digits with the four head bytes written in at their positions.
std::string workingKey(const FramedKey& key, std::span<const uint8_t> head) {
  std::string working(key.digits.begin(), key.digits.end());
  // Head bytes replace digits, so the key keeps its length; a position past the end is skipped.
  // `head` needs a byte for each position.
  for (size_t i = 0; i < key.positions.size(); ++i)
    if (key.positions[i] < working.size()) working[key.positions[i]] = static_cast<char>(head[i]);
  return working;
}

}  // namespace

void streamConvert(std::string_view key, std::span<uint8_t> bytes) {
  if (key.empty()) return;
  // The table holds 1..256, so it needs more than a byte per entry.
  std::array<unsigned, 256> table{};
  // Built afresh on each call, so the same key gives the same keystream again and a second pass
  // undoes the first.
  for (unsigned i = 0; i < 256; ++i) table[i] = i + 1;
  unsigned j = 0;
  for (unsigned i = 0; i < 256; ++i) {
    j = (j + table[i] + static_cast<uint8_t>(key[i % key.size()])) % 256;
    std::swap(table[i], table[j]);
  }
  unsigned a = 0;
  j = 0;
  for (uint8_t& byte : bytes) {
    a = (a + 1) % 256;
    j = (j + table[a]) % 256;
    std::swap(table[a], table[j]);
    const unsigned k = table[(table[a] + table[j]) % 256];
    // An entry of 256 counts as 0 here, since only the low byte is mixed in.
    byte = static_cast<uint8_t>(byte ^ (k % 256));
  }
}

uint32_t checksum(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most a uInt per call.
  size_t done = 0;
  while (done < bytes.size()) {
    const uInt step = static_cast<uInt>(std::min<size_t>(bytes.size() - done, 1u << 30));
    crc = crc32(crc, bytes.data() + done, step);
    done += step;
  }
  return static_cast<uint32_t>(crc);
}

std::vector<uint8_t> sealFramed(std::span<const uint8_t> plain, const FramedKey& key,
                                const std::array<uint8_t, 4>& head) {
  assert(std::none_of(head.begin(), head.end(), [](uint8_t h) { return h == 0; }));
  const size_t n = plain.size();
  std::vector<uint8_t> out(n + kFramedOverhead, 0);
  std::copy(head.begin(), head.end(), out.begin());
  std::copy(plain.begin(), plain.end(), out.begin() + 7);
  const std::string working = workingKey(key, head);
  std::span<uint8_t> cipher(out.data() + 7, n);
  streamConvert(working, cipher);
  // Taken after the conversion, over the encrypted bytes, as openFramed() checks it before
  // converting back.
  const uint32_t crc = checksum(cipher);
  const uint8_t c[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                        static_cast<uint8_t>(crc >> 24)};
  // The middle two checksum bytes are stored twice, nibble-swapped before the data and masked
  // after it. A checksum of 0x12345678 has c = 78, 56, 34, 12, so out[5] is 0x65 and out[6] is
  // 0x43.
  out[4] = c[0] ^ key.masks[0];
  out[5] = swapNibbles(c[1]);
  out[6] = swapNibbles(c[2]);
  out[7 + n] = c[1] ^ key.masks[1];
  out[8 + n] = c[2] ^ key.masks[2];
  out[9 + n] = c[3] ^ key.masks[3];
  return out;
}

std::optional<std::vector<uint8_t>> openFramed(std::span<const uint8_t> sealed, const FramedKey& key) {
  // Must come first: the subtraction below would wrap around for a shorter block.
  if (sealed.size() < kFramedOverhead) return std::nullopt;
  // Senders draw head bytes from 1..255; a zero would end the client's key text early.
  for (size_t i = 0; i < kFramedHeadBytes; ++i)
    if (sealed[i] == 0) return std::nullopt;
  const size_t n = sealed.size() - kFramedOverhead;
  std::span<const uint8_t> cipher = sealed.subspan(7, n);
  const uint32_t crc = checksum(cipher);
  const uint8_t c[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                        static_cast<uint8_t>(crc >> 24)};
  // Undoes each step of sealFramed() and compares; all six bytes must match.
  const bool checks = (sealed[4] ^ key.masks[0]) == c[0] && swapNibbles(sealed[5]) == c[1] &&
                      swapNibbles(sealed[6]) == c[2] && (sealed[7 + n] ^ key.masks[1]) == c[1] &&
                      (sealed[8 + n] ^ key.masks[2]) == c[2] && (sealed[9 + n] ^ key.masks[3]) == c[3];
  if (!checks) return std::nullopt;
  std::vector<uint8_t> plain(cipher.begin(), cipher.end());
  streamConvert(workingKey(key, sealed.subspan(0, kFramedHeadBytes)), plain);
  return plain;
}

// Nothing is checked here: a wrong key yields other bytes of the same length, not an error.
std::vector<uint8_t> convertPlain(std::span<const uint8_t> bytes, std::string_view key) {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  streamConvert(key, out);
  return out;
}

}  // namespace brokersim
