#include "Kestrum/qmxServer/qmxHTTPSendData.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxOwnedSelf.h"
#include "Kestrum/qmxSocket/qmxAnswerLimits.h"
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxSocketEventRecord.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

namespace {

// The text of a request field: strings as they are, numbers in decimal, else "".
std::string fieldText(const platform::Value* value) {
  if (!value) return {};
  if (value->isString()) return *value->asString();
  if (value->isNumber()) return value->description();
  return {};
}

void postFinishLoad(const void* sender, bool show) {
  platform::NotificationCenter::defaultCenter().post(
      std::string(qmxHTTPSendData::kOnFinishLoad), sender,
      show ? platform::Value(std::string(qmxHTTPSendData::kShowIndicator)) : platform::Value());
}

// The error object {"ERRORNO":"-1"} as the JSON library writes it.
constexpr std::string_view kErrorObjectText = R"({"ERRORNO":"-1"})";

}  // namespace

size_t qmxHTTPSendData::maxPageReplyBytes() {
  thread_local qmxAppSysKept<size_t> kept;
  return kept.get([] {
    const int64_t value = platform::longLongValue(qmxAppSysValueWithDefault(kMaxPageReplyBytesKey, ""));
    return value > 0 ? static_cast<size_t>(value) : kDefaultMaxPageReplyBytes;
  });
}

namespace {

// The trace of a page's reply (log bit 4): the answer with its secrets masked, or why the page
// gets the error object.
void tracePageReply(const qmxNewMSParse& answer, bool answered, size_t cap) {
  if (!(g_qmxLogLevel.load() & 0x04)) return;
  if (answered)
    qmxConsoleLog("ajax应答JSON:" + qmxMaskedAnswerText(answer.dictvalue()));
  else if (!answer.dictvalue().empty())
    qmxConsoleLog(platform::format("ajax应答JSON超过%ld字节,返回-1", static_cast<int64_t>(cap)));
}

}  // namespace

platform::Data qmxHTTPSendData::pageReplyBody(const qmxNewMSParse& answer, size_t room) {
  const size_t cap = maxPageReplyBytes();
  std::optional<platform::Data> json = answer.GetJsonBytes(cap, room);
  tracePageReply(answer, json.has_value(), cap);
  if (!json) {
    platform::Data error(room);
    error.insert(error.end(), kErrorObjectText.begin(), kErrorObjectText.end());
    return error;
  }
  return std::move(*json);
}

qmxAnswerJsonStream qmxHTTPSendData::pageReplyStream(const std::shared_ptr<const qmxNewMSParse>& answer) {
  if (!answer) return qmxAnswerJsonStream::ofText(kErrorObjectText);
  const size_t cap = maxPageReplyBytes();
  std::optional<qmxAnswerJsonStream> stream = qmxAnswerJsonStream::of(answer, cap);
  tracePageReply(*answer, stream.has_value(), cap);
  if (!stream) return qmxAnswerJsonStream::ofText(kErrorObjectText);
  return std::move(*stream);
}

std::shared_ptr<qmxHTTPSendData> qmxHTTPSendData::create(platform::Dictionary sendData) {
  return std::shared_ptr<qmxHTTPSendData>(new qmxHTTPSendData(std::move(sendData)));
}

qmxHTTPSendData::qmxHTTPSendData(platform::Dictionary sendData) : sendData_(std::move(sendData)) {}

qmxHTTPSendData::~qmxHTTPSendData() {
  if (limitSet_) qmxAnswerLimits::shared().remove(reqno_);
}

void qmxHTTPSendData::forgetLimit() {
  if (!limitSet_.exchange(false)) return;
  qmxAnswerLimits::shared().remove(reqno_);
}

void qmxHTTPSendData::setQmxdelegate(std::weak_ptr<qmxHTTPSendDataDelegate> delegate) {
  std::lock_guard lock(mutex_);
  qmxdelegate_ = std::move(delegate);
}

platform::Dictionary qmxHTTPSendData::sendData() const {
  std::lock_guard lock(mutex_);
  return sendData_;
}

int qmxHTTPSendData::nSendRecv() const {
  std::lock_guard lock(mutex_);
  return nSendRecv_;
}

uintptr_t qmxHTTPSendData::socketSendData(const std::shared_ptr<qmxMoblieStockComm>& channel) {
  return socketSendData(channel, kDefaultTimeout);
}

