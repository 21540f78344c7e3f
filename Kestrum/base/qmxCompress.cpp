#include "Kestrum/base/qmxCompress.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// window bits 15 plus 32: zlib or gzip header, detected automatically
constexpr int kAutoHeaderWindowBits = 47;

bool compressAt(int level, uint8_t* dest, size_t* destLen, const uint8_t* source, size_t sourceLen) {
  if (!dest || !destLen || (!source && sourceLen > 0)) return false;
  // The caller's buffer may be smaller than the source; writing past it is never right.
  const size_t room = std::min(*destLen, sourceLen);
  std::memset(dest, 0, room);
  uLongf produced = room;
  const int rc = compress2(dest, &produced, source, sourceLen, level);
  if (rc != Z_OK) return false;
  *destLen = produced;
  return true;
}

}  // namespace

bool qmxcompress(uint8_t* dest, size_t* destLen, const uint8_t* source, size_t sourceLen) {
  return compressAt(Z_DEFAULT_COMPRESSION, dest, destLen, source, sourceLen);
}

bool qmxcompress2(uint8_t* dest, size_t* destLen, const uint8_t* source, size_t sourceLen) {
  return compressAt(1, dest, destLen, source, sourceLen);
}

bool qmxUncompress(const uint8_t* source, size_t sourceLen, uint8_t* dest, size_t expectedLen) {
  if (!source || !dest || sourceLen < 1 || expectedLen < 1) return false;
  std::memset(dest, 0, expectedLen);
  uLongf produced = expectedLen;
  const int rc = uncompress(dest, &produced, source, sourceLen);
  return rc == Z_OK && produced == expectedLen;
}

std::optional<platform::Data> uncompressZippedData(std::span<const uint8_t> data, size_t cap) {
  if (data.empty() || cap == 0) return std::nullopt;
  z_stream stream{};
  if (inflateInit2(&stream, kAutoHeaderWindowBits) != Z_OK) return std::nullopt;

  // Starts at one and a half times the input and doubles, so large outputs cost a few
  // reallocations rather than one per half-input step.
  const size_t start = data.size() + data.size() / 2;
  platform::Data out(std::clamp<size_t>(start, 64, cap));
  size_t produced = 0;
  size_t consumed = 0;
  bool finished = false;
  while (true) {
    if (produced == out.size()) {
      if (out.size() >= cap) break;
      out.resize(out.size() > cap / 2 ? cap : out.size() * 2);
    }
    if (stream.avail_in == 0 && consumed < data.size()) {
      const size_t chunk = std::min<size_t>(data.size() - consumed, UINT_MAX);
      stream.next_in = const_cast<Bytef*>(data.data() + consumed);
      stream.avail_in = static_cast<uInt>(chunk);
      consumed += chunk;
    }
    const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&stream, Z_SYNC_FLUSH);
    produced += room - stream.avail_out;
    if (rc == Z_STREAM_END) {
      finished = true;
      break;
    }
    // Z_BUF_ERROR here means the input ran out before the end of the stream.
    if (rc != Z_OK) break;
  }
  inflateEnd(&stream);
  if (!finished) return std::nullopt;
  out.resize(produced);
  return out;
}

uint32_t qmxCrc32(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}
