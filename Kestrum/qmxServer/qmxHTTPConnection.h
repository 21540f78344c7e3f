// routing interface ready
#pragma once
// qmxHTTPConnection: serves one client socket accepted by a local HTTP server. It gathers
// requests (keep-alive, one at a time), checks version, method, Host and the page access
// rules, answers conditional requests for cached web files with 304, answers web files kept
// in memory (qmxHTTPPageCache) on its own queue, and hands every other request to the
// routing operation dataFormethod (qmxHTTPConnectionRouting.cpp). Every reply goes through
// writeReply, but a page's long reply to an answer: writeReplyStream sends its header and
// first chunk, and each next chunk once the socket reports the one before written
// (kWriteChunkTag); the last ends the request as writeReply's write does.
//
// Every request gets exactly one reply. The rules for the routing operation:
// - It returns what it did (qmxRouteResult). kReplied: a reply was written, or a pending
//   answer, time-out or download will write one. kNothing: nothing was and nothing will be
//   written; the connection then writes the error object with ERRORNO "-1". kNoWebFile: a
//   web file that cannot be produced (no server address); the connection writes the 404
//   page.
// - doReplyDataToServer never leaves a request unanswered: an object the JSON writer does
//   not take (null, a plain string or number) is replaced by the error object -1, and the
//   call returns false.
// - responseBlock with status 200 and no body writes the 404 page.
// - Replies beyond the first for one request are dropped (a late answer after a time-out).
//
// Threads: socket events, the routing operation and the local commands run on the server's
// connection queue (a request that arrives while that queue is idle is served on the network
// thread as its work; a channel send that may wait goes back to the queue); answers
// arrive on the main thread, time-outs on a global queue, downloads on their own queue. The
// reply operations may be called from any thread; one made while the connection queue is
// idle is written, and its request ended, on the calling thread as that queue's work.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kestrum/qmxServer/qmxHTTPReply.h"
#include "Kestrum/qmxServer/qmxHTTPSendDataDelegate.h"
#include "platform/core/Clock.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/net/AsyncSocketDelegate.h"

namespace platform {
class AsyncSocket;
class DispatchQueue;
class HttpRequestGatherer;
struct HttpGatheredRequest;
}  // namespace platform
class qmxAnswerJsonStream;
class qmxHTTPConfig;
class qmxHTTPSendData;
class qmxMoblieStockComm;

