/*
 * Holds at most one packet for a later resend; every access goes through the lock, and resend
 * works on its own shared copy of the pointer, so a concurrent drop cannot free the packet under
 * it.
 */
#include "Kestrum/qmxSocket/qmxKeptPackage.h"

#include <utility>

void qmxKeptPackage::keep(platform::Data packet, int64_t tag) {
  auto next = std::make_shared<qmxSendPackage>(std::move(packet), tag);
  std::lock_guard lock(mutex_);
  sendpack_ = std::move(next);
}

void qmxKeptPackage::drop() {
  std::lock_guard lock(mutex_);
  sendpack_.reset();
}

bool qmxKeptPackage::written(int64_t tag) {
  std::lock_guard lock(mutex_);
  // The completed write of some other tag leaves the packet in place.
  if (!sendpack_ || !sendpack_->OnCheckPackage(tag)) return false;
  sendpack_.reset();
  return true;
}

int64_t qmxKeptPackage::resend(qmxSendPackageWriter& socket) {
  const std::shared_ptr<qmxSendPackage> pack = current();
  return pack ? pack->ReSendData(socket) : 0;
}

std::shared_ptr<qmxSendPackage> qmxKeptPackage::current() const {
  std::lock_guard lock(mutex_);
  return sendpack_;
}
