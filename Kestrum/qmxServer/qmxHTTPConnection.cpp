#include "Kestrum/qmxServer/qmxHTTPConnection.h"

#include <sys/stat.h>

#include <charconv>

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/base/qmxStringPrivate.h"
#include "Kestrum/qmxServer/qmxHTTPConfig.h"
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "Kestrum/qmxServer/qmxHTTPReply.h"
#include "Kestrum/qmxServer/qmxHTTPServer.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/HttpReplyWriter.h"
#include "platform/net/HttpRequestGatherer.h"

namespace {

using platform::Data;
using platform::Value;

constexpr std::string_view kConnectionDidDie = "HTTPConnectionDidDie";
constexpr std::string_view kJsonContentType = "application/json;charset=utf-8";
// Room for a request body that a connection keeps from one request to the next.
constexpr size_t kKeptBodyBytes = 64 * 1024;

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

// Room for the replies built on a thread, kept from one reply to the next so a command's
// answer costs no allocation; a larger one is not kept for the life of the thread.
constexpr size_t kKeptReplyRoom = 16 * 1024;
thread_local Data t_replyRoom;
thread_local std::string t_jsonRoom;

// Takes a thread's kept room for one reply and gives it back after. A reply built on the
// same thread meanwhile (the next request served from inside a write) finds the room taken
// and makes its own.
template <class Room>
class BorrowedRoom {
 public:
  explicit BorrowedRoom(Room& kept) : kept_(kept), room_(std::move(kept)) {}
  ~BorrowedRoom() {
    if (room_.capacity() <= kKeptReplyRoom) kept_ = std::move(room_);
  }
  BorrowedRoom(const BorrowedRoom&) = delete;
  BorrowedRoom& operator=(const BorrowedRoom&) = delete;
  Room& operator*() { return room_; }

 private:
  Room& kept_;
  Room room_;
};

// Orders the moments connections begin to wait without a request in progress.
std::atomic<uint64_t> g_waitingOrder{0};

uint64_t nextWaitingOrder() { return ++g_waitingOrder; }

// The modification time of a stored file, for a conditional request. A link is not
// followed: the file served is never reached through one.
std::optional<platform::Date> modificationDate(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return platform::Date{static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
}

// "/skin/" paths are stored per skin ("/skin02/") and cached for no time.
std::string skinPath(std::string_view lowerPath, int& flags) {
  std::string path(lowerPath);
  if (!platform::contains(path, "/skin/")) return path;
  flags |= qmxHTTPConnection::kReplySkinFile;
  const int skin = g_nSkinType.load();
  if (skin > 0) path = platform::replaceAll(path, "/skin/", platform::format("/skin%02d/", skin));
  return path;
}

// A path that leaves its folder ("..") or carries a NUL is refused before it reaches the
// file cache. A backslash separates parts as a slash does.
bool isConfinedPath(std::string_view path) {
  size_t partStart = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '/';
    if (c == '\0') return false;
    if (c != '/' && c != '\\') continue;
    if (i - partStart == 2 && path[partStart] == '.' && path[partStart + 1] == '.') return false;
    partStart = i + 1;
  }
  return true;
}

// The URL-decoded form of a request path, in `storage` only when decoding changes it.
std::optional<std::string_view> decodedPathOf(std::string_view raw, std::optional<std::string>& storage) {
  if (qmxURLStringDecodesToItself(raw)) return raw;
  storage = qmxdecodeURLString(raw);
  if (!storage) return std::nullopt;
  return std::string_view(*storage);
}

// The fields the checks before routing read, found in one pass: the first of each name
// (as HttpGatheredRequest::field finds it), and whether a field a request may carry once
// came twice (two of Host, Origin or Sec-Fetch-Site could name two different origins).
struct CheckedFields {
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> fetchSite;
  std::optional<std::string_view> ifNoneMatch;
  std::optional<std::string_view> contentType;
  bool repeated = false;
};

CheckedFields checkedFields(const platform::HttpGatheredRequest& request) {
  CheckedFields out;
  const auto take = [&out](std::optional<std::string_view>& slot, std::string_view value, bool once) {
    if (!slot) {
      slot = value;
    } else if (once) {
      out.repeated = true;
    }
  };
  for (const auto& [name, value] : request.fields) {
    switch (name.size()) {
      case 4:
        if (platform::equalsIgnoringCase(name, "Host")) take(out.host, value, true);
        break;
      case 6:
        if (platform::equalsIgnoringCase(name, "Origin")) take(out.origin, value, true);
        break;
      case 12:
        if (platform::equalsIgnoringCase(name, "Content-Type")) take(out.contentType, value, false);
        break;
      case 13:
        if (platform::equalsIgnoringCase(name, "If-None-Match")) take(out.ifNoneMatch, value, false);
        break;
      case 14:
        if (platform::equalsIgnoringCase(name, "Sec-Fetch-Site")) take(out.fetchSite, value, true);
        break;
      default:
        break;
    }
  }
  return out;
}

bool isOwnAuthority(std::string_view hostPort, uint16_t port) {
  if (port == 0) return false;
  char digits[8];
  const std::string_view portText(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, port).ptr - digits));
  if (!hostPort.ends_with(portText)) return false;
  const std::string_view host = hostPort.substr(0, hostPort.size() - portText.size());
  return host == "127.0.0.1:" || platform::equalsIgnoringCase(host, "localhost:");
}