uintptr_t qmxHTTPSendData::socketSendData(const std::shared_ptr<qmxMoblieStockComm>& channel, double seconds) {
  auto self = qmxOwnedSelf(this);
  if (!channel || !self) return 0;
  const double timeout = seconds <= 1 ? kDefaultTimeout : seconds;
  platform::Dictionary request;
  std::string action;
  {
    std::lock_guard lock(mutex_);
    if (nSendRecv_ != kCreated || sendData_.empty()) return 0;
    action = fieldText(qmxObjectForKey(sendData_, "Action"));
    if (action.empty()) return 0;
    // Looked up as the packet writer looks it up, so the key compared is the key sent.
    std::string reqno = fieldText(qmxObjectForKey(sendData_, "ReqNo"));
    if (reqno.empty()) {
      sendData_.set("Reqno", platform::Value(qmxKeyReqno(this, 1)));
      reqno = fieldText(qmxObjectForKey(sendData_, "ReqNo"));
    }
    reqno_ = std::move(reqno);
    // The page reads its answer only up to its reply cap: a larger answer is not inflated.
    qmxAnswerLimits::shared().set(reqno_, static_cast<uint32_t>(std::min<size_t>(maxPageReplyBytes(), UINT32_MAX)));
    limitSet_ = true;
    // Waiting before the request goes out: an answer may come back before the send returns.
    mobilestock_ = channel;
    heldDelegate_ = qmxdelegate_.lock();
    nSendRecv_ = kWaiting;
    sending_ = true;
    request = sendData_;
  }
  if (g_qmxLogLevel.load() & 8) {
    char line[64];
    std::snprintf(line, sizeof line, "setupsendTimerWithTime %f", timeout);
    qmxConsoleLog(line);
  }
  auto timer = makeTimer(timeout);
  bool kept = false;
  {
    std::lock_guard lock(mutex_);
    // A request already ended here keeps no timer.
    kept = nSendRecv_ == kWaiting;
    if (kept) sendTimer_ = timer;
  }
  if (!kept) platform::Clock::shared().cancel(timer);
  channel->addObj(self);

  int64_t result = channel->onSendDataAction(action, request);
  // Posted while still sending: an end that comes now leaves its notification to the
  // sender, so the indicator is never shown after it was hidden.
  if (result != 0) postFinishLoad(this, true);

  Ending ending;
  std::optional<int> errorType;
  bool answered = false;
  {
    std::lock_guard lock(mutex_);
    sending_ = false;
    sendData_ = std::move(request);
    if (nSendRecv_ == kWaiting && result == 0) {
      nSendRecv_ = kEnded;
      ending.timer = std::exchange(sendTimer_, 0);
      ending.delegate = std::move(heldDelegate_);
    } else if (nSendRecv_ == kEnded) {
      answered = answered_;
      errorType = errorDuringSend_;
      ending.delegate = std::move(heldDelegate_);
    }
  }
  if (result == 0 && !answered) {
    // Refused: nothing is reported here, the caller answers the page. A time-out or failure
    // met during the call is dropped with it.
    forgetLimit();
    if (ending.timer) platform::Clock::shared().cancel(ending.timer);
    channel->removeObj(this);
    return 0;
  }
  if (result == 0) {
    // An answer proves the request went out, whatever the channel said.
    result = 1;
    postFinishLoad(this, true);
  }
  if (answered || errorType) {
    postFinishLoad(this, false);
    if (errorType && ending.delegate) ending.delegate->onSenddataError(&sendData_, *errorType);
    channel->removeObj(this);
  }
  return static_cast<uintptr_t>(result);
}

uintptr_t qmxHTTPSendData::socketSendData(const std::shared_ptr<qmxMoblieStockComm>& channel,
                                          std::string_view action, platform::Dictionary sendData,
                                          std::weak_ptr<qmxHTTPSendDataDelegate> delegate) {
  return socketSendData(channel, 0, action, std::move(sendData), std::move(delegate));
}

uintptr_t qmxHTTPSendData::socketSendData(const std::shared_ptr<qmxMoblieStockComm>& channel, double seconds,
                                          std::string_view action, platform::Dictionary sendData,
                                          std::weak_ptr<qmxHTTPSendDataDelegate> delegate) {
  if (!action.empty()) setQmxValue(sendData, platform::Value(std::string(action)), "Action");
  auto request = create(std::move(sendData));
  request->setQmxdelegate(std::move(delegate));
  return request->socketSendData(channel, seconds);
}

platform::Clock::TimerId qmxHTTPSendData::makeTimer(double seconds) {
  platform::Clock& clock = platform::Clock::shared();
  return clock.schedule(clock.after(seconds), platform::DispatchQueue::global(),
                        [self = qmxOwnedSelf(this)] { self->endsendTimer(0); });
}

