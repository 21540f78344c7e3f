// Feeds arbitrary server bytes, in arbitrary pieces, through answer framing and unpacking.
//
// Input: byte 0 chooses the link (bits 0-1: protocol 2013 or 2011, exchange or quotes link;
// bit 2: framed cipher under 2011; bits 4-7: the cap, 2^(8+n) bytes); byte 1 gives the
// number k (0-15) of piece sizes that follow in bytes 2..k+1; the rest is the byte stream,
// cut into pieces of those sizes in turn (one piece when k is 0).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxAnswerFraming.h"
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  g_qmxLogLevel = 0;
  const uint8_t mode = data[0];
  const int protocol = (mode & 1) ? kqmxVersion2013 : kqmxVersion2011;
  const int kind = (mode & 2) ? 2 : 0;
  g_nqmxProtocol = static_cast<int16_t>(protocol);
  g_bqmxEncode = (mode & 4) != 0;
  const uint32_t cap = 1u << (8 + (mode >> 4));

  const size_t pieceCount = data[1] & 0x0F;
  if (size < 2 + pieceCount) return 0;
  const std::vector<size_t> pieceSizes(data + 2, data + 2 + pieceCount);
  std::span<const uint8_t> stream(data + 2 + pieceCount, size - 2 - pieceCount);

  qmxPassThroughTable table;
  qmxAnswerFraming framing(qmxAnswerMarker(kind, protocol), cap);
  qmxAnswerUnpack unpacker(kind, &table, cap);
  platform::Data record;
  size_t piece = 0;
  while (!stream.empty()) {
    size_t n = pieceSizes.empty() ? stream.size() : pieceSizes[piece++ % pieceSizes.size()];
    if (n == 0 || n > stream.size()) n = stream.size();
    framing.append(stream.first(n));
    stream = stream.subspan(n);

    std::span<const uint8_t> body;
    for (qmxAnswerError e; (e = framing.next(body)) != qmxAnswerError::NeedMore;) {
      if (qmxAnswerErrorDropsConnection(e)) {
        framing.reset();  // what the socket does: a new connection starts clean
        break;
      }
      check(body.size() <= cap);
      const qmxAnswerError u = unpacker.unpack(body, record);
      if (u == qmxAnswerError::None) {
        check(record.size() >= kqmxActionBytes);
      } else {
        check(record.empty());
      }
      if (qmxAnswerErrorDropsConnection(u)) {
        framing.reset();
        break;
      }
    }
    check(framing.bufferedBytes() <= size);
    check(table.blockForKind(kind).size() <= kqmxMaxShortLength);
  }
  return 0;
}