// Header fields as a dictionary for the trace; the page cookie stays out of it.
platform::Dictionary traceFields(const platform::HttpGatheredRequest& request) {
  platform::Dictionary fields;
  for (const auto& [name, value] : request.fields) fields.set(name, Value(value));
  return qmxMaskedForTrace(fields, {"Cookie"});
}

// "key=value&..." text with the values of secret keys masked, for the body trace.
std::string traceBody(const Data& body) {
  std::vector<std::string> pieces;
  for (std::string piece : platform::split(std::string(body.begin(), body.end()), "&")) {
    const size_t eq = piece.find('=');
    if (eq != std::string::npos && qmxIsSecretKey(piece.substr(0, eq))) {
      piece = piece.substr(0, eq + 1) + std::string(kqmxMaskedValue);
    }
    pieces.push_back(std::move(piece));
  }
  return platform::join(pieces, "&");
}

}  // namespace

std::shared_ptr<qmxHTTPConnection> qmxHTTPConnection::create(std::shared_ptr<platform::AsyncSocket> socket,
                                                             std::shared_ptr<qmxHTTPConfig> config) {
  std::shared_ptr<qmxHTTPConnection> connection(new qmxHTTPConnection(std::move(socket), std::move(config)));
  connection->init();
  return connection;
}

qmxHTTPConnection::qmxHTTPConnection(std::shared_ptr<platform::AsyncSocket> socket,
                                     std::shared_ptr<qmxHTTPConfig> config)
    : asyncSocket_(std::move(socket)),
      config_(std::move(config)),
      request_(std::make_unique<platform::HttpRequestGatherer>()),
      gathered_(std::make_unique<platform::HttpGatheredRequest>()) {
  waitingSince_ = nextWaitingOrder();
  headTimeoutSeconds_ = qmxHTTPServer::headTimeoutSeconds();
  lastActivity_ = platform::Clock::shared().now();
  connectionQueue_ = config_ ? config_->queue() : nullptr;
  if (!connectionQueue_) connectionQueue_ = platform::DispatchQueue::serial("com.qmx.HTTPConnection");
}

void qmxHTTPConnection::init() {
  if (asyncSocket_) {
    asyncSocket_->setDelegate(std::static_pointer_cast<platform::AsyncSocketDelegate>(sharedAs<qmxHTTPConnection>()),
                              connectionQueue_);
    // A request that arrives while the connection queue is idle is served on the network
    // thread as that queue's work, sparing two thread hand-offs per request.
    asyncSocket_->offerReadsInline(true);
  }
}

qmxHTTPConnection::~qmxHTTPConnection() {
  if (headTimer_ != 0) platform::Clock::shared().cancel(headTimer_);
  if (idleTimer_ != 0) platform::Clock::shared().cancel(idleTimer_);
  if (asyncSocket_) {
    asyncSocket_->setDelegate({}, nullptr);
    asyncSocket_->disconnect();
  }
}

int qmxHTTPConnection::getReqSession() const {
  return config_ ? config_->getReqSession() : qmxSessionOfIndex(-1);
}

void qmxHTTPConnection::start() {
  // Nothing is gathered yet, so the first read needs no trip through the connection queue;
  // a newcomer's request is then read as soon as it can be.
  if (started_.exchange(true) || !asyncSocket_) return;
  // The idle deadline counts from now: the first request may be served on the network
  // thread, and answered, before the queue gets to arm it.
  const platform::Clock::TimePoint idleDeadline = platform::Clock::shared().after(kIdleTimeoutSeconds);
  readPending_ = true;
  asyncSocket_->readData(-1, kReadTag);
  std::weak_ptr<qmxHTTPConnection> weak = sharedAs<qmxHTTPConnection>();
  connectionQueue_->async([weak, idleDeadline] {
    if (auto self = weak.lock()) self->armIdleTimer(idleDeadline);
  });
}

