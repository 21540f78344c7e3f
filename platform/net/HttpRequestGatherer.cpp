#include "platform/net/HttpRequestGatherer.h"

// Boost 1.74's Asio needs <utility> before it under C++20.
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <exception>
#include <iterator>

namespace platform {

namespace http = boost::beast::http;

namespace {

// Field names and codings are ASCII: letters fold, every other byte is itself.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// The version a request line names, when it is "HTTP/<digit>.<digit>" (Beast refuses some
// of those, HTTP/2.0 among them, and they are still answered in their own version);
// HTTP/1.0 otherwise.
int requestLineVersion(std::string_view line) {
  const size_t at = line.rfind(" HTTP/");
  if (at == std::string_view::npos) return 10;
  const std::string_view v = line.substr(at + 6);
  if (v.size() != 3 || !std::isdigit(static_cast<unsigned char>(v[0])) || v[1] != '.' ||
      !std::isdigit(static_cast<unsigned char>(v[2]))) {
    return 10;
  }
  return (v[0] - '0') * 10 + (v[2] - '0');
}

// Beast takes a Transfer-Encoding whose last coding is not "chunked" as no body at all, and
// reads a body in a coding it cannot undo as chunked; either way the bytes that follow would
// be read wrongly. Only "chunked" alone, in one field, is taken.
bool hasSoundTransferEncoding(const http::request_parser<http::string_body>& parser) {
  size_t count = 0;
  for (const auto& field : parser.get()) {
    if (field.name() != http::field::transfer_encoding) continue;
    if (++count > 1) return false;
    std::string_view value(field.value().data(), field.value().size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (!equalsIgnoringCase(value, "chunked")) return false;
  }
  return true;
}

// Letters, digits and '-': the bytes of a plain field name.
constexpr std::array<bool, 256> kNameByte = [] {
  std::array<bool, 256> names{};
  for (int c = 0; c < 0x80; ++c) {
    names[static_cast<size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  }
  return names;
}();

// All bytes in [lowest, 0x7e], eight at a time where they fit (lowest at most 0x80).
bool allWithin(const char* first, const char* last, uint8_t lowest) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  for (; last - first >= 8; first += 8) {
    uint64_t x = 0;
    std::memcpy(&x, first, sizeof x);
    const uint64_t below = (x - kOnes * lowest) & ~x & kHighBits;
    const uint64_t above = ((x + kOnes * (0x7f - 0x7e)) | x) & kHighBits;  // 0x7f and up
    if ((below | above) != 0) return false;
  }
  for (; first != last; ++first) {
    const auto byte = static_cast<unsigned char>(*first);
    if (byte < lowest || byte > 0x7e) return false;
  }
  return true;
}

// Fields whose values decide the framing or the connection: Beast checks and acts on them.
bool isFramingField(std::string_view name) {
  switch (name.size()) {
    case 7:
      return equalsIgnoringCase(name, "Upgrade");
    case 10:
      return equalsIgnoringCase(name, "Connection");
    case 14:
      return equalsIgnoringCase(name, "Content-Length");
    case 16:
      return equalsIgnoringCase(name, "Proxy-Connection");
    case 17:
      return equalsIgnoringCase(name, "Transfer-Encoding");
    default:
      return false;
  }
}

// A Content-Length value in its plain form: decimal digits, no sign, no leading zero, at
// most `limit`. Anything else (Beast's refusals among it) is left to Beast.
std::optional<uint64_t> plainContentLength(std::string_view value, uint64_t limit) {
  if (value.empty() || value.size() > 18 || (value[0] == '0' && value.size() > 1)) return std::nullopt;
  uint64_t length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<uint64_t>(c - '0');
  }
  if (length > limit) return std::nullopt;
  return length;
}

// Replaces `text` with the `size` bytes at `first`, in the room it has (a plain append, which
// costs less than a general replace).
void setText(std::string& text, const char* first, size_t size) {
  text.clear();
  text.append(first, size);
}

// The plain request most clients send: an upper-case method, a target and field values of
// printable ASCII, HTTP/1.0 or 1.1, no field that frames a body or touches the connection
// except one plain Content-Length within `bodyLimit`, no empty value. Read here directly
// into `out` (what Beast would make of it, without its parser's allocations), its body
// length in `bodyLength`. Gives the head's size, through its blank line, when `window` starts
// with a whole plain head; 0 for anything else (a head not complete within `window` among
// it), which Beast then reads, errors included. A plain head has no CR or LF but at its line
// ends, so its blank line is the first empty line found, and the head is read in the one pass
// that looks for its end.
size_t readPlainHead(std::string_view window, uint64_t bodyLimit, HttpGatheredRequest& out, uint64_t& bodyLength) {
  const char* p = window.data();
  const char* const end = window.data() + window.size();
  const char* lineEnd = static_cast<const char*>(std::memchr(p, '\r', window.size()));
  if (lineEnd == nullptr) return 0;
  const char* const method = p;
  while (p < lineEnd && *p >= 'A' && *p <= 'Z') ++p;
  if (p == method || *p != ' ') return 0;
  const char* const methodEnd = p++;
  const char* const target = p;
  if (lineEnd - target <= 9) return 0;
  const char* const version = lineEnd - 9;  // " HTTP/1.x"
  if (!allWithin(target, version, '!')) return 0;
  const std::string_view versionText(version, 9);
  int versionNumber = 0;
  if (versionText == " HTTP/1.1") {
    versionNumber = 11;
  } else if (versionText == " HTTP/1.0") {
    versionNumber = 10;
  } else {
    return 0;
  }

  // `out` is only partly written when this gives 0; whoever then reads the request
  // fills it anew.
  std::vector<std::pair<std::string, std::string>>& fields = out.fields;
  size_t count = 0;
  bool hasLength = false;
  bodyLength = 0;
  for (p = lineEnd + 2;; p = lineEnd + 2) {
    // Room for at least the blank line, after the line feed that ends the line before.
    if (end - p < 2 || p[-1] != '\n') return 0;
    lineEnd = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
    if (lineEnd == nullptr) return 0;
    if (lineEnd == p) break;  // the blank line
    const char* const name = p;
    while (p < lineEnd && kNameByte[static_cast<unsigned char>(*p)]) ++p;
    if (p == name || p == lineEnd || *p != ':') return 0;
    const std::string_view fieldName(name, static_cast<size_t>(p - name));
    ++p;
    while (p < lineEnd && *p == ' ') ++p;
    const char* valueEnd = lineEnd;
    while (valueEnd > p && valueEnd[-1] == ' ') --valueEnd;
    if (valueEnd == p || !allWithin(p, valueEnd, ' ')) return 0;
    if (isFramingField(fieldName)) {
      if (hasLength || !equalsIgnoringCase(fieldName, "Content-Length")) return 0;
      const std::optional<uint64_t> length =
          plainContentLength(std::string_view(p, static_cast<size_t>(valueEnd - p)), bodyLimit);
      if (!length) return 0;
      hasLength = true;
      bodyLength = *length;
    }
    // Written over the fields of the request `out` held before, so a caller that gathers
    // into the same request again reuses their room.
    if (count < fields.size()) {
      setText(fields[count].first, name, fieldName.size());
      setText(fields[count].second, p, static_cast<size_t>(valueEnd - p));
    } else {
      if (fields.empty()) fields.reserve(8);
      fields.emplace_back(std::string(fieldName), std::string(p, valueEnd));
    }
    ++count;
  }
  if (end - lineEnd < 2 || lineEnd[1] != '\n') return 0;
  fields.resize(count);
  setText(out.method, method, static_cast<size_t>(methodEnd - method));
  setText(out.target, target, static_cast<size_t>(version - target));
  out.version = versionNumber;
  out.body.clear();
  return static_cast<size_t>(lineEnd + 2 - window.data());
}

}  // namespace

std::optional<std::string_view> HttpGatheredRequest::field(std::string_view name) const {
  for (const auto& [key, value] : fields) {
    if (equalsIgnoringCase(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

int HttpGatherErrorStatus(HttpGatherError error) {
  switch (error) {
    case HttpGatherError::None:
    case HttpGatherError::NeedMore:
      return 0;
    case HttpGatherError::BadRequest:
    case HttpGatherError::BadBody:
    case HttpGatherError::BadFraming:
      return 400;
    case HttpGatherError::BadVersion:
      return 505;
    case HttpGatherError::HeaderTooLarge:
      return 431;
    case HttpGatherError::BodyTooLarge:
      return 413;
  }
  return 400;
}

struct HttpRequestGatherer::Parser {
  http::request_parser<http::string_body> beast;
};

HttpRequestGatherer::HttpRequestGatherer(size_t headerLimit, uint64_t bodyLimit)
    : headerLimit_(headerLimit), bodyLimit_(bodyLimit) {}

HttpRequestGatherer::~HttpRequestGatherer() = default;

void HttpRequestGatherer::feed(const uint8_t* bytes, size_t size) {
  if (isBroken() || size == 0) return;
  buffer_.append(reinterpret_cast<const char*>(bytes), size);
}

bool HttpRequestGatherer::isHeadPending() const {
  if (isBroken() || buffer_.empty() || plainBody_) return false;
  return pendingError_.has_value() || !parser_ || !parser_->beast.is_header_done();
}

HttpGatherError HttpRequestGatherer::finishBadHeader(HttpGatheredRequest& out) {
  const size_t end = buffer_.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (buffer_.size() <= headerLimit_) return HttpGatherError::NeedMore;
    pendingError_.reset();
    broken_ = HttpGatherError::HeaderTooLarge;
    return broken_;
  }
  const HttpGatherError error = *pendingError_;
  pendingError_.reset();
  out = HttpGatheredRequest{};
  out.version = requestLineVersion(std::string_view(buffer_).substr(0, buffer_.find("\r\n")));
  buffer_.erase(0, end + 4);
  return error;
}

HttpGatherError HttpRequestGatherer::waitForMore(bool headerDone) {
  // Beast counts its cap over what it has taken; this also covers what still waits: a
  // header, or a chunk-size line, that never ends.
  if (buffer_.size() <= headerLimit_) return HttpGatherError::NeedMore;
  broken_ = headerDone ? HttpGatherError::BadBody : HttpGatherError::HeaderTooLarge;
  parser_.reset();
  parsed_ = 0;
  return broken_;
}

bool HttpRequestGatherer::takePlainBody(HttpGatheredRequest& out) {
  const size_t take = static_cast<size_t>(std::min<uint64_t>(plainBodyMissing_, buffer_.size()));
  plainBody_->body.insert(plainBody_->body.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(take));
  buffer_.erase(0, take);
  plainBodyMissing_ -= take;
  if (plainBodyMissing_ > 0) return false;
  out = std::move(*plainBody_);
  plainBody_.reset();
  return true;
}

HttpGatherError HttpRequestGatherer::next(HttpGatheredRequest& out) {
  if (isBroken()) return broken_;
  if (pendingError_) return finishBadHeader(out);
  if (plainBody_) return takePlainBody(out) ? HttpGatherError::None : HttpGatherError::NeedMore;
  try {
    // A plain head well inside the cap, between requests, is read without Beast; a parser
    // that has taken nothing of it yet (the head came in pieces) is dropped for it.
    const bool betweenRequests = !parser_ || (parsed_ == 0 && !parser_->beast.is_header_done());
    if (readsPlainHeads_ && betweenRequests && !buffer_.empty() && buffer_[0] >= 'A' && buffer_[0] <= 'Z') {
      uint64_t bodyLength = 0;
      const size_t headBytes =
          readPlainHead(std::string_view(buffer_).substr(0, headerLimit_ / 2), bodyLimit_, out, bodyLength);
      if (headBytes > 0) {
        parser_.reset();
        buffer_.erase(0, headBytes);
        if (bodyLength == 0) return HttpGatherError::None;
        if (bodyLength <= buffer_.size()) {
          out.body.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(bodyLength));
          buffer_.erase(0, static_cast<size_t>(bodyLength));
          return HttpGatherError::None;
        }
        // The body comes in later reads: its bytes are moved over as they arrive, so what
        // waits in the buffer is never more than a head.
        plainBody_ = std::move(out);
        out = HttpGatheredRequest{};
        plainBody_->body.reserve(static_cast<size_t>(bodyLength));
        plainBodyMissing_ = bodyLength;
        takePlainBody(out);
        return HttpGatherError::NeedMore;
      }
    }
    if (!parser_ && buffer_.empty()) return HttpGatherError::NeedMore;
    if (!parser_) {
      parser_ = std::make_unique<Parser>();
      parser_->beast.header_limit(static_cast<uint32_t>(std::min<size_t>(headerLimit_, UINT32_MAX)));
      parser_->beast.body_limit(bodyLimit_);
      parser_->beast.eager(true);
      headChecked_ = false;
    }
    auto& beast = parser_->beast;
    while (!beast.is_done()) {
      if (parsed_ == buffer_.size()) return waitForMore(beast.is_header_done());
      boost::beast::error_code ec;
      const size_t used =
          beast.put(boost::asio::const_buffer(buffer_.data() + parsed_, buffer_.size() - parsed_), ec);
      parsed_ += used;
      // The header's bytes stay until the header is done, so a bad one can be looked at
      // (its request line) and stepped over as a whole.
      if (beast.is_header_done()) {
        buffer_.erase(0, parsed_);
        parsed_ = 0;
      }
      if ((!ec || ec == http::error::need_more) && beast.is_header_done() && !headChecked_) {
        headChecked_ = true;
        if (!hasSoundTransferEncoding(beast)) ec = http::error::bad_transfer_encoding;
      }
      if (ec == http::error::need_more) return waitForMore(beast.is_header_done());
      if (ec) {
        const bool headerDone = beast.is_header_done();
        parser_.reset();
        parsed_ = 0;
        HttpGatherError error = HttpGatherError::BadRequest;
        if (ec == http::error::header_limit) {
          error = HttpGatherError::HeaderTooLarge;
        } else if (ec == http::error::body_limit) {
          error = HttpGatherError::BodyTooLarge;
        } else if (ec == http::error::bad_content_length || ec == http::error::bad_transfer_encoding) {
          error = HttpGatherError::BadFraming;
        } else if (headerDone) {
          error = HttpGatherError::BadBody;
        } else if (ec == http::error::bad_version) {
          error = HttpGatherError::BadVersion;
        }
        // Only a bad header block can be stepped over: no body of unknown length follows
        // it. Beast stops at the first bad byte, so the block is first read to its end.
        if (error == HttpGatherError::BadRequest || error == HttpGatherError::BadVersion) {
          pendingError_ = error;
          return finishBadHeader(out);
        }
        broken_ = error;
        return error;
      }
      if (used == 0 && !beast.is_done()) return waitForMore(beast.is_header_done());
    }
    http::request<http::string_body> message = beast.release();
    parser_.reset();
    out = HttpGatheredRequest{};
    out.method = std::string(message.method_string());
    out.target = std::string(message.target());
    out.version = static_cast<int>(message.version());
    out.fields.reserve(static_cast<size_t>(std::distance(message.begin(), message.end())));
    for (const auto& field : message) {
      out.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    const std::string& body = message.body();
    out.body.assign(body.begin(), body.end());
    return HttpGatherError::None;
  } catch (const std::exception&) {
    // Beast reports through error codes; only an allocation can throw here.
    parser_.reset();
    parsed_ = 0;
    broken_ = HttpGatherError::BadRequest;
    return broken_;
  }
}

}  // namespace platform
