#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxCipherKeys.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/core/UrlCoding.h"
#include "platform/security/ByteView.h"

namespace fs = std::filesystem;

namespace qmxHttpPrivate {

namespace {

// Percent escapes decoded more deeply than this are refused rather than followed.
constexpr int kMaxDecodeRounds = 4;

struct MimeEntry {
  std::string_view suffix;
  std::string_view type;
};

// The first matching suffix wins.
constexpr std::array<MimeEntry, 18> kMimeTypes{{
    {".htm", "text/html"},          {".html", "text/html"},          {".gif", "image/gif"},
    {".bmp", "image/bmp"},          {".jpg", "image/jpeg"},          {".jpeg", "image/jpeg"},
    {".tif", "image/tiff"},         {".tiff", "image/tiff"},         {".txt", "text/plain"},
    {".css", "text/css"},           {".wav", "audio/x-wav"},         {".ico", "image/x-icon"},
    {".pdf", "application/pdf"},    {".doc", "application/msword"},  {".png", "image/png"},
    {".xml", "text/xml"},           {".xhtml", "application/xhtml+xml"}, {".js", "text/javascript"},
}};

constexpr std::array<std::string_view, 4> kCipheredSuffixes{".htm", ".html", ".css", ".js"};

// A relative name is confined when it and every form its percent escapes decode to are safe
// relative paths. A malformed escape decodes to nothing: the raw name is then all the file
// system ever sees.
bool isConfinedName(std::string_view name) {
  std::string form(name);
  for (int round = 0; round <= kMaxDecodeRounds; ++round) {
    if (!platform::FileUtil::isSafeRelativePath(form)) return false;
    if (form.find('%') == std::string::npos) return true;
    const std::optional<std::string> decoded = platform::percentDecode(form);
    if (!decoded || *decoded == form) return true;
    form = *decoded;
  }
  return false;
}

// True when `path`, with links resolved, is `root` itself or lies below it.
bool resolvesInsideCanonical(const std::string& root, const std::string& path) {
  std::error_code ec;
  const fs::path resolvedRoot = fs::weakly_canonical(root, ec);
  if (ec) return false;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const std::string rootText = resolvedRoot.string();
  const std::string text = resolved.string();
  return text == rootText || platform::hasPrefix(text, rootText + "/");
}

// The same, for the common case cheaply: a path below `root` whose parts below it are no
// links (a part that does not exist yet cannot be one) stays inside whatever `root`
// resolves to. Resolving every part of the whole path on each request cost more than the
// reply itself.
bool resolvesInside(const std::string& root, const std::string& path) {
  if (path == root) return true;
  if (!platform::hasPrefix(path, root + "/")) return resolvesInsideCanonical(root, path);
  std::string current = root;
  for (const std::string& part : platform::split(std::string_view(path).substr(root.size() + 1), "/")) {
    if (part.empty() || part == "." || part == "..") return resolvesInsideCanonical(root, path);
    current += "/" + part;
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return true;
      return resolvesInsideCanonical(root, path);
    }
    if (S_ISLNK(st.st_mode)) return resolvesInsideCanonical(root, path);
  }
  return true;
}

// The full path of a confined name below `root`, or "".
std::string confinedPath(const std::string& root, std::string_view name) {
  if (platform::hasPrefix(name, "/")) name.remove_prefix(1);
  if (platform::hasSuffix(name, "/")) name.remove_suffix(1);
  if (!isConfinedName(name)) return {};
  std::string path = platform::FileUtil::join(root, name);
  return resolvesInside(root, path) ? path : std::string();
}

}  // namespace

std::string qmxHttpCacheFolder() { return platform::FileUtil::join(platform::AppFolders::home(), kqmxHttpCacheFolder); }

std::string qmxHttpSiteFolder() { return platform::FileUtil::join(qmxHttpCacheFolder(), kqmxHttpSiteFolder); }

std::string qmxHttpfilepath(std::string_view webPath) { return confinedPath(qmxHttpSiteFolder(), webPath); }

std::string qmxHttpfilepathRSA(std::string_view webPath) {
  std::string path = qmxHttpfilepath(webPath);
  if (path.empty() || platform::hasSuffix(webPath, ".d")) return path;
  // A folder's own entry: "/web/" is stored as "<root>/web/.d".
  return platform::hasSuffix(webPath, "/") ? path + "/.d" : path + ".d";
}

bool qmxHttpfileInWebRoot(const std::string& fullPath) {
  return !fullPath.empty() && resolvesInside(qmxHttpSiteFolder(), fullPath) && fullPath != qmxHttpSiteFolder();
}

