/*
 * Talks raw HTTP over one loopback socket and runs curl as a child. In LocalHttpClient, fill is
 * the one place that receives: it appends to buffer_, from which readReply cuts whole replies and
 * which closedByPeer also feeds. fd_ at -1 means not connected, and send and fill check for it
 * first.
 */
#include "tests/support/LocalHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "tests/support/ChildProcess.h"

namespace testsupport {

std::string LocalHttpClient::Reply::field(std::string_view name) const {
  for (const auto& [key, value] : fields) {
    if (platform::equalsIgnoringCase(key, name)) return value;
  }
  return {};
}

int LocalHttpClient::Reply::status() const {
  const auto parts = platform::split(statusLine, " ");
  // "HTTP/1.1 404 Not Found" splits into four parts, and the second gives 404. A line with fewer
  // than two parts gives 0.
  return parts.size() >= 2 ? std::atoi(parts[1].c_str()) : 0;
}

LocalHttpClient::LocalHttpClient(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Closing after a failed connect sets fd_ to -1, which is how connected() comes to report false.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close();
}

LocalHttpClient::~LocalHttpClient() { close(); }

void LocalHttpClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LocalHttpClient::send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL turns
    // a closed peer into an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return fd_ >= 0;
}

LocalHttpClient::Fill LocalHttpClient::fill(std::chrono::milliseconds wait) {
  if (fd_ < 0) return Fill::Closed;
  pollfd p{fd_, POLLIN, 0};
  // A negative timeout would make poll wait without limit, so a deadline already past is clamped
  // to 0.
  if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(wait.count(), 0))) <= 0) return Fill::Nothing;
  char chunk[8192];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n <= 0) return Fill::Closed;
  buffer_.append(chunk, static_cast<size_t>(n));
  return Fill::Bytes;
}

std::optional<LocalHttpClient::Reply> LocalHttpClient::readReply(bool headOnly) {
  // One deadline covers header and body together; each fill gets just the time that is left.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  };
  size_t end;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (fill(left()) != Fill::Bytes) return std::nullopt;
  }
  Reply reply;
  const auto lines = platform::split(buffer_.substr(0, end), "\r\n");
  reply.statusLine = lines.front();
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(':');
    if (colon == std::string::npos) continue;
    reply.fields.emplace_back(lines[i].substr(0, colon), platform::trimWhitespace(lines[i].substr(colon + 1)));
  }
  // A reply without Content-Length gives an empty text, which atoll turns into 0, so its body
  // comes back empty.
  const size_t length = headOnly ? 0 : static_cast<size_t>(std::atoll(reply.field("Content-Length").c_str()));
  // end is where the blank-line mark starts and 4 is its length: with end 40 and a body of 5, 49
  // bytes are needed.
  while (buffer_.size() < end + 4 + length) {
    if (fill(left()) != Fill::Bytes) return std::nullopt;
  }
  reply.body = buffer_.substr(end + 4, length);
  // Bytes past this reply stay in buffer_, so a pipelined second reply is there for the next call.
  buffer_.erase(0, end + 4 + length);
  return reply;
}

bool LocalHttpClient::closedByPeer(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    switch (fill(left)) {
      case Fill::Closed:
        return true;
      case Fill::Nothing:
        return false;
      case Fill::Bytes:
        break;
    }
  }
}

// The shell merges standard error into the output. The worker sets done after filling result, and
// the caller reads result after the join, so the two threads do not use it at once.
CurlResult runCurl(const std::string& arguments) {
  CurlResult result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    const ProcessResult run = runProcess({"sh", "-c", "curl " + arguments + " 2>&1"});
    result.exitCode = run.exitCode;
    result.output = run.out;
    done = true;
  });
  // The main queue keeps running: a reply may need it while curl waits.
  while (!done) {
    // Only the main thread may serve the main queue here; a caller on another thread just sleeps
    // between checks.
    if (platform::RunLoop::isMainThread()) platform::RunLoop::main().runPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  worker.join();
  return result;
}

}  // namespace testsupport
