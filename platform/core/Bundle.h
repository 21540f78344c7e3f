#pragma once
// A bundle is a folder of read-only resources: files at its top level or in
// sub-folders, localised copies in "<language>.lproj" folders, strings tables
// ("<table>.strings") and an "Info.plist" dictionary at the top level.
//
// Resource lookup order for name.type in a sub-folder (empty = top level):
//   1. <bundle>/<subfolder>/<name>.<type>
//   2. <bundle>/<subfolder>/<language>.lproj/<name>.<type> for each preferred
//      language in order (default "zh-Hans", "en"; see setPreferredLanguages)
//   3. the same in the development region's folder ("CFBundleDevelopmentRegion"
//      of Info.plist, "en" when absent)
//   4. the same in "Base.lproj"
// A resource is any file or folder of that name (a bundle inside a bundle is a
// folder). Names, types and sub-folders are relative paths inside the bundle:
// absolute paths, ".." components, NUL characters and backslashes find nothing.
//
// Strings tables and Info.plist are read once per bundle object and kept; lookups
// are safe from any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Value.h"

namespace platform {

class Bundle {
 public:
  // The application's main bundle over AppFolders::mainBundle(); a new object
  // when that folder setting has changed since the last call. Never null.
  static std::shared_ptr<Bundle> main();
  // A bundle over an existing folder; null when the path is not a folder.
  static std::shared_ptr<Bundle> atPath(const std::string& path);

  // Preferred languages for localised lookups, most preferred first, shared by
  // all bundles. Initially $QMX_LANGUAGES split at "," when set, else {"zh-Hans", "en"}.
  static void setPreferredLanguages(std::vector<std::string> languages);
  static std::vector<std::string> preferredLanguages();

  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  const std::string& path() const { return path_; }

  // Full path of the resource, or "" when not found. An empty type means the name
  // already carries its extension (or has none).
  std::string pathForResource(std::string_view name, std::string_view type,
                              std::string_view subfolder = {}) const;
  // The bundle "<name>.<type>" found by pathForResource in this bundle; null when absent.
  std::shared_ptr<Bundle> bundleWithName(std::string_view name, std::string_view type = "bundle") const;

  // The strings table "<table>.strings" found by pathForResource; an empty table
  // name means "Localizable". Nothing when absent or malformed.
  std::optional<Dictionary> stringsTable(std::string_view table) const;
  // The platform's lookup: the stored value when the key is present; else the
  // fallback when it is non-empty; else the key itself.
  std::string localizedString(std::string_view key, std::string_view fallback,
                              std::string_view table = {}) const;

  // "Info.plist" at the top level; empty when absent or not a dictionary.
  const Dictionary& infoDictionary() const;
  const Value& objectForInfoDictionaryKey(std::string_view key) const;
  // "CFBundleIdentifier"; "" when absent.
  std::string bundleIdentifier() const;
  // The localisation folders ("<language>.lproj") that pathForResource searches after
  // the folder itself, in order.
  std::vector<std::string> localizationFolders() const;

 private:
  explicit Bundle(std::string path);

  std::string findIn(const std::string& folder, const std::string& file) const;

  const std::string path_;
  mutable std::mutex mutex_;
  mutable std::optional<Dictionary> info_;                                   // read on first use
  mutable std::unordered_map<std::string, std::optional<Dictionary>> tables_;  // by table name
};

}  // namespace platform
