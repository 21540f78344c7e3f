#include "Kestrum/base/qmxKeyChain.h"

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

std::mutex& storeMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<platform::SecretStore>& configuredStore() {
  static std::shared_ptr<platform::SecretStore> store;
  return store;
}

// Paths that follow the current home, made again only when the home changes (a load then
// costs one look at the home instead of building them); under placesMutex().
struct HomePlaces {
  std::string home;
  std::string mirrorPath;      // <home>/Documents/qmxKeyChainFile
  std::string keychainFolder;  // <home>/Library/Keychains
};

std::mutex& placesMutex() {
  static std::mutex mutex;
  return mutex;
}

// Caller holds placesMutex().
const HomePlaces& homePlaces() {
  // Never destroyed: the keychain may be used during static destruction.
  static auto* places = new std::optional<HomePlaces>;
  std::string home = platform::AppFolders::home();
  if (!*places || (*places)->home != home) {
    // The folders' layout under the home is AppFolders' own: Documents and Library.
    HomePlaces made;
    made.mirrorPath = platform::FileUtil::join(platform::FileUtil::join(home, "Documents"), qmxKeyChain::kMirrorFileName);
    made.keychainFolder = platform::FileUtil::join(platform::FileUtil::join(home, "Library"), "Keychains");
    made.home = std::move(home);
    *places = std::move(made);
  }
  return **places;
}

std::string mirrorPath() {
  std::lock_guard lock(placesMutex());
  return homePlaces().mirrorPath;
}

// The default store follows the current home, so a host (or test) that moves the home
// finds its items there; the one made for a home serves until the home changes.
std::shared_ptr<platform::SecretStore> secretStore() {
  static auto* defaultStore = new std::shared_ptr<platform::SecretStore>;
  static auto* defaultFolder = new std::string;
  {
    std::lock_guard lock(storeMutex());
    if (configuredStore()) return configuredStore();
  }
  std::lock_guard lock(placesMutex());
  const std::string& folder = homePlaces().keychainFolder;
  if (!*defaultStore || folder != *defaultFolder) {
    *defaultStore = std::make_shared<platform::FileSecretStore>(folder);
    *defaultFolder = folder;
  }
  return *defaultStore;
}

