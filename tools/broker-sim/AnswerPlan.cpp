/*
 * Turns a plan's bytes into consecutive writes: it collects cut offsets below the end, then slices
 * between neighbours. One-byte writing wins over paced pieces, and those over split offsets.
 */
#include "tools/broker-sim/AnswerPlan.h"

#include <algorithm>

namespace brokersim {

std::vector<std::vector<uint8_t>> AnswerPlan::pieces() const {
  std::vector<std::vector<uint8_t>> out;
  if (kind != Kind::Write) return out;
  size_t end = bytes.size();
  if (closeAfter) end = std::min(*closeAfter, bytes.empty() ? 0 : bytes.size() - 1);
  std::vector<size_t> cuts;
  if (oneBytePerWrite) {
    for (size_t at = 1; at < end; ++at) cuts.push_back(at);
  } else if (pacedPieceBytes > 0) {
    for (size_t at = pacedPieceBytes; at < end; at += pacedPieceBytes) cuts.push_back(at);
  } else {
    // Offsets may be unsorted, repeated or out of range: for 10 bytes, {7, 3, 3, 12} leaves cuts 3
    // and 7, so pieces of 3, 4 and 3.
    for (size_t at : splitAt)
      if (at > 0 && at < end) cuts.push_back(at);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  }
  cuts.push_back(end);
  size_t from = 0;
  for (size_t to : cuts) {
    // Skips the empty piece that arises when the end is 0.
    if (to > from)
      out.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(to));
    from = to;
  }
  return out;
}

}  // namespace brokersim
