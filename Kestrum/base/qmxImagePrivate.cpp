#include "Kestrum/base/qmxImagePrivate.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/ui/ViewRenderer.h"

using platform::Bundle;
using platform::Image;

namespace {

constexpr std::string_view kImageFolder = "image";
constexpr std::string_view kFallbackBundle = "qmx";

struct ImageName {
  std::string base;
  std::string ext;
};

ImageName splitName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {std::string(name), "png"};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

// N, N@2x, N.9, N.9@2x of the skin name, then of the plain base when a skin is set.
std::vector<std::string> candidateNames(const std::string& base, int skin) {
  std::vector<std::string> names;
  const auto addVariants = [&names](const std::string& n) {
    names.push_back(n);
    names.push_back(n + "@2x");
    names.push_back(n + ".9");
    names.push_back(n + ".9@2x");
  };
  if (skin >= 1) {
    addVariants(platform::format("%@_%d", base, skin));
    addVariants(base);
  } else {
    addVariants(base);
  }
  return names;
}

std::optional<std::string> firstPathIn(const Bundle& bundle, const std::vector<std::string>& names,
                                       std::string_view ext) {
  for (const std::string& candidate : names) {
    std::string path = bundle.pathForResource(candidate, ext, kImageFolder);
    if (!path.empty()) return path;
  }
  return std::nullopt;
}

// The search folders in order; missing ones are left out.
std::vector<std::shared_ptr<Bundle>> searchBundles() {
  std::vector<std::shared_ptr<Bundle>> bundles;
  const std::string bundleName = g_nsBundlename.get();
  if (auto downloaded = GetDocumentPath(platform::format("%@.bundle", bundleName), false)) {
    if (auto bundle = Bundle::atPath(*downloaded)) bundles.push_back(std::move(bundle));
  }
  const std::shared_ptr<Bundle> main = Bundle::main();
  if (auto resources = main->bundleWithName(bundleName, "bundle")) bundles.push_back(std::move(resources));
  if (auto fallback = main->bundleWithName(kFallbackBundle, "bundle")) bundles.push_back(std::move(fallback));
  return bundles;
}

// The platform's named lookup: the first candidate without extension, the others with it.
std::shared_ptr<const Image> namedImage(const std::vector<std::string>& names, const std::string& ext) {
  for (size_t i = 0; i < names.size(); ++i) {
    const bool firstOfFamily = i % 4 == 0;
    const std::string name = firstOfFamily ? names[i] : platform::format("%@.%@", names[i], ext);
    if (auto image = Image::named(name)) return image;
  }
  return nullptr;
}

// One lookup as the folders stand: the image and, when it was read from a found file, that
// file and its stamp taken before reading it.
struct Found {
  std::shared_ptr<const Image> image;
  std::string path;
  std::optional<platform::FileUtil::ChangeStamp> stamp;
};

Found lookUp(const ImageName& parts, int skin) {
  const std::vector<std::string> names = candidateNames(parts.base, skin);
  for (const auto& bundle : searchBundles()) {
    const std::optional<std::string> path = firstPathIn(*bundle, names, parts.ext);
    if (!path) continue;
    if (path->find(parts.base) != std::string::npos) {
      auto stamp = platform::FileUtil::changeStamp(*path);
      if (auto image = Image::fromFile(*path)) return {std::move(image), *path, stamp};
    }
    break;  // the first folder that holds a candidate decides
  }
  return {namedImage(names, parts.ext), {}, {}};
}

// Tells through inotify whether anything changed in a set of folders since they were
// watched: one read a pass instead of a stat per folder and remembered file.
class FolderWatch {
 public:
  struct Target {
    std::string path;
    uint32_t mask;
    bool operator==(const Target&) const = default;
  };

  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() { stop(); }

  // Watches every target anew; false (and nothing watched) when inotify cannot be had for
  // all of them, e.g. past the limits of instances or watches.
  bool start(const std::vector<Target>& targets) {
    stop();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    for (const Target& target : targets) {
      // IN_MASK_ADD: a folder listed twice keeps the events of both.
      if (::inotify_add_watch(fd_, target.path.c_str(), target.mask | IN_ONLYDIR | IN_MASK_ADD) < 0) {
        stop();
        return false;
      }
    }
    return true;
  }

  void stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Whether an event arrived since the start. The kernel queues an event within the call
  // that makes the change, so a change made before this call is seen by it.
  bool changed() const {
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // Events, a lost queue (IN_Q_OVERFLOW) or a failed read all mean: look again.
    return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }

