#pragma once
// HttpReplyWriter: serialises one HTTP reply: the status line, the header fields in the
// order given, an empty line, then the body (left out for a reply to HEAD).
//
//   HTTP/1.0 200 OK\r\n
//   Content-Length: 2\r\n
//   Connection: Keep-Alive\r\n
//   \r\n
//   {}
//
// Nothing is added: the caller lists every field, Content-Length included. A field whose
// name or value holds CR, LF or NUL is left out, so no text can start a header of its own.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace platform {

struct HttpReply {
  int status = 200;
  int version = 10;     // major * 10 + minor, as written in the status line
  std::string reason;   // empty: the standard phrase of the status
  std::vector<std::pair<std::string, std::string>> fields;
  Data body;
};

class HttpReplyWriter {
 public:
  // The reply's bytes; the header alone when `headerOnly`.
  static Data write(const HttpReply& reply, bool headerOnly = false);
  // The same with `body` in place of reply.body (which is not read): header and body are
  // written into one buffer, so a body kept elsewhere is copied once.
  static Data write(const HttpReply& reply, std::span<const uint8_t> body, bool headerOnly);
  // The standard reason phrase of a status ("Not Found"); "Unknown" for one without.
  static std::string reasonPhrase(int status);
};

}  // namespace platform
