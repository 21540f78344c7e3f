#pragma once
// What both stream fuzzers share: the input cut into the pieces a peer's writes arrive in,
// and a check that stops the run on a broken promise.
//
// Layout from `data`: byte 0 gives the number k (0-15, low four bits) of piece sizes that
// follow in bytes 1..k; the rest is the byte stream, cut into pieces of those sizes in turn
// (a size of 0, one too large, or k = 0 takes all that is left).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

inline void check(bool ok) {
  if (!ok) std::abort();
}

class FuzzPieces {
 public:
  static std::optional<FuzzPieces> parse(const uint8_t* data, size_t size) {
    if (size < 1) return std::nullopt;
    const size_t count = data[0] & 0x0F;
    if (size < 1 + count) return std::nullopt;
    return FuzzPieces(std::vector<size_t>(data + 1, data + 1 + count),
                      std::span<const uint8_t>(data + 1 + count, size - 1 - count));
  }

  // The next piece; empty once the stream is used up.
  std::span<const uint8_t> next() {
    size_t n = sizes_.empty() ? stream_.size() : sizes_[piece_++ % sizes_.size()];
    if (n == 0 || n > stream_.size()) n = stream_.size();
    const std::span<const uint8_t> piece = stream_.first(n);
    stream_ = stream_.subspan(n);
    return piece;
  }

 private:
  FuzzPieces(std::vector<size_t> sizes, std::span<const uint8_t> stream)
      : sizes_(std::move(sizes)), stream_(stream) {}

  std::vector<size_t> sizes_;
  std::span<const uint8_t> stream_;
  size_t piece_ = 0;
};
