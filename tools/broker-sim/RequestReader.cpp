/*
 * Turns a byte stream into decoded requests in two stages. feed gathers bytes in buffer_, finds
 * the next marker, waits for the announced body and hands each whole frame to decode; an
 * unfinished rest stays buffered for the next call. decode picks the layout by protocol, has open
 * undo the cipher and ends in readPairs, while the status in `body` tells how far it came. Only
 * feed changes the reader's state.
 */
#include "tools/broker-sim/RequestReader.h"

#include <algorithm>

#include "tools/broker-sim/BrokerCipher.h"
#include "tools/broker-sim/BrokerCompress.h"
#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {
namespace {

// Reads field pairs (named under 2013, unnamed values under 2011) to the end of `block`.
// False when the last pair runs past the end; the pairs before it are kept.
bool readPairs(std::span<const uint8_t> block, bool named, Fields& out) {
  size_t at = 0;
  // A length of `width` bytes, then that many bytes into `into`.
  auto take = [&](size_t width, std::string& into) {
    // `at` never passes block.size(), so the subtraction cannot wrap, whatever length is
    // announced. With 9 bytes left, a 4-byte length of 5 fits exactly, while 6 fails.
    if (block.size() - at < width) return false;
    const size_t length = width == 2 ? readU16(block.data() + at) : readU32(block.data() + at);
    at += width;
    if (block.size() - at < length) return false;
    into.assign(reinterpret_cast<const char*>(block.data() + at), length);
    at += length;
    return true;
  };
  while (at < block.size()) {
    Field field;
    if (named && !take(2, field.name)) return false;
    if (!take(4, field.value)) return false;
    out.push_back(std::move(field));
  }
  return true;
}

}  // namespace

RequestReader::RequestReader(uint16_t protocol, CipherMode cipher, const BrokerKeys& keys)
    : protocol_(protocol), cipher_(cipher), keys_(keys) {}

// One size serves both protocols, so kMarker2011 has to be as long as kMarker2013.
size_t RequestReader::headerSize() const { return kMarker2013.size() + kLengthBytes; }

std::vector<ReceivedRequest> RequestReader::feed(std::span<const uint8_t> bytes) {
  std::vector<ReceivedRequest> out;
  if (error_ != Error::None) return out;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  const auto& marker = protocol_ == kProtocol2013 ? kMarker2013 : kMarker2011;
  const size_t h = headerSize();
  size_t start = 0;  // consumed bytes, removed from the buffer at the end in one step
  while (buffer_.size() - start >= h) {
    const uint8_t* base = buffer_.data() + start;
    const size_t available = buffer_.size() - start;
    size_t p = 0;
    while (p + h <= available && !std::equal(marker.begin(), marker.end(), base + p)) ++p;
    if (p + h > available) {
      // No header: keep the last h - 1 bytes, which may begin one.
      const size_t drop = available - (h - 1);
      // At least h bytes are available, so at least one is dropped: were h 8, 10 bytes without a
      // header would lose 3 and keep 7.
      discarded_ += drop;
      start += drop;
      break;
    }
    discarded_ += p;
    start += p;
    const size_t n = readU32(buffer_.data() + start + marker.size());
    if (n > kMaxFrameBody) {
      // Requests completed earlier in this call are still returned; later calls return nothing.
      error_ = Error::TooLong;
      buffer_.clear();
      return out;
    }
    // The header stays in the buffer for the next feed to find again at once; bytes skipped before
    // it are erased below, so they are counted only once.
    if (buffer_.size() - start - h < n) break;  // the body has not arrived in full
    std::vector<uint8_t> frame(buffer_.begin() + static_cast<ptrdiff_t>(start),
                               buffer_.begin() + static_cast<ptrdiff_t>(start + h + n));
    start += h + n;
    out.push_back(decode(std::move(frame)));
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(start));
  return out;
}

ReceivedRequest RequestReader::decode(std::vector<uint8_t> frame) const {
  ReceivedRequest out;
  out.protocol = protocol_;
  const size_t h = headerSize();
  if (frame.size() >= h) {
    std::span<const uint8_t> body(frame.data() + h, frame.size() - h);
    if (protocol_ == kProtocol2013)
      decode2013(body, out);
    else
      decode2011(body, out);
  } else {
    out.body = BodyStatus::Malformed;
  }
  // Moved last, as `body` above points into the frame's storage.
  out.raw = std::move(frame);
  return out;
}

std::optional<std::vector<uint8_t>> RequestReader::open(std::span<const uint8_t> sealed, ReceivedRequest& out) const {
  if (sealed.empty()) {
    out.body = BodyStatus::Absent;
    return std::nullopt;
  }
  if (cipher_ == CipherMode::Plain) return convertPlain(sealed, keys_.plainRequests);
  auto opened = openFramed(sealed, keys_.requests);
  if (!opened) out.body = BodyStatus::CheckFailed;
  return opened;
}

void RequestReader::decode2013(std::span<const uint8_t> body, ReceivedRequest& out) const {
  // Set first so that each early return on a short header reports it; members read before that
  // point keep their values.
  out.body = BodyStatus::Malformed;
  if (body.size() < 2) return;
  out.action = readU16(body.data());
  // The length alone selects this form; with any other action the packet is Absent but not a
  // heartbeat.
  if (body.size() == kShortHeartbeatBody) {
    out.shortHeartbeat = out.action == kHeartbeatAction;
    out.body = BodyStatus::Absent;
    return;
  }
  if (body.size() < kClearHeaderFixed) return;
  size_t at = 4;
  const size_t r = readU16(body.data() + at);
  at += 2;
  // The key and the 2-byte length behind it are checked together: r = 3 needs 5 more bytes.
  if (body.size() - at < r + 2) return;
  out.requestKey.assign(reinterpret_cast<const char*>(body.data() + at), r);
  at += r;
  const size_t l = readU16(body.data() + at);
  at += 2;
  if (body.size() - at < l + 4) return;
  out.passThrough.assign(body.begin() + static_cast<ptrdiff_t>(at), body.begin() + static_cast<ptrdiff_t>(at + l));
  at += l;
  out.plainLength = readU32(body.data() + at);
  at += 4;
  auto plain = open(body.subspan(at), out);
  if (!plain) return;
  if (out.plainLength > 0) {
    plain = inflateExactly(*plain, out.plainLength);
    if (!plain) {
      out.body = BodyStatus::InflateFailed;
      return;
    }
  }
  out.body = readPairs(*plain, true, out.fields) ? BodyStatus::Opened : BodyStatus::Malformed;
}

void RequestReader::decode2011(std::span<const uint8_t> body, ReceivedRequest& out) const {
  // The whole 2011 body is sealed, action included, so a block that does not open leaves the
  // action 0.
  auto plain = open(body, out);
  if (!plain) return;
  if (plain->size() < 2) {
    out.body = BodyStatus::Malformed;
    return;
  }
  out.action = readU16(plain->data());
  out.body = readPairs(std::span<const uint8_t>(*plain).subspan(2), false, out.fields) ? BodyStatus::Opened
                                                                                       : BodyStatus::Malformed;
}

}  // namespace brokersim
