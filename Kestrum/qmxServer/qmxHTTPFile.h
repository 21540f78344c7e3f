#pragma once
// qmxHTTPFile: the keeper of the per-session checksum lists of the web-file cache (formats in
// qmxHttpFilePrivate.h). One shared instance holds every session's list in memory, saves a
// session's list after each change, and serialises every list read, change and save, and the
// file writes and deletions it makes, under one lock. Writes and deletions run on a new
// serial queue per call, so two calls made one after the other may finish in either order.
//
// Session 0 stands for the default session kind (qmxSessionKey).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Value.h"

class qmxHTTPFile : public std::enable_shared_from_this<qmxHTTPFile> {
 public:
  // The shared instance, created on first use: it reads the list of every session kind up to
  // qmxSessionMaxIndex and makes the folder of a session that has none.
  static std::shared_ptr<qmxHTTPFile> shareqmxHTTPFile();
  // Forgets the shared instance (holders keep theirs) and the pages kept in memory
  // (qmxHTTPPageCache); the next shareqmxHTTPFile reads the lists again.
  static void freeShare();

  qmxHTTPFile(const qmxHTTPFile&) = delete;
  qmxHTTPFile& operator=(const qmxHTTPFile&) = delete;
  ~qmxHTTPFile() = default;

  // The session's list as text: per list key in the list's order, key "|" checksum as
  // unsigned decimal "|" CR LF. "" for an empty or missing list.
  std::string getInitCrclist(int session);
  std::string getInitCrclis() { return getInitCrclist(0); }

  // Asynchronously writes the data as fetched (payload and trailer) to the full path, which
  // must lie in the web root, and on success records the checksum under the web path + ".d"
  // in the session's list and saves it.
  void writeFile(platform::Data data, std::string filename, std::string urlpath, int crc, int session = 0);
  // Asynchronously, for each row (the grid rows of a 3010 answer) with a non-empty first cell:
  // deletes the file that cell names below the web root and, when one was removed, drops the
  // cell from the session's list; then saves the list. A session without a list keeps none.
  void deleteFileList(std::vector<std::vector<std::string>> rows, int session = 0);
  // Does nothing.
  void clearAllFiles() {}

  // Records the entries (list key to checksum text) in the session's list and saves it, under
  // the lock, so a later save by the keeper keeps them. Used by the one-time installation.
  bool mergeCrcList(const platform::Dictionary& entries, int session);

  // Waits at most `timeout` until no write or deletion of this keeper is queued or running;
  // true when none is. For callers that must see the result on disk.
  bool waitUntilIdle(std::chrono::milliseconds timeout);

  int nSessionMaxIndex() const { return nSessionMaxIndex_; }

 private:
  qmxHTTPFile();

  // Under lock_: the session's list in memory, made empty when missing.
  platform::Dictionary& listFor(const std::string& sessionKey);
  // Under lock_: writes the session's list to its file, making its folder when missing.
  bool saveList(const std::string& sessionKey);
  // Runs `work` on a new serial queue labelled `label`, counted as pending until it ends.
  void runPending(const char* label, std::function<void()> work);

  std::mutex lock_;
  std::unordered_map<std::string, platform::Dictionary> qmxFileCrc_;  // session key -> list
  int nSessionMaxIndex_ = 0;

  std::mutex pendingMutex_;
  std::condition_variable idle_;
  size_t pending_ = 0;  // queued or running writes and deletions
};
