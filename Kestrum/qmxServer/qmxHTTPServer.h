#pragma once
// qmxHTTPServer: the local HTTP server of one session kind. It listens on 127.0.0.1 only,
// at the port base plus its session kind (setting "qmxserver_httpPortBase" of
// "qmxappserver", default 8080; with 0 it takes a free port), keeps at most
// kMaxConnections clients at a time and gives each one a connection of its connection
// class, all served on one connection queue.
//
// When kMaxConnections are open, a newcomer closes the connection that has waited longest
// without a request in progress (idle keep-alive, a request not yet complete, a request
// that ended without a reply): any local process can open connections, and holding them
// must not keep the app's own pages out. A connection whose request is on its way in
// (bytes not yet looked at, nothing pending before them) goes only after every other
// waiting one. A request is in progress from the moment the connection takes in bytes to
// look at them (or finds the next request's bytes there when a reply is written) until its
// reply is written; bytes that hold no whole request leave the connection in its earlier
// place among the waiting ones. A connection whose request is in progress is never closed
// for a newcomer, however many come; only when all of them are serving is the newcomer
// closed.
// Refusals are written to the log (bit 0x01) at most once a second, with their count.
//
// When created it registers as an observer of its session's channel (which then keeps it
// alive) and asks that channel to check the session's cached web files (action 3010 with
// the checksum list); the answer's rows name the files to delete.
//
// Threads: the listening socket's events run on the server queue
// ("com.qmx.httpserver.<kind>"), connections on the connection queue
// ("com.qmx.httpconnection.<kind>"); start and stop run synchronously on the server queue
// and may be called from any other thread; the member readers from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Object.h"
#include "platform/net/AsyncSocketDelegate.h"

namespace platform {
class AsyncSocket;
class DispatchQueue;
}  // namespace platform
class qmxHTTPConfig;
class qmxHTTPConnection;

class qmxHTTPServer : public platform::Object, public qmxSocketDataDelegate, public platform::AsyncSocketDelegate {
 public:
  QMX_OBJECT(qmxHTTPServer, platform::Object)

  // Makes the connection object of an accepted socket (the "connection class").
  using ConnectionClass = std::function<std::shared_ptr<qmxHTTPConnection>(
      std::shared_ptr<platform::AsyncSocket> socket, std::shared_ptr<qmxHTTPConfig> config)>;

  static constexpr size_t kMaxConnections = 20;
  static constexpr int kDefaultPortBase = 8080;
  static constexpr std::string_view kPortBaseKey = "qmxserver_httpPortBase";
  static constexpr std::string_view kPortBaseTable = "qmxappserver";
  static constexpr std::string_view kSyncAction = "3010";

  // Further settings of the local servers in the same table; a value below 1 takes the
  // default. Seconds a request head may take from its first byte to its end:
  static constexpr std::string_view kHeadTimeoutKey = "qmxserver_httpHeadSeconds";
  static constexpr double kDefaultHeadTimeoutSeconds = 10;
  // Bytes of key and value text the values saved by "/reqsavemap" may hold in all:
  static constexpr std::string_view kMapStoreBytesKey = "qmxserver_httpMapStoreBytes";
  static constexpr size_t kDefaultMapStoreBytes = 16u * 1024 * 1024;
  // Bytes of served pages kept in memory (qmxHTTPPageCache):
  static constexpr std::string_view kPageCacheBytesKey = qmxHTTPPageCache::kLimitKey;
  static constexpr size_t kDefaultPageCacheBytes = qmxHTTPPageCache::kDefaultLimitBytes;

  static double headTimeoutSeconds();
  static size_t mapStoreLimitBytes();
  static size_t pageCacheLimitBytes();

  // A server of the session kind (0: the default kind), set up but not listening.
  static std::shared_ptr<qmxHTTPServer> create(int session);
  ~qmxHTTPServer() override;

  // Listens; true on success (also when already listening on its port). On failure
  // `error` (when given) gets the reason.
  bool start(std::string* error = nullptr);
  // Closes the listener and, unless kept, every connection.
  void stop(bool keepExistingConnections = false);

  bool isRunning() const { return isRunning_.load(); }
  // 0 until the first successful start; never changes afterwards.
  uint16_t port() const { return port_.load(); }
  // The listener's port while listening, else 0.
  uint16_t listeningPort() const;
  // Sets the port only while it is 0.
  void setPort(uint16_t port);
  void setConnectionClass(ConnectionClass connectionClass);
  size_t numberOfHTTPConnections() const;
  // Connections waiting for a request (none in progress): what a newcomer may close.
  size_t numberOfWaitingConnections() const;
  // A new record for a connection: this server and its connection queue.
  std::shared_ptr<qmxHTTPConfig> config();
  int getSession() const { return nSession_; }
  const std::shared_ptr<platform::DispatchQueue>& connectionQueue() const { return connectionQueue_; }

  // 32 upper-case hexadecimal digits of the MD5 of the text's UTF-8 bytes (up to a NUL).
  static std::string MD5(std::string_view text);

  // Sends the checksum list of the session's cached web files (action 3010); nothing when
  // the list is empty.
  void onInitData();

  // qmxSocketDataDelegate: the 3010 answer to this server deletes the files it names.
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  // platform::AsyncSocketDelegate (server queue).
  void socketDidAcceptNewSocket(const std::shared_ptr<platform::AsyncSocket>& socket,
                                std::shared_ptr<platform::AsyncSocket> newSocket) override;
  void socketDidDisconnect(const std::shared_ptr<platform::AsyncSocket>& socket, platform::SocketError error) override;

 protected:
  explicit qmxHTTPServer(int session);
  // Set-up that needs the shared object: listener, observers, channel, 3010 request.
  virtual void init();

 private:
  void connectionDidDie(const platform::Notification& notification);
  // Below kMaxConnections, closing a waiting connection when needed; false when every
  // connection is serving. Server queue.
  bool makeRoom();
  // Closes a newcomer there is no room for; server queue.
  void refused(platform::AsyncSocket& socket);

  int nSession_ = 0;
  std::shared_ptr<platform::DispatchQueue> serverQueue_;
  std::shared_ptr<platform::DispatchQueue> connectionQueue_;
  std::shared_ptr<platform::AsyncSocket> asyncSocket_;
  ConnectionClass connectionClass_;  // server queue only
  size_t refusedSinceLog_ = 0;       // server queue only
  std::optional<platform::Clock::TimePoint> lastRefusalLog_;  // server queue only
  std::atomic<uint16_t> port_{0};
  std::atomic<bool> isRunning_{false};
  mutable std::mutex connectionsLock_;
  std::vector<std::shared_ptr<qmxHTTPConnection>> connections_;
};
