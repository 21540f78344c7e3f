/*
 * Holds a packet with its tag for writing again unchanged; both methods below raise the same
 * count_.
 */
#include "Kestrum/qmxSocket/qmxSendPackage.h"

#include <utility>

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxSendPackageWriter.h"
#include "platform/core/Text.h"

qmxSendPackage::qmxSendPackage(platform::Data buffer, int64_t tag, int64_t type)
    : buffer_(std::move(buffer)), tag_(tag), type_(type) {}

int64_t qmxSendPackage::ReSendData(qmxSendPackageWriter& socket) {
  if (!resendable()) return 0;
  // Counted before the write, so a write returning 0 still counts.
  ++count_;
  if (g_qmxLogLevel.load() & 0x04)
    qmxConsoleLog(platform::format("%0X=%ld:%@:%ld", socket.getnTranstype(), socket.writerIdentity(), "重发数据", tag_));
  return socket.onSendHostData(buffer_, tag_);
}

int64_t qmxSendPackage::OnSendPackage(int64_t tag) {
  // Type 0x10 gives 0 even for a matching tag.
  if (tag != tag_ || !resendable()) return 0;
  return ++count_;
}
