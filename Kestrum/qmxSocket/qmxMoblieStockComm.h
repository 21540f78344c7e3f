#pragma once
// qmxMoblieStockComm: the channel of one server kind (1 quotes, 2 trading, 4 news, 8 load
// balancing, 16 margin trading, 32 account opening). One channel per kind lives in a
// process-wide registry keyed by the kind's session key. A requester registers as an
// observer (addObj), sends a request dictionary under an action (onSendDataAction) and gets
// every answer of the channel through qmxSocketDataDelegate; it recognises its own answer by
// the request key (qmxNewMSParse::IsIphoneKey) and unregisters with removeObj.
//
// Ownership: the registry owns its channels; a channel owns its data socket (made at the
// first send) and keeps every observer alive until it is removed. The socket holds the
// channel weakly. A channel keeps itself alive while one of its callbacks runs.
//
// Threads: socket events arrive on the main thread and the answer and failure fan-outs run
// there; the refresh tick runs on the global queue; the heartbeat request comes from the
// socket's queue; sends come from any thread. Fan-outs work on a snapshot of the observer
// list taken under its lock, and call the observers without it.
//
// Host hooks invoked by name on the channel with the request dictionary (Dictionary*):
// "addQmxCommHead:" (every request but action "46") and "addQmxCommJYHead:" (after it, for a
// kind with bit 2).
//
// Notifications: observes "QMXNotifi_OnSetServerAddPort"; posts "QMX_OnInitFinish",
// "QMXNotifi_CheckUserLoginFail" and "qmxGetPushMessage".

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrum/qmxSocket/qmxRequestSink.h"
#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

class qmxGCDDataSocket;
struct qmxSocketEventRecord;
namespace platform {
class DispatchTimer;
}

class qmxMoblieStockComm : public platform::Object, public qmxSocketDataDelegate, public qmxRequestSink {
 public:
  QMX_OBJECT(qmxMoblieStockComm, platform::Object)

  static constexpr std::string_view kAddCommHeadHook = "addQmxCommHead:";
  static constexpr std::string_view kAddCommJYHeadHook = "addQmxCommJYHead:";
  static constexpr std::string_view kInitFinish = "QMX_OnInitFinish";
  static constexpr std::string_view kConnectFail = "QMXSysOnConnectFail";
  static constexpr std::string_view kCheckUserLoginFail = "QMXNotifi_CheckUserLoginFail";
  static constexpr std::string_view kGetPushMessage = "qmxGetPushMessage";
  static constexpr std::string_view kHeartbeatAction = "46";
  static constexpr std::string_view kLoginRefreshAction = "20401";
  static constexpr int kLoginFailErrorNo = -202008;

  // ---- registry ----
  // The channel of the kind, created (kind set, no socket yet) and registered when missing.
  static std::shared_ptr<qmxMoblieStockComm> getShareInstance(int kind);
  // The registered channel of the kind; null when none. Never creates.
  static std::shared_ptr<qmxMoblieStockComm> getInstance(int kind);
  // freeSocketComm on the kind's channel, then removes it from the registry.
  // While a channel is registered, a log upload (qmxRequestSink) reaches the channels; with
  // none, it finds no channel, as before the first.
  static void freeShareInstance(int kind);
  // freeSocketComm on every channel, then empties the registry.
  static void freeAllCommInstance();
  // freeSocketComm on every channel; the channels stay registered.
  static void freeAllInstanceSocket();
  // Starts the socket of every registered channel except the load-balancing one.
  static void getAllInstance();

  static std::shared_ptr<qmxMoblieStockComm> getSharehqInstance() { return getShareInstance(1); }
  static std::shared_ptr<qmxMoblieStockComm> gethqInstance() { return getInstance(1); }
  static void freeSharehqInstance() { freeShareInstance(1); }
  static std::shared_ptr<qmxMoblieStockComm> getShareInstance() { return getShareInstance(2); }
  static std::shared_ptr<qmxMoblieStockComm> getInstance() { return getInstance(2); }
  static void freeShareInstance() { freeShareInstance(2); }
  static std::shared_ptr<qmxMoblieStockComm> getSharezxInstance() { return getShareInstance(4); }
  static std::shared_ptr<qmxMoblieStockComm> getzxInstance() { return getInstance(4); }
  static void freeSharezxInstance() { freeShareInstance(4); }
  static std::shared_ptr<qmxMoblieStockComm> getSharejhInstance() { return getShareInstance(8); }
  static std::shared_ptr<qmxMoblieStockComm> getjhInstance() { return getInstance(8); }
  static void freeSharejhInstance() { freeShareInstance(8); }
  static std::shared_ptr<qmxMoblieStockComm> getSharekhInstance() { return getShareInstance(32); }
  static std::shared_ptr<qmxMoblieStockComm> getkhInstance() { return getInstance(32); }
  static void freeSharekhInstance() { freeShareInstance(32); }

