#pragma once
// The web-file cache on disk and the file functions on path strings (extension group
// qmxHttpPrivate: the string a method is called on comes first).
//
// Below the home folder:
//   Library/Documents/HttpServer/                  the cache folder
//     qmxSite/...                                  the web root: stored files of web paths
//     qmxsession_<kind>/qmxhttpfile.plist          one checksum list per session
//
// Stored file: the web path's file below the web root with ".d" appended. The trailer is
// written by the file service in the device's byte order, which is little-endian on every
// device the system runs on; it is read as little-endian here.
// offset  size  field     meaning
//      0     n  payload   the file's bytes; for the suffixes ".htm", ".html", ".css" and ".js"
//                         (exact case) gzip data enciphered by the stream cipher under key A,
//                         else the plain file
//      n     4  checksum  the file service's 32-bit checksum of the file: its version stamp,
//                         stored and reported back, never computed or checked here
// Example: a ".png" with payload 89 50 4E 47 and checksum 0x12345678 is stored as
//   89 50 4E 47 78 56 34 12
//
// Checksum list "qmxhttpfile.plist": a property-list dictionary from list key (the web path
// as requested with ".d" appended, e.g. "/web/trade/index.htm.d") to the checksum as signed
// decimal text ("%d").
//
// Every name that becomes a path (web paths from pages, names in a server's answer, list
// names) is confined to its root: one relative path, no absolute path, no "." or "..", no
// empty component, no NUL or backslash; a name holding percent escapes is checked again after
// each decoding; and the path, with links resolved, stays inside the root. A name that fails
// maps to the empty path, which no file operation accepts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

inline constexpr size_t kqmxStoredFileTrailerBytes = 4;
// Largest stored file read or fetched; a larger one is refused, never allocated.
inline constexpr size_t kqmxHttpFileMaxBytes = 32u * 1024 * 1024;
inline constexpr std::string_view kqmxHttpCacheFolder = "Library/Documents/HttpServer";
inline constexpr std::string_view kqmxHttpSiteFolder = "qmxSite";
inline constexpr std::string_view kqmxHttpCrcListName = "qmxhttpfile.plist";

namespace qmxHttpPrivate {

// <home>/Library/Documents/HttpServer and its web root <cache folder>/qmxSite.
std::string qmxHttpCacheFolder();
std::string qmxHttpSiteFolder();

// Full path of a web path below the web root, without ".d" ("/web/a.htm" and "web/a.htm"
// give the same file; one trailing "/" names the folder). "" for a name that is not confined.
std::string qmxHttpfilepath(std::string_view webPath);
// Full path of the stored file: ".d" appended unless the web path already ends in ".d".
std::string qmxHttpfilepathRSA(std::string_view webPath);
// True when a full path, with links resolved, lies inside the web root.
bool qmxHttpfileInWebRoot(const std::string& fullPath);

// YES for ".htm", ".html", ".css", ".js" (case-sensitive).
bool qmxhttpfileIsEnc(std::string_view webPath);
// MIME type by the first matching suffix of the lower-cased path; "application/binary" else.
std::string qmxhttpfileExptype(std::string_view webPath);

// YES when a file or folder exists at the full path.
bool FileExists(const std::string& path);

// A stored file's bytes and modification time, both from the one file opened.
struct qmxStoredFile {
  platform::Data bytes;
  platform::Date modified;
};
// Reads the stored file at a full path made from a confined name (its folders are checked
// with the name): a regular file of at most kqmxHttpFileMaxBytes with one link, owned by
// the app, opened without following a link at its last part, since a link planted as
// "<name>.d" (symbolic or hard) could point anywhere. Nothing for anything else.
std::optional<qmxStoredFile> qmxReadStoredFile(const std::string& path);
// Removes the item (a folder with everything in it) when it exists; YES when removed. Pages
// read from it are dropped from qmxHTTPPageCache.
bool qmxfiledelete(const std::string& path);
// qmxfiledelete of the name's file below the web root; a list key ending in "/.d" (a folder's
// page) names that folder's "index.htm.d", the file the download stores it as.
bool qmxhttpfiledel(std::string_view name);
// The checksum recorded under the list key in that session's list file, read from disk
// (session 0: the default session); 0 when absent or empty.
int qmxhttpfilecrc(std::string_view listKey, int session = 0);
// Placeholder kept for callers: always nothing.
std::optional<platform::Data> reqReadDataWithDecode(std::string_view receiver, int flag);

// Path of a session's checksum list; "" for a session key that is not one folder name.
std::string qmxhttpcrcPath(std::string_view sessionKey);
// The list of the session of kind 4.
std::string qmxhttpcrcPath();
// Size of a regular file; 0 when missing.
uint64_t fileSizeAtPath(const std::string& path);
// Megabytes of every file below the cache folder; 0 when the folder is missing.
double getHTTPRootFloderSize();
// Removes every item directly inside the cache folder; errors are ignored. Every page is
// dropped from qmxHTTPPageCache.
void qmxHttpFileDeleteAll();

// The last four bytes of a stored file read as its checksum; nothing for fewer bytes.
std::optional<int32_t> qmxStoredFileChecksum(std::span<const uint8_t> storedFile);
// The stream cipher under key A (the same call enciphers and deciphers); empty on failure.
platform::Data qmxStreamCipherKeyA(std::span<const uint8_t> bytes);

}  // namespace qmxHttpPrivate
