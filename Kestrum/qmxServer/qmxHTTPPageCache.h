#pragma once
// qmxHTTPPageCache: web files as the local servers send them (deciphered, still
// gzip-encoded where they are stored so), kept in memory so that a page asked for again is
// answered on the connection's queue without a file-system call or the cipher.
//
// A page is keyed by its web path as the routing resolves it (lower-cased, skin folder put
// in) and remembers the stored file it was read from, the reply flags, MIME type and the
// file's modification time (its ETag). The cache holds at most limitBytes() of pages
// (setting "qmxserver_httpPageCacheBytes" of the table "qmxappserver", kDefaultLimitBytes
// when missing or not a positive number); the page used longest ago goes first, and a page
// larger than the whole cap is never kept.
//
// Every write and deletion of the web-file cache (downloads, "/reqsavefile", answer
// documents, the checksum sync, deletions, the bundle copy) calls forget() with the path it
// changed once the change is on disk, so the next request reads the file anew. A reader
// takes generation() before it reads the file and hands it to insert(): a page read before
// a change that was forgotten meanwhile is not kept. Files changed behind the system's back
// (by another process) are not noticed.
//
// Threads: any; one lock guards the map and is held only for the lookup or the change.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/Value.h"

class qmxHTTPPageCache {
 public:
  struct Page {
    std::string storedPath;  // the stored file ("<web root>/<path>.d"), links resolved
    platform::Data body;     // the body as sent
    std::string mimeType;
    int flags = 0;           // reply flags of the file reply
    platform::Date date;     // modification time of the stored file
    // Filled in by insert(): the header of the GET reply without added fields, made with
    // the max-age setting then in force, so a hit only joins header and body.
    std::string getHeader;
    int getHeaderMaxAge = -1;
  };

  static qmxHTTPPageCache& shared();

  // The cap's setting (the local servers' table); the server starts the cache with it.

  static constexpr std::string_view kSettingsTable = "qmxappserver";

  static constexpr std::string_view kLimitKey = "qmxserver_httpPageCacheBytes";

  static constexpr size_t kDefaultLimitBytes = 32u * 1024 * 1024;

  static size_t limitFromSettings();

  qmxHTTPPageCache(const qmxHTTPPageCache&) = delete;
  qmxHTTPPageCache& operator=(const qmxHTTPPageCache&) = delete;

  // The page kept for the web path; nothing when none is.
  std::shared_ptr<const Page> find(std::string_view webPath);
  // Counts every forget; read it before reading a file that may be inserted.
  uint64_t generation() const;
  // Keeps the page unless something was forgotten since `generation`, or the page's stored
  // path is not the file's own path (a link on the way: a write under the other spelling
  // would not reach this entry).
  void insert(std::string webPath, Page page, uint64_t generation);
  // Drops every page read from `path` or from a file below it (a folder).
  void forget(const std::string& path);
  void forgetAll();

  size_t bytes() const;
  size_t count() const;
  // The cap read from the settings (limitFromSettings()) when the cache was first used, or
  // as set by setLimitBytes.
  size_t limitBytes() const;
  // A new cap (tests; a host that changes the setting); drops pages above it.
  void setLimitBytes(size_t limit);

 private:
  qmxHTTPPageCache();

  struct Entry {
    std::string webPath;
    std::shared_ptr<const Page> page;
    size_t bytes = 0;
  };
  using Order = std::list<Entry>;  // used most recently first

  // Under mutex_.
  void eraseLocked(Order::iterator it);
  void trimLocked();

  mutable std::mutex mutex_;
  Order order_;
  std::unordered_map<std::string_view, Order::iterator> byPath_;  // keys view Entry::webPath
  size_t bytes_ = 0;
  size_t limit_ = 0;
  uint64_t generation_ = 0;
};
