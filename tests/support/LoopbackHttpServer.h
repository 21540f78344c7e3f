#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it listens on a port the system picks
// (port 0, so parallel tests never collide), reads each request, asks the handler for the
// answer and writes it. One request per connection ("Connection: close"); each connection
// runs on its own thread, so the handler must be safe to call from several threads.
//
// Bounded on purpose: request heads are capped at kMaxHeadBytes and bodies at
// kMaxBodyBytes (a larger request is answered 413), at most kMaxConnections are served at
// once (more are closed unanswered), and a client that stops sending is dropped after
// kReadTimeout. The destructor stops everything, also a connection the handler told to
// hang, and joins every thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class LoopbackHttpServer {
 public:
  static constexpr size_t kMaxHeadBytes = 64 * 1024;
  static constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;
  static constexpr size_t kMaxConnections = 32;
  static constexpr std::chrono::milliseconds kReadTimeout{5000};

  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Request {
    std::string method;
    std::string target;  // path and query as sent
    Headers headers;     // in arrival order
    std::string body;

    // First header of that name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
  };

  struct Response {
    enum class Action {
      Answer,       // write the answer below, then close
      NeverAnswer,  // keep the connection open, silent, until the client or the server ends
      Close,        // close the connection without a byte
    };
    Action action = Action::Answer;
    int status = 200;
    std::string reason;  // empty: the usual phrase for the status
    Headers headers;
    std::string body;
    // False: no Content-Length is added, so the body runs until the connection closes.
    bool contentLength = true;

    // A page: `headers`, then a Content-Type of HTML.
    static Response html(std::string body, Headers headers = {}) {
      Response response;
      response.headers = std::move(headers);
      response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
      response.body = std::move(body);
      return response;
    }
    static Response redirect(const std::string& location) {
      Response response;
      response.status = 302;
      response.headers = {{"Location", location}};
      return response;
    }
  };

  using Handler = std::function<Response(const Request&)>;

  // Starts listening at once; port() is 0 when that failed.
  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(std::string_view path = "/") const;
  // Every complete request received so far, in the order they were read.
  std::vector<Request> requests() const;

 private:
  struct Connection {
    std::thread thread;
    std::atomic<bool> finished = false;
  };

  void acceptLoop();
  void serve(int fd);
  // Waits until fd is readable (or hung up); false on time-out or stop.
  bool waitReadable(int fd, std::chrono::milliseconds timeout) const;
  std::optional<Request> readRequest(int fd, bool& tooLarge) const;
  void writeAll(int fd, std::string_view bytes) const;
  void reapFinished();

  Handler handler_;
  int listenFd_ = -1;
  int wakeFd_ = -1;  // eventfd: becomes readable when the server stops
  uint16_t port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::list<Connection> connections_;  // guarded by mutex_
  std::vector<Request> requests_;      // guarded by mutex_
};

}  // namespace testsupport
