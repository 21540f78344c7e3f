/*
 * Builds the whole reply in one buffer: both write() overloads end in the span one, which
 * estimates the size, then appends status line, fields and body in wire order.
 */
#include "platform/net/HttpReplyWriter.h"

// Boost 1.74 needs <utility> (and, for status.hpp alone, <ostream>) before it under C++20.
#include <ostream>
#include <utility>

#include <boost/beast/http/status.hpp>

#include <cstdio>

namespace platform {

namespace {

bool isSafeHeaderText(std::string_view text) {
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

void append(Data& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::string HttpReplyWriter::reasonPhrase(int status) {
  if (status < 0 || status > 999) return "Unknown";
  const boost::beast::string_view phrase =
      boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
  return std::string(phrase.data(), phrase.size());
}

Data HttpReplyWriter::write(const HttpReply& reply, bool headerOnly) {
  return write(reply, std::span<const uint8_t>(reply.body.data(), reply.body.size()), headerOnly);
}

Data HttpReplyWriter::write(const HttpReply& reply, std::span<const uint8_t> body, bool headerOnly) {
  // 64 allows for the status line and the blank line; each field's 4 are ": " and CRLF, so
  // "Content-Length: 2" counts 14 + 1 + 4 = 19. A longer reason only makes the buffer grow.
  size_t headerBytes = 64;
  for (const auto& [name, value] : reply.fields) headerBytes += name.size() + value.size() + 4;
  Data out;
  out.reserve(headerBytes + (headerOnly ? 0 : body.size()));
  char statusLine[64];
  // Version 11 gives "HTTP/1.1": 11 / 10 = 1, 11 % 10 = 1.
  std::snprintf(statusLine, sizeof statusLine, "HTTP/%d.%d %d ", reply.version / 10, reply.version % 10,
                reply.status);
  append(out, statusLine);
  // An unusable reason falls back to the standard phrase, since the status line can't be dropped
  // as a field can.
  append(out, reply.reason.empty() || !isSafeHeaderText(reply.reason) ? reasonPhrase(reply.status) : reply.reason);
  append(out, "\r\n");
  for (const auto& [name, value] : reply.fields) {
    if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) continue;
    append(out, name);
    append(out, ": ");
    append(out, value);
    append(out, "\r\n");
  }
  append(out, "\r\n");
  // The fields stay as given for a header-only reply, so a listed Content-Length still tells the
  // length of the body left out.
  if (!headerOnly) out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace platform
