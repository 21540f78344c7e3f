#pragma once
// Web-file download: a web path is served from the cache when its stored file is there, and
// otherwise fetched from the trading server's file service ("/download" + web path + ".d"),
// stored with its checksum (qmxHTTPFile) and handed back with its MIME type, a date for the
// ETag and the reply flags. The same call fetches a full URL for the local load command.
//
// Downloaded pages run with the web bridge's powers, so every fetch goes through the platform
// HTTP client with certificate checks: https unless the strings-table setting
// "qmxapp_http_allowPlainDownload" of "qmxapphttp" is 1 or more (default 0), in which case a
// caller that does not ask for SSL gets plain http. Only a 200 answer counts; any other status
// is a failed fetch that stores nothing. Bodies above kqmxHttpFileMaxBytes are refused.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

// Reply flags (the routing passes them in; the completion gets them back as an int).
inline constexpr int64_t kqmxReplyCachedFile = 0x01;  // read the stored file, fetch it when missing
inline constexpr int64_t kqmxReplyLocalLoad = 0x02;   // a stored file handed back as it lies
inline constexpr int64_t kqmxReplyFullUrl = 0x04;     // the receiver is a URL to fetch directly
inline constexpr int64_t kqmxReplyCacheHeaders = 0x08;
inline constexpr int64_t kqmxReplyDynamic = 0x10;
inline constexpr int64_t kqmxReplyGzip = 0x20;        // the payload is deciphered gzip content
inline constexpr int64_t kqmxReplySkinFile = 0x40;

inline constexpr std::string_view kqmxAllowPlainDownloadKey = "qmxapp_http_allowPlainDownload";
inline constexpr std::string_view kqmxAllowPlainDownloadTable = "qmxapphttp";

// (date, data, MIME type, reply flags). The date is the fetch time for a fetched cached file,
// the stored file's modification time for one read from the cache, else nothing; the data is
// nothing when nothing could be read or fetched.
using qmxHttpFileCompletion =
    std::function<void(std::optional<platform::Date> date, std::optional<platform::Data> data,
                       const std::string& mimeType, int flags)>;

namespace qmxHttpPrivate {

// Gets the file of `path` (a web path, or a URL with kqmxReplyFullUrl) on a new serial queue
// and calls `complete` there. A path ending in "/" means its "index.htm"; its list entry keeps
// the path as given ("/web/" is listed as "/web/.d").
void qmxhttpfiledownloadEx(std::string_view path, std::string_view host, int port, int64_t type, int session,
                           bool bSSL, qmxHttpFileCompletion complete);
// The same without asking for SSL (https all the same unless plain http is allowed).
void qmxhttpfiledownload(std::string_view path, std::string_view host, int port, int64_t type, int session,
                         qmxHttpFileCompletion complete);
// Reads the stored file only, as it lies (trailer included, not deciphered), and calls
// `complete` on the main queue; flags 0x20 for a ciphered suffix, else 0x08.
void qmxhttpfilecomplete(std::string_view path, qmxHttpFileCompletion complete);

// The file service's address of a web path: scheme, host, port, "/download", the path's
// segments percent-encoded, ".d". Nothing for an empty or unusable host or a port outside
// 1-65535.
std::optional<std::string> qmxHttpFileDownloadUrl(std::string_view host, int port, std::string_view path,
                                                  bool https);

}  // namespace qmxHttpPrivate
