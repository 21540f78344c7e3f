/*
 * Sends one quote request over a server channel and keeps the parsed answer. send joins the
 * channel as an observer and hands over the request; OnCommNotify recognises the reply, copies its
 * fields and leaves the channel. OnNotify records a failure.
 */
#include "demo/qmxDemoQuote.h"

#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/Value.h"

std::shared_ptr<qmxDemoQuote> qmxDemoQuote::create() { return std::shared_ptr<qmxDemoQuote>(new qmxDemoQuote()); }

qmxDemoQuote::~qmxDemoQuote() = default;

bool qmxDemoQuote::send() {
  channel_ = qmxMoblieStockComm::getShareInstance(kServerKind);
  // Joined before sending, so a reply cannot arrive unobserved.
  channel_->addObj(sharedAs<qmxDemoQuote>());
  platform::Dictionary request;
  // The key is built from this object and kReqno, the pair OnCommNotify checks a reply against.
  request.set("Reqno", platform::Value(qmxKeyReqno(this, kReqno)));
  request.set("StockCode", platform::Value(kStockCode));
  // A result of 0 means the request was not sent, so the observer is withdrawn again.
  if (channel_->onSendDataAction(std::to_string(kAction), request) != 0) return true;
  cancel();
  return false;
}

void qmxDemoQuote::cancel() {
  // May be called repeatedly: once channel_ is reset, nothing is left to leave.
  if (channel_) channel_->removeObj(this);
  channel_.reset();
}

uintptr_t qmxDemoQuote::OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  auto* parsed = reinterpret_cast<qmxNewMSParse*>(wParam);
  // Replies to other requests, and any after the first answer, are left alone with 0.
  if (!parsed || answered_ || !parsed->IsIphoneKey(static_cast<int64_t>(objectId()), kReqno)) return 0;
  answer_.errorNo = parsed->GetErrorNo();
  answer_.errorMessage = parsed->GetErrorMessage();
  // A field missing from the reply becomes empty text.
  answer_.stockCode = parsed->GetByName("StockCode").value_or("");
  answer_.stockName = parsed->GetByName("StockName").value_or("");
  answer_.newPrice = parsed->GetByName("NewPrice").value_or("");
  answer_.upDown = parsed->GetByName("UpDown").value_or("");
  answer_.volume = parsed->GetByName("Volume").value_or("");
  answer_.grid = parsed->GetArrayByName("GRID0");
  answer_.json = parsed->GetJsonText().value_or("");
  answered_ = true;
  // The channel's fan-out allows an observer to leave inside its own callback.
  cancel();
  return 1;
}

uintptr_t qmxDemoQuote::OnNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  if (wParam == 8) failed_ = true;
  return 0;
}
