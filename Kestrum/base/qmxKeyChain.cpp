#include "Kestrum/base/qmxKeyChain.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/FileVersion.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/security/FileChangeWatch.h"
#include "platform/security/FileSecretStore.h"

std::atomic<bool> g_bUseChainData{true};

namespace {

constexpr const char* kArchiveRootKey = "root";
constexpr size_t kMaxMirrorBytes = platform::PropertyList::kMaxBytes;

// Serialises every use of the mirror file and each save as a whole, so two saves at the
// same moment both reach the mirror and the store ends up with the later of two values.
std::mutex& keyChainMutex() {
  static std::mutex mutex;
  return mutex;
}

// What a load needs that follows the current home and main bundle, made again only when
// either changes, so a load costs one look at each instead of building paths, keys and the
// default store. Never changed once made: a load keeps the one it took.
struct Places {
  uint64_t foldersChange = 0;  // AppFolders::changeCount() read before home and bundle were
  std::string home;
  std::string bundlePath;
  std::string bundleIdentifier;
  std::string mirrorPath;  // <home>/Documents/qmxKeyChainFile
  std::shared_ptr<platform::SecretStore> store;  // the configured store, else the default one
};

struct PlacesState {
  std::mutex mutex;
  std::shared_ptr<const Places> current;  // under mutex
  // current again, for loads that find it still made for the folders of now: set under
  // mutex, read without it.
  std::atomic<std::shared_ptr<const Places>> published;
  std::shared_ptr<platform::SecretStore> configured;
  std::shared_ptr<platform::SecretStore> defaultStore;  // for defaultFolder
  std::string defaultFolder;
};

PlacesState& placesState() {
  // Never destroyed: the keychain may be used during static destruction.
  static auto* state = new PlacesState;
  return *state;
}

// Called when the folders changed since the published places were made (or none are).
std::shared_ptr<const Places> placesMadeAgain(uint64_t foldersChange) {
  std::string home = platform::AppFolders::home();
  std::string bundlePath = platform::AppFolders::mainBundle();
  PlacesState& state = placesState();
  std::lock_guard lock(state.mutex);
  const std::shared_ptr<const Places>& current = state.current;
  if (current && current->home == home && current->bundlePath == bundlePath) {
    if (current->foldersChange < foldersChange) {
      // Set again to the same folders: the same places, under the newer count.
      auto same = std::make_shared<Places>(*current);
      same->foldersChange = foldersChange;
      state.current = std::move(same);
    }
    state.published.store(state.current, std::memory_order_release);
    return state.current;
  }

  // The folders' layout under the home is AppFolders' own: Documents and Library. A
  // bundle's info never changes: its identifier is read once per bundle.
  auto made = std::make_shared<Places>();
  made->foldersChange = foldersChange;
  const std::shared_ptr<platform::Bundle> bundle = platform::Bundle::main();
  made->bundleIdentifier = bundle ? bundle->bundleIdentifier() : std::string();
  made->mirrorPath = platform::FileUtil::join(platform::FileUtil::join(home, "Documents"), qmxKeyChain::kMirrorFileName);
  std::string folder = platform::FileUtil::join(platform::FileUtil::join(home, "Library"), "Keychains");
  if (!state.defaultStore || folder != state.defaultFolder) {
    state.defaultStore = std::make_shared<platform::FileSecretStore>(folder);
    state.defaultFolder = std::move(folder);
  }
  made->store = state.configured ? state.configured : state.defaultStore;
  made->home = std::move(home);
  made->bundlePath = std::move(bundlePath);
  state.current = std::move(made);
  state.published.store(state.current, std::memory_order_release);
  return state.current;
}

// The default store follows the current home, so a host (or test) that moves the home
// finds its items there; the one made for a home serves until the home changes. A host may
// set either folder at any time: the count AppFolders raises tells whether the places still
// fit, read before the folders themselves so a change racing with the remaking shows next time.
std::shared_ptr<const Places> places() {
  const uint64_t foldersChange = platform::AppFolders::changeCount();
  std::shared_ptr<const Places> kept = placesState().published.load(std::memory_order_acquire);
  if (kept && kept->foldersChange == foldersChange) return kept;
  return placesMadeAgain(foldersChange);
}

void setConfiguredStore(std::shared_ptr<platform::SecretStore> store) {
  PlacesState& state = placesState();
  std::lock_guard lock(state.mutex);
  state.configured = std::move(store);
  state.current.reset();  // made again with the store now in use
  state.published.store(nullptr, std::memory_order_release);
}

// "<key>-<bundle identifier>", built on the stack when it fits: every page command loads one.
class ItemKey {
 public:
  ItemKey(std::string_view key, const Places& at) {
    const std::string_view identifier = at.bundleIdentifier;
    const size_t size = key.size() + 1 + identifier.size();
    char* out = inline_;
    if (size > sizeof inline_) {
      heap_.resize(size);
      out = heap_.data();
    }
    std::copy(key.begin(), key.end(), out);
    out[key.size()] = '-';
    std::copy(identifier.begin(), identifier.end(), out + key.size() + 1);
    view_ = std::string_view(out, size);
  }
  ItemKey(const ItemKey&) = delete;
  ItemKey& operator=(const ItemKey&) = delete;

