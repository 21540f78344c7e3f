#include "Kestrum/base/qmxImagePrivate.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>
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

// Lookups are remembered: a screen asks for the same few images on every drawing, and one
// lookup tries up to eight names in three bundles and their localisation folders. What a
// lookup depends on is stamped: the folders it searches (a file added, removed or renamed
// into a folder changes the folder) and the file it read. The stamps are read again on
// every call outside a drawing and once a pass within one. A stamp younger than the file
// system's clock step cannot tell two changes apart, so nothing is remembered under it.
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

    std::lock_guard lock(mutex_);
    if (setting != setting_) {
      setting_ = std::move(setting);
      restamp();
    } else if (pass == 0 || pass != stampedPass_) {
      if (stampNow() != stamps_) {
        restamp();
      } else if (racy_) {
        racy_ = anyRecent(stamps_);
      }
    }
    stampedPass_ = racy_ ? 0 : pass;

    const std::string key = std::to_string(skin) + '\n' + parts.base + '.' + parts.ext;
    if (auto it = entries_.find(key); it != entries_.end()) {
      Entry& entry = it->second;
      if (pass != 0 && entry.checkedPass == pass) return entry.image;
      if (entry.path.empty() || platform::FileUtil::changeStamp(entry.path) == entry.stamp) {
        entry.checkedPass = pass;
        return entry.image;
      }
      entries_.erase(it);
    }
    Found found = lookUp(parts, skin);
    // Screens fall back quietly when an image is absent; a bundle maker wants the names.
    if (!found.image && (g_qmxLogLevel.load() & 0x08))
      qmxConsoleLog(platform::format("图片未找到:%@.%@", parts.base, parts.ext));
    if (!racy_ && !(found.stamp && isRecent(*found.stamp))) {
      if (entries_.size() >= kMostEntries) entries_.clear();
      entries_[key] = Entry{found.image, std::move(found.path), found.stamp, pass};
    }
    return found.image;
  }

 private:
  using Stamp = std::optional<platform::FileUtil::ChangeStamp>;
  static constexpr size_t kMostEntries = 512;

  struct Entry {
    std::shared_ptr<const Image> image;
    std::string path;  // empty when no file of the search folders gave the image
    Stamp stamp;
    uint64_t checkedPass = 0;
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
    const std::string documents = platform::AppFolders::documents();
    if (!documents.empty()) {
      folders_.push_back(documents);
      folders_.push_back(platform::FileUtil::join(
          platform::FileUtil::join(documents, platform::format("%@.bundle", g_nsBundlename.get())), kImageFolder));
    }
    for (const auto& bundle : searchBundles()) watch(*bundle, platform::FileUtil::join(bundle->path(), kImageFolder));
    const std::shared_ptr<Bundle> main = Bundle::main();
    watch(*main, main->path());
  }

  std::vector<Stamp> stampNow() const {
    std::vector<Stamp> stamps;
    stamps.reserve(folders_.size());
    for (const auto& folder : folders_) stamps.push_back(platform::FileUtil::changeStamp(folder));
    return stamps;
  }

  void restamp() {
    entries_.clear();
    watchFolders();
    stamps_ = stampNow();
    racy_ = anyRecent(stamps_);
  }

  static bool anyRecent(const std::vector<Stamp>& stamps) {
    for (const auto& stamp : stamps)
      if (stamp && isRecent(*stamp)) return true;
    return false;
  }

  std::mutex mutex_;
  std::string setting_;  // documents, main bundle, bundle name and languages of the stamps
  std::vector<std::string> folders_;
  std::vector<Stamp> stamps_;
  bool racy_ = true;
  uint64_t stampedPass_ = 0;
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

std::optional<std::string> qmxImagePath(std::string_view bundlePath, std::string_view name, std::string_view type) {
  if (!platform::FileUtil::isSafeRelativePath(platform::format("%@.%@", name, type))) return std::nullopt;
  const std::shared_ptr<Bundle> bundle = Bundle::atPath(std::string(bundlePath));
  if (!bundle) return std::nullopt;
  return firstPathIn(*bundle, candidateNames(std::string(name), g_nSkinType.load()), type);
}

std::shared_ptr<Image> qmxCreateImageWithColor(const platform::Color& color) {
  return Image::withColor(color, {1, 1}, 1);
}