void qmxHTTPConnection::stop() {
  std::weak_ptr<qmxHTTPConnection> weak = sharedAs<qmxHTTPConnection>();
  connectionQueue_->async([weak] {
    if (auto self = weak.lock()) self->asyncSocket_->disconnect();
  });
}

uint64_t qmxHTTPConnection::waitingSince() const {
  const uint64_t since = waitingSince_.load();
  return since == kClosedForNewcomer ? 0 : since;
}

bool qmxHTTPConnection::closeIfWaitingSince(uint64_t since) {
  if (since == 0 || !waitingSince_.compare_exchange_strong(since, kClosedForNewcomer)) return false;
  closed_ = true;
  if (asyncSocket_) asyncSocket_->disconnect();
  return true;
}

bool qmxHTTPConnection::isRequestArriving() const {
  if (partialRequest_.load() || !asyncSocket_) return false;
  // A request still in the system's buffer counts too: a newcomer accepted just before its
  // first read must not be taken for an idle one.
  return asyncSocket_->bytesReceived() > bytesSeen_.load() || asyncSocket_->hasUnreadBytes();
}

bool qmxHTTPConnection::beginRequest() {
  uint64_t since = waitingSince_.load();
  while (since != 0) {
    if (since == kClosedForNewcomer) return false;
    if (waitingSince_.compare_exchange_weak(since, 0)) return true;
  }
  return true;
}

void qmxHTTPConnection::beginWaiting() {
  uint64_t inProgress = 0;
  waitingSince_.compare_exchange_strong(inProgress, nextWaitingOrder());
}

void qmxHTTPConnection::holdWhileLooking() {
  if (heldSince_ != 0) return;
  uint64_t since = waitingSince_.load();
  while (since != 0 && since != kClosedForNewcomer) {
    if (waitingSince_.compare_exchange_weak(since, 0)) {
      heldSince_ = since;
      return;
    }
  }
}

void qmxHTTPConnection::endLook(bool requestFound) {
  const uint64_t since = std::exchange(heldSince_, 0);
  if (since == 0 || requestFound) return;
  // Its place in the order is kept: bytes that make no request do not make a connection
  // look as if it had just begun to wait.
  uint64_t inProgress = 0;
  waitingSince_.compare_exchange_strong(inProgress, since);
}

void qmxHTTPConnection::readMore() {
  if (readPending_.exchange(true)) return;
  asyncSocket_->readData(-1, kReadTag);
}

void qmxHTTPConnection::armIdleTimer(platform::Clock::TimePoint deadline) {
  std::weak_ptr<qmxHTTPConnection> weak = sharedAs<qmxHTTPConnection>();
  idleTimer_ = platform::Clock::shared().schedule(deadline, connectionQueue_, [weak] {
    if (auto self = weak.lock()) self->idleTimerFired();
  });
}

void qmxHTTPConnection::idleTimerFired() {
  platform::Clock& clock = platform::Clock::shared();
  if (closed_) return;
  const bool serving = busy_;
  // Only a connection that waits for bytes can be idle; one whose request is being served
  // is looked at again later.
  const platform::Clock::TimePoint idleEnd = lastActivity_ + platform::Clock::seconds(kIdleTimeoutSeconds);
  if (!serving && clock.now() >= idleEnd) {
    asyncSocket_->disconnect();
    return;
  }
  armIdleTimer(serving ? clock.after(kIdleTimeoutSeconds) : idleEnd);
}

void qmxHTTPConnection::armHeadTimer() {
  if (headTimer_ != 0) return;
  platform::Clock& clock = platform::Clock::shared();
  std::weak_ptr<qmxHTTPConnection> weak = sharedAs<qmxHTTPConnection>();
  const uint64_t round = ++headRound_;
  headTimer_ = clock.schedule(clock.after(headTimeoutSeconds_), connectionQueue_, [weak, round] {
    if (auto self = weak.lock()) self->headTimerFired(round);
  });
}

void qmxHTTPConnection::cancelHeadTimer() {
  if (headTimer_ == 0) return;
  platform::Clock::shared().cancel(headTimer_);
  headTimer_ = 0;
  ++headRound_;
}

void qmxHTTPConnection::headTimerFired(uint64_t round) {
  if (round != headRound_ || headTimer_ == 0) return;
  headTimer_ = 0;
  if (!request_->isHeadPending()) return;
  if (logBit(0x02)) qmxConsoleLog("HTTP Server: request head not complete in time, connection closed");
  asyncSocket_->disconnect();
}

