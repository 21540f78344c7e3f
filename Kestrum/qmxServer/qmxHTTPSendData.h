#pragma once
// qmxHTTPSendData: carries one request of a web page to a server channel and waits for its
// answer. It registers as an observer of the channel, sends the request dictionary under its
// "Action", picks its own answer out of every answer of the channel by the request key in
// "Reqno", and reports exactly one outcome to its delegate: the answer, the time-out, or a
// connection failure of the channel. A refused send reports nothing; its caller answers.
//
// States (nSendRecv): 0 created, 1 waiting, 2 ended. The request is waiting (registered, its
// time-out armed) before the request goes out, so an answer that comes back while the send
// call is still returning is recognised. Whichever of answer, time-out and failure comes
// first ends the request in one step under the object's lock; the others then find it ended
// and do nothing. A time-out or failure met while the send call is still running is handed
// out by the sender once the call returns, and dropped when the channel refused the request
// (the caller then reports the refusal), so even then there is one outcome.
//
// Ownership: the creator keeps no reference. While waiting, the channel's observer list and
// the time-out's handler keep the object alive, and the object keeps its delegate alive (a
// page's connection stays until its request has ended); all of these go at the end.
//
// Threads: sending on the caller's thread (a connection queue's work for page requests,
// which may run on the network thread unless the channel goes through a proxy); answers
// and failure events on the main thread; the time-out on the global queue, where its
// notification and onSenddataError then run.
//
// Notification "QMXNotifi_OnFinishLoad" (default centre, sender this object): object
// "ShowIndicator=1" once the request went out, no object when it ended after that.
//
// The page's reply to an answer (pageReplyBody) is the answer's JSON text, written in one
// pass from its fields and capped by the setting "qmxapp_maxpagereplybytes" (table
// "qmxappsys", bytes, default 16 MiB): a page never gets, and the client never builds, a
// larger reply. Above the cap, and for an answer without fields, the page gets the error
// object with ERRORNO "-1" (not "-100", on which pages retry). For an answer held shared
// (pageReplyStream) the same text is made chunk by chunk as the connection sends it, so a
// long one is never held whole beside its answer.
//
// While it waits, the request's key is listed in qmxAnswerLimits with the page's reply cap,
// so an answer whose body is larger is never inflated: the socket reports it unreadable
// (event 128), and the page gets -1 at once, as for any answer above its cap. An answer
// that cannot be unpacked (it does not decipher, or does not inflate to its announced
// length) but still names this request ends it at once with what the time-out would have
// reported (onSenddataError with 0): the page does not wait the time-out for it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrum/qmxServer/qmxHTTPSendDataDelegate.h"
#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/Clock.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

class qmxAnswerJsonStream;
class qmxMoblieStockComm;
class qmxNewMSParse;

