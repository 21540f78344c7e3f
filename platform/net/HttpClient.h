#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace platform {

class DispatchQueue;

// The one HTTP(S) client every fetch of the system goes through (libcurl underneath).
//
// - Only http and https, also where a redirect leads.
// - Certificates and host names are always checked. Trusted: the system's CA bundle, plus
//   the CA file given to setExtraCAFile() (process-wide; tests trust the CA they made).
//   A CA file given to libcurl replaces its default bundle, so the two are handed over
//   together as one in-memory bundle.
// - Proxy: taken from the environment as libcurl does it: "http_proxy" (lower case only)
//   for http, "https_proxy"/"HTTPS_PROXY" for https, "all_proxy"/"ALL_PROXY" for either
//   when those are unset, and "no_proxy"/"NO_PROXY" for hosts that go direct.
// - Every outside length is capped: the body at Request::maxBodyBytes (the transfer is
//   aborted, BodyTooLarge), all header lines of a response at kMaxHeaderBytes.
// - A server's answer with any status (404, 500...) is a completed exchange: error None.
//
// perform() blocks the calling thread for at most the total time-out, or until its request's
// cancellation is cancelled; it may be called from any number of threads at once.
// performAsync() runs it on the global queue instead.
class HttpClient {
 public:
  static constexpr size_t kDefaultMaxBodyBytes = 32 * 1024 * 1024;
  static constexpr size_t kMaxHeaderBytes = 256 * 1024;
  static constexpr long kMaxRedirects = 10;

  enum class Method { Get, Post };

  enum class Error {
    None,               // the exchange completed; status holds the server's answer
    InvalidRequest,     // the URL does not parse, or a header name or value is unusable
    UnsupportedScheme,  // a scheme other than http or https, asked for or redirected to
    Resolve,            // the host (or proxy) name was not found
    Connect,            // no connection could be made (refused, unreachable)
    Timeout,            // the connect or the total time-out passed
    Tls,                // certificate or host-name check failed, or no TLS session
    BodyTooLarge,       // the body exceeded maxBodyBytes; the transfer was aborted
    HeadersTooLarge,    // the response's header lines exceeded kMaxHeaderBytes
    TooManyRedirects,   // more than kMaxRedirects redirects
    Transfer,           // any other failure while sending or receiving
    Cancelled,          // the request's cancellation was cancelled, before or during the transfer
  };

  // Ends transfers from another thread: every request that holds it and is under way ends at
  // once with Cancelled, and one that starts afterwards never goes on the wire.
  class Cancellation {
   public:
    void cancel();
    bool isCancelled() const;

   private:
    friend class HttpClient;
    bool enter(void* transfer);  // false: already cancelled
    void leave(void* transfer);

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::vector<void*> transfers_;  // libcurl multi handles under way, woken by cancel()
  };

  // Bytes that several transfers and their owner hold in all (a web page's bodies, held
  // until it lets go of them). Any thread.
  class ByteBudget {
   public:
    explicit ByteBudget(size_t limit) : limit_(limit) {}
    // False, taking nothing, when that would go past the limit.
    bool take(size_t bytes);
    void give(size_t bytes);
    size_t held() const { return held_.load(); }
    size_t limit() const { return limit_; }

   private:
    const size_t limit_;
    std::atomic<size_t> held_ = 0;
  };

  // A share of a budget, given back when it goes. Null budget: counts without a bound.
  class HeldBytes {
   public:
    explicit HeldBytes(std::shared_ptr<ByteBudget> budget) : budget_(std::move(budget)) {}
    ~HeldBytes() { resize(0); }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;
    // Holds `bytes` from now on instead; false, unchanged, when the budget has not the room.
    bool resize(size_t bytes);
    size_t size() const { return bytes_; }

   private:
    std::shared_ptr<ByteBudget> budget_;
    size_t bytes_ = 0;
  };

  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Request {
    Method method = Method::Get;
    std::string url;
    // Sent in this order. Names must be tokens and values free of CR, LF and NUL, else the
    // request is refused (InvalidRequest) rather than letting a value add header lines.
    // A "Content-Length" given here is dropped: it is always the body's real length.
    Headers headers;
    Data body;  // sent with Post
    std::chrono::milliseconds connectTimeout{10'000};  // 0: libcurl's default (300 s)
    std::chrono::milliseconds totalTimeout{60'000};    // 0: no limit
    bool followRedirects = false;
    size_t maxBodyBytes = kDefaultMaxBodyBytes;
    std::shared_ptr<Cancellation> cancellation;  // null: runs to its end or time-out
    // The body's memory is taken from it as the body arrives (what the buffer reserves);
    // without the room the transfer ends BodyTooLarge. The response holds it (held).
    std::shared_ptr<ByteBudget> budget;
  };

  struct Response {
    Error error = Error::Transfer;
    long status = 0;  // 0 when no answer's status line arrived
    Headers headers;  // of the last answer (after redirects), in arrival order
    Data body;        // empty unless error is None
    std::string message;  // libcurl's text for a failure, for logs
    // The body's share of the request's budget, given back when the last copy goes; null
    // without a budget or a body.
    std::shared_ptr<HeldBytes> held;

    bool ok() const { return error == Error::None; }
    // First header of that name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
  };

  HttpClient() = delete;

  static Response perform(const Request& request);
  // Performs the request on the global queue, then runs done with the response on `queue`
  // (on the global queue itself when `queue` is null).
  static void performAsync(Request request, std::shared_ptr<DispatchQueue> queue,
                           std::function<void(Response)> done);

  // Trusts the certificates of this PEM file in addition to the system's from now on; an
  // empty path goes back to the system's alone. Transfers under way keep the trust they
  // started with. False, with the setting unchanged, when
  // the file cannot be read or holds no certificate.
  static bool setExtraCAFile(const std::string& path);
};

}  // namespace platform
