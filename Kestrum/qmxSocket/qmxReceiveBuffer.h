#pragma once
// A data socket's receive buffer: bytes are appended at the back and cut from the front.
// Cutting only moves a read offset; the consumed front is dropped when it is at least as
// large as what remains, so every byte is moved a bounded number of times however the
// frames and reads are sized.
//
// Memory: the buffer keeps what it grew to for the frames that follow, as a link that
// carried one large answer usually carries more, and growing again for each (with a page
// fault for every page of it) costs far more than the copy itself. Above kKeepCapacity it
// gives the memory back once it has run empty kSmallFramesBeforeShrink times in a row
// having held at most a quarter of it each time, and at clear() (a new or lost connection).

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/Value.h"

class qmxReceiveBuffer {
 public:
  // Capacity kept whatever the frames: nothing is given back below it.
  static constexpr size_t kKeepCapacity = 1024 * 1024;
  static constexpr unsigned kSmallFramesBeforeShrink = 16;
  // A large frame with more than this behind it is copied out (take) rather than handed
  // over: the bytes behind it would have to be copied instead, and they are more.
  static constexpr size_t kReadRoom = 64 * 1024;
  // From this size on, bytes taken (take) that lie at the front of the storage are handed
  // over with it instead of copied out.
  static constexpr size_t kHandOverBytes = 256 * 1024;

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
  // Cuts n bytes (at most size()) from the front and gives them as a buffer of their own.
  // A large frame at the front of the storage (the usual case: reserveFor put it there) is
  // handed over with the storage, and only the few bytes after it are copied into a new
  // one: the frame is then held once instead of twice, and the receiver of the frame would
  // have allocated as much for it anyway.
  platform::Data take(size_t n);
  // Makes room for exactly `total` unread bytes in one allocation (a frame whose length is
  // known and already checked against its cap), instead of growing step by step. Nothing
  // more: a frame handed over (take) brings no spare room into the answer that keeps it, so
  // the caller keeps bytes past the frame elsewhere until the frame is cut.
  void reserveFor(size_t total);
  // Drops everything and gives the memory back.
  void clear();
  // Bytes allocated (tests).
  size_t capacity() const { return data_.capacity(); }

 private:
  void compact();
  // The buffer ran empty after holding `used` bytes at most since it last did.
  void ranEmpty();

  platform::Data data_;
  size_t offset_ = 0;        // bytes at the front of data_ already cut
  size_t used_ = 0;          // most bytes held since the buffer last ran empty
  unsigned smallRuns_ = 0;   // times in a row it ran empty having held at most a quarter
};
