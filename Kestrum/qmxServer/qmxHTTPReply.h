#pragma once
// qmxHTTPReply: the replies of the local HTTP servers as bytes, apart from any socket.
//
// Every reply: status line "HTTP/1.0 <status> <phrase>", then
//   Content-Length   body bytes (decimal), "0" without a body
//   Connection       "Keep-Alive"
// and for status 200 only:
//   file reply (flag 0x08 or 0x20):  [Content-Encoding: gzip (0x20)], Content-Type,
//                                    and with a date: Cache-Control "max-age=<g_Http_MAX_AGE,
//                                    0 with flag 0x40>", ETag "<seconds since 1970, %f>"
//   any other 200:                   Content-Type, Cache-Control "no-cache"
//   then, unless it is a command reply (flag 0x10): X-Frame-Options "SAMEORIGIN" and
//   Content-Security-Policy "frame-ancestors 'self'", so a page of another origin (another
//   loopback port too) cannot frame a page and have it post commands with its cookie
//   a command reply (flag 0x10: JSON, "/reqreadfile") also says X-Content-Type-Options
//   "nosniff": what a page posts and gets echoed (the "/reqlocal" write-back) is data, never
//   a page to be sniffed and run
//   a web file (flag 0x01 without 0x02 or 0x04: from the cache or the file service, not a
//   local load) carries kWebFileField "1", by which the web view tells the application's own
//   pages from anything else the server answers on the same origin (commands, local loads
//   of any file or URL, the 404 page)
// The 404 page says Content-Type "text/html;charset=utf-8".
// Extra fields the connection adds (Set-Cookie) follow in the order given. A reply to
// "HEAD" is the header alone.
//
// Status 200 without a body (absent, not empty) is the 404 page: the bundle's
// "plist/qmx404.html" (else the built-in page) with "##qmxtitle##" replaced by the app
// string "qmxapp_title" of "qmxappsys".

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

class qmxHTTPReply {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // The mark of a web-file reply (see above).
  static constexpr std::string_view kWebFileField = "X-Qmx-Web-File";

  // Reply flags: what the connection asks of a reply (handed along with a file download and
  // back). The low three bits carry the kind of a file download.
  static constexpr int kFlagCachedFile = 0x01;    // read the cached web file, fetch it when missing
  static constexpr int kFlagLocalLoad = 0x02;     // a stored file handed back as it lies
  static constexpr int kFlagFullUrl = 0x04;       // the path is a full URL to fetch
  static constexpr int kFlagCacheHeaders = 0x08;  // file reply: Content-Type, cache headers with a date
  static constexpr int kFlagDynamic = 0x10;       // command reply: Content-Type, "no-cache"
  static constexpr int kFlagGzip = 0x20;          // file reply whose body is gzip data
  static constexpr int kFlagSkinFile = 0x40;      // cache lifetime 0

  qmxHTTPReply() = delete;

  // The bytes of one reply (see above).
  static platform::Data build(int status, std::string_view method, std::optional<platform::Date> date,
                              std::optional<platform::Data> body, int flags, std::string_view contentType,
                              const Fields& extraFields = {});
  // The same for a body kept elsewhere (a cached page), copied once into the reply.
  static platform::Data buildFromBytes(int status, std::string_view method, std::optional<platform::Date> date,
                                       std::span<const uint8_t> body, int flags, std::string_view contentType,
                                       const Fields& extraFields = {});
  // The same written into `room`, which is grown as needed and never shrunk (what lies in it
  // beyond the reply is left as it was): a caller that keeps its room between replies builds
  // them without an allocation. The reply is the first bytes of `room`, as returned.
  static std::span<const uint8_t> buildInto(platform::Data& room, int status, std::string_view method,
                                            std::optional<platform::Date> date, std::span<const uint8_t> body,
                                            int flags, std::string_view contentType,
                                            const Fields& extraFields = {});
  // Room enough in front of a body for any reply header but one with long extra fields.
  static constexpr size_t kHeaderRoom = 1024;
  // The same, written into the body's own storage: `body` begins with `room` bytes left for
  // the header, which goes right before the text, so a large body is never copied behind
  // its header while the answer it was written from is still held. A header longer than
  // the room is built as buildFromBytes builds it.
  static platform::Data buildAroundBody(int status, std::string_view method, std::optional<platform::Date> date,
                                        platform::Data body, size_t room, int flags, std::string_view contentType,
                                        const Fields& extraFields = {});
  // The header alone of a reply whose body of `bodyBytes` follows separately (written in
  // chunks): what build() writes before such a body.
  static platform::Data buildHeader(int status, std::optional<platform::Date> date, size_t bodyBytes, int flags,
                                    std::string_view contentType, const Fields& extraFields = {});
  // The bytes of a reply that carries only the two common fields and no body, with `version`
  // (major * 10 + minor) in the status line: 505 names the client's own version.
  static platform::Data buildBare(int status, int version = 10, const Fields& extraFields = {});

  // {"ERRORNO": "<errorNo>"} and, when a message is given, "ERRORMESSAGE".
  static platform::Dictionary errorObject(int errorNo, std::optional<std::string_view> message);
  // Compact JSON of a dictionary or array of JSON-ready values (texts, numbers, booleans,
  // null, nested dictionaries and arrays). Nothing for anything else: a top-level text or
  // number, data, a date, a number that is not finite.
  static std::optional<std::string> jsonText(const platform::Value& object);
  // The same written into `out` (replaced; its room is reused); false, `out` then undefined,
  // where jsonText gives nothing.
  static bool jsonTextInto(const platform::Value& object, std::string& out);
  // The 404 page's bytes.
  static platform::Data notFoundPage();

  // The ETag of a file date: its seconds since 1970 as "%f".
  static std::string eTagOf(platform::Date date);
  // Does an If-None-Match value name this file date? Quotes and a "W/" prefix are dropped
  // and each listed tag is read as a number and compared at the "%f" precision it was
  // written with.
  static bool eTagMatches(std::string_view ifNoneMatch, platform::Date date);

 private:
  // buildInto for a body of `contentLength` bytes at `body`, written after the header
  // unless `headerOnly`.
  static std::span<const uint8_t> buildReply(platform::Data& room, int status, bool headerOnly,
                                             std::optional<platform::Date> date, size_t contentLength,
                                             const uint8_t* body, int flags, std::string_view contentType,
                                             const Fields& extraFields);
};
