#include "platform/net/HttpRequestGatherer.h"

// Boost 1.74's Asio needs <utility> before it under C++20.
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <iterator>

namespace platform {

namespace http = boost::beast::http;

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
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
  if (isBroken() || buffer_.empty()) return false;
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

HttpGatherError HttpRequestGatherer::next(HttpGatheredRequest& out) {
  if (isBroken()) return broken_;
  if (pendingError_) return finishBadHeader(out);
  try {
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