 private:
  int fd_ = -1;
};

// Tests set it to see the lookups as where no folder can be watched.
std::atomic<bool> g_stampsOnly{false};

// Lookups are remembered: a screen asks for the same few images on every drawing, and one
// lookup tries up to eight names in three bundles and their localisation folders. What a
// lookup depends on are the folders it searches (a file added, removed or renamed into a
// folder changes the folder) and the file it read. Those folders are watched with inotify
// where it can be had, so within a drawing a pass costs one read of its queue and no stat.
// Without watches, and outside a drawing in any case, the stamps of folders and files are
// read: on every call outside a drawing, once a pass within one. A stamp younger than the
// file system's clock step cannot tell two changes apart, so nothing is remembered under it.
class RememberedLookups {
 public:
  std::shared_ptr<const Image> find(const ImageName& parts, int skin) {
    const uint64_t pass = platform::DrawingPass::current();
    std::string setting = platform::AppFolders::documents();
    setting += '\n';
    setting += Bundle::main()->path();
    setting += '\n';
    setting += g_nsBundlename.get();
    for (const auto& language : Bundle::preferredLanguages()) setting += "\n" + language;
    setting += g_stampsOnly.load() ? "\nstamps" : "\nwatch";

    std::lock_guard lock(mutex_);
    if (setting != setting_) {
      setting_ = std::move(setting);
      restamp();
    } else if (pass == 0) {
      // The queue too: entries made in a drawing may hold a stamp too young to tell a change.
      if (stampNow() != stamps_ || (watching_ && watch_.changed())) {
        restamp();
      } else if (racy_) {
        racy_ = anyRecent(stamps_);
      }
    } else if (pass != stampedPass_) {
      if (watching_ ? watch_.changed() : stampNow() != stamps_) {
        restamp();
      } else if (racy_) {
        racy_ = anyRecent(stamps_);
      }
    }
    // Events leave no clock step to fear: young stamps only matter where stamps are compared.
    const bool byWatch = watching_ && pass != 0;
    stampedPass_ = racy_ && !byWatch ? 0 : pass;

    const std::string key = std::to_string(skin) + '\n' + parts.base + '.' + parts.ext;
    if (auto it = entries_.find(key); it != entries_.end()) {
      Entry& entry = it->second;
      if (pass != 0 && entry.checkedPass == pass) return entry.image;
      if (entry.path.empty() || (byWatch && entry.watched) ||
          platform::FileUtil::changeStamp(entry.path) == entry.stamp) {
        entry.checkedPass = pass;
        return entry.image;
      }
      entries_.erase(it);
    }
    Found found = lookUp(parts, skin);
    // Screens fall back quietly when an image is absent; a bundle maker wants the names.
    if (!found.image && (g_qmxLogLevel.load() & 0x08))
      qmxConsoleLog(platform::format("图片未找到:%@.%@", parts.base, parts.ext));
    const bool young = found.stamp && isRecent(*found.stamp);
    const bool watched = watching_ && !found.path.empty() && inWatchedFolder(found.path);
    if (byWatch ? (watched || !young) : (!racy_ && !young)) {
      if (entries_.size() >= kMostEntries) entries_.clear();
      entries_[key] = Entry{found.image, std::move(found.path), found.stamp, pass, watched};
    }
    return found.image;
  }

 private:
  using Stamp = std::optional<platform::FileUtil::ChangeStamp>;
  static constexpr size_t kMostEntries = 512;
  // A file or folder coming or going, and the watched folder itself going.
  static constexpr uint32_t kEntryEvents =
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  // And a file written (while open too, as its stamp would show) or touched.
  static constexpr uint32_t kFileEvents = kEntryEvents | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;

  struct Entry {
    std::shared_ptr<const Image> image;
    std::string path;  // empty when no file of the search folders gave the image
    Stamp stamp;
    uint64_t checkedPass = 0;
    bool watched = false;  // the file lies in a watched folder: its changes are events
  };

  static bool isRecent(const platform::FileUtil::ChangeStamp& stamp) {
    // Well above the coarse clock step of file times (a few milliseconds).
    constexpr int64_t kStepNs = 100'000'000;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return stamp.modifiedNs > now - kStepNs;
  }