bool qmxhttpfileIsEnc(std::string_view webPath) {
  for (std::string_view suffix : kCipheredSuffixes) {
    if (platform::hasSuffix(webPath, suffix)) return true;
  }
  return false;
}

std::string qmxhttpfileExptype(std::string_view webPath) {
  const std::string lower = platform::toLowerAscii(webPath);
  for (const MimeEntry& entry : kMimeTypes) {
    if (platform::hasSuffix(lower, entry.suffix)) return std::string(entry.type);
  }
  return "application/binary";
}

bool FileExists(const std::string& path) { return !path.empty() && platform::FileUtil::exists(path); }

std::optional<qmxStoredFile> qmxReadStoredFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<qmxStoredFile> file;
  struct stat st {};
  // Only what the app itself stored: one link (a second name may be a file of elsewhere,
  // linked in, which no check of the name can see) and owned by the app.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
      static_cast<uint64_t>(st.st_size) <= kqmxHttpFileMaxBytes) {
    qmxStoredFile read;
    read.modified = platform::Date{static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
    read.bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    bool failed = false;
    while (done < read.bytes.size()) {
      const ssize_t n = ::read(fd, read.bytes.data() + done, read.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      done += static_cast<size_t>(n);
    }
    // A file cut short while it was read is taken as it was read.
    read.bytes.resize(done);
    if (!failed) file = std::move(read);
  }
  ::close(fd);
  return file;
}

bool qmxfiledelete(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return false;
  fs::remove_all(path, ec);
  qmxHTTPPageCache::shared().forget(path);
  return !ec;
}

bool qmxhttpfiledel(std::string_view name) {
  // The list keys a folder's page as "<folder>/.d" while the download stores it as
  // "<folder>/index.htm.d"; without this the page could never be invalidated.
  if (platform::hasSuffix(name, "/.d")) {
    std::string page(name.substr(0, name.size() - 2));
    page += "index.htm.d";
    return qmxfiledelete(qmxHttpfilepath(page));
  }
  return qmxfiledelete(qmxHttpfilepath(name));
}

int qmxhttpfilecrc(std::string_view listKey, int session) {
  const std::string path = qmxhttpcrcPath(qmxSessionKey(session));
  if (path.empty()) return 0;
  const std::optional<platform::Dictionary> list = platform::PropertyList::dictionaryFromFile(path);
  if (!list) return 0;
  const platform::Value* value = list->find(listKey);
  return value ? value->intValue() : 0;
}

std::optional<platform::Data> reqReadDataWithDecode(std::string_view, int) { return std::nullopt; }

std::string qmxhttpcrcPath(std::string_view sessionKey) {
  if (sessionKey.find('/') != std::string_view::npos) return {};
  const std::string folder = confinedPath(qmxHttpCacheFolder(), sessionKey);
  return folder.empty() ? std::string() : platform::FileUtil::join(folder, kqmxHttpCrcListName);
}

std::string qmxhttpcrcPath() { return qmxhttpcrcPath(qmxSessionKey(4)); }

uint64_t fileSizeAtPath(const std::string& path) { return platform::FileUtil::fileSize(path).value_or(0); }

double getHTTPRootFloderSize() {
  const std::string folder = qmxHttpCacheFolder();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return 0;
  uint64_t total = 0;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    total += fileSizeAtPath(it->path().string());
  }
  return static_cast<double>(total) / 1048576.0;
}

void qmxHttpFileDeleteAll() {
  std::error_code ec;
  for (fs::directory_iterator it(qmxHttpCacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
  qmxHTTPPageCache::shared().forgetAll();
}

std::optional<int32_t> qmxStoredFileChecksum(std::span<const uint8_t> storedFile) {
  if (storedFile.size() < kqmxStoredFileTrailerBytes) return std::nullopt;
  const uint8_t* t = storedFile.data() + storedFile.size() - kqmxStoredFileTrailerBytes;
  const uint32_t value = uint32_t{t[0]} | (uint32_t{t[1]} << 8) | (uint32_t{t[2]} << 16) | (uint32_t{t[3]} << 24);
  return static_cast<int32_t>(value);
}

platform::Data qmxStreamCipherKeyA(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  const std::string key = qmxCipherKeyA();
  platform::Data out(bytes.size());
  if (!DesConvert(platform::byteView(key).data(), key.size(), bytes.data(), out.data(), bytes.size())) {
    return {};
  }
  return out;
}

}  // namespace qmxHttpPrivate
