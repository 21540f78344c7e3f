#pragma once
// The data socket's slot for its kept packet (qmxSendPackage), guarded by the socket's
// own lock so that senders on any thread and the socket's queue never race. The writer is
// called without the lock held, so a resend that starts a connection cannot deadlock.
//
// What the socket does with it:
//   - a packet marked for resending was handed on (also when the hand-over returned 0):
//     keep(packet, tag);
//   - connected while its retry count is not 0: resend(*this socket) before reporting;
//   - the write of a tag completed: written(tag);
//   - onCancelSendData: drop().

#include <cstdint>
#include <memory>
#include <mutex>

#include "Kestrum/qmxSocket/qmxSendPackage.h"

class qmxSendPackageWriter;

class qmxKeptPackage {
 public:
  qmxKeptPackage() = default;
  qmxKeptPackage(const qmxKeptPackage&) = delete;
  qmxKeptPackage& operator=(const qmxKeptPackage&) = delete;

  // Replaces the kept packet by this one (type 17: resendable).
  void keep(platform::Data packet, int64_t tag);
  void drop();
  // Drops the kept packet when its tag is this one; true when it did.
  bool written(int64_t tag);
  // ReSendData of the kept packet; 0 when none is kept.
  int64_t resend(qmxSendPackageWriter& socket);
  // The kept packet, or null.
  std::shared_ptr<qmxSendPackage> current() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<qmxSendPackage> sendpack_;  // guarded by mutex_
};