void qmxHTTPConnection::socketDidReadData(const std::shared_ptr<platform::AsyncSocket>& /*socket*/,
                                          const Data& data, int64_t tag) {
  if (tag != kReadTag) return;
  takeBytes(data);
  serveNext();
}

bool qmxHTTPConnection::socketDidReadDataInline(const Data& data, int64_t tag) {
  if (tag != kReadTag) return false;
  takeBytes(data);
  onNetworkThread_ = true;
  serveNext();
  onNetworkThread_ = false;
  return true;
}

void qmxHTTPConnection::takeBytes(const Data& data) {
  readPending_ = false;
  lastActivity_ = platform::Clock::shared().now();
  // Held before the bytes count as seen: until then they tell a newcomer that a request may
  // be on its way in, and from then on the connection is not one to close.
  holdWhileLooking();
  request_->feed(data);
  bytesSeen_ += data.size();
}

void qmxHTTPConnection::socketDidWriteData(const std::shared_ptr<platform::AsyncSocket>& /*socket*/,
                                           size_t /*length*/, int64_t tag) {
  if (tag == kWriteChunkTag) {
    if (!replyStream_) return;
    Data bytes;
    replyStream_->nextChunk(bytes, kReplyChunkBytes);
    writeReplyChunks(std::move(bytes), true);
    return;
  }
  if (tag != kWriteTag) return;
  replyWritten();
}

void qmxHTTPConnection::replyWritten(bool mayServe) {
  // The reply is out, so replied_ turns away any other: nothing needs the lock here.
  busy_ = false;
  setCookie_ = false;
  const bool closeNow = closed_;
  lastActivity_ = platform::Clock::shared().now();
  if (!closeNow && request_->bufferedBytes() > 0 && heldSince_ == 0 && waitingSince_.load() == 0) {
    // Bytes of a next request are already here: the connection waits from now on, but is
    // not one to close until they have been looked at.
    heldSince_ = nextWaitingOrder();
  } else {
    beginWaiting();
  }
  if (closeNow) {
    asyncSocket_->disconnect();
    return;
  }
  // Borrowed by another thread, the queue serves nothing of the next request there: a
  // request may have to wait (for the channel, a file), which that thread must not.
  if (!mayServe && request_->bufferedBytes() > 0) {
    std::weak_ptr<qmxHTTPConnection> weak = sharedAs<qmxHTTPConnection>();
    connectionQueue_->async([weak] {
      if (auto self = weak.lock()) self->serveNext();
    });
    return;
  }
  serveNext();
}

void qmxHTTPConnection::socketDidDisconnect(const std::shared_ptr<platform::AsyncSocket>& /*socket*/,
                                            platform::SocketError /*error*/) {
  closed_ = true;
  // Nothing more of a reply goes out: the answer it is made from goes now.
  replyStream_.reset();
  platform::NotificationCenter::defaultCenter().post(std::string(kConnectionDidDie),
                                                     static_cast<const void*>(this));
}

void qmxHTTPConnection::serveNext() {
  // A reply written at once ends its request inside the serving below; the next request is
  // then served by this loop rather than by a nested call, however many are pipelined.
  if (serving_) {
    serveAgain_ = true;
    return;
  }
  serving_ = true;
  do {
    serveAgain_ = false;
    serveOne();
  } while (serveAgain_);
  serving_ = false;
}

void qmxHTTPConnection::serveOne() {
  if (busy_ || closed_ || !started_) {
    endLook(false);
    return;
  }
  platform::HttpGatheredRequest& request = *gathered_;
  // A large body is not kept for the life of the connection.
  if (request.body.capacity() > kKeptBodyBytes) platform::Data().swap(request.body);
  const platform::HttpGatherError error = request_->next(request);
  if (error == platform::HttpGatherError::NeedMore) {
    // A head that trickles in byte by byte has a deadline of its own; the idle time-out
    // ends any request that stalls half-way.
    if (request_->isHeadPending()) {
      armHeadTimer();
    } else {
      cancelHeadTimer();
    }
    // Bytes received since are looked at before the connection waits again: a request that
    // came in parts is held until its last part, however long other work delays it.
    partialRequest_ = request_->bufferedBytes() > 0;
    if (asyncSocket_->bytesReceived() <= bytesSeen_.load()) endLook(false);
    readMore();
    return;
  }
  cancelHeadTimer();
  partialRequest_ = false;
  endLook(true);
  if (!beginRequest()) return;
  setCookie_ = false;
  {
    std::lock_guard<std::mutex> lock(replyMutex_);
    replied_ = false;
    busy_ = true;
  }
  if (error == platform::HttpGatherError::None) {
    replyToHTTPRequest(request);
    return;
  }
  const int status = platform::HttpGatherErrorStatus(error);
  if (status == 505 && logBit(0x01)) qmxWriteLog("HTTP Server: Error 505 - Version Not Supported", true);
  if (status == 400 && logBit(0x02)) qmxConsoleLog("HTTP Server: Error 400 - Bad Request");
  // After a cap or a broken body the stream cannot be followed: answer, then close. A
  // version the parser refuses is still answered in that version.
  const int version = error == platform::HttpGatherError::BadVersion ? request.version : 10;
  writeReply(qmxHTTPReply::buildBare(status, version), request_->isBroken());
}

