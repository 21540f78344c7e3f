// Feeds arbitrary client bytes, in arbitrary pieces, through the local servers' request
// gatherer, with small caps so the refusals are reached.
//
// Input: byte 0 gives the header cap (64 << (bits 0-3)) and the body cap (16 << (bits 4-7));
// byte 1 gives the number k (0-15) of piece sizes that follow in bytes 2..k+1; the rest is
// the byte stream, cut into pieces of those sizes in turn (one piece when k is 0).

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzPieces.h"
#include "platform/net/HttpRequestGatherer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t headerLimit = size_t{64} << (data[0] & 0x0F);
  const uint64_t bodyLimit = uint64_t{16} << (data[0] >> 4);
  std::optional<FuzzPieces> pieces = FuzzPieces::parse(data + 1, size - 1);
  if (!pieces) return 0;

  platform::HttpRequestGatherer gatherer(headerLimit, bodyLimit);
  for (std::span<const uint8_t> piece = pieces->next(); !piece.empty(); piece = pieces->next()) {
    gatherer.feed(piece.data(), piece.size());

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