  std::string_view view() const { return view_; }

 private:
  char inline_[96];
  std::string heap_;
  std::string_view view_;
};

void console(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Built by hand and written at once with one system call: a load of an item never saved
// prints it every time, and stdio's formatting cost more than the lookup itself. The line
// last built on a thread is used again while the operation and status are the same.
void printStatus(std::string_view operation, platform::SecretStatus status) {
  static constexpr std::string_view kHead = "----------qmxKeyChain Error!!!!! ";
  static constexpr std::string_view kNumber = " errorNO:";
  static constexpr std::string_view kTail = "------------\n";
  struct Line {
    char text[160];
    size_t size = 0;  // 0: none built yet
    size_t operationSize = 0;
    platform::SecretStatus status{};
  };
  thread_local Line last;
  if (operation.size() > sizeof last.text - 96) operation = operation.substr(0, sizeof last.text - 96);
  const bool same = last.size != 0 && last.status == status && last.operationSize == operation.size() &&
                    std::string_view(last.text + kHead.size(), last.operationSize) == operation;
  if (!same) {
    char* at = last.text;
    const auto put = [&at](std::string_view part) { at = std::copy(part.begin(), part.end(), at); };
    put(kHead);
    put(operation);
    put(kNumber);
    at = std::to_chars(at, at + 16, static_cast<int>(status)).ptr;
    put(kTail);
    last.size = static_cast<size_t>(at - last.text);
    last.operationSize = operation.size();
    last.status = status;
  }
  // stderr is unbuffered: the line goes out as stdio would write it.
  size_t written = 0;
  while (written < last.size) {
    const ssize_t n = ::write(STDERR_FILENO, last.text + written, last.size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}

// The mirror as last read, with its path. Kept only while the file provably holds it:
// under a watch of the path (platform::FileChangeWatch), else with the file's version (see
// FileVersion), so a load costs one read of the change reports, or one look at the file's
// version, unless the mirror changed. Never changed once kept.
struct KeptMirror {
  std::string path;
  std::unique_ptr<platform::FileChangeWatch> watch;
  platform::FileVersion version;  // when not watched
  platform::Dictionary mirror;
};

// Replaced only under keyChainMutex(); a load of a watched mirror reads it without the lock.
std::atomic<std::shared_ptr<const KeptMirror>>& keptMirror() {
  // Never destroyed: the keychain may be used during static destruction.
  static auto* kept = new std::atomic<std::shared_ptr<const KeptMirror>>;
  return *kept;
}

// Caller holds keyChainMutex(). The mirror file's dictionary (the file is created empty
// when missing); valid while the lock is held.
const platform::Dictionary& readMirror(const std::string& path) {
  std::atomic<std::shared_ptr<const KeptMirror>>& kept = keptMirror();
  if (const std::shared_ptr<const KeptMirror> current = kept.load(std::memory_order_relaxed);
      current && current->path == path) {
    const bool same = current->watch->active() ? current->watch->unchanged()
                                               : platform::FileVersion::of(path) == current->version;
    if (same) return current->mirror;  // held by kept until the lock is released
  }
  kept.store(nullptr, std::memory_order_release);
  // Watched before the read: what the read finds holds until the watch reports a change.
  auto watch = std::make_unique<platform::FileChangeWatch>();
  const bool watched = watch->begin(path);
  const int64_t readStart = platform::FileVersion::wallNowNs();
  std::optional<platform::FileVersion> version = platform::FileVersion::of(path);
  if (!version) {
    platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(path));
    platform::FileUtil::createPrivateFile(path);
    version = platform::FileVersion::of(path);
  }
  platform::Dictionary mirror = platform::PropertyList::dictionaryFromFile(path).value_or(platform::Dictionary{});
  if (!watched && (!version || !version->settledAt(readStart))) {
    // Not to be kept: handed out until the next read, which reads the file again.
    static auto* lastRead = new platform::Dictionary;
    *lastRead = std::move(mirror);
    return *lastRead;
  }
  auto made = std::make_shared<const KeptMirror>(
      KeptMirror{path, std::move(watch), version.value_or(platform::FileVersion{}), std::move(mirror)});
  kept.store(made, std::memory_order_release);
  return made->mirror;
}

// Caller holds keyChainMutex().
void writeMirror(const std::string& path, const platform::Dictionary& mirror) {
  keptMirror().store(nullptr, std::memory_order_release);
  const auto xml = platform::PropertyList::toXml(platform::Value(mirror));
  const bool written = xml && xml->size() <= kMaxMirrorBytes && platform::FileUtil::writeAtomically(path, *xml, 0600);
  if (!written && (g_qmxLogLevel.load() & 0x08)) console(platform::format("write File Failed!! Path:%@ !", path));
}

platform::Value mirrorValue(const Places& at, std::string_view itemKey) {
  // A watched mirror that is unchanged is read without the lock: a change finished before
  // this load is in its watch, and a save replaces what is kept before it writes.
  if (const std::shared_ptr<const KeptMirror> kept = keptMirror().load(std::memory_order_acquire);
      kept && kept->path == at.mirrorPath && kept->watch->active() && kept->watch->unchanged()) {
    return kept->mirror[itemKey];
  }
  std::lock_guard lock(keyChainMutex());
  return readMirror(at.mirrorPath)[itemKey];
}

std::optional<platform::Data> archive(const platform::Value& object) {
  platform::Dictionary root;
  if (!object.isNull()) root.set(kArchiveRootKey, object);
  return platform::PropertyList::toBinary(platform::Value(std::move(root)));
}

// Nothing (the reason set) when the bytes are not an archive; a null Value for the archive
// of nothing.
std::optional<platform::Value> unarchive(const platform::Data& bytes, std::string& reason) {
  const auto root = platform::PropertyList::dictionaryFromBytes(bytes);
  if (!root) {
    reason = "not a keyed archive";
    return std::nullopt;
  }
  return (*root)[kArchiveRootKey];
}

// The last archive opened and its object: pages ask for the same item with every command,
// and the same bytes always open to the same object.
std::optional<platform::Value> unarchiveKept(const platform::Data& bytes, std::string& reason) {
  static std::mutex mutex;
  static auto* keptBytes = new platform::Data;
  static auto* keptObject = new platform::Value;
  {
    std::lock_guard lock(mutex);
    if (!keptBytes->empty() && *keptBytes == bytes) return *keptObject;
  }
  std::optional<platform::Value> object = unarchive(bytes, reason);
  if (object && !bytes.empty()) {
    std::lock_guard lock(mutex);
    *keptBytes = bytes;
    *keptObject = *object;
  }
  return object;
}

}  // namespace

platform::Dictionary qmxKeyChain::getKeychainQuery(std::string_view itemKey) {
  return platform::Dictionary{{kSecClass, kSecClassGenericPassword},
                              {kSecAttrService, itemKey},
                              {kSecAttrAccount, itemKey},
                              {kSecAttrAccessible, kSecAttrAccessibleAfterFirstUnlock}};
}

void qmxKeyChain::save(std::string_view key, const platform::Value& object) { saveEx(key, object, false); }

void qmxKeyChain::saveEx(std::string_view key, const platform::Value& object, bool bFile) {
  const std::shared_ptr<const Places> at = places();
  const ItemKey made(key, *at);
  const std::string_view itemKey = made.view();
  std::lock_guard lock(keyChainMutex());
  platform::Dictionary mirror = readMirror(at->mirrorPath);  // a copy: changed and written back
  if (object.isNull()) {
    mirror.erase(itemKey);
  } else {
    mirror.set(std::string(itemKey), object);
  }
  writeMirror(at->mirrorPath, mirror);
  if (bFile || !g_bUseChainData.load()) return;

  // The query (getKeychainQuery) names the item by service = account = item key.
  const auto& store = at->store;
  const platform::SecretStatus deleted = store->delete_(itemKey, itemKey);
  if (deleted != platform::SecretStatus::Success) printStatus("SecItemDelete", deleted);
  const auto bytes = archive(object);
  const platform::SecretStatus added = bytes ? store->add(itemKey, itemKey, *bytes) : platform::SecretStatus::Param;
  if (added != platform::SecretStatus::Success) printStatus("SecItemAdd", added);
}

platform::Value qmxKeyChain::load(std::string_view key) { return loadEx(key, false); }

platform::Value qmxKeyChain::loadEx(std::string_view key, bool bFile) {
  const std::shared_ptr<const Places> at = places();
  const ItemKey made(key, *at);
  const std::string_view itemKey = made.view();
  // The store's file and the mirror are looked at for one moment: one read of the change
  // reports covers both.
  const platform::FileChangeWatch::ReadOnce oneRead;
  if (bFile || !g_bUseChainData.load()) return mirrorValue(*at, itemKey);

  const platform::SecretStore::CopyResult found = at->store->copyMatching(itemKey, itemKey);
  if (found.status == platform::SecretStatus::Success) {
    std::string reason;
    if (auto object = unarchiveKept(found.value, reason)) return std::move(*object);
    if (g_qmxLogLevel.load() & 0x04) console(platform::format("Unarchive of %@ failed: %@", itemKey, reason));
    return {};
  }
  printStatus("SecItemCopyMatching", found.status);
  return mirrorValue(*at, itemKey);
}

void qmxKeyChain::delete_(std::string_view itemKey) {
  const platform::SecretStatus status = places()->store->delete_(itemKey, itemKey);
  if (status != platform::SecretStatus::Success) printStatus("delete SecItemDelete", status);
}

void qmxKeyChain::setSecretStore(std::shared_ptr<platform::SecretStore> store) {
  setConfiguredStore(std::move(store));
}

std::string qmxKeyChain::mirrorFilePath() { return places()->mirrorPath; }
