/*
 * Holds one checksum list per session in memory, mirrors each to a property-list file, and writes
 * or deletes the cached web files they describe. writeFile and deleteFileList pass a closure to
 * runPending, which runs it on a fresh queue; there it takes lock_, changes the disk, then the
 * list, then saves the list. getInitCrclist and mergeCrcList work on the caller's thread under the
 * same lock. pendingMutex_ guards just the count waitUntilIdle watches.
 */
#include "Kestrum/qmxServer/qmxHTTPFile.h"

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/base/qmxWebFileSource.h"
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"

namespace {

std::mutex g_shareMutex;
std::shared_ptr<qmxHTTPFile> g_share;  // guarded by g_shareMutex

// The level is a bit mask, so a level of 6 turns on both the 0x02 and the 0x04 messages.
bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

std::string rowsText(const std::vector<std::vector<std::string>>& rows) {
  platform::Array array;
  for (const auto& row : rows) array.push_back(platform::Value(platform::Array(row.begin(), row.end())));
  return platform::Value(std::move(array)).description();
}

// Remote images ask the cache whether their file is there.
class qmxHTTPFileSource : public qmxWebFileSource {
 public:
  bool FileExists(const std::string& path) const override { return qmxHttpPrivate::FileExists(path); }
};

}  // namespace

std::shared_ptr<qmxHTTPFile> qmxHTTPFile::shareqmxHTTPFile() {
  std::lock_guard guard(g_shareMutex);
  if (!g_share) {
    // The private constructor rules out make_shared, but shared ownership is needed because
    // runPending calls shared_from_this().
    g_share = std::shared_ptr<qmxHTTPFile>(new qmxHTTPFile());
    qmxSetWebFileSource(std::make_shared<qmxHTTPFileSource>());
  }
  return g_share;
}

void qmxHTTPFile::freeShare() {
  std::lock_guard guard(g_shareMutex);
  // Queued work holds its own reference, so the old instance lives on until that work has ended.
  g_share.reset();
  // Pages kept in memory belong to the cache that is forgotten.
  qmxHTTPPageCache::shared().forgetAll();
}

qmxHTTPFile::qmxHTTPFile() : nSessionMaxIndex_(qmxSessionMaxIndex()) {
  std::lock_guard guard(lock_);
  for (int index = 0; index < nSessionMaxIndex_; ++index) {
    const std::string key = qmxSessionKey(qmxSessionOfIndex(index));
    const std::string path = qmxHttpPrivate::qmxhttpcrcPath(key);
    if (path.empty()) continue;
    if (auto list = platform::PropertyList::dictionaryFromFile(path)) {
      qmxFileCrc_[key] = std::move(*list);
    } else {
      platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(path));
      // With no readable list the session starts empty; its file is first written by saveList.
      qmxFileCrc_[key] = platform::Dictionary();
    }
  }
}

std::string qmxHTTPFile::getInitCrclist(int session) {
  std::lock_guard guard(lock_);
  std::string text;
  const auto found = qmxFileCrc_.find(qmxSessionKey(session));
  if (found != qmxFileCrc_.end()) {
    for (const auto& [key, value] : found->second) {
      // A checksum that reads back as -1 is printed as 4294967295, since the cast keeps the 32
      // bits.
      text += platform::format("%@|%u|\r\n", key, static_cast<uint32_t>(value.intValue()));
    }
  }
  if (logBit(0x04)) {
    qmxConsoleLog("获取crc列表");
    qmxConsoleLog("获取crc列表:\r\n" + text);
  }
  return text;
}

