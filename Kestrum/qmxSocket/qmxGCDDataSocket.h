#pragma once
// qmxGCDDataSocket: the connection of one channel to its server. It packs requests
// (qmxRequestPacket.h) and writes them on a TCP socket, or, with g_nConnectType 2 (a proxy
// is on), posts each packet over HTTP; it frames and unpacks the answers
// (qmxAnswerFraming.h, qmxAnswerUnpack.h) and reports every event to its delegate, the
// channel, on the main thread (qmxSocketDataDelegate::OnCommNotify with a
// qmxSocketEventRecord). It keeps the link alive with a heartbeat, reconnects after a
// failure (the same server once, then the next one through "QMXNotifi_OnGetServerAddPort")
// and writes the packet kept for resending again after a reconnection.
//
// Connection states (sessionflag):
//   1 idle  2 no server / HTTP answer done  4 connecting, or HTTP request in flight
//   8 data received  16 failed  +32 reconnect requested
// Heartbeat: on every connection of an exchange link in socket mode (not for the
// load-balancing kind 8) a heartbeat request goes out at once and then every 60 s; at each
// one, more than 120 s without received data (or since the link came up) reconnects.
// Frame progress: an answer frame that is open (its first bytes read, not all of it) must
// keep receiving at least "qmxapp_minframebytespersecond" (table "qmxappsys", default 1024)
// bytes per second, averaged over each kFrameProgressWindow seconds from when it opened; a
// window with less, or with nothing at all, drops the link through the usual failure path.
// So a peer that stops inside a frame, or dribbles one (which keeps the heartbeat's dead
// check content), loses the link within two windows. A setting of 0 keeps only "nothing at
// all". Socket mode only: an HTTP answer arrives whole.
// Reconnecting: an attempt that follows a failed one starts no earlier than 1 s after it,
// so servers that all refuse at once are not retried in a tight loop. A marked packet is
// written again on every new link it was not already queued on, and is kept until the
// answer echoing its request key arrives (until its write completes when it has no key), so
// a link that dies before answering costs no marked request. An answer to the kept packet
// that fails its checks (cipher, inflation) drops the link, so the packet goes out again.
//
// Ownership: the channel owns the socket; the socket holds the delegate weakly. The TCP
// socket, the queue "com.qmx.mobnet.<kind>" and the heartbeat timer belong to this object;
// their callbacks hold it weakly, so nothing is called once it is gone.
//
// Threads: TCP callbacks, framing, unpacking and the heartbeat run as work of the socket's
// queue; events are handed to the main thread in order, one at a time, and the queue waits
// while the channel handles each of them, except the report of a write, which it only queues
// there, and not even that for a delegate that takes no write reports (the channel: a
// written request means nothing to it until its answer comes). A read that holds exactly
// one small answer frame, arriving while the queue is idle, is taken in on the network
// thread as the queue's work and its answer handed to the main thread from there (the
// queue holding still until it has been handled), which spares a thread hand-off per
// answer. Sends come from any thread. isConnected reads an atomic, so
// any thread may ask at any time, also while the main thread is handling one of this
// socket's events.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "Kestrum/qmxSocket/qmxAnswerError.h"
#include "Kestrum/qmxSocket/qmxKeptPackage.h"
#include "Kestrum/qmxSocket/qmxSendPackageWriter.h"
#include "Kestrum/qmxSocket/qmxSendTag.h"
#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "Kestrum/qmxSocket/qmxSocketEventRecord.h"
#include "platform/core/Clock.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/net/AsyncSocketDelegate.h"
#include "platform/net/HttpClient.h"

class qmxAnswerFraming;
class qmxAnswerUnpack;
namespace platform {
class AsyncSocket;
class DispatchQueue;
class DispatchTimer;
}  // namespace platform

