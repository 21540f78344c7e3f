#include "platform/security/FileChangeWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// A folder on the way reports its entries coming and going; the file's own folder also
// reports writes and mode changes of its entries. Masks of one folder watched at both levels
// add up (IN_MASK_ADD), so writes to other files of a folder on the way (a log beside the
// home) are not reported at all.
constexpr uint32_t kWayEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
constexpr uint32_t kFileFolderEvents = kWayEvents | IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE;
// Reports about the watched folder itself: whatever it held may now be elsewhere.
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// The process's one inotify instance and what each of its folder watches stands for.
class Watcher {
 public:
  static Watcher& shared() {
    // Never destroyed: watches may end during static destruction.
    static Watcher* watcher = new Watcher;
    return *watcher;
  }

  // The watch's id, 0 when the path cannot be watched; `mark` is where its changes show
  // (only for a watch that began).
  uint64_t begin(const std::string& path, const std::atomic<bool>*& mark) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || path.size() < 2 || path.front() != '/' || path.back() == '/') return 0;
    // Reports of what happened before this watch began are spent first: the caller reads
    // after this, and sees all of that.
    drainLocked();
    const uint64_t id = nextId_++;
    Watch& watch = watches_[id];
    mark = &watch.changed;
    size_t folderEnd = 0;  // the folder watched: path[0, folderEnd), "/" for 0
    for (;;) {
      const size_t nameStart = folderEnd + 1;
      const size_t nameEnd = path.find('/', nameStart);
      const bool last = nameEnd == std::string::npos;
      const std::string name = path.substr(nameStart, last ? std::string::npos : nameEnd - nameStart);
      if (name.empty() || name == "." || name == "..") return failLocked(id);
      const std::string folder = folderEnd == 0 ? std::string("/") : path.substr(0, folderEnd);
      const int wd = ::inotify_add_watch(fd_, folder.c_str(), (last ? kFileFolderEvents : kWayEvents) | IN_MASK_ADD);
      if (wd < 0) {
        // A folder that is not there yet: the watch one level up sees it made. A link on
        // the way cannot be followed by the reports.
        if ((errno == ENOENT || errno == ENOTDIR) && !isLink(folder) && !watch.folders.empty()) break;
        return failLocked(id);
      }
      watch.folders.push_back(wd);
      byFolder_[wd].push_back(Interest{id, name});
      if (last) {
        if (isLink(path)) return failLocked(id);
        break;
      }
      folderEnd = nameEnd;
    }
    return id;
  }

  void end(uint64_t id) {
    std::lock_guard lock(mutex_);
    endLocked(id);
  }

  // Reads the reports that came in, marking the watches they concern.
  void read() {
    std::lock_guard lock(mutex_);
    drainLocked();
  }

 private:
  struct Interest {
    uint64_t id;
    std::string name;  // the entry of the folder that lies on the watched path
  };
  struct Watch {
    std::vector<int> folders;
    // Set under mutex_ by the read that finds a change; looked at without it by the watch's
    // owner, whose earlier read (or another thread's) is all it needs to have seen.
    std::atomic<bool> changed{false};
  };

  Watcher() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  static bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  uint64_t failLocked(uint64_t id) {
    endLocked(id);
    return 0;
  }

  void endLocked(uint64_t id) {
    const auto found = watches_.find(id);
    if (found == watches_.end()) return;
    for (const int wd : found->second.folders) {
      auto interests = byFolder_.find(wd);
      if (interests == byFolder_.end()) continue;
      std::erase_if(interests->second, [id](const Interest& interest) { return interest.id == id; });
      if (interests->second.empty()) {
        byFolder_.erase(interests);
        ::inotify_rm_watch(fd_, wd);
      }
    }
    watches_.erase(found);
  }

  void markAllLocked() {
    for (auto& [id, watch] : watches_) watch.changed.store(true, std::memory_order_relaxed);
  }

  void drainLocked() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN: nothing more reported. Anything else: the reports cannot be trusted.
        if (n == 0 || errno != EAGAIN) markAllLocked();
        return;
      }
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof(inotify_event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        if (event.mask & IN_Q_OVERFLOW) {
          markAllLocked();
          continue;
        }
        const auto interests = byFolder_.find(event.wd);
        if (interests == byFolder_.end()) continue;
        const bool self = (event.mask & kSelfEvents) != 0;
        const std::string_view entry(name, event.len ? ::strnlen(name, event.len) : 0);
        for (const Interest& interest : interests->second) {
          if (!self && entry != interest.name) continue;
          if (const auto watch = watches_.find(interest.id); watch != watches_.end()) {
            watch->second.changed.store(true, std::memory_order_relaxed);
          }
        }
        // The kernel dropped this watch (its folder went): its number may name another
        // folder later, which must not be taken for this one nor removed for it.
        if (event.mask & IN_IGNORED) byFolder_.erase(interests);
      }
    }
  }

  std::mutex mutex_;
  const int fd_;
  uint64_t nextId_ = 1;
  // Node-based: a watch's mark stays where it is while other watches come and go.
  std::unordered_map<uint64_t, Watch> watches_;
  std::unordered_map<int, std::vector<Interest>> byFolder_;
};

// The ReadOnce of this thread: open while it lives; read once its first check read the reports.
struct ThreadReading {
  bool open = false;
  bool read = false;
};
thread_local ThreadReading tReading;

}  // namespace

FileChangeWatch::ReadOnce::ReadOnce() : outer_(!tReading.open) {
  if (outer_) tReading = ThreadReading{true, false};
}

FileChangeWatch::ReadOnce::~ReadOnce() {
  if (outer_) tReading = ThreadReading{};
}

FileChangeWatch::~FileChangeWatch() { end(); }

bool FileChangeWatch::begin(const std::string& path) {
  end();
  const std::atomic<bool>* changed = nullptr;
  id_ = Watcher::shared().begin(path, changed);
  if (id_ == 0) return false;
  changed_ = changed;
  path_ = path;
  return true;
}

void FileChangeWatch::end() {
  if (id_ != 0) Watcher::shared().end(id_);
  id_ = 0;
  changed_ = nullptr;
  path_.clear();
}

bool FileChangeWatch::unchanged() {
  if (id_ == 0) return false;
  if (!(tReading.open && tReading.read)) {
    Watcher::shared().read();
    if (tReading.open) tReading.read = true;
  }
  // Acquire: pairs with the release of the watcher's lock after the read that marked it.
  return !changed_->load(std::memory_order_acquire);
}

}  // namespace platform