void qmxHTTPFile::writeFile(platform::Data data, std::string filename, std::string urlpath, int crc, int session) {
  runPending("filewrite", [self = shared_from_this(), data = std::move(data), filename = std::move(filename),
                           urlpath = std::move(urlpath), crc, session] {
    std::lock_guard guard(self->lock_);
    if (logBit(0x04)) qmxConsoleLog("写文件:" + filename);
    // The path is made by the download from a confined web path; anything else is refused.
    const bool written = qmxHttpPrivate::qmxHttpfileInWebRoot(filename) &&
                         platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(filename)) &&
                         platform::FileUtil::writeAtomically(filename, data);
    // Must follow the write: a reader that fetched the old bytes then holds an outdated
    // generation, and the page cache refuses its page. Forgetting first would let old bytes in
    // under the new generation.
    qmxHTTPPageCache::shared().forget(filename);
    if (written) {
      const std::string key = qmxSessionKey(session);
      self->listFor(key).set(urlpath + ".d", std::to_string(crc));
      self->saveList(key);
    }
    if (logBit(0x04)) qmxConsoleLog("写文件完成:" + filename);
  });
}

void qmxHTTPFile::deleteFileList(std::vector<std::vector<std::string>> rows, int session) {
  runPending("filedel", [self = shared_from_this(), rows = std::move(rows), session] {
    std::lock_guard guard(self->lock_);
    if (logBit(0x04)) qmxConsoleLog("删除文件列表:" + rowsText(rows));
    const std::string key = qmxSessionKey(session);
    // Looked up once, and not through listFor, which would create a list; the loop adds no
    // sessions, so the iterator stays valid.
    const auto found = self->qmxFileCrc_.find(key);
    for (const std::vector<std::string>& row : rows) {
      if (row.empty()) continue;
      const std::string& name = row.front();
      if (name.empty() || !qmxHttpPrivate::qmxhttpfiledel(name)) continue;
      if (logBit(0x02)) qmxConsoleLog("Delefile:" + name);
      // The cell is used as the list key unchanged, so it matches an entry made by writeFile only
      // if it carries the appended ".d".
      if (found != self->qmxFileCrc_.end()) found->second.erase(name);
    }
    if (found != self->qmxFileCrc_.end()) self->saveList(key);
    if (logBit(0x04)) qmxConsoleLog("删除文件结束");
  });
}

bool qmxHTTPFile::mergeCrcList(const platform::Dictionary& entries, int session) {
  std::lock_guard guard(lock_);
  const std::string key = qmxSessionKey(session);
  platform::Dictionary& list = listFor(key);
  for (const auto& [listKey, value] : entries) list.set(listKey, value);
  // On false the entries are still in memory and go out with the session's next successful save.
  return saveList(key);
}

bool qmxHTTPFile::waitUntilIdle(std::chrono::milliseconds timeout) {
  std::unique_lock guard(pendingMutex_);
  // Work run by runPending must not call this: its own count keeps pending_ above zero, so the
  // wait could only time out.
  return idle_.wait_for(guard, timeout, [this] { return pending_ == 0; });
}

platform::Dictionary& qmxHTTPFile::listFor(const std::string& sessionKey) { return qmxFileCrc_[sessionKey]; }

bool qmxHTTPFile::saveList(const std::string& sessionKey) {
  const std::string path = qmxHttpPrivate::qmxhttpcrcPath(sessionKey);
  if (path.empty()) return false;
  // The folder may have gone with qmxHttpFileDeleteAll; the list is written back all the same.
  return platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(path)) &&
         platform::PropertyList::writeXml(platform::Value(qmxFileCrc_[sessionKey]), path);
}

void qmxHTTPFile::runPending(const char* label, std::function<void()> work) {
  {
    // Counted before the work is queued, so a waitUntilIdle right after writeFile cannot see zero
    // too early.
    std::lock_guard guard(pendingMutex_);
    ++pending_;
  }
  auto queue = platform::DispatchQueue::serial(label);
  // The work holds its queue, so the queue goes on its own thread once the work is done
  // instead of making this caller wait for it.
  queue->async([queue, self = shared_from_this(), work = std::move(work)] {
    work();
    // The work has released lock_ by now, and its file and list changes are over before a waiter
    // sees zero.
    std::lock_guard guard(self->pendingMutex_);
    if (--self->pending_ == 0) self->idle_.notify_all();
  });
}