qmxHTTPSendData::Ending qmxHTTPSendData::endWaiting(bool answered, std::optional<int> errorType) {
  Ending ending;
  std::lock_guard lock(mutex_);
  if (nSendRecv_ != kWaiting) return ending;
  nSendRecv_ = kEnded;
  ending.won = true;
  forgetLimit();
  ending.duringSend = sending_;
  ending.timer = std::exchange(sendTimer_, 0);
  ending.channel = mobilestock_.lock();
  // Once the send call has returned, sendData_ never changes again: the one who ends the
  // request reads it in place (sentData) instead of copying it.
  if (ending.duringSend) ending.sendData = sendData_;
  answered_ = answered;
  if (ending.duringSend) {
    // The sender hands the outcome out once its send call returns; it keeps the delegate.
    errorDuringSend_ = errorType;
    if (answered) ending.delegate = heldDelegate_;
  } else {
    ending.delegate = std::move(heldDelegate_);
  }
  return ending;
}

void qmxHTTPSendData::finishEnding(Ending& ending, std::optional<int> errorType) {
  if (ending.timer) platform::Clock::shared().cancel(ending.timer);
  // A request that ends unanswered must not leave the indicator spinning.
  if (errorType) qmxMoblieStockComm::setNetworkActivityIndicatorVisible(false);
  if (ending.duringSend) return;
  postFinishLoad(this, false);
  if (errorType && ending.delegate) ending.delegate->onSenddataError(&sentData(ending), *errorType);
}

const platform::Dictionary& qmxHTTPSendData::sentData(const Ending& ending) const {
  return ending.duringSend ? ending.sendData : sendData_;
}

void qmxHTTPSendData::endsendTimer(int type) {
  auto self = sharedAs<qmxHTTPSendData>();
  Ending ending = endWaiting(false, type);
  if (!ending.won) return;
  finishEnding(ending, type);
  if (!ending.duringSend && ending.channel) ending.channel->removeObj(this);
}

uintptr_t qmxHTTPSendData::OnCommNotify(uintptr_t wParam, uintptr_t lParam) {
  auto* answer = reinterpret_cast<qmxNewMSParse*>(wParam);
  if (!answer) return 0;
  {
    std::lock_guard lock(mutex_);
    if (nSendRecv_ != kWaiting) return 0;
  }
  const auto reqno = answer->GetTextByName("Reqno");
  if (!reqno || reqno->empty() || *reqno != reqno_) return 0;
  return deliverAnswer(*answer, lParam);
}

uintptr_t qmxHTTPSendData::deliverAnswer(qmxNewMSParse& answer, uintptr_t lParam) {
  // Kept alive through the delegate's call.
  auto self = qmxOwnedSelf(this);
  Ending ending = endWaiting(true, std::nullopt);
  if (!ending.won) return 0;
  finishEnding(ending, std::nullopt);
  if (ending.delegate) ending.delegate->OnCommNotify(reinterpret_cast<uintptr_t>(&answer), lParam, sentData(ending));
  if (ending.channel) ending.channel->removeObj(this);
  return 1;
}

uintptr_t qmxHTTPSendData::OnNotify(uintptr_t wParam, uintptr_t lParam) {
  const auto code = static_cast<int64_t>(wParam);
  if (code == qmxSocketEventRecord::kEventFailed) endsendTimer(1);
  if (code == qmxSocketEventRecord::kEventUnreadable) onUnreadableAnswer(lParam);
  return 0;
}

void qmxHTTPSendData::onUnreadableAnswer(uintptr_t lParam) {
  const qmxSocketEventRecord* record = qmxSocketEventRecord::fromAddress(lParam);
  if (!record) return;
  {
    std::lock_guard lock(mutex_);
    if (nSendRecv_ != kWaiting) return;
  }
  const std::span<const uint8_t> head = record->data;
  const std::span<const uint8_t> key = qmxAnswerUnpack::requestKeyIn(head);
  if (head.size() < kqmx2013KeyOffset || !std::equal(key.begin(), key.end(), reqno_.begin(), reqno_.end())) return;
  if (record->status == qmxSocketEventRecord::kStatusTooLarge) {
    // As an answer above the page's cap: the page gets -1, and does not ask again.
    auto answer = std::make_shared<qmxNewMSParse>();
    answer->setActionAns2013(head);
    answer->markTooLarge();
    deliverAnswer(*answer, lParam);
    return;
  }
  // What the time-out would have reported, without the wait.
  endsendTimer(0);
}