void qmxHTTPConnection::replyStatus(int status, int version, bool closeAfter) {
  writeReply(qmxHTTPReply::buildBare(status, version), closeAfter);
}

void qmxHTTPConnection::replyRefused(std::string_view method, std::string_view why) {
  if (logBit(0x02)) qmxConsoleLog(platform::format("HTTP Server: Error 403 - Forbidden: %@", std::string(why)));
  platform::HttpReply reply;
  reply.status = 403;
  const std::string text = "403 Forbidden: " + std::string(why) + "\n";
  reply.body.assign(text.begin(), text.end());
  reply.fields = {{"Content-Length", std::to_string(reply.body.size())},
                  {"Connection", "Keep-Alive"},
                  {"Content-Type", "text/plain;charset=utf-8"},
                  {"X-Content-Type-Options", "nosniff"},
                  {"Cache-Control", "no-cache"}};
  writeReply(platform::HttpReplyWriter::write(reply, method == "HEAD"), false);
}

void qmxHTTPConnection::replyToHTTPRequest(const platform::HttpGatheredRequest& request) {
  if (request.version != 10 && request.version != 11) {
    if (logBit(0x01)) qmxWriteLog("HTTP Server: Error 505 - Version Not Supported", true);
    replyStatus(505, request.version, false);
    return;
  }

  const CheckedFields fields = checkedFields(request);
  // Two of these could tell the checks below two different stories.
  if (fields.repeated) {
    if (logBit(0x02)) qmxConsoleLog("HTTP Server: Error 400 - Bad Request");
    replyStatus(400, 10, false);
    return;
  }

  // Only our own name for this server is answered: a page of another site that reaches
  // the port through a rebound name carries that name in Host.
  const uint16_t localPort = asyncSocket_->localPort();
  if (!isOwnAuthority(fields.host.value_or(""), localPort)) {
    replyStatus(403, 10, false);
    return;
  }

  // An absolute-form target (a client speaking to us as to a proxy) is reduced to its
  // path; its authority must name this server as the Host field must.
  std::string_view target = request.target;
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!platform::hasPrefixIgnoringCase(target, scheme)) continue;
    const std::string_view rest = target.substr(scheme.size());
    const size_t slash = rest.find_first_of("/?");
    if (!isOwnAuthority(rest.substr(0, slash), localPort)) {
      replyStatus(403, 10, false);
      return;
    }
    target = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    if (platform::hasPrefix(target, "?")) {
      if (logBit(0x02)) qmxConsoleLog("HTTP Server: Error 400 - Bad Request");
      replyStatus(400, 10, false);
      return;
    }
    break;
  }
  const size_t questionMark = target.find('?');
  const std::string_view rawPath = target.substr(0, questionMark);
  const std::string_view query =
      questionMark == std::string_view::npos ? std::string_view{} : target.substr(questionMark + 1);
  std::optional<std::string> decodedStorage;
  const std::optional<std::string_view> decodedPath = decodedPathOf(rawPath, decodedStorage);
  if (!decodedPath || !platform::hasPrefix(*decodedPath, "/") || !isConfinedPath(*decodedPath)) {
    if (logBit(0x02)) qmxConsoleLog("HTTP Server: Error 400 - Bad Request");
    replyStatus(400, 10, false);
    return;
  }
  const std::string_view path = *decodedPath;
  std::string lowerStorage;
  const std::string_view lowerPath = platform::lowerAsciiView(path, lowerStorage);
  const std::string& method = request.method;
  if (logBit(0x08)) {
    qmxConsoleLog(platform::format("%@\r\n%@", path, Value(traceFields(request)).description()));
  }

  if (platform::hasPrefix(lowerPath, "/req")) {
    // Commands reach the broker and the stored values: only pages we served (they hold
    // the cookie) may send them, and never from another origin.
    bool cookie = false;
    for (const auto& [name, value] : request.fields) {
      if (platform::equalsIgnoringCase(name, "Cookie") && qmxRequestSigner::hasPageCookie(value)) cookie = true;
    }
    bool sameSite = true;
    if (const auto& origin = fields.origin) {
      const bool http = platform::hasPrefixIgnoringCase(*origin, "http://");
      if (!http || !isOwnAuthority(origin->substr(7), localPort)) sameSite = false;
    }
    if (const auto& site = fields.fetchSite) {
      if (!platform::equalsIgnoringCase(*site, "same-origin") && !platform::equalsIgnoringCase(*site, "none")) {
        sameSite = false;
      }
    }
    if (!sameSite) {
      replyStatus(403, 10, false);
      return;
    }
    // A page opened by its bare address has no cookie: the reply says why, never what a
    // correct signature or cookie would be.
    if (!cookie) {
      replyRefused(method, "commands are taken only from a page this server served from its signed address (with " +
                               std::string(qmxRequestSigner::kSignatureKey) +
                               "), which gives the page its cookie: open the page through the application's web "
                               "view, which signs it, not by its bare address");
      return;
    }
  } else if (method == "GET" && qmxRequestSigner::isSignedTarget(target)) {
    setCookie_ = true;
  }

  const std::string_view ifNoneMatch = fields.ifNoneMatch.value_or("");
  if ((method == "GET" || method == "HEAD") && !platform::hasPrefix(lowerPath, "/req") &&
      replyFromPageCache(method, lowerPath, ifNoneMatch)) {
    return;
  }

  int flags = 0;
  if (!ifNoneMatch.empty()) {
    // Probed under the same lower-cased (and skin) path the web file is cached under.
    const std::string stored = qmxHttpPrivate::qmxHttpfilepathRSA(skinPath(lowerPath, flags));
    const std::optional<platform::Date> fileDate = modificationDate(stored);
    if (fileDate && qmxHTTPReply::eTagMatches(ifNoneMatch, *fileDate)) {
      responseBlock(304, method, std::nullopt, std::nullopt, flags | kReplyCacheHeaders, "");
      return;
    }
    if (logBit(0x08)) qmxConsoleLog(platform::format("If-None-Match:%@", std::string(ifNoneMatch)));
  }

  const std::string_view contentType = fields.contentType.value_or("");
  const bool urlEncoded = platform::containsIgnoringCase(contentType, "urlencoded");

  if (method != "GET" && method != "HEAD" && method != "POST") {
    if (logBit(0x02)) qmxConsoleLog(platform::format("HTTP Server: Error 405 - Method Not Allowed: %@", method));
    responseBlock(405, method, std::nullopt, std::nullopt, flags | kReplyCacheHeaders, "");
    return;
  }
  std::optional<Data> body;
  if (method == "POST") {
    if (logBit(0x04)) qmxConsoleLog(traceBody(request.body));
    body = request.body;
  }
  route(method, path, query, body, urlEncoded, flags);
}

