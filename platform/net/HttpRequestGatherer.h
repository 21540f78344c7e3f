#pragma once
// HttpRequestGatherer: turns the bytes of one client connection into complete HTTP/1.x
// requests. Bytes are fed in pieces of any size; next() hands out one request at a time, in
// order. Bytes after a request's body (Content-Length or chunked) are the start of the next
// request, never part of this one.
//
// Every outside length is capped: a header block above headerLimit is refused (431) and a
// body above bodyLimit (413) is refused as soon as its declared length is read, before
// anything is allocated for it.
//
// A malformed request line or header (400, or 505 for a version the parser does not take)
// is skipped up to the end of its header block, so the connection
// can answer it and go on with the next request. Errors after which the stream cannot be
// followed (the caps, a broken chunked body, a header whose body length cannot be known)
// leave the gatherer broken: next() keeps giving that error and the connection is closed
// after its reply; what follows is never read as a request of its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace platform {

// One complete request as written by the client.
struct HttpGatheredRequest {
  std::string method;  // as written, case kept ("GET", "get", "PROPFIND")
  std::string target;  // the request target as written
  int version = 11;    // major * 10 + minor: 10 for HTTP/1.0, 11 for HTTP/1.1, 20 for HTTP/2.0
  std::vector<std::pair<std::string, std::string>> fields;  // header fields in order
  Data body;

  // The first field of that name (case-insensitive); nothing when absent.
  std::optional<std::string_view> field(std::string_view name) const;
};

enum class HttpGatherError {
  None,             // a complete request
  NeedMore,         // the next request is not complete yet; feed more bytes
  BadRequest,       // malformed request line, header or Content-Length (400); skipped
  BadVersion,       // the version is not "HTTP/<digit>.<digit>" (505); skipped
  HeaderTooLarge,   // header block above headerLimit (431); broken
  BodyTooLarge,     // body above bodyLimit (413); broken
  BadBody,          // a chunked body that cannot be read (400); broken
  BadFraming,       // Content-Length or Transfer-Encoding malformed, conflicting, or a transfer
                    // coding other than "chunked" alone: the body's end is unknown (400); broken
};

// The HTTP status a gathering error is answered with (0 for None and NeedMore).
int HttpGatherErrorStatus(HttpGatherError error);

class HttpRequestGatherer {
 public:
  static constexpr size_t kDefaultHeaderLimit = 64 * 1024;
  static constexpr uint64_t kDefaultBodyLimit = 16 * 1024 * 1024;

  explicit HttpRequestGatherer(size_t headerLimit = kDefaultHeaderLimit, uint64_t bodyLimit = kDefaultBodyLimit);
  ~HttpRequestGatherer();
  HttpRequestGatherer(const HttpRequestGatherer&) = delete;
  HttpRequestGatherer& operator=(const HttpRequestGatherer&) = delete;

  // Appends received bytes. Ignored once broken.
  void feed(const uint8_t* bytes, size_t size);
  void feed(const Data& bytes) { feed(bytes.data(), bytes.size()); }

  // The next complete request (None, `out` filled), NeedMore, or an error. A skipped error
  // is reported once its header block is complete, with `out.version` set from the request
  // line when it names one; the following call goes on after that block.
  HttpGatherError next(HttpGatheredRequest& out);

  // An error left the stream unreadable; only a new connection helps.
  bool isBroken() const { return broken_ != HttpGatherError::None; }
  // Bytes received and not yet handed out (the part of a request still being gathered).
  size_t bufferedBytes() const { return buffer_.size(); }
  // Bytes of a request head have arrived and the head is not complete yet (meaningful after
  // next() gave NeedMore).
  bool isHeadPending() const;

  // A plain head (and its plain Content-Length body) is read directly, without the general
  // parser; both make the same requests. Off, every request goes through the general
  // parser, so tests can hold the two side by side.
  void setReadsPlainHeads(bool on) { readsPlainHeads_ = on; }

 private:
  struct Parser;
  // NeedMore, unless the bytes that wait are above the header cap (then broken).
  HttpGatherError waitForMore(bool headerDone);
  // Reports pendingError_ once its header block is complete, and drops that block.
  HttpGatherError finishBadHeader(HttpGatheredRequest& out);
  // Moves waiting bytes into plainBody_; true (and `out` filled) once its body is complete.
  bool takePlainBody(HttpGatheredRequest& out);

  size_t headerLimit_;
  uint64_t bodyLimit_;
  std::string buffer_;                // bytes not yet handed out
  size_t parsed_ = 0;                 // of buffer_, header bytes the parser has taken
  std::unique_ptr<Parser> parser_;    // the request being parsed; made anew for each request
  bool readsPlainHeads_ = true;
  bool headChecked_ = false;          // the framing of parser_'s complete head was checked
  std::optional<HttpGatheredRequest> plainBody_;    // a plain head read, its body still arriving
  uint64_t plainBodyMissing_ = 0;                   // bytes of plainBody_'s body not yet received
  std::optional<HttpGatherError> pendingError_;     // a bad header block still arriving
  HttpGatherError broken_ = HttpGatherError::None;  // the error that broke the stream
};

}  // namespace platform
