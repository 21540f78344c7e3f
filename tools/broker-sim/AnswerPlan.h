#pragma once
// AnswerPlan: what a connection is to write for one request (or one unsolicited push), decided
// by the server's script and faults when the request arrives.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brokersim {

struct AnswerPlan {
  enum class Kind {
    Nothing,  // no answer (an HTTP POST still gets an empty 200 response)
    Hold,     // never answer, not even the HTTP response
    Write,    // write `bytes`
  };
  Kind kind = Kind::Nothing;
  std::chrono::milliseconds delay{0};
  std::vector<uint8_t> bytes;                    // the frames, garbage included
  std::optional<std::vector<uint8_t>> handsOut;  // the block handed out once written in full
  bool oneBytePerWrite = false;
  std::vector<size_t> splitAt;       // offsets into `bytes`
  std::optional<size_t> closeAfter;  // close after this many bytes of `bytes`
  std::chrono::milliseconds writeGap{0};
  size_t pacedPieceBytes = 0;  // pieces of this size, each waiting for the test's go-ahead

  // `bytes` cut into the writes to make: one byte each, paced pieces, or at the split
  // offsets, and cut short at `closeAfter` (kept inside the last frame, so at most
  // bytes.size() - 1).
  std::vector<std::vector<uint8_t>> pieces() const;
  // Whether the connection closes after the pieces.
  bool closes() const { return kind == Kind::Write && closeAfter.has_value(); }
  bool paced() const { return kind == Kind::Write && pacedPieceBytes > 0; }
};

}  // namespace brokersim
