#pragma once
// PNG files made byte by byte, for tests of what a reader does with crafted ones.

#include <zlib.h>
#include <cstdint>
#include <string>

namespace testsupport {

inline std::string be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

inline std::string pngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

inline std::string deflated(const std::string& raw, int level = 9) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), level);
  out.resize(size);
  return out;
}

inline const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);

// The IHDR chunk of a picture of that size, bit depth and colour type.
inline std::string pngHeader(uint32_t width, uint32_t height, int depth, int colour, bool interlaced = false) {
  std::string data = be32(width) + be32(height);
  data += static_cast<char>(depth);
  data += static_cast<char>(colour);
  data += std::string(2, '\0');
  data += static_cast<char>(interlaced ? 1 : 0);
  return pngChunk("IHDR", data);
}

}  // namespace testsupport
