#pragma once
// FileChangeWatch: tells whether what a path names may have changed since a moment, without
// looking the path up again, so that what was read from the file can be used again while it
// provably still is what the file holds.
//
// The kernel reports (inotify) every creation, removal, rename, write and change of mode of
// the file, and every creation, removal and rename of each folder on the path (or, for a path
// that does not exist yet, of the part that is missing). A check reads those reports without
// blocking, so a change made by any process before the check is seen by it. Reports are read
// for every watch of the process at once; a lost report (the kernel's queue ran over) counts
// as a change of every watched path.
//
// A path that cannot be watched (not absolute, a link on the way, no watch left) has no
// watch: active() is false and the caller looks at the file itself.
//
// Several checks made for one moment (the lookups of one request) can share one read of the
// reports: while a ReadOnce lives on a thread, only its first check reads them, and the later
// checks on that thread use what it read. A change finished before the ReadOnce began is in
// that read, so each check still sees it; one made during the ReadOnce belongs to no earlier
// moment and is seen by the next one.
//
// Threads: any thread. A watch begins and ends on one thread at a time (its owner's lock);
// once begun, several threads may check it at once.

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

class FileChangeWatch {
 public:
  FileChangeWatch() = default;
  ~FileChangeWatch();
  FileChangeWatch(const FileChangeWatch&) = delete;
  FileChangeWatch& operator=(const FileChangeWatch&) = delete;

  // Watches `path` from now on (dropping any earlier watch of this object). Call it before
  // reading the file: whatever the read finds is what the file holds until the next change.
  // False when the path cannot be watched.
  bool begin(const std::string& path);
  // Stops watching.
  void end();

  bool active() const { return id_ != 0; }
  const std::string& path() const { return path_; }
  // True while the path is watched and nothing changed it since begin().
  bool unchanged();

  class ReadOnce {
   public:
    ReadOnce();
    ~ReadOnce();
    ReadOnce(const ReadOnce&) = delete;
    ReadOnce& operator=(const ReadOnce&) = delete;

   private:
    bool outer_;  // the outermost on its thread: it ends the shared read
  };

 private:
  uint64_t id_ = 0;  // 0: not watching
  const std::atomic<bool>* changed_ = nullptr;  // the watcher's mark of this watch, while watching
  std::string path_;
};

}  // namespace platform
