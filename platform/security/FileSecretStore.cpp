#include "platform/security/FileSecretStore.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/FileUtil.h"
#include "platform/core/FileVersion.h"
#include "platform/core/PropertyList.h"
#include "platform/security/FileChangeWatch.h"

namespace platform {

namespace {

constexpr const char* kServiceKey = "svce";
constexpr const char* kAccountKey = "acct";
constexpr const char* kValueKey = "v_Data";

// One lock for every file store of the process: two stores on one folder must not
// interleave their read-change-write cycles.
std::mutex& storeMutex() {
  static std::mutex mutex;
  return mutex;
}

constexpr size_t kMaxKeptFiles = 8;

}  // namespace

// The items last read from each store file, while the file provably still holds them; under
// storeMutex(). A handful of files at most: a process has one store, tests a few. Kept
// under a watch of the path (FileChangeWatch) when the path can be watched, a missing file
// too; else with the file's version, looked at on every load.
struct FileSecretStore::KeptItems {
  std::unique_ptr<FileChangeWatch> watch;
  FileVersion version;  // when not watched
  bool exists = true;
  SecretItemTable table;
};

namespace {

struct Kept {
  std::map<std::string, FileSecretStore::KeptItems> byFile;
  // Raised whenever an entry goes: a store's hint at its file's entry holds only while this
  // stays, so most loads need no look-up by path.
  uint64_t generation = 1;

