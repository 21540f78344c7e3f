#pragma once
// The broker's binary protocol as the simulated servers read and write it. The servers keep
// their own copy of these facts on purpose: the client's packing and unpacking are checked
// against an independent reading of the same format, so a mistake in one cannot hide in the
// other.
//
// Frame: one request or one answer on the wire. Byte order: little-endian throughout.
// offset  size  field    meaning
//      0   m    marker   2 bytes 2013 (DD 07) under protocol 2013; 2 bytes 2011 (DB 07) under
//                        2011, except answers of a non-exchange link (kind 0): the 4 ASCII
//                        bytes "2003". Requests always carry the 2-byte marker.
//      m   4    N        frame body bytes that follow, <= kMaxFrameBody (above it the
//                        connection is dropped, nothing is allocated)
//    m+4   N    body     below
//
// Frame body, protocol 2013 (the clear header, then the sealed field block):
// offset      size  field      meaning
//      0         2  action     action number
//      2         2  reserved   0
//      4         2  R          request key length
//      6         R  key        the request key ("Reqno"), echoed unchanged by answers
//    6+R         2  L          pass-through block length
//    8+R         L  block      pass-through block (answers hand it out, requests return it)
//  8+R+L         4  P          field block length before compression; 0 = not compressed
// 12+R+L      rest  sealed     the field block (zlib-compressed when P > 0), sealed by the
//                              packet cipher; may be absent
// Short heartbeat: N = 2 and the body is only the action 46: DD 07 02 00 00 00 2E 00.
// Answer example (2013, action 1004 = EC 03, key "k", no block, not compressed, framed
// cipher of the field block shown as S):
//   DD 07 | N = 13 + |S| (4 bytes) | EC 03 00 00 01 00 6B 00 00 00 00 00 00 | S
//
// Field block: a sequence of pairs, in order.
//   2  K  name length;  K  name (UTF-8);  4  V  value length;  V  value bytes
//
// Frame body, protocol 2011: everything after N is sealed. A request opens to the action
// (2 bytes) and a list of values, each 4 bytes length V and V bytes (no names). An answer
// opens to the 2013 clear header (with R = L = 0) followed by the field block, or to the
// 5 bytes "ZLIB!", 4 bytes its length A before compression and a zlib stream of it.
//
// Sealed block in framed mode (n plain bytes -> n + 10 bytes):
// offset  size  field     meaning
//      0     4  H0..H3    random bytes 1..255, each also written into the 32-digit key at
//                         its configured position to make the working key
//      4     3  K0..K2    check bytes: K0 = c0 ^ M1, K1 = nibble swap of c1, K2 = swap of c2
//      7     n  cipher    the stream cipher of the plain bytes under the working key
//    7+n     3  R0..R2    trailer: R0 = c1 ^ M2, R1 = c2 ^ M3, R2 = c3 ^ M4
// c0..c3: CRC-32 (zlib polynomial, start 0) of the n cipher bytes, least significant first.
// Plain mode: the stream cipher of all bytes under the 8-digit key, same length, no check.
//
// Example (hex): DD 07 02 00 00 00 2E 00  ->  marker 2013, N = 2, short heartbeat action 46.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Nothing here comes from the client: a constant that both sides took from one place would
// carry one mistake to both, and no exchange between them could show it.
namespace brokersim {

// Protocol versions; the 2-byte markers are these numbers, little-endian.
inline constexpr uint16_t kProtocol2013 = 2013;
inline constexpr uint16_t kProtocol2011 = 2011;
inline constexpr std::array<uint8_t, 2> kMarker2013{0xDD, 0x07};
inline constexpr std::array<uint8_t, 2> kMarker2011{0xDB, 0x07};
inline constexpr std::array<uint8_t, 4> kMarker2003Text{'2', '0', '0', '3'};
inline constexpr size_t kLengthBytes = 4;  // N, P, A and value lengths
inline constexpr size_t kShortBytes = 2;   // action, R, L and name lengths

inline constexpr uint16_t kHeartbeatAction = 46;
inline constexpr size_t kShortHeartbeatBody = kShortBytes;  // the action alone
inline constexpr std::array<uint8_t, 8> kShortHeartbeat{0xDD, 0x07, 0x02, 0x00, 0x00, 0x00, 0x2E, 0x00};

// action + reserved + R + L + P: the clear header without the key and the block.
inline constexpr size_t kClearHeaderFixed = kShortBytes + kShortBytes + kShortBytes + kShortBytes + kLengthBytes;
static_assert(kClearHeaderFixed == 12);
inline constexpr size_t kKeyLengthAt = 4;  // R
inline constexpr size_t kKeyAt = 6;

inline constexpr size_t kFramedHeadBytes = 4;
inline constexpr size_t kFramedCheckBytes = 3;
inline constexpr size_t kFramedTrailerBytes = 3;
inline constexpr size_t kFramedOverhead = kFramedHeadBytes + kFramedCheckBytes + kFramedTrailerBytes;
inline constexpr size_t kFramedKeyDigits = 32;
inline constexpr size_t kPlainKeyDigits = 8;

inline constexpr std::string_view kCompressedTag = "ZLIB!";

// Caps on lengths that come from the peer; above them the input is refused.
inline constexpr size_t kMaxFrameBody = 16 * 1024 * 1024;
inline constexpr size_t kMaxPlainLength = 16 * 1024 * 1024;

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline void putU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void appendU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void appendU32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  putU32(out.data() + out.size() - 4, v);
}
inline void appendBytes(std::vector<uint8_t>& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace brokersim
