/*
 * Answers HTTP/1.x on a loopback port, one request per connection, with replies that a handler
 * decides. The constructor binds and starts an accept thread, which gives each accepted socket a
 * thread of its own; that thread reads the request, records it, calls the handler and then
 * answers, closes or stays silent. mutex_ guards the connection list and the recorded requests.
 * Shutdown rests on stopping_ and an eventfd watched by each poll, so waiting threads wake and can
 * be joined before the shared descriptors close.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/core/Text.h"

namespace testsupport {

namespace {

// poll takes a negative timeout as no limit.
constexpr std::chrono::milliseconds kForever{-1};

// Strips spaces and tabs at both ends; text made of nothing else gives an empty view.
std::string_view trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char* usualReason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The first match wins when a name is repeated, and a header with an empty value differs from an
// absent one.
std::optional<std::string> findHeader(const LoopbackHttpServer::Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (platform::equalsIgnoringCase(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

// Request line and header lines; nothing when they are not HTTP/1.x.
std::optional<LoopbackHttpServer::Request> parseHead(std::string_view head) {
  LoopbackHttpServer::Request request;
  size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const size_t space1 = requestLine.find(' ');
  // Searching from both ends takes the target as whatever lies between the first and last space:
  // "GET /a HTTP/1.1" gives "GET", "/a" and the version. With a single space both searches meet at
  // the same place, and the line is refused.
  const size_t space2 = requestLine.rfind(' ');
  if (space1 == std::string_view::npos || space2 == space1 ||
      requestLine.substr(space2 + 1).substr(0, 7) != "HTTP/1.") {
    return std::nullopt;
  }
  request.method = requestLine.substr(0, space1);
  request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  // lineEnd is the break before the next header line. It becomes npos on the last line, which is
  // still parsed before the loop ends.
  while (lineEnd != std::string_view::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    const size_t colon = line.find(':');
    // A line without a colon, or with nothing before it, rejects the whole head; an empty line is
    // passed over.
    if (colon == std::string_view::npos || colon == 0) {
      if (line.empty()) {
        continue;
      }
      return std::nullopt;
    }
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trimBlanks(line.substr(colon + 1))));
  }
  return request;
}

}  // namespace

std::optional<std::string> LoopbackHttpServer::Request::header(std::string_view name) const {
  return findHeader(headers, name);
}

// Each failing step returns early without starting the accept thread, and the destructor copes
// with such a half-built server.
LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (wakeFd_ < 0 || listenFd_ < 0) {
    return;
  }
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  // Started last, so listenFd_, wakeFd_ and port_ are set before the thread can use them.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The flag is set before the write, so a thread woken by the eventfd finds it set. Nothing reads
  // the eventfd, so it stays readable and wakes each poller, not just the first.
  stopping_ = true;
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
  }
  if (acceptThread_.joinable()) {
    acceptThread_.join();
  }
  // No new connection can start now; join the others without holding the lock they use.
  std::list<Connection> remaining;
  {
    std::lock_guard lock(mutex_);
    // Swapping moves the list nodes without relocating them, so the reference each thread holds to
    // its Connection stays good until the join.
    remaining.swap(connections_);
  }
  for (Connection& connection : remaining) {
    connection.thread.join();
  }
  // The descriptors close after the joins because the threads poll them until they end.
  if (listenFd_ >= 0) {
    ::close(listenFd_);
  }
  if (wakeFd_ >= 0) {
    ::close(wakeFd_);
  }
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// The caller must hold mutex_. Joining under it cannot deadlock: a thread sets finished as its
// last step, after its use of the lock.
void LoopbackHttpServer::reapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->finished) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void LoopbackHttpServer::acceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    // A wake-up ends the loop even if a client is waiting to be accepted.
    if (stopping_ || fds[1].revents != 0) {
      return;
    }
    if ((fds[0].revents & POLLIN) == 0) {
      continue;
    }
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    std::lock_guard lock(mutex_);
    // Finished threads are cleared before the count, so only connections still being served weigh
    // against the limit. Above it, the new socket is closed without a reply.
    reapFinished();
    if (connections_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    // A std::list keeps its elements in place when others are added or erased, which the captured
    // reference needs.
    Connection& connection = connections_.emplace_back();
    connection.thread = std::thread([this, fd, &connection] {
      serve(fd);
      connection.finished = true;
    });
  }
}

bool LoopbackHttpServer::waitReadable(int fd, std::chrono::milliseconds timeout) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // A hang-up or error on fd also counts as readable, so the caller's recv gets to report it.
    // Stopping wins over data that is ready.
    return ready > 0 && !stopping_ && fds[1].revents == 0 && fds[0].revents != 0;
  }
}

// Collects bytes in one buffer, parses the head once its blank line arrives, then waits for the
// declared body. Nothing comes back on a time-out, an early close or a malformed request; tooLarge
// tells the size limits apart from those.
std::optional<LoopbackHttpServer::Request> LoopbackHttpServer::readRequest(int fd, bool& tooLarge) const {
  tooLarge = false;
  std::string buffer;
  std::optional<Request> request;
  size_t bodyStart = 0;
  size_t bodyLength = 0;
  char chunk[16384];
  for (;;) {
    // Checked before waiting, so a request without a body returns without another read. With the
    // blank line at 60, bodyStart is 64, and a declared length of 10 is complete at 74 bytes.
    // Anything beyond that is dropped.
    if (request && buffer.size() - bodyStart >= bodyLength) {
      request->body = buffer.substr(bodyStart, bodyLength);
      return request;
    }
    // The time-out applies to each wait, not to the whole request.
    if (!waitReadable(fd, kReadTimeout)) {
      return std::nullopt;
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return std::nullopt;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    if (request) {
      continue;
    }
    const size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
      // Bounds the buffer while no blank line has come; the check further down covers a head whose
      // end arrived in the same chunk that passed the limit.
      if (buffer.size() > kMaxHeadBytes) {
        tooLarge = true;
        return std::nullopt;
      }
      continue;
    }
    if (headEnd > kMaxHeadBytes) {
      tooLarge = true;
      return std::nullopt;
    }
    request = parseHead(std::string_view(buffer).substr(0, headEnd));
    if (!request || request->header("Transfer-Encoding")) {
      return std::nullopt;  // chunked request bodies are not spoken here
    }
    bodyStart = headEnd + 4;
    if (auto declared = request->header("Content-Length")) {
      auto [end, error] = std::from_chars(declared->data(), declared->data() + declared->size(), bodyLength);
      // from_chars stops at the first non-digit, so "12x" parses as 12 and is refused here because
      // text is left over. A number too large for size_t gives an error.
      if (error != std::errc() || end != declared->data() + declared->size()) {
        return std::nullopt;
      }
      if (bodyLength > kMaxBodyBytes) {
        tooLarge = true;
        return std::nullopt;
      }
    }
  }
}

void LoopbackHttpServer::writeAll(int fd, std::string_view bytes) const {
  size_t done = 0;
  while (done < bytes.size() && !stopping_) {
    // MSG_DONTWAIT keeps a full send buffer from blocking here, where the eventfd could not wake
    // the thread; the poll below waits for room instead.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, static_cast<int>(kReadTimeout.count())) > 0 && fds[1].revents == 0) {
        continue;
      }
    }
    return;  // the client went away or stopped reading
  }
}

// Owns fd from here on: both ways out close it.
void LoopbackHttpServer::serve(int fd) {
  bool tooLarge = false;
  std::optional<Request> request = readRequest(fd, tooLarge);
  if (!request) {
    if (tooLarge) {
      writeAll(fd, "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    ::close(fd);
    return;
  }
  {
    // The request is recorded before the handler runs, so a test can see it while the reply is
    // pending. The lock ends with this block, so a handler may call requests() without deadlock.
    std::lock_guard lock(mutex_);
    requests_.push_back(*request);
  }
  // Runs on the connection's thread, so handlers for several clients can run at once and must
  // guard what they share.
  const Response response = handler_(*request);
  switch (response.action) {
    case Response::Action::Close:
      break;
    case Response::Action::NeverAnswer: {
      // Silent until the client gives up or the server stops; what the client still sends
      // is read and dropped.
      char sink[4096];
      while (waitReadable(fd, kForever) && ::recv(fd, sink, sizeof sink, 0) > 0) {
      }
      break;
    }
    case Response::Action::Answer: {
      std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                        (response.reason.empty() ? usualReason(response.status) : response.reason) + "\r\n";
      for (const auto& [name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
      }
      // A Content-Length set by the handler is kept as it is, even if it differs from the body
      // size. With contentLength off, the client finds the end of the body by the connection
      // closing.
      if (response.contentLength && !findHeader(response.headers, "Content-Length")) {
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
      }
      out += "Connection: close\r\n\r\n";
      out += response.body;
      writeAll(fd, out);
      break;
    }
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace testsupport
