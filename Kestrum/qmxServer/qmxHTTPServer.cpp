/*
 * Accepts loopback clients for one session kind and owns their connection objects in a bounded
 * list. create() builds the server, init() ties it to the listener socket, the death notices and
 * the session's channel, and start() opens the port. An accepted socket passes makeRoom, is
 * wrapped by the connection maker, joins the list and is started; it leaves through
 * connectionDidDie, makeRoom or stop. connectionsLock_ guards that list, while the maker and the
 * refusal counters rely on the serial server queue. Separately, onInitData and OnCommNotify
 * exchange cached-file checksums over the channel.
 */
#include "Kestrum/qmxServer/qmxHTTPServer.h"

#include <algorithm>
#include <cstdlib>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/qmxServer/qmxHTTPConfig.h"
#include "Kestrum/qmxServer/qmxHTTPConnection.h"
#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Text.h"
#include "platform/net/AsyncSocket.h"
#include "platform/security/MD5.h"

namespace {

constexpr std::string_view kConnectionDidDie = "HTTPConnectionDidDie";

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

size_t settingBytes(std::string_view key, size_t fallback) {
  const std::string text = qmxAppStringValue(qmxHTTPServer::kPortBaseTable, key, "");
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull accepts a minus sign and wraps the number, so "-5" would become a huge limit without
  // the front() test. "16MB" stops at the M, short of the text's end, and takes the fallback, as
  // do "" and "0".
  if (text.empty() || end != text.c_str() + text.size() || value < 1 || text.front() == '-') return fallback;
  return static_cast<size_t>(value);
}

}  // namespace

double qmxHTTPServer::headTimeoutSeconds() {
  // The lookup's own fallback is 0, so a missing setting and one of 0 or less both end at the
  // default of 10 seconds.
  const int seconds = qmxAppStringInt(kPortBaseTable, kHeadTimeoutKey, 0);
  return seconds >= 1 ? seconds : kDefaultHeadTimeoutSeconds;
}

size_t qmxHTTPServer::mapStoreLimitBytes() { return settingBytes(kMapStoreBytesKey, kDefaultMapStoreBytes); }

size_t qmxHTTPServer::pageCacheLimitBytes() { return qmxHTTPPageCache::limitFromSettings(); }

std::shared_ptr<qmxHTTPServer> qmxHTTPServer::create(int session) {
  std::shared_ptr<qmxHTTPServer> server(new qmxHTTPServer(session));
  // init() needs a shared_ptr owner to exist already, because it registers the server through
  // sharedAs; the constructor could not do this work.
  server->init();
  return server;
}

qmxHTTPServer::qmxHTTPServer(int session) {
  // The resolved kind is stored, not the 0 passed in: queue names, port, channel and request
  // number are all derived from it.
  nSession_ = session != 0 ? session : qmxSessionOfIndex(-1);
  serverQueue_ = platform::DispatchQueue::serial(platform::format("com.qmx.httpserver.%d", nSession_));
  connectionQueue_ = platform::DispatchQueue::serial(platform::format("com.qmx.httpconnection.%d", nSession_));
  connectionClass_ = &qmxHTTPConnection::create;
}

void qmxHTTPServer::init() {
  qmxHTTPFile::shareqmxHTTPFile();
  auto self = sharedAs<qmxHTTPServer>();
  if (!asyncSocket_) {
    asyncSocket_ = platform::AsyncSocket::create(std::static_pointer_cast<platform::AsyncSocketDelegate>(self),
                                                 serverQueue_);
  }
  platform::NotificationCenter::defaultCenter().addObserver<qmxHTTPServer>(
      self, std::string(kConnectionDidDie), nullptr,
      [](qmxHTTPServer& server, const platform::Notification& n) { server.connectionDidDie(n); });
  // Must come before onInitData, so that the observer is in place when the answer to its request
  // arrives.
  qmxMoblieStockComm::getShareInstance(nSession_)->addObj(std::static_pointer_cast<qmxSocketDataDelegate>(self));
  onInitData();
}

qmxHTTPServer::~qmxHTTPServer() {
  if (auto channel = qmxMoblieStockComm::getInstance(nSession_)) channel->removeObj(this);
  platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  stop(false);
  // The delegate is cleared before the socket is released, so that a late socket event has no
  // half-destroyed server to call.
  if (asyncSocket_) asyncSocket_->setDelegate({}, nullptr);
  asyncSocket_.reset();
  qmxHTTPFile::freeShare();
}