void qmxHTTPConnection::route(std::string_view method, std::string_view path, std::string_view query,
                              const std::optional<Data>& body, bool urlEncoded, int flags) {
  const qmxRouteResult result = dataFormethod(method, path, query, body, urlEncoded, flags);
  if (result == qmxRouteResult::kNothing) {
    doReplyErrToServer(-1);
  } else if (result == qmxRouteResult::kNoWebFile) {
    responseBlock(200, method, std::nullopt, std::nullopt, flags, "");
  }
}

void qmxHTTPConnection::writeReply(Data bytes, bool closeAfter) { writeReply(bytes, &bytes, closeAfter); }

bool qmxHTTPConnection::claimReply(bool closeAfter) {
  std::lock_guard<std::mutex> lock(replyMutex_);
  // One reply per request: a late answer after its time-out, or a second reply from a
  // route, finds the request answered and is dropped.
  if (!busy_ || replied_ || closed_) return false;
  // A reply that comes after its request was given up is in progress again, unless the
  // connection was closed for a newcomer meanwhile.
  if (!beginRequest()) return false;
  replied_ = true;
  if (closeAfter) closed_ = true;
  return true;
}

void qmxHTTPConnection::writeReply(std::span<const uint8_t> bytes, Data* owned, bool closeAfter) {
  if (!claimReply(closeAfter)) return;
  // The next request is read for as soon as a small reply is on its way: the read then
  // needs no trip of its own once the write is done. A client that closes its sending side
  // still gets the reply, as the socket sends what it was given before it reads the end.
  const bool readAhead = !closeAfter && bytes.size() <= kReadAheadReplyBytes;
  // A reply the system takes at once ends its request where it was written, with no report
  // to wait for.
  const auto writeNow = [&](bool mayServe) {
    const bool written = owned ? asyncSocket_->writeDataInline(std::move(*owned), kWriteTimeoutSeconds, kWriteTag)
                               : asyncSocket_->writeBytesInline(bytes, kWriteTimeoutSeconds, kWriteTag);
    if (readAhead) readMore();
    if (written) replyWritten(mayServe);
  };
  if (connectionQueue_->isCurrent()) {
    writeNow(true);
    return;
  }
  // From another thread (an answer on the main thread, a time-out): while the connection
  // queue is idle, the write and the end of the request run here as that queue's work,
  // sparing the queue a wake-up for the write's report.
  if (connectionQueue_->runNowIfIdle([&] { writeNow(false); })) return;
  asyncSocket_->writeData(owned ? std::move(*owned) : Data(bytes.begin(), bytes.end()), kWriteTimeoutSeconds,
                          kWriteTag);
  if (readAhead) readMore();
}

