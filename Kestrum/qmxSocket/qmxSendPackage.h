#pragma once
// The one packet a data socket keeps for writing again after a reconnection: the last one
// written whose request asked for it ("qmxIphoneReSend" above 0). Used on the socket's
// queue only; qmxKeptPackage holds it under a lock.

#include <cstdint>

#include "platform/core/Value.h"

class qmxSendPackageWriter;

class qmxSendPackage {
 public:
  // A packet may be resent only when the low four bits of its type are not all zero.
  static constexpr int64_t kDefaultType = 0x11;

  // initWithData:tag: and initWithData:tag:type:
  qmxSendPackage(platform::Data buffer, int64_t tag, int64_t type = kDefaultType);
  qmxSendPackage(const qmxSendPackage&) = delete;
  qmxSendPackage& operator=(const qmxSendPackage&) = delete;

  int64_t getTag() const { return tag_; }
  int64_t type() const { return type_; }
  int64_t count() const { return count_; }
  const platform::Data& buffer() const { return buffer_; }

  // Whether the tag is this packet's.
  bool OnCheckPackage(int64_t tag) const { return tag == tag_; }
  // Writes the packet again under its own tag; the writer's result, or 0 (nothing done)
  // when the type forbids resending.
  int64_t ReSendData(qmxSendPackageWriter& socket);
  // For this packet's tag and a resendable type: counts one more and returns the count;
  // otherwise 0.
  int64_t OnSendPackage(int64_t tag);

 private:
  bool resendable() const { return (type_ & 0x0F) != 0; }

  platform::Data buffer_;
  int64_t tag_ = 0;
  int64_t type_ = kDefaultType;
  int64_t count_ = 0;
};
