#pragma once
// A data socket's receive buffer: bytes are appended at the back and cut from the front.
// Cutting only moves a read offset; the consumed front is dropped when it is at least as
// large as what remains, so every byte is moved a bounded number of times however the
// frames and reads are sized.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/Value.h"

class qmxReceiveBuffer {
 public:
  qmxReceiveBuffer() = default;
  qmxReceiveBuffer(const qmxReceiveBuffer&) = delete;
  qmxReceiveBuffer& operator=(const qmxReceiveBuffer&) = delete;

  void append(std::span<const uint8_t> bytes);
  // The bytes not yet cut; valid until the next append, consume or clear.
  std::span<const uint8_t> bytes() const { return {data_.data() + offset_, data_.size() - offset_}; }
  size_t size() const { return data_.size() - offset_; }
  bool empty() const { return size() == 0; }
  // Cuts n bytes (at most size()) from the front.
  void consume(size_t n);
  // Makes room for `total` unread bytes in one allocation (a frame whose length is known
  // and already checked against its cap), instead of growing step by step.
  void reserveFor(size_t total);
  // Drops everything and gives the memory back.
  void clear();

 private:
  void compact();

  platform::Data data_;
  size_t offset_ = 0;  // bytes at the front of data_ already cut
};