void qmxHTTPConnection::writeReplyStream(Data first, std::unique_ptr<qmxAnswerJsonStream> rest) {
  if (!claimReply(false)) return;
  if (connectionQueue_->isCurrent()) {
    startReplyStream(first, rest, true);
    return;
  }
  if (connectionQueue_->runNowIfIdle([&] { startReplyStream(first, rest, false); })) return;
  // The stream lives on the connection queue only: it is handed over there.
  struct Handover {
    Data first;
    std::unique_ptr<qmxAnswerJsonStream> rest;
  };
  auto handover = std::make_shared<Handover>(Handover{std::move(first), std::move(rest)});
  std::weak_ptr<qmxHTTPConnection> weak = sharedAs<qmxHTTPConnection>();
  connectionQueue_->async([weak, handover] {
    if (auto self = weak.lock()) self->startReplyStream(handover->first, handover->rest, true);
  });
}

void qmxHTTPConnection::startReplyStream(Data& bytes, std::unique_ptr<qmxAnswerJsonStream>& rest, bool mayServe) {
  // A socket closed meanwhile takes nothing more, and reports nothing that would end the
  // stream: it goes here.
  if (asyncSocket_->isDisconnected()) return;
  replyStream_ = std::move(rest);
  writeReplyChunks(std::move(bytes), mayServe);
}

void qmxHTTPConnection::writeReplyChunks(Data bytes, bool mayServe) {
  while (replyStream_) {
    const bool last = replyStream_->done();
    if (last) replyStream_.reset();
    if (!asyncSocket_->writeDataInline(std::move(bytes), kWriteTimeoutSeconds, last ? kWriteTag : kWriteChunkTag)) {
      // Reported once written; or dropped by a socket that has closed.
      if (asyncSocket_->isDisconnected()) replyStream_.reset();
      return;
    }
    if (last) {
      replyWritten(mayServe);
      return;
    }
    bytes = Data();
    replyStream_->nextChunk(bytes, kReplyChunkBytes);
  }
}

bool qmxHTTPConnection::replyFromPageCache(std::string_view method, std::string_view lowerPath,
                                           std::string_view ifNoneMatch) {
  // The web path as the routing resolves it (qmxHTTPConnectionRouting.cpp).
  int flags = 0;
  const std::string webPath = skinPath(lowerPath, flags);
  // A folder's conditional request is probed on an entry of its own (see the routing).
  if (!ifNoneMatch.empty() && platform::hasSuffix(webPath, "/")) return false;
  const std::shared_ptr<const qmxHTTPPageCache::Page> page = qmxHTTPPageCache::shared().find(webPath);
  if (!page) return false;
  if (!ifNoneMatch.empty()) {
    if (qmxHTTPReply::eTagMatches(ifNoneMatch, page->date)) {
      responseBlock(304, method, std::nullopt, std::nullopt, flags | kReplyCacheHeaders, "");
      return true;
    }
    if (logBit(0x08)) qmxConsoleLog(platform::format("If-None-Match:%@", std::string(ifNoneMatch)));
  }
  if (logBit(4)) qmxConsoleLog(platform::format("filedownload?%@", lowerPath));
  const qmxHTTPReply::Fields extra = extraFields(200, true);
  Data bytes;
  if (method == "GET" && extra.empty() && page->getHeaderMaxAge == g_Http_MAX_AGE.load() &&
      !page->getHeader.empty()) {
    // The usual hit: the header made when the page was kept, and the body, in one buffer.
    bytes.reserve(page->getHeader.size() + page->body.size());
    bytes.insert(bytes.end(), page->getHeader.begin(), page->getHeader.end());
    bytes.insert(bytes.end(), page->body.begin(), page->body.end());
  } else {
    bytes = qmxHTTPReply::buildFromBytes(200, method, page->date, page->body, page->flags, page->mimeType, extra);
  }
  logReplyHeader(method, bytes);
  writeReply(std::move(bytes), false);
  return true;
}