bool qmxHTTPServer::start(std::string* error) {
  bool ok = false;
  serverQueue_->sync([&] {
    // The flag alone is not enough: socketDidDisconnect leaves it set, so a listener that dropped
    // by itself is noticed here and opened again.
    if (isRunning_.load() && !asyncSocket_->isDisconnected()) {
      ok = true;
      return;
    }
    const int base = qmxAppStringInt(kPortBaseTable, kPortBaseKey, kDefaultPortBase);
    // A server keeps its first port, so page URLs made earlier stay valid after a restart.
    int wanted = port_.load();
    // With base 8080, kind 2 listens on 8082. A base of 0 or less gives 0, which lets the system
    // choose.
    if (wanted == 0) wanted = base > 0 ? base + nSession_ : 0;
    platform::SocketError failure = platform::SocketError::InvalidArgument;
    // The range is checked before the cast: 65535 + 1 would shrink to 0 and silently open a free
    // port. Out of range, `failure` keeps InvalidArgument.
    if (wanted >= 0 && wanted <= 65535) failure = asyncSocket_->acceptOnLoopback(static_cast<uint16_t>(wanted));
    if (failure == platform::SocketError::None) {
      qmxHTTPPageCache::shared().setLimitBytes(pageCacheLimitBytes());
      uint16_t expected = 0;
      // Reads the port back from the socket, since `wanted` may have been 0; the exchange succeeds
      // only on the first start.
      port_.compare_exchange_strong(expected, asyncSocket_->localPort());
      isRunning_ = true;
      ok = true;
      return;
    }
    if (logBit(0x01)) qmxWriteLog("Failed to start HTTP Server", true);
    if (error) *error = platform::format("port %d: %@", wanted, std::string(platform::describe(failure)));
  });
  return ok;
}

void qmxHTTPServer::stop(bool keepExistingConnections) {
  // Accept events use this same serial queue, so an accept under way finishes first and its
  // connection is in the list before the swap below.
  serverQueue_->sync([&] {
    asyncSocket_->disconnect();
    isRunning_ = false;
  });
  if (keepExistingConnections) return;
  std::vector<std::shared_ptr<qmxHTTPConnection>> closing;
  {
    std::lock_guard<std::mutex> lock(connectionsLock_);
    // Connections are stopped after the lock is released: connectionDidDie takes the same
    // non-recursive mutex, and a notice that comes after the swap finds no entry and is ignored.
    closing.swap(connections_);
  }
  for (const auto& connection : closing) connection->stop();
}

uint16_t qmxHTTPServer::listeningPort() const { return isRunning_.load() ? asyncSocket_->localPort() : 0; }

void qmxHTTPServer::setPort(uint16_t port) {
  uint16_t expected = 0;
  if (port_.compare_exchange_strong(expected, port) && logBit(0x04)) {
    qmxConsoleLog(platform::format("serverPort=%d", static_cast<int>(port)));
  }
}

void qmxHTTPServer::setConnectionClass(ConnectionClass connectionClass) {
  auto weak = weak_from_this();
  serverQueue_->async([this, weak, connectionClass = std::move(connectionClass)]() mutable {
    // Assigned on the server queue because socketDidAcceptNewSocket reads it there. The weak
    // reference keeps a queued change from touching a server that is gone; connections already
    // made are unaffected.
    if (auto self = weak.lock()) connectionClass_ = std::move(connectionClass);
  });
}

size_t qmxHTTPServer::numberOfHTTPConnections() const {
  std::lock_guard<std::mutex> lock(connectionsLock_);
  return connections_.size();
}

size_t qmxHTTPServer::numberOfWaitingConnections() const {
  std::lock_guard<std::mutex> lock(connectionsLock_);
  return static_cast<size_t>(std::count_if(connections_.begin(), connections_.end(),
                                           [](const auto& c) { return c->waitingSince() != 0; }));
}

std::shared_ptr<qmxHTTPConfig> qmxHTTPServer::config() {
  return std::make_shared<qmxHTTPConfig>(sharedAs<qmxHTTPServer>(), connectionQueue_);
}

std::string qmxHTTPServer::MD5(std::string_view text) {
  return platform::MD5::hex(text.substr(0, text.find('\0')));
}

void qmxHTTPServer::onInitData() {
  const std::string list = qmxHTTPFile::shareqmxHTTPFile()->getInitCrclist(nSession_);
  if (list.empty()) return;
  platform::Dictionary request;
  request.set("Action", platform::Value(kSyncAction));
  request.set("grid", platform::Value(list));
  // This number carries the server's identity back in the answer, where OnCommNotify checks it
  // with IsIphoneKey.
  request.set("Reqno", platform::Value(qmxKeyReqno(this, nSession_)));
  request.set("qmxIphoneReSend", platform::Value("1"));
  if (logBit(0x04)) qmxConsoleLog(platform::format("同步SendValue = %@", platform::Value(qmxMaskedForTrace(request)).description()));
  qmxMoblieStockComm::getShareInstance(nSession_)->onSendDataAction(kSyncAction, request);
}

