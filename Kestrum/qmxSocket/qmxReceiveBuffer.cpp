/*
 * Unread bytes are data_ from offset_ to its end: append adds at the back, cutting advances the
 * offset. consume, which take also uses when it copies, resets both once all is read and lets
 * ranEmpty decide whether the storage is freed.
 */
#include "Kestrum/qmxSocket/qmxReceiveBuffer.h"

#include <algorithm>
#include <utility>

void qmxReceiveBuffer::append(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  compact();
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  // Includes the cut front, which still occupies storage.
  used_ = std::max(used_, data_.size());
}

void qmxReceiveBuffer::consume(size_t n) {
  offset_ += std::min(n, size());
  if (offset_ == data_.size()) {
    data_.clear();
    offset_ = 0;
    ranEmpty();
  }
}

platform::Data qmxReceiveBuffer::take(size_t n) {
  n = std::min(n, size());
  const size_t rest = size() - n;
  if (offset_ != 0 || n < kHandOverBytes || rest > kReadRoom) {
    platform::Data out(data_.begin() + static_cast<ptrdiff_t>(offset_),
                       data_.begin() + static_cast<ptrdiff_t>(offset_ + n));
    consume(n);
    return out;
  }
  platform::Data out = std::exchange(data_, platform::Data());
  // The tail must be copied before the resize below drops it from out.
  if (rest > 0) data_.assign(out.begin() + static_cast<ptrdiff_t>(n), out.end());
  out.resize(n);
  used_ = data_.size();
  smallRuns_ = 0;
  return out;
}

void qmxReceiveBuffer::ranEmpty() {
  const size_t used = std::exchange(used_, 0);
  // With 4 MiB of capacity, a run counts as small up to 1 MiB used; one larger run restarts the
  // count.
  if (data_.capacity() <= kKeepCapacity || used > data_.capacity() / 4) {
    smallRuns_ = 0;
    return;
  }
  if (++smallRuns_ < kSmallFramesBeforeShrink) return;
  smallRuns_ = 0;
  platform::Data().swap(data_);
}

void qmxReceiveBuffer::reserveFor(size_t total) {
  if (offset_ + total <= data_.capacity()) return;
  if (offset_ > 0) {
    data_.erase(data_.begin(), data_.begin() + static_cast<ptrdiff_t>(offset_));
    offset_ = 0;
  }
  data_.reserve(total);
}

void qmxReceiveBuffer::clear() {
  platform::Data().swap(data_);
  offset_ = 0;
  used_ = 0;
  smallRuns_ = 0;
}

void qmxReceiveBuffer::compact() {
  // With 600 bytes cut and 400 unread the front is dropped; with 300 and 700 it stays.
  if (offset_ == 0 || offset_ < size()) return;
  data_.erase(data_.begin(), data_.begin() + static_cast<ptrdiff_t>(offset_));
  offset_ = 0;
}
