#pragma once
// qmxHTTPServer: the local HTTP server of one session kind. It listens on 127.0.0.1 only,
// at the port base plus its session kind (setting "qmxserver_httpPortBase" of
// "qmxappserver", default 8080; with 0 it takes a free port), accepts at most
// kMaxConnections clients at a time and gives each one a connection of its connection
// class, all served on one connection queue.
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
#include <string>
#include <string_view>
#include <vector>

#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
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

  int nSession_ = 0;
  std::shared_ptr<platform::DispatchQueue> serverQueue_;
  std::shared_ptr<platform::DispatchQueue> connectionQueue_;
  std::shared_ptr<platform::AsyncSocket> asyncSocket_;
  ConnectionClass connectionClass_;  // server queue only
  std::atomic<uint16_t> port_{0};
  std::atomic<bool> isRunning_{false};
  mutable std::mutex connectionsLock_;
  std::vector<std::shared_ptr<qmxHTTPConnection>> connections_;
};
