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

qmxInflateResult qmxInflateBounded(std::span<const uint8_t> source, size_t maxBytes, platform::Data& out,
                                   qmxInflateFormat format, size_t sizeHint, size_t* produced) {
  if (produced) *produced = 0;
  if (source.empty()) return qmxInflateResult::Damaged;
  z_stream stream{};
  const int windowBits = format == qmxInflateFormat::Zlib ? MAX_WBITS : kAutoHeaderWindowBits;
  if (inflateInit2(&stream, windowBits) != Z_OK) return qmxInflateResult::Damaged;

  const size_t at = out.size();
  // One byte past the cap is room enough to tell that the output passes it.
  const size_t limit = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;
  // deflate gives at most about 1032 bytes per input byte: an announced length beyond that
  // is a lie, and sizing the room by it would cost what the sender never sent.
  const size_t plausible = source.size() > (SIZE_MAX - kqmxInflateStep) / 1032 ? SIZE_MAX
                                                                                : source.size() * 1032 + kqmxInflateStep;
  // One byte more than the hint, so a stream of exactly that length ends without a move.
  const size_t hinted = std::min(sizeHint, plausible);
  size_t room = std::min(limit, std::max(kqmxInflateStep, hinted == SIZE_MAX ? hinted : hinted + 1));
  size_t done = 0;
  size_t consumed = 0;
  qmxInflateResult result = qmxInflateResult::Damaged;
  while (true) {
    if (done == room) {
      if (room >= limit) {
        result = qmxInflateResult::TooLarge;
        break;
      }
      // Doubles, so a large output costs a few moves rather than one per step; never past
      // the cap's one byte.
      room = room > limit / 2 ? limit : room * 2;
    }
    if (out.size() < at + room) {
      if (out.capacity() < at + room) out.reserve(at + room);
      out.resize(at + room);
    }
    if (stream.avail_in == 0 && consumed < source.size()) {
      const size_t chunk = std::min<size_t>(source.size() - consumed, UINT_MAX);
      stream.next_in = const_cast<Bytef*>(source.data() + consumed);
      stream.avail_in = static_cast<uInt>(chunk);
      consumed += chunk;
    }
    const size_t space = std::min<size_t>(room - done, UINT_MAX);
    stream.next_out = out.data() + at + done;
    stream.avail_out = static_cast<uInt>(space);
    const int rc = inflate(&stream, Z_SYNC_FLUSH);
    done += space - stream.avail_out;
    if (rc == Z_STREAM_END) {
      result = done > maxBytes ? qmxInflateResult::TooLarge : qmxInflateResult::Done;
      break;
    }
    // Z_BUF_ERROR with room left means the input ran out before the end of the stream.
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && stream.avail_out == 0)) break;
  }
  inflateEnd(&stream);
  if (produced) *produced = done;
  out.resize(result == qmxInflateResult::Done ? at + done : at);
  return result;
}

std::optional<platform::Data> uncompressZippedData(std::span<const uint8_t> data, size_t cap) {
  if (data.empty() || cap == 0) return std::nullopt;
  platform::Data out;
  // Sized first at one and a half times the input, as the stream usually needs more.
  if (qmxInflateBounded(data, cap, out, qmxInflateFormat::ZlibOrGzip, data.size() + data.size() / 2) !=
      qmxInflateResult::Done)
    return std::nullopt;
  return out;
}

uint32_t qmxCrc32(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}