class qmxHTTPSendData : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(qmxHTTPSendData, platform::Object)

  static constexpr std::string_view kOnFinishLoad = "QMXNotifi_OnFinishLoad";
  static constexpr std::string_view kShowIndicator = "ShowIndicator=1";
  static constexpr double kDefaultTimeout = 30;
  static constexpr std::string_view kMaxPageReplyBytesKey = "qmxapp_maxpagereplybytes";
  static constexpr size_t kDefaultMaxPageReplyBytes = 16u * 1024 * 1024;
  // The content type of a page's JSON reply.
  static constexpr std::string_view kJsonContentType = "application/json;charset=utf-8";

  enum State { kCreated = 0, kWaiting = 1, kEnded = 2 };

  // initWithSendData: keeps the dictionary; no channel, no delegate, state 0.
  static std::shared_ptr<qmxHTTPSendData> create(platform::Dictionary sendData);
  ~qmxHTTPSendData() override;

  // The delegate, kept alive from the send until the request ends.
  void setQmxdelegate(std::weak_ptr<qmxHTTPSendDataDelegate> delegate);
  // The request as sent (with "Action", "Reqno" and the channel's header fields).
  platform::Dictionary sendData() const;
  int nSendRecv() const;

  // socketSendData:withtimeout: with 30 seconds.
  uintptr_t socketSendData(const std::shared_ptr<qmxMoblieStockComm>& channel);
  // The channel's send tag, 0 when nothing was sent (empty dictionary, no channel, no
  // "Action", already sent once, or the channel refused). A time-out of 1 second or less
  // counts as 30 seconds.
  uintptr_t socketSendData(const std::shared_ptr<qmxMoblieStockComm>& channel, double seconds);

  // Class operations: store the action as "Action" (empty ignored), make an object with the
  // dictionary and the delegate, and send it (a time-out of 0 gives 30 seconds).
  static uintptr_t socketSendData(const std::shared_ptr<qmxMoblieStockComm>& channel, std::string_view action,
                                  platform::Dictionary sendData, std::weak_ptr<qmxHTTPSendDataDelegate> delegate);
  static uintptr_t socketSendData(const std::shared_ptr<qmxMoblieStockComm>& channel, double seconds,
                                  std::string_view action, platform::Dictionary sendData,
                                  std::weak_ptr<qmxHTTPSendDataDelegate> delegate);

  // The configured cap on a page's reply (kMaxPageReplyBytesKey), or the default when it is
  // missing or not a positive number.
  static size_t maxPageReplyBytes();
  // The body of the page's reply to an answer (see above). With log bit 4 it is traced with
  // its secrets masked.
  // `room`: bytes left in front of it for the reply's header (qmxHTTPReply::buildAroundBody).
  static platform::Data pageReplyBody(const qmxNewMSParse& answer, size_t room = 0);
  // The same body made chunk by chunk as it is sent (the error object held whole), for an
  // answer held shared: it stays until the last chunk is made.
  static qmxAnswerJsonStream pageReplyStream(const std::shared_ptr<const qmxNewMSParse>& answer);

  // Ends a waiting request without answer: type 0 time-out, 1 connection failure.
  void endsendTimer(int type);

  // ---- qmxSocketDataDelegate ----
  // 1 when the answer (a qmxNewMSParse address) was this request's, else 0.
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  // Event 8 (connection failed) ends the request with type 1; event 128 (an unreadable
  // answer naming this request) ends it at once (see above). Returns 0.
  uintptr_t OnNotify(uintptr_t wParam, uintptr_t lParam) override;

 private:
  // What the one caller that ends a request takes over from it.
  struct Ending {
    bool won = false;       // this caller ended the request
    bool duringSend = false;  // the send call is still running: the sender finishes the end
    platform::Clock::TimerId timer = 0;
    std::shared_ptr<qmxHTTPSendDataDelegate> delegate;
    std::shared_ptr<qmxMoblieStockComm> channel;
    platform::Dictionary sendData;  // a copy, taken only while the send call is running
  };

  explicit qmxHTTPSendData(platform::Dictionary sendData);

  // Ends the request with this answer (it is this request's): the delegate gets it. 1 when
  // this call ended the request.
  uintptr_t deliverAnswer(qmxNewMSParse& answer, uintptr_t lParam);
  void onUnreadableAnswer(uintptr_t lParam);
  // Takes the request's key out of qmxAnswerLimits, once.
  void forgetLimit();

  // Moves a waiting request to state 2, atomically; `answered` records an answer.
  Ending endWaiting(bool answered, std::optional<int> errorType);
  // The part of an end that follows the state change: timer, notification, delegate call,
  // unregistering. `errorType` nothing: the answer (delivered by the caller).
  void finishEnding(Ending& ending, std::optional<int> errorType);
  // The request as the delegate gets it at the end; the caller ended it (ending.won).
  const platform::Dictionary& sentData(const Ending& ending) const;
  // Arms the time-out, a clock entry on the global queue whose function keeps this object
  // alive until it runs or is cancelled. One that already left for its queue when the
  // request ended finds the request ended and does nothing.
  platform::Clock::TimerId makeTimer(double seconds);

  mutable std::mutex mutex_;
  platform::Dictionary sendData_;  // guarded by mutex_; fixed once the send call returned
  std::string reqno_;                                      // fixed before the send
  std::weak_ptr<qmxHTTPSendDataDelegate> qmxdelegate_;     // guarded by mutex_
  std::shared_ptr<qmxHTTPSendDataDelegate> heldDelegate_;  // while waiting; guarded by mutex_
  std::weak_ptr<qmxMoblieStockComm> mobilestock_;          // guarded by mutex_
  platform::Clock::TimerId sendTimer_ = 0;                 // guarded by mutex_
  int nSendRecv_ = kCreated;                               // guarded by mutex_
  bool sending_ = false;                   // the send call is running; guarded by mutex_
  bool answered_ = false;                  // guarded by mutex_
  std::optional<int> errorDuringSend_;     // guarded by mutex_
  std::atomic<bool> limitSet_{false};      // reqno_ is listed in qmxAnswerLimits
};
