// Feeds arbitrary client bytes, in arbitrary pieces, through the local servers' request
// gatherer, with small caps so the refusals are reached.
//
// Input: byte 0 gives the header cap (64 << (bits 0-3)) and the body cap (16 << (bits 4-7));
// byte 1 gives the number k (0-15) of piece sizes that follow in bytes 2..k+1; the rest is
// the byte stream, cut into pieces of those sizes in turn (one piece when k is 0).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/net/HttpRequestGatherer.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t headerLimit = size_t{64} << (data[0] & 0x0F);
  const uint64_t bodyLimit = uint64_t{16} << (data[0] >> 4);
  const size_t pieceCount = data[1] & 0x0F;
  if (size < 2 + pieceCount) return 0;
  const std::vector<size_t> pieceSizes(data + 2, data + 2 + pieceCount);
  std::span<const uint8_t> stream(data + 2 + pieceCount, size - 2 - pieceCount);

  platform::HttpRequestGatherer gatherer(headerLimit, bodyLimit);
  size_t piece = 0;
  while (!stream.empty()) {
    size_t n = pieceSizes.empty() ? stream.size() : pieceSizes[piece++ % pieceSizes.size()];
    if (n == 0 || n > stream.size()) n = stream.size();
    gatherer.feed(stream.data(), n);
    stream = stream.subspan(n);

    for (int guard = 0;; ++guard) {
      check(guard < 100000);  // every call either hands something out or waits
      platform::HttpGatheredRequest request;
      const platform::HttpGatherError e = gatherer.next(request);
      if (e == platform::HttpGatherError::NeedMore) break;
      if (gatherer.isBroken()) break;
      if (e == platform::HttpGatherError::None) {
        check(request.body.size() <= bodyLimit);
      }
      check(platform::HttpGatherErrorStatus(e) != 0 || e == platform::HttpGatherError::None);
    }
    if (gatherer.isBroken()) break;
    // While it waits, it holds no more than one header block (body bytes go to the request).
    check(gatherer.bufferedBytes() <= headerLimit);
  }
  return 0;
}
