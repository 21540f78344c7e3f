#include "Kestrum/qmxSocket/qmxReceiveBuffer.h"

#include <algorithm>

namespace {

// A buffer that held a large frame gives its memory back once it is empty again.
constexpr size_t kKeepCapacity = 1024 * 1024;

}  // namespace

void qmxReceiveBuffer::append(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  compact();
  data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void qmxReceiveBuffer::consume(size_t n) {
  offset_ += std::min(n, size());
  if (offset_ == data_.size()) {
    data_.clear();
    offset_ = 0;
    if (data_.capacity() > kKeepCapacity) data_.shrink_to_fit();
  }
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
}

void qmxReceiveBuffer::compact() {
  if (offset_ == 0 || offset_ < size()) return;
  data_.erase(data_.begin(), data_.begin() + static_cast<ptrdiff_t>(offset_));
  offset_ = 0;
}
