// Feeds arbitrary server bytes, in arbitrary pieces, through answer framing and unpacking.
//
// Input: byte 0 chooses the link (bits 0-1: protocol 2013 or 2011, exchange or quotes link;
// bit 2: framed cipher under 2011; bit 3: each answer's request reads at most a quarter of
// the cap; bits 4-7: the cap, 2^(8+n) bytes); byte 1 gives the
// number k (0-15) of piece sizes that follow in bytes 2..k+1; the rest is the byte stream,
// cut into pieces of those sizes in turn (one piece when k is 0).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxAnswerFraming.h"
#include "Kestrum/qmxSocket/qmxAnswerLimits.h"
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"
#include "fuzz/FuzzPieces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  g_qmxLogLevel = 0;
  const uint8_t mode = data[0];
  const int protocol = (mode & 1) ? kqmxVersion2013 : kqmxVersion2011;
  const int kind = (mode & 2) ? 2 : 0;
  g_nqmxProtocol = static_cast<int16_t>(protocol);
  g_bqmxEncode = (mode & 4) != 0;
  const uint32_t cap = 1u << (8 + (mode >> 4));
  const bool limited = (mode & 8) != 0;

  std::optional<FuzzPieces> pieces = FuzzPieces::parse(data + 1, size - 1);
  if (!pieces) return 0;

  qmxPassThroughTable table;
  qmxAnswerFraming framing(qmxAnswerMarker(kind, protocol), cap);
  qmxAnswerLimits limits;
  qmxAnswerUnpack unpacker(kind, &table, cap, &limits);
  platform::Data record;
  for (std::span<const uint8_t> piece = pieces->next(); !piece.empty(); piece = pieces->next()) {
    framing.append(piece);

    std::span<const uint8_t> body;
    for (qmxAnswerError e; (e = framing.next(body)) != qmxAnswerError::NeedMore;) {
      if (qmxAnswerErrorDropsConnection(e)) {
        framing.reset();  // what the socket does: a new connection starts clean
        break;
      }
      check(body.size() <= cap);
      const std::span<const uint8_t> head = qmxAnswerUnpack::clearHead(body);
      check(head.size() <= body.size());
      const std::string key(head.begin() + std::min<size_t>(head.size(), kqmx2013KeyOffset), head.end());
      if (limited) limits.set(key, cap / 4);
      const qmxAnswerError u = unpacker.unpack(body, record);
      limits.remove(key);
      if (u == qmxAnswerError::None) {
        check(record.size() >= kqmxActionBytes);
        // Inflating never goes past the announced length, itself within the cap.
        check(record.size() <= body.size() + cap);
      } else {
        check(record.empty());
      }
      if (u == qmxAnswerError::AnswerTooLarge) check(limited && !head.empty());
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
