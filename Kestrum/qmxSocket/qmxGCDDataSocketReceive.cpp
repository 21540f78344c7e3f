// The receiving side of a data socket: bytes read are cut into frames, unpacked and handed
// to the channel as answers, and the watch on a frame that stops arriving. Apart from the
// connection's life (qmxGCDDataSocket.cpp) because it is the answer path of its own, run
// on the socket's queue, with its own buffers.
#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"

#include <utility>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxOwnedSelf.h"
#include "Kestrum/qmxSocket/qmxAnswerFraming.h"
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"
#include "Kestrum/qmxSocket/qmxNetStatus.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/net/AsyncSocket.h"

namespace {

using platform::Clock;
using platform::Data;

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

Clock::Duration::rep monotonicNow() { return Clock::shared().now().time_since_epoch().count(); }

std::string currentQueueLabel() {
  const auto queue = platform::DispatchQueue::current();
  return queue ? queue->label() : std::string();
}

}  // namespace

// ---- receiving ----

void qmxGCDDataSocket::socketDidReadData(const std::shared_ptr<platform::AsyncSocket>& socket, const Data& data,
                                         int64_t /*tag*/) {
  if (logBit(0x04))
    qmxConsoleLog(platform::format("%0X=%ld:%@:%ld", getnTranstype(), objectId(), "接收数据",
                                   static_cast<int64_t>(data.size())));
  theOnlineDate_ = monotonicNow();
  ReceiveData(data);
  watchFrameProgress(data.size());
  // Counted once taken in: a reader of the count sees the framing state that follows.
  receivedBytes_ += data.size();
  socket->readData(-1, 0);
}

// Largest answer frame, and answer after inflating, taken in on the network thread; larger
// ones go to the queue's own thread, so the network thread never spends long on one.
constexpr size_t kInlineAnswerBytes = 64 * 1024;

bool qmxGCDDataSocket::socketDidReadDataInline(const Data& data, int64_t /*tag*/) {
  // Under the network socket's lock: neither the socket nor mutex_ may be touched here. Any
  // doubt leaves the read to the usual path, which takes the same bytes afresh.
  if (freed_.load() || logBit(0x04) || logBit(0x08)) return false;
  if (g_nqmxProtocol.load() != kqmxVersion2013 || g_nConnectType.load() != kqmxConnectSocket) return false;
  if (frameWindow_ != 0 || (framing_ && !framing_->isIdle())) return false;
  const int kind = getnTranstype();
  const std::span<const uint8_t> marker = qmxAnswerMarker(kind, kqmxVersion2013);
  const size_t header = marker.size() + kqmxLengthBytes;
  if (data.size() <= header || data.size() > header + kInlineAnswerBytes) return false;
  if (!std::equal(marker.begin(), marker.end(), data.begin())) return false;
  if (qmxGetLE32(data.data() + marker.size()) != data.size() - header) return false;
  if (!framing_) framing_ = std::make_shared<qmxAnswerFraming>(marker);
  if (data.size() - header > framing_->maxFrameBytes()) return false;
  const std::span<const uint8_t> body = std::span<const uint8_t>(data).subspan(header);
  // The plain length P (after the key and the pass-through block) bounds the inflating.
  if (body.size() < kqmx2013KeyOffset) return false;
  const size_t keyEnd = kqmx2013KeyOffset + qmxGetLE16(body.data() + kqmx2013KeyLengthOffset);
  if (body.size() < keyEnd + kqmxShortLengthBytes) return false;
  const size_t plainAt = keyEnd + kqmxShortLengthBytes + qmxGetLE16(body.data() + keyEnd);
  if (body.size() < plainAt + kqmxLengthBytes || qmxGetLE32(body.data() + plainAt) > kInlineAnswerBytes) return false;
  // Quiet: an answer that fails here fails again on the usual path, which reports it.
  if (!inlineUnpack_) {
    inlineUnpack_ = std::make_unique<qmxAnswerUnpack>(kind);
    inlineUnpack_->setQuiet(true);
  }
  Data record;
  if (inlineUnpack_->unpack(body, record) != qmxAnswerError::None) return false;

  // As socketDidReadData and ReceiveData would; the framing stays empty.
  theOnlineDate_ = monotonicNow();
  recount_ = 1;
  markDataReceived();
  receivedBytes_ += data.size();
  const auto queue = platform::DispatchQueue::current();
  if (!queue) return false;
  std::weak_ptr<qmxGCDDataSocket> weak = qmxOwnedSelf(this);
  queue->handOverToMainAndHold([weak, record = std::move(record)] {
    if (const auto self = weak.lock()) self->deliverInlineAnswer(record);
  });
  return true;
}

void qmxGCDDataSocket::deliverInlineAnswer(const Data& record) {
  answerArrived(record);
  SendMessageEvent(qmxSocketEventRecord::kEventAnswer, qmxSocketEventRecord::kStatusDataValid, record.size(),
                   record.size(), record);
  std::shared_ptr<platform::AsyncSocket> socket;
  {
    std::lock_guard lock(mutex_);
    socket = socket_;
  }
  if (socket) socket->readData(-1, 0);
}