class qmxGCDDataSocket : public platform::Object,
                         public platform::AsyncSocketDelegate,
                         public qmxSendPackageWriter {
 public:
  QMX_OBJECT(qmxGCDDataSocket, platform::Object)

  static constexpr uint32_t kStateIdle = 1;
  static constexpr uint32_t kStateNoServer = 2;
  static constexpr uint32_t kStateConnecting = 4;
  static constexpr uint32_t kStateData = 8;
  static constexpr uint32_t kStateFailed = 16;
  static constexpr uint32_t kStateReconnect = 32;

  static constexpr double kOnlineInterval = 60;       // heartbeat period, seconds
  static constexpr double kOnlineDeadAfter = 120;     // no data for longer: reconnect
  static constexpr double kConnectTimeout = 6;
  static constexpr double kJHConnectTimeout = 3;      // load-balancing kind (bit 8)
  static constexpr double kHttpTimeout = 5;
  // Least time between the start of a connection attempt and the next one while the first
  // has already failed, so servers that all refuse at once are not retried in a tight loop.
  static constexpr double kFailureRetrySpacing = 1;
  static constexpr double kFrameProgressWindow = 60;
  static constexpr std::string_view kMinFrameRateKey = "qmxapp_minframebytespersecond";
  static constexpr uint32_t kDefaultMinFrameRate = 1024;

  static constexpr const char* kHttpUserAgent = "Nolia6230i/2.0 (03.25) Profile/MIDP-2.0 Configuration/CLDC-1.1";

  // init / initWithdelegate: / initwithHost:withPort:TransType:delegate:. Send tag 1, state
  // 1, retry count 0, no TCP socket, last data time now. The queue is made by setTransType
  // (or at first need, labelled with the kind then set).
  static std::shared_ptr<qmxGCDDataSocket> create();
  static std::shared_ptr<qmxGCDDataSocket> create(std::weak_ptr<qmxSocketDataDelegate> delegate);
  static std::shared_ptr<qmxGCDDataSocket> create(std::string host, int32_t port, int32_t kind,
                                                  std::weak_ptr<qmxSocketDataDelegate> delegate);
  ~qmxGCDDataSocket() override;

  // ---- settings ----
  // Sets the kind; makes the queue "com.qmx.mobnet.<kind>" when there is none.
  void setTransType(int32_t kind);
  void setDelegate(std::weak_ptr<qmxSocketDataDelegate> delegate);
  // A non-empty host and a positive port replace the current ones; the retry count becomes
  // 1. Never connects.
  void setHost(std::string_view host, int32_t port);
  // HTTP mode posts to "https" instead of "http".
  void setSSL(bool ssl) { bssl_ = ssl; }
  int getnTranstype() const override { return ntranstype_.load(); }
  bool IsExchange() const { return getnTranstype() != 0; }
  // No TCP socket, or it is neither connecting nor connected.
  bool isDisConnected() const;
  // The state is exactly 8 (data received). Any thread, never blocks.
  bool isConnected() const { return sessionflag_.load() == kStateData; }
  std::string hostname() const;
  void setHostname(std::string_view host);
  int32_t hostport() const;
  void setHostport(int32_t port);
  uint32_t sessionflag() const { return sessionflag_.load(); }
  int32_t recount() const { return recount_.load(); }
  // Bytes read and taken in (framed, answers handed on) on the current link, socket mode;
  // any thread.
  uint64_t receivedBytes() const { return receivedBytes_.load(); }
  // The configured floor (kMinFrameRateKey) in bytes per second; the default when it is
  // missing or not a number.
  static uint32_t minFrameBytesPerSecond();
  int64_t sendtag() const { return sendtag_.current(); }

  // ---- connection control ----
  // Starts a connection (socket mode) or gets ready (HTTP mode, reported at once as
  // connected). False with connection type 0 (nothing changes), without a usable server
  // (state 2), or when the attempt cannot start.
  bool onConnect();
  // Drops a live connection (its failure path reconnects) or starts one; true when either
  // began.
  bool onDisReconnect();
  // State 1 and the connection closed: its failure path neither retries nor fails over.
  void onDisConnect();
  // Stops the heartbeat and every callback; state 1. The connection closes when this object
  // goes away.
  void freeDataSocket();
  // Drops the packet kept for resending; 0.
  int64_t onCancelSendData();
  // A repeating heartbeat timer on the queue, first after `seconds`; only when there is
  // none and `seconds` is not negative.
  void setupOnlineTimerWithTimeout(double seconds);
  void endOnlineTimer();

  // ---- sending ----
  // Packs the dictionary ("|"-separated field list and defaults) and hands the packet on;
  // the send tag, or 0 when nothing was handed on.
  int64_t onSendData(std::string_view fieldList, std::string_view defaults, platform::Dictionary& dict);
  // Hands a packet to the transport: the send tag, or 0. A packet marked `reSend` is kept
  // and written again after a reconnection unless the connection it was queued on is the
  // one that comes up.
  int64_t SendDataToSocket(const platform::Data& packet, bool reSend);
  // Socket mode: writes the packet under the tag (the tag), or starts a connection (0).
  int64_t onSendHostData(const platform::Data& packet, int64_t tag) override;
  uint64_t writerIdentity() const override { return objectId(); }

  // ---- platform::AsyncSocketDelegate (on the queue) ----
  void socketDidConnect(const std::shared_ptr<platform::AsyncSocket>& socket, const std::string& host,
                        uint16_t port) override;
  void socketDidReadData(const std::shared_ptr<platform::AsyncSocket>& socket, const platform::Data& data,
                         int64_t tag) override;
  // Network thread, as the queue's work: a read that is one whole small answer frame.
  bool socketDidReadDataInline(const platform::Data& data, int64_t tag) override;
  void socketDidWriteData(const std::shared_ptr<platform::AsyncSocket>& socket, size_t length,
                          int64_t tag) override;
  void socketDidDisconnect(const std::shared_ptr<platform::AsyncSocket>& socket, platform::SocketError error) override;

 private:
  qmxGCDDataSocket() = default;

  std::shared_ptr<platform::DispatchQueue> queue();
  // Starts a connect on the TCP socket; mutex_ held. False when it cannot start.
  bool startAttemptLocked(const std::string& host, int32_t port);
  void startPendingAttempt();
  // Runs `fn` on the queue: inline when already there, else by a synchronous hand-over.
  void onQueue(const std::function<void()>& fn);

  void ConnectSucess();
  void SessionConnected();
  void ConnectFail();
  // The retry at the same server or the server switch after a failure.
  void reconnectAfterFailure();
  bool reconnectWanted() const;
  void doOnlineTimeOut();
  void SendOnline();
  void checkOnline();
  void SendDataSucess(int64_t tag, size_t length);
  // An answer record arrived: the kept packet whose request key it echoes is served.
  void answerArrived(std::span<const uint8_t> record);
  // The frame body failed to unpack and echoes the kept packet's request key.
  bool unreadableAnswerToKept(qmxAnswerError unpacked, std::span<const uint8_t> body) const;
  // Event 128 for a frame body that failed to unpack but names its request.
  void tellUnreadable(qmxAnswerError unpacked, std::span<const uint8_t> body);
  void setState(uint32_t state);
  // State 8 for a received frame, unless the owner closed the link meanwhile.
  void markDataReceived();
  // Wakes a sender waiting for its HTTP answer to start.
  void notifyStateChanged();

  // Writes on the current connection under mutex_ held by the caller; false when there is
  // no live connection. `sentAtOnce` (when given) is set when the system took the packet in
  // full at once and no report follows: the caller then reports it (packetWritten) once
  // mutex_ is released. That happens only while nobody takes write reports.
  bool writeLocked(const platform::Data& packet, int64_t tag, bool* sentAtOnce = nullptr);
  // A packet went out in full: what its write report does.
  void packetWritten(int64_t tag, size_t length);

  void ReceiveData(std::span<const uint8_t> bytes);
  // Main thread, for the queue: the answer taken in on the network thread, then the next read.
  void deliverInlineAnswer(const platform::Data& record);
  // After a read (on the queue): starts, feeds or ends the open frame's progress window.
  void watchFrameProgress(size_t bytesRead);
  void startFrameWindow();
  void checkFrameProgress(uint64_t window);
  void endFrameWatch();
  // Drops the connection through the usual failure path (an answer over its cap).
  void dropConnection();

  bool SendHttpData(const platform::Data& packet);
  void onHttpResponse(const platform::HttpClient::Response& response);
  void waitForHttpAnswer();

  void SendMessageEvent(int64_t code);
  void SendMessageEvent(int64_t code, int64_t status, uint64_t total, uint64_t transmitted,
                        std::span<const uint8_t> data, platform::Data* takeable = nullptr);
  void SendMessage(int64_t code, const qmxSocketEventRecord& record);

  std::atomic<int32_t> ntranstype_{0};
  std::atomic<bool> bssl_{false};
  std::atomic<uint32_t> sessionflag_{kStateIdle};
  std::atomic<int32_t> recount_{0};
  std::atomic<bool> freed_{false};
  // Time of the last received data (the clock's monotonic time), or of the last connect.
  std::atomic<platform::Clock::Duration::rep> theOnlineDate_{0};
  qmxSendTag sendtag_{1};
  qmxKeptPackage sendpack_;

  mutable std::mutex mutex_;
  std::string hostname_;                                   // guarded by mutex_
  int32_t hostport_ = 0;                                   // guarded by mutex_
  std::weak_ptr<qmxSocketDataDelegate> delegate_;          // guarded by mutex_
  std::shared_ptr<platform::DispatchQueue> dataSocketQueue_;  // guarded by mutex_
  std::shared_ptr<platform::AsyncSocket> socket_;          // guarded by mutex_
  std::shared_ptr<platform::DispatchTimer> onlineTimer_;   // guarded by mutex_
  uint64_t connection_ = 0;        // connection attempts started; guarded by mutex_
  uint64_t keptOnConnection_ = 0;  // the attempt the kept packet was queued on; guarded by mutex_
  std::string keptKey_;            // request key of the kept packet ("": none); guarded by mutex_
  // keptKey_ is not empty: set with it under mutex_, read without it by the write report,
  // which so never waits for a sender that holds mutex_ across its write.
  std::atomic<bool> keptAwaitsAnswer_{false};
  // The delegate takes write reports (qmxSocketDataDelegate::wantsWriteReports); set with it.
  std::atomic<bool> writeReportsWanted_{true};
  platform::Clock::TimePoint lastAttemptAt_{};             // guarded by mutex_
  bool attemptPending_ = false;  // a spaced attempt waits to start; guarded by mutex_

  // Receive state; touched on the queue only.
  // Shared so that a frame loop keeps its framing while a nested step drops the member.
  std::shared_ptr<qmxAnswerFraming> framing_;
  std::unique_ptr<qmxAnswerUnpack> unpack_;
  std::unique_ptr<qmxAnswerUnpack> inlineUnpack_;  // for reads taken in on the network thread
  uint64_t frameWindow_ = 0;          // the open frame's current window (0: none)
  uint64_t frameWindowSerial_ = 0;
  uint64_t frameWindowBytes_ = 0;     // bytes read in it
  uint32_t frameFloor_ = 0;           // the floor, read when the window opened
  platform::Clock::TimerId frameCheck_ = 0;
  std::atomic<uint64_t> receivedBytes_{0};

  std::mutex httpMutex_;
  std::condition_variable httpCv_;  // signalled when an HTTP request leaves state 4
};