uintptr_t qmxHTTPServer::OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  auto* answer = reinterpret_cast<qmxNewMSParse*>(wParam);
  if (!answer) return 0;
  // Both tests are needed: the key ties the answer to this server and session, the action to the
  // checksum request.
  if (!answer->IsIphoneKey(static_cast<int64_t>(objectId()), nSession_) || !answer->IsAction(kSyncAction)) return 0;
  auto rows = answer->GetArrayByName("GRID");
  // Logging has to come first, as the rows are moved away by the deletion below.
  if (logBit(0x08)) {
    std::vector<std::string> lines;
    for (const auto& row : rows) lines.push_back(platform::join(row, "|"));
    qmxConsoleLog(platform::join(lines, "\r\n"));
  }
  if (!rows.empty()) qmxHTTPFile::shareqmxHTTPFile()->deleteFileList(std::move(rows), nSession_);
  return 0;
}

void qmxHTTPServer::socketDidAcceptNewSocket(const std::shared_ptr<platform::AsyncSocket>& /*socket*/,
                                             std::shared_ptr<platform::AsyncSocket> newSocket) {
  if (!makeRoom()) {
    refused(*newSocket);
    return;
  }
  auto connection = connectionClass_ ? connectionClass_(std::move(newSocket), config()) : nullptr;
  // A maker may return null; the socket is then dropped, and the list never gets a null entry,
  // which the loops over it depend on.
  if (!connection) return;
  {
    std::lock_guard<std::mutex> lock(connectionsLock_);
    // Listed before start(), so that a connection that dies at once is found by connectionDidDie.
    // Only this serial queue adds entries, so the room made above cannot be taken in between.
    connections_.push_back(connection);
  }
  connection->start();
}

bool qmxHTTPServer::makeRoom() {
  std::shared_ptr<qmxHTTPConnection> closed;  // released outside the lock
  std::lock_guard<std::mutex> lock(connectionsLock_);
  // A connection that starts a request between the look and the close is left alone; the
  // next one that waits longest is tried.
  while (connections_.size() >= kMaxConnections) {
    // One whose request is on its way in (bytes not yet looked at) goes only when every
    // other waits that way too.
    auto longest = connections_.end();
    uint64_t since = 0;
    bool arriving = true;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      const uint64_t waiting = (*it)->waitingSince();
      if (waiting == 0) continue;
      const bool itsArriving = (*it)->isRequestArriving();
      // Suppose A waits since 50 with bytes arriving, B since 70 and C since 60 without. A is
      // taken first, B replaces it because nothing is arriving there, and C replaces B because 60
      // is earlier; C is closed.
      if (longest == connections_.end() || (arriving && !itsArriving) ||
          (arriving == itsArriving && waiting < since)) {
        since = waiting;
        longest = it;
        arriving = itsArriving;
      }
    }
    if (longest == connections_.end()) return false;
    // The connection may have changed since it was looked at, so it closes only if still waiting
    // since that same moment; otherwise the loop chooses again from fresh values.
    if ((*longest)->closeIfWaitingSince(since)) {
      closed = std::move(*longest);
      connections_.erase(longest);
    }
  }
  return true;
}

void qmxHTTPServer::refused(platform::AsyncSocket& socket) {
  // Counted before the log decision, so the line includes this refusal. Refusals at 0, 0.2, 0.5
  // and 1.1 seconds log 1 at the start and 3 at 1.1.
  ++refusedSinceLog_;
  // A flood of connects must not fill the log: one line a second at most, with the count.
  const platform::Clock::TimePoint now = platform::Clock::shared().now();
  if (!lastRefusalLog_ || now - *lastRefusalLog_ >= platform::Clock::seconds(1)) {
    lastRefusalLog_ = now;
    if (logBit(0x01)) qmxWriteLog(platform::format("超出最大连接数 (%d)", static_cast<int>(refusedSinceLog_)), true);
    refusedSinceLog_ = 0;
  }
  socket.disconnect();
}

void qmxHTTPServer::socketDidDisconnect(const std::shared_ptr<platform::AsyncSocket>& socket,
                                        platform::SocketError /*error*/) {
  if (!logBit(0x04)) return;
  qmxConsoleLog(platform::format("qmxHTTPServer:%@", "socketDidDisconnect"));
  if (socket == asyncSocket_) qmxConsoleLog(platform::format("qmxHTTPServer:%@", "本地接收服务断线"));
}

void qmxHTTPServer::connectionDidDie(const platform::Notification& notification) {
  std::shared_ptr<qmxHTTPConnection> dying;  // released outside the lock
  std::lock_guard<std::mutex> lock(connectionsLock_);
  auto it = std::find_if(connections_.begin(), connections_.end(), [&](const auto& connection) {
    // The sender is only compared as an address, never dereferenced. A connection of another
    // server, or one already removed by stop or makeRoom, matches nothing.
    return static_cast<const void*>(connection.get()) == notification.sender;
  });
  if (it == connections_.end()) return;
  dying = std::move(*it);
  connections_.erase(it);
}