// ---- frame progress (on the queue) ----

uint32_t qmxGCDDataSocket::minFrameBytesPerSecond() {
  const std::string text = platform::trimWhitespace(qmxAppSysValueWithDefault(kMinFrameRateKey, ""));
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return kDefaultMinFrameRate;
  const int64_t value = platform::longLongValue(text);
  return static_cast<uint32_t>(std::min<int64_t>(value, UINT32_MAX));
}

void qmxGCDDataSocket::watchFrameProgress(size_t bytesRead) {
  const bool open = framing_ && (framing_->isInsideFrame() || framing_->bufferedBytes() > 0);
  if (!open) {
    endFrameWatch();
    return;
  }
  if (frameWindow_ != 0) {
    frameWindowBytes_ += bytesRead;
    return;
  }
  startFrameWindow();
}

void qmxGCDDataSocket::startFrameWindow() {
  frameWindow_ = ++frameWindowSerial_;
  frameWindowBytes_ = 0;
  frameFloor_ = minFrameBytesPerSecond();
  std::weak_ptr<qmxGCDDataSocket> weak = sharedAs<qmxGCDDataSocket>();
  Clock& clock = Clock::shared();
  frameCheck_ = clock.schedule(clock.after(kFrameProgressWindow), queue(), [weak, window = frameWindow_] {
    if (const auto self = weak.lock()) self->checkFrameProgress(window);
  });
}

void qmxGCDDataSocket::checkFrameProgress(uint64_t window) {
  if (window != frameWindow_ || freed_.load()) return;
  frameCheck_ = 0;
  const double floor = static_cast<double>(frameFloor_) * kFrameProgressWindow;
  if (frameWindowBytes_ > 0 && static_cast<double>(frameWindowBytes_) >= floor) {
    startFrameWindow();
    return;
  }
  if (logBit(0x02) || logBit(0x20))
    qmxConsoleLog(platform::format("%0X=%@:%d 应答包%@秒只收到%ld字节,断线重连", getnTranstype(), hostname(),
                                   hostport(), static_cast<int64_t>(kFrameProgressWindow),
                                   static_cast<int64_t>(frameWindowBytes_)));
  dropConnection();
}

void qmxGCDDataSocket::endFrameWatch() {
  if (frameCheck_ != 0) Clock::shared().cancel(frameCheck_);
  frameCheck_ = 0;
  frameWindow_ = 0;
  frameWindowBytes_ = 0;
}

void qmxGCDDataSocket::ReceiveData(std::span<const uint8_t> bytes) {
  recount_ = 1;
  if (bytes.empty()) return;
  onQueue([this, bytes] {
    const int kind = getnTranstype();
    if (!framing_) framing_ = std::make_shared<qmxAnswerFraming>(qmxAnswerMarker(kind, g_nqmxProtocol.load()));
    if (!unpack_) unpack_ = std::make_unique<qmxAnswerUnpack>(kind);
    const std::shared_ptr<qmxAnswerFraming> framing = framing_;
    framing->append(bytes);
    // Each body is taken out of the receive buffer (a large one without a copy) and, when
    // not compressed, deciphered where it lies into the record the channel keeps.
    Data body;
    for (;;) {
      const qmxAnswerError framed = framing->takeNext(body);
      if (framed == qmxAnswerError::NeedMore) return;
      if (qmxAnswerErrorDropsConnection(framed)) {
        dropConnection();
        return;
      }
      markDataReceived();
      if (body.empty()) continue;
      if (logBit(0x08)) qmxConsoleLog(platform::format("%ld ReceiveData begin %@", static_cast<int64_t>(body.size()),
                                                       currentQueueLabel()));
      Data record;
      const qmxAnswerError unpacked = unpack_->unpackOwned(body, record);
      if (unreadableAnswerToKept(unpacked, body)) {
        dropConnection();
        return;
      }
      tellUnreadable(unpacked, body);
      if (qmxAnswerErrorDropsConnection(unpacked)) {
        dropConnection();
        return;
      }
      // A compressed body is read no further: it goes before the channel parses the record
      // and a page's reply is written from it, which is when an answer holds the most.
      Data().swap(body);
      const size_t recordBytes = record.size();
      if (unpacked == qmxAnswerError::None) {
        answerArrived(record);
        // The channel may keep the record itself: it is not used here after the event.
        SendMessageEvent(qmxSocketEventRecord::kEventAnswer, qmxSocketEventRecord::kStatusDataValid, recordBytes,
                         recordBytes, record, &record);
      }
      if (logBit(0x08)) qmxConsoleLog(platform::format("%ld ReceiveData end %@", static_cast<int64_t>(recordBytes),
                                                       currentQueueLabel()));
      // The receiver of the event may have dropped the connection and its receive buffer.
      if (framing_ != framing) return;
    }
  });
}

void qmxGCDDataSocket::dropConnection() {
  framing_.reset();
  endFrameWatch();
  std::shared_ptr<platform::AsyncSocket> socket;
  {
    std::lock_guard lock(mutex_);
    socket = socket_;
  }
  if (socket)
    socket->disconnect();  // reported as a disconnect: the usual failure path
  else
    setState(kStateFailed);
}
