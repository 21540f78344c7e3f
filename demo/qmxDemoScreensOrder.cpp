/*
 * Sends a buy order on the shared trading channel and reports one outcome for it, either the
 * server's answer or a lost connection. send joins the channel as an observer and numbers the
 * request; OnCommNotify picks out the answer that carries that number. Both notifications end in
 * finish, which leaves the channel before it calls back.
 */
#include "demo/qmxDemoScreensOrder.h"

#include <utility>

#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "demo/qmxDemoProtocol.h"
#include "platform/core/Value.h"

std::shared_ptr<qmxDemoScreensOrder> qmxDemoScreensOrder::create() {
  return std::shared_ptr<qmxDemoScreensOrder>(new qmxDemoScreensOrder());
}

qmxDemoScreensOrder::~qmxDemoScreensOrder() = default;

bool qmxDemoScreensOrder::send(const std::string& stockCode, const std::string& price, const std::string& amount,
                               std::function<void(const Answer&)> done) {
  cancel();
  channel_ = qmxMoblieStockComm::getShareInstance(qmxdemo::kTradeServerKind);
  channel_->addObj(sharedAs<qmxDemoScreensOrder>());
  done_ = std::move(done);
  // A new number for each order makes a late answer to an earlier one fail the key test in
  // OnCommNotify.
  ++reqno_;
  platform::Dictionary request;
  request.set("Reqno", platform::Value(qmxKeyReqno(this, reqno_)));
  request.set("StockCode", platform::Value(stockCode));
  request.set("Price", platform::Value(price));
  request.set("Amount", platform::Value(amount));
  request.set("Direction", platform::Value("B"));
  if (channel_->onSendDataAction(std::to_string(qmxdemo::kOrderAction), request) != 0) return true;
  done_ = nullptr;
  cancel();
  return false;
}

void qmxDemoScreensOrder::cancel() {
  if (channel_) channel_->removeObj(this);
  channel_.reset();
}

void qmxDemoScreensOrder::finish(const Answer& answer) {
  // The callback is taken out of the member first, so it may call send again and store a new one
  // without losing it here.
  auto done = std::move(done_);
  done_ = nullptr;
  // The channel's fan-out allows an observer to leave inside its own callback.
  cancel();
  if (done) done(answer);
}

uintptr_t qmxDemoScreensOrder::OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  auto* parsed = reinterpret_cast<qmxNewMSParse*>(wParam);
  if (!parsed || !done_ || !parsed->IsIphoneKey(static_cast<int64_t>(objectId()), reqno_)) return 0;
  Answer answer;
  answer.answered = true;
  answer.errorNo = parsed->GetErrorNo();
  answer.errorMessage = parsed->GetErrorMessage();
  answer.entrustNo = parsed->GetByName(qmxdemo::kEntrustNoField).value_or("");
  // Leaving the channel or running the callback may drop the last other reference; this one keeps
  // the object alive until the return.
  const auto keep = sharedAs<qmxDemoScreensOrder>();
  finish(answer);
  return 1;
}

uintptr_t qmxDemoScreensOrder::OnNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  // 8: the connection failed (the host's monitor reports the network down).
  if (wParam != 8 || !done_) return 0;
  const auto keep = sharedAs<qmxDemoScreensOrder>();
  finish(Answer{});
  return 0;
}