qmxHTTPReply::Fields qmxHTTPConnection::extraFields(int status, bool hasBody) {
  qmxHTTPReply::Fields extra;
  const bool served = status == 200 ? hasBody : status == 304;
  if (setCookie_ && served) extra.emplace_back("Set-Cookie", qmxRequestSigner::setCookieValue());
  return extra;
}

void qmxHTTPConnection::logReplyHeader(std::string_view method, std::span<const uint8_t> bytes) const {
  if (!logBit(0x04) || method == "HEAD") return;
  const size_t headerEnd = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find("\r\n\r\n");
  std::string header(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(headerEnd, bytes.size())));
  qmxConsoleLog(platform::replaceAll(header, qmxRequestSigner::setCookieValue(), "******"));
}

void qmxHTTPConnection::responseBlock(int status, std::string_view method, std::optional<platform::Date> date,
                                     std::optional<Data> body, int flags, std::string_view contentType) {
  const qmxHTTPReply::Fields extra = extraFields(status, body.has_value());
  Data bytes = qmxHTTPReply::build(status, method, date, std::move(body), flags, contentType, extra);
  logReplyHeader(method, bytes);
  writeReply(std::move(bytes), false);
}

void qmxHTTPConnection::responseAroundBody(int status, std::string_view method, std::optional<platform::Date> date,
                                           Data body, size_t room, int flags, std::string_view contentType) {
  const qmxHTTPReply::Fields extra = extraFields(status, true);
  Data bytes = qmxHTTPReply::buildAroundBody(status, method, date, std::move(body), room, flags, contentType, extra);
  logReplyHeader(method, bytes);
  writeReply(std::move(bytes), false);
}

void qmxHTTPConnection::responseJsonStream(std::optional<platform::Date> date, qmxAnswerJsonStream text) {
  if (text.size() <= kStreamedReplyBytes) {
    // Made whole behind room for its header, as any other reply.
    constexpr size_t kRoom = qmxHTTPReply::kHeaderRoom;
    Data body(kRoom);
    text.nextChunk(body, text.size());
    responseAroundBody(200, "POST", date, std::move(body), kRoom, kReplyDynamic, kJsonContentType);
    return;
  }
  const qmxHTTPReply::Fields extra = extraFields(200, true);
  Data bytes = qmxHTTPReply::buildHeader(200, date, text.size(), kReplyDynamic, kJsonContentType, extra);
  logReplyHeader("POST", bytes);
  text.nextChunk(bytes, kReplyChunkBytes);
  writeReplyStream(std::move(bytes), std::make_unique<qmxAnswerJsonStream>(std::move(text)));
}

void qmxHTTPConnection::replyWithBody(std::string_view method, std::span<const uint8_t> body, int flags,
                                      std::string_view contentType) {
  const qmxHTTPReply::Fields extra = extraFields(200, true);
  BorrowedRoom<Data> room(t_replyRoom);
  const std::span<const uint8_t> bytes =
      qmxHTTPReply::buildInto(*room, 200, method, std::nullopt, body, flags, contentType, extra);
  logReplyHeader(method, bytes);
  writeReply(bytes, nullptr, false);
}

bool qmxHTTPConnection::doReplyDataToServer(const Value& object) {
  BorrowedRoom<std::string> json(t_jsonRoom);
  if (!qmxHTTPReply::jsonTextInto(object, *json)) {
    // A command that produced nothing still answers, so the page is not left waiting.
    doReplyErrToServer(-1);
    return false;
  }
  if (logBit(0x04)) qmxConsoleLog(platform::format("ajax应答JSON:%@", qmxMaskedJsonText(object)));
  // "POST" whatever the request's method: a HEAD to a command still gets the body. A
  // command reply carries no date.
  replyWithBody("POST", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>((*json).data()), (*json).size()),
                kReplyDynamic, kJsonContentType);
  return true;
}

void qmxHTTPConnection::doReplyErrToServer(int errorNo, std::optional<std::string_view> message) {
  doReplyDataToServer(Value(qmxHTTPReply::errorObject(errorNo, message)));
}

void qmxHTTPConnection::onSenddataError(const platform::Dictionary* /*sendData*/, int type) {
  if (type == 0 || type == 1) {
    doReplyErrToServer(-100, "");
    return;
  }
  // The request has ended and nothing will answer it: the connection no longer counts as
  // serving, so a newcomer may take its place.
  std::lock_guard<std::mutex> lock(replyMutex_);
  if (busy_ && !replied_) beginWaiting();
}