  // A new channel outside the registry: active, kind 2, counter 1.0, observing server
  // switches and refresh-interval changes.
  static std::shared_ptr<qmxMoblieStockComm> create();
  ~qmxMoblieStockComm() override;

  void setTranstype(int kind) { ntranstype_ = kind; }
  int ntranstype() const { return ntranstype_; }
  bool bCanSend() const { return bCanSend_; }
  double fTimeCount() const { return fTimeCount_; }
  void setOpenSSL(bool on) { bOpenSSL_ = on; }
  bool bOpenSSL() const { return bOpenSSL_; }
  // The data socket; null before the first send and after freeSocketComm.
  std::shared_ptr<qmxGCDDataSocket> dataSocket() const;

  // ---- observers ----
  // Lists the observer once, at the end; the list keeps it alive.
  void addObj(const std::shared_ptr<qmxSocketDataDelegate>& observer);
  void removeObj(const qmxSocketDataDelegate* observer);
  std::vector<std::shared_ptr<qmxSocketDataDelegate>> ayObjList() const;

  // ---- sending ----
  // The send tag (positive when the packet went to the transport) or 0. `request` gets
  // "Action" and whatever the header hooks add.
  int64_t onSendDataAction(std::string_view action, platform::Dictionary& request);
  // `bShowProcess` has no effect; the activity indicator follows the action.
  int64_t onSendDataAction(std::string_view action, platform::Dictionary& request, bool bShowProcess);

  // ---- socket ----
  void onInitGCDDataSocket();
  // As onInitGCDDataSocket; `done` runs once when this call made the socket and its
  // connection started.
  void onInitGCDDataSocketWithBlock(const std::function<void()>& done);
  // Hands the kind's current server to the socket (no connect); false when none is usable.
  bool setStockHostPort();
  // Connects to the host and port given (empty host / port 0: the kind's current server).
  void setStockHostPort(std::string host, uint32_t nPort);
  std::string getTransTypeHost() const;
  int getTransTypePort() const;
  void onChangeHostPort(const platform::Notification& notification);
  void freeSocketComm();

  // ---- refresh timer ----
  void setupsendTimerWithTime(double seconds);
  void endsendTimer();
  void OnTimer();

  // The channel's own header step before the host hooks; adds nothing.
  virtual void qmxCommHead(platform::Dictionary& request);

  // ---- qmxSocketDataDelegate ----
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  std::optional<uintptr_t> OnRequestOnline() override;
  // A written request is nothing to the channel or its observers: they wait for its answer.
  bool wantsWriteReports() const override { return false; }

  // ---- qmxRequestSink ----
  const platform::Object* requesterObject() const override { return this; }
  int64_t sendRequest(std::string_view action, platform::Dictionary& request) override {
    return onSendDataAction(action, request);
  }

  // The system's network activity indicator as the channels set it (on after a sent
  // request, off at an answer or a failure) and the application icon badge number.
  static bool networkActivityIndicatorVisible();
  static void setNetworkActivityIndicatorVisible(bool visible);
  static int applicationIconBadgeNumber();
  static void setApplicationIconBadgeNumber(int number);

 private:
  qmxMoblieStockComm() = default;
  void init();
  // Makes the socket when there is none; true when this call made it.
  bool ensureSocket();
  // Starts the new socket's connection; the result of its onConnect.
  bool connectNewSocket();
  void onAnswerEvent(const qmxSocketEventRecord& record, uintptr_t address);
  void onFailEvent(uintptr_t record);
  void onConnectedEvent();
  // Calls `call` on every observer listed when the fan-out starts and still listed at its
  // turn; with `whileActive` it stops as soon as the channel is no longer active.
  void fanOut(bool whileActive, const std::function<void(qmxSocketDataDelegate&)>& call);
  void onRequestTimerChanged();

  std::atomic<int> ntranstype_{2};
  std::atomic<bool> bCanSend_{true};
  std::atomic<double> fTimeCount_{1.0};
  std::atomic<bool> bOpenSSL_{false};

  mutable std::mutex mutex_;
  std::shared_ptr<qmxGCDDataSocket> socket_;                    // guarded by mutex_
  std::vector<std::shared_ptr<qmxSocketDataDelegate>> ayObjList_;  // guarded by mutex_
  // Moved (under mutex_) whenever an observer leaves ayObjList_: while it stays put, every
  // observer of a fan-out's snapshot is still listed.
  std::atomic<uint64_t> removals_{0};
  std::shared_ptr<platform::DispatchTimer> sendTimer_;            // guarded by mutex_

  uint64_t requestTimerToken_ = 0;
};
