#pragma once
// Clients for tests of the local HTTP servers, on 127.0.0.1:
// - LocalHttpClient: one raw TCP connection; sends bytes as given and reads whole replies
//   (header, then Content-Length bytes of body), so tests see exactly what went over the
//   wire, keep-alive and pipelining included. Every wait is bounded by kWait of real time.
// - runCurl: runs the `curl` command as a child process (on a helper thread, while the
//   caller's main run loop keeps serving) and returns its exit code and its output with
//   standard error merged in (so "-v" traces are there).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

class LocalHttpClient {
 public:
  static constexpr std::chrono::seconds kWait{10};

  struct Reply {
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> fields;  // in order
    std::string body;
    // The first field of that name (case-insensitive); "" when absent.
    std::string field(std::string_view name) const;
    int status() const;
  };

  // Connects at once; connected() tells whether it worked.
  explicit LocalHttpClient(uint16_t port);
  ~LocalHttpClient();
  LocalHttpClient(const LocalHttpClient&) = delete;
  LocalHttpClient& operator=(const LocalHttpClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(std::string_view bytes);
  // The next reply; with `headOnly` its body is not read (a reply to HEAD). Nothing when
  // the connection closed or nothing complete came within kWait.
  std::optional<Reply> readReply(bool headOnly = false);
  // True when the server closed the connection (end of stream) within `wait`; bytes that
  // arrive before are kept for readReply.
  bool closedByPeer(std::chrono::milliseconds wait = kWait);
  void close();

 private:
  enum class Fill { Bytes, Closed, Nothing };
  // Reads more bytes into buffer_: Closed at end of stream or on error, Nothing when none
  // came within `wait`.
  Fill fill(std::chrono::milliseconds wait);

  int fd_ = -1;
  std::string buffer_;
};

struct CurlResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs "curl <arguments>" (arguments as shell text; tests pass fixed text and numbers).
CurlResult runCurl(const std::string& arguments);

}  // namespace testsupport
