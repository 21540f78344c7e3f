/*
 * Sends one window request at a time on the shared quotes channel and turns the channel's
 * broadcast back into a single callback. A stored callback is what marks a request as out:
 * requestWindow() sets it, cancel() empties it, and both notification handlers return at once
 * while it is empty. Answers are matched by object id and request number, then go through
 * finish(), which unregisters before it calls back. Failures take the same way as a window with
 * errorNo -1.
 */
#include "demo/qmxDemoQuoteList.h"

#include <charconv>

#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxSocketEventRecord.h"
#include "demo/qmxDemoProtocol.h"
#include "platform/core/Value.h"

namespace {

// The number must fill the whole text: "120" gives 120, while "12a", " 12", an empty field or a
// value too large for 64 bits gives nullopt, so the caller picks the default.
std::optional<int64_t> numberField(const qmxNewMSParse& answer, const char* name) {
  const auto text = answer.GetTextByName(name);
  if (!text || text->empty()) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

qmxDemoQuoteList::Window failure(std::string why) {
  qmxDemoQuoteList::Window window;
  window.errorNo = -1;
  window.errorMessage = std::move(why);
  return window;
}

}  // namespace

std::shared_ptr<qmxDemoQuoteList> qmxDemoQuoteList::create() {
  return std::shared_ptr<qmxDemoQuoteList>(new qmxDemoQuoteList());
}

qmxDemoQuoteList::~qmxDemoQuoteList() = default;

bool qmxDemoQuoteList::requestWindow(int64_t startPos, int maxCount, std::function<void(const Window&)> done) {
  // A fresh number: a late answer to the request this one replaces is not taken for its own.
  ++reqno_;
  asked_ = startPos;
  done_ = std::move(done);
  if (!channel_) channel_ = qmxMoblieStockComm::getShareInstance(qmxdemo::kQuoteServerKind);
  // Registered before the send, so the observer is in place whenever the answer comes.
  channel_->addObj(sharedAs<qmxDemoQuoteList>());
  platform::Dictionary request;
  request.set("Reqno", platform::Value(qmxKeyReqno(this, reqno_)));
  request.set(qmxdemo::kStartPosField, platform::Value(std::to_string(startPos)));
  request.set(qmxdemo::kMaxCountField, platform::Value(std::to_string(maxCount)));
  if (channel_->onSendDataAction(std::to_string(qmxdemo::kQuoteListAction), request) != 0) return true;
  cancel();
  return false;
}

// May be called with no request out. With done_ empty, both handlers ignore whatever the channel
// still delivers.
void qmxDemoQuoteList::cancel() {
  done_ = nullptr;
  if (channel_) channel_->removeObj(this);
  channel_.reset();
}

void qmxDemoQuoteList::finish(const Window& window) {
  // `done` may drop the last reference to this list, or ask again.
  auto self = sharedAs<qmxDemoQuoteList>();
  // Taken out first because cancel() empties done_. Cancelling before the call also leaves a new
  // request made inside `done` untouched.
  auto done = std::move(done_);
  cancel();
  if (done) done(window);
}

uintptr_t qmxDemoQuoteList::OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  auto* parsed = reinterpret_cast<qmxNewMSParse*>(wParam);
  if (!parsed || !done_ || !parsed->IsIphoneKey(static_cast<int64_t>(objectId()), reqno_)) return 0;
  Window window;
  window.errorNo = parsed->GetErrorNo();
  window.errorMessage = parsed->GetErrorMessage();
  // An answer that does not name its start is taken to begin where the request asked.
  window.startPos = numberField(*parsed, qmxdemo::kStartPosField).value_or(asked_);
  window.totalCount = numberField(*parsed, qmxdemo::kTotalCountField).value_or(0);
  if (window.errorNo >= 0) window.rows = parsed->GetArrayByName("GRID0");
  finish(window);
  return 1;
}

uintptr_t qmxDemoQuoteList::OnNotify(uintptr_t wParam, uintptr_t lParam) {
  if (!done_) return 0;
  if (wParam == static_cast<uintptr_t>(qmxSocketEventRecord::kEventFailed)) {
    finish(failure("行情服务器连接失败"));
  } else if (wParam == static_cast<uintptr_t>(qmxSocketEventRecord::kEventUnreadable)) {
    // Only the answer to this request ends it; the record names the request in its clear head.
    const qmxSocketEventRecord* record = qmxSocketEventRecord::fromAddress(lParam);
    if (!record) return 0;
    auto head = std::make_shared<qmxNewMSParse>();
    // An unreadable answer still has to show its key, so the record's data goes through a parser
    // of its own just for the match below.
    head->setActionAns2013(record->data);
    if (head->IsIphoneKey(static_cast<int64_t>(objectId()), reqno_)) finish(failure("行情应答无法读取"));
  }
  return 0;
}