  // The folders a lookup reads: the documents folder (a downloaded copy may appear), the
  // image folder of each bundle searched, the main bundle (the bundles and its own named
  // lookup), each with those of its localisation folders that exist (one that appears
  // changes its parent).
  void watchFolders() {
    folders_.clear();
    const auto watch = [this](const Bundle& bundle, const std::string& folder) {
      folders_.push_back(folder);
      for (const auto& lproj : bundle.localizationFolders()) {
        std::string sub = platform::FileUtil::join(folder, lproj);
        if (platform::FileUtil::isDirectory(sub)) folders_.push_back(std::move(sub));
      }
    };
    documents_ = platform::AppFolders::documents();
    if (!documents_.empty()) {
      folders_.push_back(documents_);
      folders_.push_back(platform::FileUtil::join(
          platform::FileUtil::join(documents_, platform::format("%@.bundle", g_nsBundlename.get())), kImageFolder));
    }
    for (const auto& bundle : searchBundles()) watch(*bundle, platform::FileUtil::join(bundle->path(), kImageFolder));
    const std::shared_ptr<Bundle> main = Bundle::main();
    watch(*main, main->path());
  }

  // What to watch for the folders. Only entries count in the documents folder: its files
  // (database, lists) are written all the time and no lookup reads them. A missing folder
  // is watched for in the nearest folder above it that exists, where it would appear.
  std::vector<FolderWatch::Target> watchPlan() const {
    std::vector<FolderWatch::Target> plan;
    for (const auto& folder : folders_) {
      FolderWatch::Target target{folder, folder == documents_ ? kEntryEvents : kFileEvents};
      while (!platform::FileUtil::isDirectory(target.path)) {
        std::string up = platform::FileUtil::parentFolder(target.path);
        if (up == target.path) break;
        target = {std::move(up), kEntryEvents};
      }
      plan.push_back(std::move(target));
    }
    return plan;
  }

  bool inWatchedFolder(const std::string& path) const {
    const std::string folder = platform::FileUtil::parentFolder(path);
    if (folder == documents_) return false;
    for (const auto& watched : folders_)
      if (watched == folder) return true;
    return false;
  }

  std::vector<Stamp> stampNow() const {
    std::vector<Stamp> stamps;
    stamps.reserve(folders_.size());
    for (const auto& folder : folders_) stamps.push_back(platform::FileUtil::changeStamp(folder));
    return stamps;
  }

  void restamp() {
    entries_.clear();
    watching_ = false;
    watch_.stop();
    watchFolders();
    // A folder that came or went while the watches were added may have left no event:
    // the folders are listed again after, and watched anew when they differ.
    for (int tries = 0; tries < 3 && !watching_ && !g_stampsOnly.load(); ++tries) {
      const std::vector<std::string> listed = folders_;
      const std::vector<FolderWatch::Target> plan = watchPlan();
      if (!watch_.start(plan)) break;  // no inotify to be had: stamps
      watchFolders();
      watching_ = folders_ == listed && watchPlan() == plan;
    }
    if (!watching_) watch_.stop();
    stamps_ = stampNow();
    racy_ = anyRecent(stamps_);
  }

  static bool anyRecent(const std::vector<Stamp>& stamps) {
    for (const auto& stamp : stamps)
      if (stamp && isRecent(*stamp)) return true;
    return false;
  }

  std::mutex mutex_;
  std::string setting_;  // documents, main bundle, bundle name, languages and watching of the stamps
  std::string documents_;
  std::vector<std::string> folders_;
  std::vector<Stamp> stamps_;
  bool racy_ = true;
  uint64_t stampedPass_ = 0;
  FolderWatch watch_;
  bool watching_ = false;  // watch_ covers folders_
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace

std::shared_ptr<const Image> imageQmxNamed(std::string_view name) { return imageQmxNamed(name, ""); }

std::shared_ptr<const Image> imageQmxNamed(std::string_view name, std::string_view add) {
  if (name.empty()) return nullptr;
  ImageName parts = splitName(name);
  parts.base += add;
  // Every candidate only adds a suffix without "/" to the base, so checking the base with
  // its extension covers them all.
  if (!platform::FileUtil::isSafeRelativePath(parts.base + "." + parts.ext)) return nullptr;
  static RememberedLookups remembered;
  return remembered.find(parts, g_nSkinType.load());
}

void qmxImageLookupsByStampsOnlyForTesting(bool on) { g_stampsOnly = on; }

std::optional<std::string> qmxImagePath(std::string_view bundlePath, std::string_view name, std::string_view type) {
  if (!platform::FileUtil::isSafeRelativePath(platform::format("%@.%@", name, type))) return std::nullopt;
  const std::shared_ptr<Bundle> bundle = Bundle::atPath(std::string(bundlePath));
  if (!bundle) return std::nullopt;
  return firstPathIn(*bundle, candidateNames(std::string(name), g_nSkinType.load()), type);
}

std::shared_ptr<Image> qmxCreateImageWithColor(const platform::Color& color) {
  return Image::withColor(color, {1, 1}, 1);
}