void console(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Built by hand and written at once: a load of an item never saved prints it every time,
// and stdio's formatting cost more than the lookup itself.
void printStatus(std::string_view operation, platform::SecretStatus status) {
  char number[16];
  const char* numberEnd = std::to_chars(number, number + sizeof number, static_cast<int>(status)).ptr;
  std::string line;
  line.reserve(64 + operation.size());
  line += "----------qmxKeyChain Error!!!!! ";
  line += operation;
  line += " errorNO:";
  line.append(number, static_cast<size_t>(numberEnd - number));
  line += "------------\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The main bundle's identifier is read once per bundle: a bundle's info never changes.
std::string itemKeyFor(std::string_view key) {
  static auto* keptBundle = new std::shared_ptr<platform::Bundle>;
  static auto* keptIdentifier = new std::string;
  std::shared_ptr<platform::Bundle> bundle = platform::Bundle::main();
  std::lock_guard lock(placesMutex());
  if (bundle != *keptBundle) {
    *keptIdentifier = bundle ? bundle->bundleIdentifier() : std::string();
    *keptBundle = std::move(bundle);
  }
  std::string itemKey;
  itemKey.reserve(key.size() + 1 + keptIdentifier->size());
  itemKey += key;
  itemKey += '-';
  itemKey += *keptIdentifier;
  return itemKey;
}

// The mirror as last read, with its path; under keyChainMutex(). Kept only while the file
// provably holds it: under a watch of the path (platform::FileChangeWatch), else with the
// file's version (see FileVersion), so a load costs one read of the change reports, or one
// look at the file's version, unless the mirror changed.
struct KeptMirror {
  std::string path;
  std::unique_ptr<platform::FileChangeWatch> watch;
  platform::FileVersion version;  // when not watched
  platform::Dictionary mirror;
};

std::optional<KeptMirror>& keptMirror() {
  // Never destroyed: the keychain may be used during static destruction.
  static auto* kept = new std::optional<KeptMirror>;
  return *kept;
}

// Caller holds keyChainMutex(). The mirror file's dictionary (the file is created empty
// when missing).
const platform::Dictionary& readMirror() {
  std::optional<KeptMirror>& kept = keptMirror();
  const std::string path = mirrorPath();
  if (kept && kept->path == path) {
    const bool same =
        kept->watch->active() ? kept->watch->unchanged() : platform::FileVersion::of(path) == kept->version;
    if (same) return kept->mirror;
  }
  kept.reset();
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
  kept = KeptMirror{path, std::move(watch), version.value_or(platform::FileVersion{}), std::move(mirror)};
  return kept->mirror;
}

// Caller holds keyChainMutex().
void writeMirror(const platform::Dictionary& mirror) {
  const std::string path = mirrorPath();
  keptMirror().reset();
  const auto xml = platform::PropertyList::toXml(platform::Value(mirror));
  const bool written = xml && xml->size() <= kMaxMirrorBytes && platform::FileUtil::writeAtomically(path, *xml, 0600);
  if (!written && (g_qmxLogLevel.load() & 0x08)) console(platform::format("write File Failed!! Path:%@ !", path));
}

platform::Value mirrorValue(const std::string& itemKey) {
  std::lock_guard lock(keyChainMutex());
  return readMirror()[itemKey];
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
  const std::string itemKey = itemKeyFor(key);
  std::lock_guard lock(keyChainMutex());
  platform::Dictionary mirror = readMirror();  // a copy: changed and written back
  if (object.isNull()) {
    mirror.erase(itemKey);
  } else {
    mirror.set(itemKey, object);
  }
  writeMirror(mirror);
  if (bFile || !g_bUseChainData.load()) return;

  // The query (getKeychainQuery) names the item by service = account = item key.
  const auto store = secretStore();
  const platform::SecretStatus deleted = store->delete_(itemKey, itemKey);
  if (deleted != platform::SecretStatus::Success) printStatus("SecItemDelete", deleted);
  const auto bytes = archive(object);
  const platform::SecretStatus added = bytes ? store->add(itemKey, itemKey, *bytes) : platform::SecretStatus::Param;
  if (added != platform::SecretStatus::Success) printStatus("SecItemAdd", added);
}

platform::Value qmxKeyChain::load(std::string_view key) { return loadEx(key, false); }

platform::Value qmxKeyChain::loadEx(std::string_view key, bool bFile) {
  const std::string itemKey = itemKeyFor(key);
  if (bFile || !g_bUseChainData.load()) return mirrorValue(itemKey);

  const platform::SecretStore::CopyResult found = secretStore()->copyMatching(itemKey, itemKey);
  if (found.status == platform::SecretStatus::Success) {
    std::string reason;
    if (auto object = unarchiveKept(found.value, reason)) return std::move(*object);
    if (g_qmxLogLevel.load() & 0x04) console(platform::format("Unarchive of %@ failed: %@", itemKey, reason));
    return {};
  }
  printStatus("SecItemCopyMatching", found.status);
  return mirrorValue(itemKey);
}

void qmxKeyChain::delete_(std::string_view itemKey) {
  const platform::SecretStatus status = secretStore()->delete_(itemKey, itemKey);
  if (status != platform::SecretStatus::Success) printStatus("delete SecItemDelete", status);
}

void qmxKeyChain::setSecretStore(std::shared_ptr<platform::SecretStore> store) {
  std::lock_guard lock(storeMutex());
  configuredStore() = std::move(store);
}

std::string qmxKeyChain::mirrorFilePath() { return mirrorPath(); }
