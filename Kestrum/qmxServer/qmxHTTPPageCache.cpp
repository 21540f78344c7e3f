/*
 * Keeps pages in a list ordered by use, with a hash map from web path to list position. After a
 * miss in find(), a reader takes generation(), reads the file and calls insert(), which resolves
 * the path and builds the header before locking. forget() and forgetAll() raise the generation, so
 * inserts begun earlier are refused. bytes_ stays the sum of the entries' sizes, and trimLocked
 * evicts by it.
 */
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPReply.h"
#include "platform/core/Text.h"

namespace {

// Paths as the file system resolves them, so "a/../b" or a link on the way names the same
// file as its plain spelling; the text as given when it cannot be resolved.
std::string resolved(const std::string& path) {
  std::error_code ec;
  // A missing tail is accepted, so the path of a file just deleted still resolves through its
  // existing folders.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

bool isAtOrBelow(const std::string& path, const std::string& folder) {
  // The slash test keeps siblings apart: "/web/app" covers "/web/app/x.d" but not "/web/apple.d".
  return path == folder || (path.size() > folder.size() && platform::hasPrefix(path, folder) &&
                            path[folder.size()] == '/');
}

// A page's share of the cap: its body and the texts it keeps.
size_t pageBytes(const std::string& webPath, const qmxHTTPPageCache::Page& page) {
  return page.body.size() + page.storedPath.size() + page.mimeType.size() + webPath.size() + page.getHeader.size() +
         128;
}

}  // namespace

qmxHTTPPageCache& qmxHTTPPageCache::shared() {
  // Never destroyed: connection queues may still ask it during static destruction.
  static qmxHTTPPageCache* cache = new qmxHTTPPageCache;
  return *cache;
}

size_t qmxHTTPPageCache::limitFromSettings() {
  const std::string text = qmxAppStringValue(kSettingsTable, kLimitKey, "");
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull turns "-5" into a huge number instead of failing, hence the sign test; "64k" stops at
  // the "k" and gives the default.
  if (text.empty() || end != text.c_str() + text.size() || value < 1 || text.front() == '-') return kDefaultLimitBytes;
  return static_cast<size_t>(value);
}

qmxHTTPPageCache::qmxHTTPPageCache() : limit_(limitFromSettings()) {}

std::shared_ptr<const qmxHTTPPageCache::Page> qmxHTTPPageCache::find(std::string_view webPath) {
  std::lock_guard lock(mutex_);
  const auto found = byPath_.find(webPath);
  if (found == byPath_.end()) return nullptr;
  // Splicing moves the node itself, so the iterators and the key views in byPath_ stay valid.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->page;
}

uint64_t qmxHTTPPageCache::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void qmxHTTPPageCache::insert(std::string webPath, Page page, uint64_t generation) {
  if (page.storedPath.empty() || resolved(page.storedPath) != page.storedPath) return;
  // A HEAD reply is the GET reply's header.
  page.getHeaderMaxAge = g_Http_MAX_AGE.load();
  const platform::Data header =
      qmxHTTPReply::buildFromBytes(200, "HEAD", page.date, page.body, page.flags, page.mimeType);
  page.getHeader.assign(header.begin(), header.end());
  const size_t bytes = pageBytes(webPath, page);
  std::lock_guard lock(mutex_);
  // Checked under the lock that forget() takes to raise the number: a reader that took 7 is
  // refused once a forget has made it 8.
  if (generation != generation_ || bytes > limit_) return;
  // The old entry goes first, because emplace would leave an existing key pointing at it.
  if (const auto found = byPath_.find(webPath); found != byPath_.end()) eraseLocked(found->second);
  order_.push_front(Entry{std::move(webPath), std::make_shared<const Page>(std::move(page)), bytes});
  byPath_.emplace(order_.front().webPath, order_.begin());
  bytes_ += bytes;
  trimLocked();
}

void qmxHTTPPageCache::forget(const std::string& path) {
  const std::string target = resolved(path);
  std::lock_guard lock(mutex_);
  // Raised even when no page matches, since a reader may hold old bytes it has not inserted yet.
  ++generation_;
  for (auto it = order_.begin(); it != order_.end();) {
    const auto next = std::next(it);
    if (isAtOrBelow(it->page->storedPath, target) || isAtOrBelow(it->page->storedPath, path)) eraseLocked(it);
    it = next;
  }
}

void qmxHTTPPageCache::forgetAll() {
  std::lock_guard lock(mutex_);
  ++generation_;
  byPath_.clear();
  order_.clear();
  bytes_ = 0;
}

size_t qmxHTTPPageCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

size_t qmxHTTPPageCache::count() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

size_t qmxHTTPPageCache::limitBytes() const {
  std::lock_guard lock(mutex_);
  return limit_;
}

void qmxHTTPPageCache::setLimitBytes(size_t limit) {
  std::lock_guard lock(mutex_);
  limit_ = limit;
  // A limit of 0 empties the cache, and insert() then refuses every page.
  trimLocked();
}

void qmxHTTPPageCache::eraseLocked(Order::iterator it) {
  bytes_ -= it->bytes;
  // The key is read from the list node, so the map entry must go before the node does.
  byPath_.erase(it->webPath);
  order_.erase(it);
}

void qmxHTTPPageCache::trimLocked() {
  while (bytes_ > limit_ && !order_.empty()) eraseLocked(std::prev(order_.end()));
}
