#include "Kestrum/qmxServer/qmxHttpFileDownload.h"

#include <cctype>
#include <random>
#include <vector>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/core/UrlCoding.h"
#include "platform/net/HttpClient.h"

namespace qmxHttpPrivate {

namespace {

bool plainHttpAllowed() {
  // The global lookup (table first), not the extension of the same name that takes the key first.
  return ::qmxAppStringInt(kqmxAllowPlainDownloadTable, kqmxAllowPlainDownloadKey, 0) > 0;
}

bool usableHost(std::string_view host) {
  if (host.empty()) return false;
  for (const char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

// A path ending in "/" names its folder's page.
std::string filePathOf(std::string_view path) {
  std::string file(path);
  if (platform::hasSuffix(file, "/")) file += "index.htm";
  return file;
}

// A GET that counts only a 200 answer; the scheme must be https unless plain http is allowed.
std::optional<platform::Data> fetch(const std::string& url) {
  const std::string lower = platform::toLowerAscii(url);
  const bool https = platform::hasPrefix(lower, "https://");
  if (!https && !(platform::hasPrefix(lower, "http://") && plainHttpAllowed())) return std::nullopt;
  platform::HttpClient::Request request;
  request.url = url;
  request.maxBodyBytes = kqmxHttpFileMaxBytes;
  platform::HttpClient::Response response = platform::HttpClient::perform(request);
  if (g_qmxLogLevel.load() & 0x08) {
    qmxConsoleLog(platform::format("%ld=%ld", reinterpret_cast<intptr_t>(platform::DispatchQueue::main().get()),
                                   reinterpret_cast<intptr_t>(platform::DispatchQueue::current().get())));
  }
  if (!response.ok() || response.status != 200) return std::nullopt;
  return std::move(response.body);
}

unsigned queueNumber() {
  static thread_local std::minstd_rand generator{std::random_device{}()};
  return static_cast<unsigned>(generator() % 1000000);
}

// The stored file of a web path ("<file>.d" below the web root); "" when the path is refused.
std::string storedFileOf(std::string_view path) {
  const std::string fileOnDisk = qmxHttpfilepath(filePathOf(path));
  return fileOnDisk.empty() ? std::string() : fileOnDisk + ".d";
}

// `stored` is storedFileOf(listPath), or "" for a full URL.
void download(const std::string& listPath, const std::string& stored, const std::string& host, int port,
              int64_t type, int session, bool bSSL, const qmxHttpFileCompletion& complete) {
  const std::string filePath = filePathOf(listPath);
  const bool ciphered = (type & kqmxReplyCachedFile) && qmxhttpfileIsEnc(filePath);
  std::string mimeType = qmxhttpfileExptype(filePath);

  std::optional<platform::Data> data;
  std::optional<platform::Date> storedDate;
  bool fetched = false;
  // Taken before the read: a change of the file forgotten meanwhile keeps this read out of
  // the page cache.
  const uint64_t cacheGeneration = qmxHTTPPageCache::shared().generation();
  if (type & kqmxReplyFullUrl) {
    data = fetch(listPath);
  } else if (FileExists(stored)) {
    if (std::optional<qmxStoredFile> file = qmxReadStoredFile(stored)) {
      data = std::move(file->bytes);
      storedDate = file->modified;
    }
  } else if ((type & kqmxReplyCachedFile) && !stored.empty()) {
    platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(stored));
    const bool https = bSSL || !plainHttpAllowed();
    if (const auto url = qmxHttpFileDownloadUrl(host, port, filePath, https)) {
      data = fetch(*url);
      fetched = true;
    }
  }

  int64_t flags = type;
  if (ciphered) flags |= kqmxReplyGzip;

  if (data && data->size() > kqmxStoredFileTrailerBytes && (type & kqmxReplyCachedFile)) {
    const int32_t crc = qmxStoredFileChecksum(*data).value_or(0);
    const std::span<const uint8_t> body(data->data(), data->size() - kqmxStoredFileTrailerBytes);
    platform::Data payload = ciphered ? qmxStreamCipherKeyA(body) : platform::Data(body.begin(), body.end());
    std::optional<platform::Date> date;
    if (fetched) {
      date = platform::Date{platform::Clock::shared().wallNow()};
      qmxHTTPFile::shareqmxHTTPFile()->writeFile(std::move(*data), stored, listPath, crc, session);
    } else {
      date = storedDate;
      if (date && (!ciphered || !payload.empty())) {
        qmxHTTPPageCache::Page page{stored, payload, mimeType, static_cast<int>(flags), *date, {}, -1};
        qmxHTTPPageCache::shared().insert(listPath, std::move(page), cacheGeneration);
      }
    }
    complete(date, std::move(payload), mimeType, static_cast<int>(flags));
    return;
  }
  if ((type & kqmxReplyFullUrl) && mimeType == "application/binary") mimeType = "text/html";
  complete(std::nullopt, std::move(data), mimeType, static_cast<int>(flags));
}

}  // namespace

std::optional<std::string> qmxHttpFileDownloadUrl(std::string_view host, int port, std::string_view path,
                                                  bool https) {
  if (!usableHost(host) || port < 1 || port > 65535) return std::nullopt;
  std::string encoded;
  for (const std::string& segment : platform::split(platform::hasPrefix(path, "/") ? path.substr(1) : path, "/")) {
    encoded += '/';
    encoded += platform::urlEncodeComponent(segment);
  }
  return platform::format("%@://%@:%d/download%@.d", https ? "https" : "http", host, port, encoded);
}

void qmxhttpfiledownloadEx(std::string_view path, std::string_view host, int port, int64_t type, int session,
                           bool bSSL, qmxHttpFileCompletion complete) {
  // A file already in the cache is only read: the shared pool serves it without the cost
  // of a thread. A fetch may wait on the network for long, so it gets a queue of its own
  // and never holds up the pool (request time-outs run there).
  std::string stored = (type & kqmxReplyFullUrl) ? std::string() : storedFileOf(path);
  auto queue = FileExists(stored)
                   ? platform::DispatchQueue::global()
                   : platform::DispatchQueue::serial(platform::format("downloadfile%u", queueNumber()));
  // The work holds its queue, so a queue of its own ends on its thread once the work is done.
  queue->async([queue, listPath = std::string(path), stored = std::move(stored), host = std::string(host), port, type,
                session, bSSL, complete = std::move(complete)] {
    download(listPath, stored, host, port, type, session, bSSL, complete);
  });
}

void qmxhttpfiledownload(std::string_view path, std::string_view host, int port, int64_t type, int session,
                         qmxHttpFileCompletion complete) {
  qmxhttpfiledownloadEx(path, host, port, type, session, false, std::move(complete));
}

void qmxhttpfilecomplete(std::string_view path, qmxHttpFileCompletion complete) {
  const std::string filePath = filePathOf(path);
  const int flags = static_cast<int>(qmxhttpfileIsEnc(filePath) ? kqmxReplyGzip : kqmxReplyCacheHeaders);
  auto queue = platform::DispatchQueue::serial("downloadfile");
  queue->async([queue, filePath, flags, complete = std::move(complete)] {
    const std::string stored = storedFileOf(filePath);
    // The type of the web file itself: the stored name's ".d" would always give "application/binary".
    std::string mimeType = qmxhttpfileExptype(filePath);
    std::optional<platform::Data> data;
    if (std::optional<qmxStoredFile> file = qmxReadStoredFile(stored)) data = std::move(file->bytes);
    platform::DispatchQueue::main()->async([complete, data = std::move(data), mimeType, flags]() mutable {
      complete(std::nullopt, std::move(data), mimeType, flags);
    });
  });
}

}  // namespace qmxHttpPrivate
