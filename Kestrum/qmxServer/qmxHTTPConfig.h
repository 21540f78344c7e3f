#pragma once
// qmxHTTPConfig: the record a local HTTP server hands to each connection it accepts: the
// server (not kept alive by the record) and the server's connection queue (kept alive).

#include <memory>

namespace platform {
class DispatchQueue;
}
class qmxHTTPServer;

class qmxHTTPConfig {
 public:
  qmxHTTPConfig(std::weak_ptr<qmxHTTPServer> server, std::shared_ptr<platform::DispatchQueue> queue);
  explicit qmxHTTPConfig(std::weak_ptr<qmxHTTPServer> server);
  qmxHTTPConfig(const qmxHTTPConfig&) = delete;
  qmxHTTPConfig& operator=(const qmxHTTPConfig&) = delete;

  std::shared_ptr<qmxHTTPServer> server() const { return server_.lock(); }
  const std::shared_ptr<platform::DispatchQueue>& queue() const { return queue_; }
  // The server's session kind; without a server, the kind of session index -1.
  int getReqSession() const;

 private:
  std::weak_ptr<qmxHTTPServer> server_;
  std::shared_ptr<platform::DispatchQueue> queue_;
};
