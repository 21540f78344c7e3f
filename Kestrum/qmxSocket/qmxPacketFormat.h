#pragma once
// Facts of the broker's binary protocol that the request writer, the answer reader, the
// simulated broker and the tests share. The byte tables live beside the code that writes
// or reads each unit: qmxRequestPacket.h (requests), qmxAnswerFraming.h (frames) and
// qmxAnswerUnpack.h (answer bodies).
//
// Every integer on the wire is little-endian and unsigned. A frame is
//   marker (2 or 4 bytes) | N (4 bytes) | N bytes of body
// in both directions; the marker tells the protocol version and, for answers, the link.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Markers. The two-byte ones are the version numbers themselves, little-endian.
inline constexpr uint16_t kqmxVersion2013 = 2013;  // DD 07: requests and answers under 2013
inline constexpr uint16_t kqmxVersion2011 = 2011;  // DB 07: requests, exchange answers under 2011
inline constexpr uint16_t kqmxVersion2003 = 2003;  // D3 07: kept for completeness, unused
inline constexpr std::array<uint8_t, 2> kqmxJYData2013{0xDD, 0x07};
inline constexpr std::array<uint8_t, 2> kqmxHQData2013{0xDD, 0x07};
inline constexpr std::array<uint8_t, 2> kqmxJYData{0xDB, 0x07};
inline constexpr std::array<uint8_t, 4> kqmxHQData{'2', '0', '0', '3'};  // quotes answers under 2011
inline constexpr std::array<uint8_t, 2> kqmxJYData2003{0xD3, 0x07};
inline constexpr size_t kqmxMaxMarkerBytes = 4;

// Version sent in the HTTP "logintype" header field of a quotes link.
inline constexpr long kqmxHqReqVer = 774;

// Field widths.
inline constexpr size_t kqmxLengthBytes = 4;      // N, P, A and value lengths
inline constexpr size_t kqmxShortLengthBytes = 2;  // R, L and field-name lengths
inline constexpr size_t kqmxActionBytes = 2;
inline constexpr size_t kqmxMaxShortLength = 0xFFFF;       // longest name, key or pass-through block
inline constexpr uint64_t kqmxMaxLongLength = 0xFFFFFFFFu;  // longest value or frame body

// 2013 frame body: action, 2 unread bytes, R, key, L, block, P, ciphered body.
inline constexpr size_t kqmx2013ActionOffset = 0;
inline constexpr size_t kqmx2013KeyLengthOffset = 4;
inline constexpr size_t kqmx2013KeyOffset = 6;
// The clear part without the key and the block: action + 0 + R + L + P.
inline constexpr size_t kqmx2013FixedClearBytes = kqmxActionBytes + 2 + kqmxShortLengthBytes +
                                                  kqmxShortLengthBytes + kqmxLengthBytes;  // 12

// Heartbeat: action 46; under the short form it is the 8 bytes DD 07 02 00 00 00 2E 00.
inline constexpr uint16_t kqmxActionHeartbeat = 46;
inline constexpr std::array<uint8_t, 8> kqmxShortHeartbeat{0xDD, 0x07, 0x02, 0x00, 0x00, 0x00, 0x2E, 0x00};

// A 2013 request body longer than this is compressed.
inline constexpr size_t kqmxCompressAbove = 512;

// A deciphered 2011 answer that begins with this tag (before any zero byte) is
// "ZLIB!" | A (4 bytes) | zlib stream of A bytes.
inline constexpr std::string_view kqmxZlibTag = "ZLIB!";

// Default cap on N, P and A: a frame or answer announced larger drops the connection.
inline constexpr uint32_t kqmxDefaultMaxAnswerBytes = 64u * 1024 * 1024;
// The strings-table setting (table "qmxappsys") that overrides the cap, in bytes.
inline constexpr std::string_view kqmxMaxAnswerBytesKey = "qmxapp_maxanswerbytes";

inline void qmxPutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void qmxPutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t qmxGetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t qmxGetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The marker that starts the answers of a link: kind 0 is the quotes (non-exchange) link.
inline std::span<const uint8_t> qmxAnswerMarker(int kind, int protocol) {
  if (protocol == kqmxVersion2013) return kind != 0 ? kqmxJYData2013 : kqmxHQData2013;
  if (kind != 0) return kqmxJYData;
  return kqmxHQData;
}

// The request marker of a protocol version: 2013, or 2011 for any other.
inline std::span<const uint8_t> qmxRequestMarker(int protocol) {
  return protocol == kqmxVersion2013 ? std::span<const uint8_t>(kqmxJYData2013) : std::span<const uint8_t>(kqmxJYData);
}

// The configured cap (kqmxMaxAnswerBytesKey), or the default when it is missing or not
// a positive number.
uint32_t qmxMaxAnswerBytes();