  void erase(const std::string& file) {
    if (byFile.erase(file) != 0) ++generation;
  }
};

Kept& keptItems() {
  // Never destroyed: a store may be used during static destruction.
  static auto* kept = new Kept;
  return *kept;
}

Data bytesOf(std::string_view text) { return Data(text.begin(), text.end()); }

std::string textOf(const Data& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The folder and its missing parents are made 0700; the store's own folder is tightened to
// 0700 when found looser, as nothing but the store belongs in it.
bool makePrivateFolder(const std::string& folder) {
  if (!FileUtil::createPrivateFolder(folder)) {
    return false;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 &&
         ((st.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0);
}

// Any item that is not three data entries makes the whole file corrupt: a file this store
// wrote never looks like that, so the rest of it cannot be trusted either.
std::optional<SecretItemTable> parseItems(const Data& bytes) {
  auto root = PropertyList::arrayFromBytes(bytes);
  if (!root) {
    return std::nullopt;
  }
  SecretItemTable table;
  for (const Value& entry : *root) {
    const Dictionary* item = entry.asDictionary();
    if (item == nullptr) {
      return std::nullopt;
    }
    const Value* service = item->find(kServiceKey);
    const Value* account = item->find(kAccountKey);
    const Value* value = item->find(kValueKey);
    if (service == nullptr || account == nullptr || value == nullptr || !service->isData() ||
        !account->isData() || !value->isData()) {
      return std::nullopt;
    }
    if (table.add(textOf(*service->asData()), textOf(*account->asData()), *value->asData()) !=
        SecretStatus::Success) {
      return std::nullopt;
    }
  }
  return table;
}

}  // namespace

FileSecretStore::FileSecretStore(std::string folder)
    : folder_(std::move(folder)), file_(FileUtil::join(folder_, kFileName)) {}

FileSecretStore::KeptItems* FileSecretStore::keptEntry() const {
  Kept& kept = keptItems();
  if (keptHint_ != nullptr && keptHintGeneration_ == kept.generation) return keptHint_;
  const auto found = kept.byFile.find(file_);
  if (found == kept.byFile.end()) return nullptr;
  keptHint_ = &found->second;
  keptHintGeneration_ = kept.generation;
  return keptHint_;
}

const FileSecretStore::KeptItems& FileSecretStore::keep(KeptItems entry) const {
  Kept& kept = keptItems();
  if (kept.byFile.size() >= kMaxKeptFiles) {
    kept.byFile.clear();
    ++kept.generation;
  }
  KeptItems& slot = kept.byFile[file_];
  slot = std::move(entry);
  keptHint_ = &slot;
  keptHintGeneration_ = kept.generation;
  return slot;
}

SecretStatus FileSecretStore::load(const SecretItemTable*& items, SecretItemTable& scratch) const {
  static const SecretItemTable kEmpty;
  if (const KeptItems* entry = keptEntry()) {
    const bool same = entry->watch->active() ? entry->watch->unchanged() : FileVersion::of(file_) == entry->version;
    if (same) {
      items = entry->exists ? &entry->table : &kEmpty;
      return SecretStatus::Success;
    }
    keptItems().erase(file_);
  }
  // Watched before the read: what the read finds holds until the watch reports a change.
  auto watch = std::make_unique<FileChangeWatch>();
  const bool watched = watch->begin(file_);
  const int64_t readStart = FileVersion::wallNowNs();
  bool exists = false;
  const std::optional<FileVersion> version = FileVersion::of(file_, &exists);
  if (!exists) {
    items = &kEmpty;
    if (watched) keep(KeptItems{std::move(watch), {}, false, {}});
    return SecretStatus::Success;
  }
  scratch = SecretItemTable();
  items = &scratch;
  auto bytes = FileUtil::readFile(file_, kMaxFileBytes);
  if (!bytes) {
    // Too large to be ours reads as corrupt; anything else is a failure to read.
    auto size = FileUtil::fileSize(file_);
    return size && *size > kMaxFileBytes ? SecretStatus::Success : SecretStatus::IO;
  }
  if (auto parsed = parseItems(*bytes)) {
    scratch = std::move(*parsed);
  }
  if (watched || (version && version->settledAt(readStart))) {
    items = &keep(KeptItems{std::move(watch), version.value_or(FileVersion{}), true, std::move(scratch)}).table;
  }
  return SecretStatus::Success;
}

SecretStatus FileSecretStore::save(const SecretItemTable& table) const {
  Array items;
  for (const auto& [key, value] : table.items()) {
    Dictionary item;
    item.set(kServiceKey, Value(bytesOf(key.first)));
    item.set(kAccountKey, Value(bytesOf(key.second)));
    item.set(kValueKey, Value(value));
    items.emplace_back(std::move(item));
  }
  auto encoded = PropertyList::toBinary(Value(std::move(items)));
  // Whatever happens to the file now, what was kept of it is no longer known to be in it.
  keptItems().erase(file_);
  if (!encoded || !makePrivateFolder(folder_) || !FileUtil::writeAtomically(file_, *encoded, 0600)) {
    return SecretStatus::IO;
  }
  return SecretStatus::Success;
}

template <typename Change>
SecretStatus FileSecretStore::change(Change&& apply) {
  std::lock_guard lock(storeMutex());
  const SecretItemTable* items = nullptr;
  SecretItemTable table;
  if (SecretStatus status = load(items, table); status != SecretStatus::Success) {
    return status;
  }
  if (items != &table) {
    table = *items;
  }
  if (SecretStatus status = apply(table); status != SecretStatus::Success) {
    return status;
  }
  return save(table);
}

SecretStatus FileSecretStore::add(std::string_view service, std::string_view account,
                                  const Data& value) {
  return change([&](SecretItemTable& table) { return table.add(service, account, value); });
}

SecretStore::CopyResult FileSecretStore::copyMatching(std::string_view service,
                                                      std::string_view account) {
  std::lock_guard lock(storeMutex());
  const SecretItemTable* items = nullptr;
  SecretItemTable scratch;
  if (SecretStatus status = load(items, scratch); status != SecretStatus::Success) {
    return {status, {}};
  }
  return items->copyMatching(service, account);
}

SecretStatus FileSecretStore::update(std::string_view service, std::string_view account,
                                     const Data& value) {
  return change([&](SecretItemTable& table) { return table.update(service, account, value); });
}

SecretStatus FileSecretStore::delete_(std::string_view service, std::string_view account) {
  return change([&](SecretItemTable& table) { return table.delete_(service, account); });
}

}  // namespace platform