class qmxHTTPConnection : public platform::Object,
                          public platform::AsyncSocketDelegate,
                          public qmxHTTPSendDataDelegate {
 public:
  QMX_OBJECT(qmxHTTPConnection, platform::Object)

  // Reply flags handed to responseBlock and through the download and back (qmxHTTPReply's).
  static constexpr int kReplyCachedFile = qmxHTTPReply::kFlagCachedFile;
  static constexpr int kReplyLocalLoad = qmxHTTPReply::kFlagLocalLoad;
  static constexpr int kReplyFullUrl = qmxHTTPReply::kFlagFullUrl;
  static constexpr int kReplyCacheHeaders = qmxHTTPReply::kFlagCacheHeaders;
  static constexpr int kReplyDynamic = qmxHTTPReply::kFlagDynamic;
  static constexpr int kReplyGzip = qmxHTTPReply::kFlagGzip;
  static constexpr int kReplySkinFile = qmxHTTPReply::kFlagSkinFile;

  // Socket tags: reads of request bytes, writes of replies (the last or only write of one),
  // writes of a reply sent in chunks that more chunks follow.
  static constexpr int64_t kReadTag = 15;
  static constexpr int64_t kWriteTag = 30;
  static constexpr int64_t kWriteChunkTag = 31;
  // A page's reply to an answer longer than this is made and sent in chunks of
  // kReplyChunkBytes, each made once the one before is written: its text is never held
  // whole beside the answer.
  static constexpr size_t kStreamedReplyBytes = 256 * 1024;
  static constexpr size_t kReplyChunkBytes = 256 * 1024;
  // Time-out of a reply write, and of a client that sends nothing (idle keep-alive, or a
  // request that stalls half-way). A request head must also be complete within
  // qmxHTTPServer::headTimeoutSeconds() of its first byte, however slowly it trickles in.
  static constexpr double kWriteTimeoutSeconds = 30;
  static constexpr double kIdleTimeoutSeconds = 60;

  // What the routing operation did with a request (see the rules above).
  enum class qmxRouteResult {
    kReplied = 0,  // written, or will be written by a pending answer, time-out or download
    kNothing,      // nothing written: the connection writes the error object -1
    kNoWebFile,    // a web file that cannot be produced: the connection writes the 404 page
  };

  // A connection for an accepted socket (owned from now on) and its server's record (kept
  // for the connection's life). The socket's events run on the record's queue, or on a
  // queue of the connection's own when the record has none.
  static std::shared_ptr<qmxHTTPConnection> create(std::shared_ptr<platform::AsyncSocket> socket,
                                                   std::shared_ptr<qmxHTTPConfig> config);
  ~qmxHTTPConnection() override;

  // Issues the first read (once).
  void start();
  // Closes the socket; the disconnect posts "HTTPConnectionDidDie". Asynchronous.
  void stop();

  // For the server's choice of a connection to close for a newcomer. 0 while a request is
  // in progress (its bytes being looked at, gathered and not yet answered, its reply being
  // written, or its answer awaited); otherwise a number that grows with the moment the connection began to wait
  // without one (opened, reply written, or its request ended without a reply), so the
  // smallest has waited longest.
  uint64_t waitingSince() const;
  // Closes the connection if it still waits since `since`; false when a request began
  // meanwhile (it is then left alone).
  bool closeIfWaitingSince(uint64_t since);
  // The client has sent bytes the connection has not looked at yet, and nothing of a
  // request was pending before them: most likely a whole request on its way in (a
  // newcomer's first one among them), unlike the next bytes of a request that trickles.
  bool isRequestArriving() const;

  // ---- Routing (qmxHTTPConnectionRouting.cpp) ----
  // `path` is URL-decoded, `query` still encoded (text after the first "?"), `body` the
  // POST body or nothing, `urlEncoded` from the Content-Type, `flags` the reply flags.
  qmxRouteResult dataFormethod(std::string_view method, std::string_view path, std::string_view query,
                               const std::optional<platform::Data>& body, bool urlEncoded, int flags);
  qmxRouteResult dataFormethod(std::string_view method, std::string_view path, std::string_view query,
                               bool urlEncoded, int flags);
  qmxRouteResult dataFormethod(std::string_view method, std::string_view path, bool urlEncoded, int flags);
  // True for the lower paths whose body is opened and whose token type is read.
  bool bDealParamValue(std::string_view lowerPath) const;
  // The default link type (a session index) of a session kind.
  int getReqLinkType(int session) const;
  // Fills the send dictionary of a forwarded request from the query and body dictionaries.
  void OnDealRequestData(platform::Dictionary& sendValue, const platform::Dictionary& param,
                         const platform::Dictionary* post, int tokenType);
  // "/reqreadfile" and "/reqsavefile" on the decoded query ("name=<file>").
  std::optional<platform::Data> reqReadFile(std::string_view decodedQuery);
  bool reqSaveFile(std::string_view decodedQuery, const std::optional<platform::Data>& data);
  // qmxHTTPSendDataDelegate: a server answer (parsed answer address, event record address)
  // for this connection's forwarded request; 1 when it was handled.
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam, const platform::Dictionary& sendData) override;

  // ---- Replies (qmxHTTPConnection.cpp) ----
  // Writes `object` (a dictionary or array) as the JSON reply: status 200, "POST", flags
  // 0x10, "application/json;charset=utf-8". Anything else is replaced
  // by the error object -1 and false comes back.
  bool doReplyDataToServer(const platform::Value& object);
  // The error object {"ERRORNO": "<errorNo>"[, "ERRORMESSAGE": message]} as the JSON reply.
  void doReplyErrToServer(int errorNo, std::optional<std::string_view> message = std::nullopt);
  // qmxHTTPSendDataDelegate: type 0 (time-out) or 1 (channel failure, refused send) writes the
  // error object -100 with an empty message; other types write nothing.
  void onSenddataError(const platform::Dictionary* sendData, int type) override;
  // Writes one reply to the current request. Status 200 without a body becomes the 404
  // page; "HEAD" writes the header alone.
  void responseBlock(int status, std::string_view method, std::optional<platform::Date> date,
                     std::optional<platform::Data> body, int flags, std::string_view contentType);
  // The same for a body that begins with `room` bytes left for the header
  // (qmxHTTPReply::buildAroundBody): a large answer's text is sent from where it was written.
  void responseAroundBody(int status, std::string_view method, std::optional<platform::Date> date,
                          platform::Data body, size_t room, int flags, std::string_view contentType);
  // A page's JSON reply to an answer (status 200, "POST", command flags, JSON type), made
  // from `text` as it is sent: in chunks when it is longer than kStreamedReplyBytes.
  void responseJsonStream(std::optional<platform::Date> date, qmxAnswerJsonStream text);

  const std::shared_ptr<qmxHTTPConfig>& config() const { return config_; }
  // The session kind of the connection's server.
  int getReqSession() const;

  // Number of the latest forwarded request, 1..65534 (the router counts it up on the
  // connection queue; answers compare it on the main thread).
  std::atomic<int> _nqmxReq{0};

  // AsyncSocketDelegate (connection queue).
  void socketDidReadData(const std::shared_ptr<platform::AsyncSocket>& socket, const platform::Data& data,
                         int64_t tag) override;
  bool socketDidReadDataInline(const platform::Data& data, int64_t tag) override;
  void socketDidWriteData(const std::shared_ptr<platform::AsyncSocket>& socket, size_t length,
                          int64_t tag) override;
  void socketDidDisconnect(const std::shared_ptr<platform::AsyncSocket>& socket,
                           platform::SocketError error) override;

 protected:
  qmxHTTPConnection(std::shared_ptr<platform::AsyncSocket> socket, std::shared_ptr<qmxHTTPConfig> config);
  // Attaches the socket's delegate; called by create() once the object is shared.
  virtual void init();

 private:
  // Dispatches the gathered requests one at a time; called on the connection queue.
  void serveNext();
  void serveOne();
  void takeBytes(const platform::Data& data);
  // The current reply went out in full (connection queue). `mayServe` false: the queue's
  // work runs on a borrowed thread, so a next request already gathered is served by the
  // queue itself.
  void replyWritten(bool mayServe = true);
  void replyToHTTPRequest(const platform::HttpGatheredRequest& request);
  // Hands a checked request to the routing operation and answers what it left unanswered.
  void route(std::string_view method, std::string_view path, std::string_view query,
             const std::optional<platform::Data>& body, bool urlEncoded, int flags);
  // Sends a page's request on its channel; a refused send answers the page (-100).
  void sendToChannel(qmxHTTPSendData& sender, const std::shared_ptr<qmxMoblieStockComm>& channel);
  // A reply that needs no routing (status, empty body) for a request refused early.
  void replyStatus(int status, int version, bool closeAfter);
  // A 403 whose text body tells the client why (HTTP/1.0; the header alone for HEAD).
  void replyRefused(std::string_view method, std::string_view why);
  // Takes the current request's one reply for the caller; false when it is not to be
  // written (answered already, no request, the connection closed).
  bool claimReply(bool closeAfter);
  // Writes serialised reply bytes for the current request, once.
  void writeReply(platform::Data bytes, bool closeAfter);
  // The same for a reply whose first bytes are `first` and whose rest is made from `rest`
  // chunk by chunk as the socket takes them.
  void writeReplyStream(platform::Data first, std::unique_ptr<qmxAnswerJsonStream> rest);
  // Takes over the rest of the reply and writes from `bytes` on (connection queue's work).
  void startReplyStream(platform::Data& bytes, std::unique_ptr<qmxAnswerJsonStream>& rest, bool mayServe);
  // Writes `bytes` and every next chunk the socket takes at once; the last ends the request.
  void writeReplyChunks(platform::Data bytes, bool mayServe);
  // The same for bytes the caller keeps, copied only if they must wait; `owned`, when given,
  // holds them and may be taken instead.
  void writeReply(std::span<const uint8_t> bytes, platform::Data* owned, bool closeAfter);
  // A 200 reply with `body`, built in the calling thread's kept room.
  void replyWithBody(std::string_view method, std::span<const uint8_t> body, int flags, std::string_view contentType);
  // Answers a GET or HEAD of a web file from qmxHTTPPageCache; false when the page is not
  // kept (the routing then serves it).
  bool replyFromPageCache(std::string_view method, std::string_view lowerPath, std::string_view ifNoneMatch);
  // The fields the connection adds to a reply (the page cookie of a signed page load).
  std::vector<std::pair<std::string, std::string>> extraFields(int status, bool hasBody);
  void logReplyHeader(std::string_view method, std::span<const uint8_t> bytes) const;
  // A request is in progress from now on; false when the server closed the connection for
  // a newcomer first.
  bool beginRequest();
  // The connection waits without a request in progress from now on.
  void beginWaiting();
  // Received bytes are about to be looked at: until endLook the connection counts as
  // serving, so it is never closed for a newcomer with a request in hand. endLook(false)
  // (no request in them) puts it back in its place among the waiting ones. Connection
  // queue only.
  void holdWhileLooking();
  void endLook(bool requestFound);
  // Reads the next bytes unless a read is pending.
  void readMore();
  // The idle time-out (connection queue only): it fires now and then and closes a
  // connection that waits without a request in progress and received nothing for
  // kIdleTimeoutSeconds, so no timer is set and cancelled for each request.
  void armIdleTimer(platform::Clock::TimePoint deadline);
  void idleTimerFired();
  // The head deadline (connection queue only).
  void armHeadTimer();
  void cancelHeadTimer();
  void headTimerFired(uint64_t round);

  std::shared_ptr<platform::AsyncSocket> asyncSocket_;
  std::shared_ptr<qmxHTTPConfig> config_;
  std::shared_ptr<platform::DispatchQueue> connectionQueue_;
  std::unique_ptr<platform::HttpRequestGatherer> request_;  // bytes of requests not yet served
  // The request being served, gathered into the same storage each time (connection queue).
  std::unique_ptr<platform::HttpGatheredRequest> gathered_;

  static constexpr uint64_t kClosedForNewcomer = UINT64_MAX;
  std::atomic<uint64_t> waitingSince_{0};  // see waitingSince(); kClosedForNewcomer once chosen
  uint64_t heldSince_ = 0;  // the waiting place set aside while bytes are looked at; connection queue only
  std::atomic<bool> started_{false};
  std::atomic<bool> readPending_{false};
  std::atomic<uint64_t> bytesSeen_{0};  // bytes handed to the gatherer
  std::atomic<bool> partialRequest_{false};  // the gatherer holds part of a request
  // A reply up to this size is followed at once by the read for the next request.
  static constexpr size_t kReadAheadReplyBytes = 64 * 1024;
  platform::Clock::TimePoint lastActivity_{};  // bytes read or reply written; connection queue only
  uint64_t idleTimer_ = 0;          // connection queue only
  double headTimeoutSeconds_ = 0;
  uint64_t headTimer_ = 0;          // the armed head deadline's timer; connection queue only
  uint64_t headRound_ = 0;          // counts arming and cancelling, so a late firing is ignored
  // The rest of a reply being sent in chunks (connection queue only); let go, and the answer
  // it is made from with it, once its last chunk is made or the socket closes.
  std::unique_ptr<qmxAnswerJsonStream> replyStream_;
  bool serving_ = false;            // serveNext is running; connection queue only
  bool serveAgain_ = false;         // a request ended during it: serve the next one
  bool onNetworkThread_ = false;    // serving a read taken in on the network thread

  // The reply state (replies come from any thread). A reply's decision to go out reads busy_,
  // replied_ and closed_ together under replyMutex_, and so does the start of a request that
  // sets them. The rest is lock-free: busy_ and setCookie_ are written on the connection queue
  // only, which reads them without the lock; busy_ is cleared there once the reply is out, when
  // replied_ already turns every other reply away; closed_ never goes back to false.
  std::mutex replyMutex_;
  std::atomic<bool> busy_{false};       // a request is dispatched and its reply not yet written
  bool replied_ = false;                // the current request has its reply (replyMutex_)
  std::atomic<bool> setCookie_{false};  // the current request was a correctly signed page load
  std::atomic<bool> closed_{false};     // the socket disconnected, or closes after this reply
};
