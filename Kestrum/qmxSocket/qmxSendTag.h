#pragma once
// The send tag counter of one data socket: 1 at creation, advanced atomically for every
// packet handed to a transport, so the first packet gets 2. A value that would fall below
// 1 (after running through the whole 64-bit range) starts again at 1.

#include <atomic>
#include <cstdint>

class qmxSendTag {
 public:
  // `start` is the last tag given; a new socket starts at 1.
  explicit qmxSendTag(int64_t start = 1) : sendtag_(start) {}
  qmxSendTag(const qmxSendTag&) = delete;
  qmxSendTag& operator=(const qmxSendTag&) = delete;

  // The next tag (always positive).
  int64_t advance();
  int64_t current() const { return sendtag_.load(); }

 private:
  std::atomic<int64_t> sendtag_;
};
