#pragma once

#include <string>

#include "platform/security/SecretItemTable.h"
#include "platform/security/SecretStore.h"

namespace platform {

// A secret store kept in one file inside a private folder of its own, for machines without a
// device keychain. The folder is created 0700 with missing parents and put back to 0700
// when found looser; the file is 0600 and replaced atomically on every change, so a crash
// leaves the old or the new items, never a mix.
//
// The file is a binary property list: an array of dictionaries, one per item, each with the
// data entries "svce" (service bytes), "acct" (account bytes) and "v_Data" (the value).
// A file that does not parse, has another shape or exceeds kMaxFileBytes reads as an empty
// store (its next change overwrites it); a missing file is an empty store too.
//
// Several stores (or processes) on one folder see each other's changes: the items read are
// kept in memory (for the process, per file) only while the file provably holds them: under
// a watch of the path (FileChangeWatch), so a call costs one read of the change reports, or,
// where the path cannot be watched, while the file's version (FileVersion) is unchanged.
// Calls in this process are serialised by one lock.
class FileSecretStore final : public SecretStore {
 public:
  static constexpr const char* kFileName = "secret-items.plist";
  static constexpr size_t kMaxFileBytes = 2 * kMaxTotalBytes;

  // folder: the store's own folder; nothing is created until the first change.
  explicit FileSecretStore(std::string folder);

  const std::string& filePath() const { return file_; }

  // What the process keeps in memory of one store file (its own business).
  struct KeptItems;

  SecretStatus add(std::string_view service, std::string_view account, const Data& value) override;
  CopyResult copyMatching(std::string_view service, std::string_view account) override;
  SecretStatus update(std::string_view service, std::string_view account, const Data& value) override;
  SecretStatus delete_(std::string_view service, std::string_view account) override;

 private:
  // Caller holds the store lock. What is kept of this store's file, or null.
  KeptItems* keptEntry() const;
  // Caller holds the store lock. Keeps `entry` as what the file holds.
  const KeptItems& keep(KeptItems entry) const;
  // Caller holds the store lock. Points `items` at the file's items: those kept from an
  // earlier read while the file is unchanged, else read now (into `scratch` when they
  // cannot be kept).
  SecretStatus load(const SecretItemTable*& items, SecretItemTable& scratch) const;
  SecretStatus save(const SecretItemTable& table) const;
  template <typename Change>
  SecretStatus change(Change&& apply);

  std::string folder_;
  std::string file_;
  // Under the store lock: where the kept entry of file_ was last found, valid while the
  // kept entries' generation is the one noted.
  mutable KeptItems* keptHint_ = nullptr;
  mutable uint64_t keptHintGeneration_ = 0;
};

}  // namespace platform
