/*
 * Finds resources in a bundle folder, its localised copies included, and serves strings and
 * Info.plist values from it. A strings lookup goes through the path search, which may read the
 * development region from Info.plist; tables and the dictionary are then kept in the bundle object
 * under its mutex. Because that search can take the mutex itself, it must be called without it.
 * The main bundle and the preferred languages are shared by the process, each under its own mutex.
 */
#include "platform/core/Bundle.h"

#include <cstdlib>

#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/core/StringsTable.h"
#include "platform/core/Text.h"

namespace platform {
namespace {

// Never destroyed: threads that outlive main() (a socket's, a queue's) may still look up
// the main bundle while the process exits.
struct Shared {
  std::mutex languagesMutex;
  std::optional<std::vector<std::string>> languages;  // guarded by languagesMutex
  std::mutex mainMutex;
  std::shared_ptr<Bundle> main;  // guarded by mainMutex
};
Shared& shared() {
  static Shared* kept = new Shared;
  return *kept;
}

// Empty stands for a part not given, so it passes without the path check.
bool safePart(std::string_view part) { return part.empty() || FileUtil::isSafeRelativePath(part); }

}  // namespace

Bundle::Bundle(std::string path) : path_(std::move(path)) {}

std::shared_ptr<Bundle> Bundle::main() {
  std::string path = AppFolders::mainBundle();
  Shared& kept = shared();
  std::lock_guard<std::mutex> lock(kept.mainMutex);
  // A changed folder gets a new object, so nothing read from the old folder is carried over;
  // holders of the old pointer keep that bundle alive.
  if (!kept.main || kept.main->path() != path) kept.main = std::shared_ptr<Bundle>(new Bundle(path));
  return kept.main;
}

std::shared_ptr<Bundle> Bundle::atPath(const std::string& path) {
  if (path.empty() || !FileUtil::isDirectory(path)) return nullptr;
  return std::shared_ptr<Bundle>(new Bundle(path));
}

// An empty list counts as set, so the environment is not consulted afterwards. Tables a bundle has
// already loaded stay as they were found.
void Bundle::setPreferredLanguages(std::vector<std::string> languages) {
  std::lock_guard<std::mutex> lock(shared().languagesMutex);
  shared().languages = std::move(languages);
}

std::vector<std::string> Bundle::preferredLanguages() {
  Shared& kept = shared();
  std::lock_guard<std::mutex> lock(kept.languagesMutex);
  if (!kept.languages) {
    const char* env = std::getenv("QMX_LANGUAGES");
    kept.languages = env && *env ? splitNonEmpty(env, ",") : std::vector<std::string>{"zh-Hans", "en"};
  }
  return *kept.languages;
}

std::vector<std::string> Bundle::localizationFolders() const {
  std::vector<std::string> folders;
  auto add = [&](const std::string& language) {
    std::string folder = language + ".lproj";
    if (!FileUtil::isSafeRelativePath(folder)) return;
    // A repeated folder keeps its first place: with zh-Hans and en preferred and region en, the
    // result is zh-Hans.lproj, en.lproj, Base.lproj.
    for (const auto& f : folders) {
      if (f == folder) return;
    }
    folders.push_back(std::move(folder));
  };
  for (const auto& language : preferredLanguages()) add(language);
  const std::string& region = objectForInfoDictionaryKey("CFBundleDevelopmentRegion").stringOrEmpty();
  add(region.empty() ? "en" : region);
  add("Base");
  return folders;
}

std::string Bundle::findIn(const std::string& folder, const std::string& file) const {
  std::string p = FileUtil::join(folder, file);
  return FileUtil::exists(p) ? p : std::string();
}

std::string Bundle::pathForResource(std::string_view name, std::string_view type, std::string_view subfolder) const {
  if (name.empty() || !safePart(name) || !safePart(subfolder)) return {};
  // The type may come with or without its dot: "icon" with "png" or ".png" looks for icon.png.
  if (type.starts_with(".")) type.remove_prefix(1);
  if (type.find('/') != std::string_view::npos || !safePart(type)) return {};
  std::string file(name);
  if (!type.empty()) {
    file += '.';
    file += type;
  }
  std::string folder = FileUtil::join(path_, subfolder);
  std::string found = findIn(folder, file);
  if (!found.empty()) return found;
  // The language folders are worked out only after the folder itself has missed.
  for (const auto& lproj : localizationFolders()) {
    found = findIn(FileUtil::join(folder, lproj), file);
    if (!found.empty()) return found;
  }
  return {};
}

std::shared_ptr<Bundle> Bundle::bundleWithName(std::string_view name, std::string_view type) const {
  std::string p = pathForResource(name, type);
  return p.empty() ? nullptr : atPath(p);
}

std::optional<Dictionary> Bundle::stringsTable(std::string_view table) const {
  std::string name = table.empty() ? std::string("Localizable") : std::string(table);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = tables_.find(name);
    // An entry holding nothing records a table that was absent or malformed, so the files are not
    // searched again.
    if (it != tables_.end()) return it->second;
  }
  // No lock is held here: pathForResource may reach infoDictionary(), which locks mutex_, and that
  // mutex is not recursive.
  std::string p = pathForResource(name, "strings");
  std::optional<Dictionary> parsed;
  if (!p.empty()) parsed = StringsTable::fromFile(p);
  std::lock_guard<std::mutex> lock(mutex_);
  // Two threads may both parse the same table; try_emplace keeps the first result and both return
  // it.
  return tables_.try_emplace(name, std::move(parsed)).first->second;
}

std::string Bundle::localizedString(std::string_view key, std::string_view fallback, std::string_view table) const {
  const std::string name = table.empty() ? std::string("Localizable") : std::string(table);
  // Settings are read on every request: the value is taken from the loaded table in place,
  // never from a copy of the whole table. A table is loaded once and never changes.
  auto lookUp = [&]() -> std::optional<std::string> {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = tables_.find(name);
    // Nothing means only that the table is not loaded yet; a loaded table without the key answers
    // with the fallback or the key.
    if (it == tables_.end()) return std::nullopt;
    if (it->second) {
      if (const Value* v = it->second->find(key); v && v->isString()) return *v->asString();
    }
    return std::string(fallback.empty() ? key : fallback);
  };
  if (std::optional<std::string> value = lookUp()) return std::move(*value);
  // Called to fill tables_, its returned copy unused. It leaves an entry even for a missing table,
  // so the second lookup finds one.
  stringsTable(name);
  return lookUp().value_or(std::string(fallback.empty() ? key : fallback));
}

const Dictionary& Bundle::infoDictionary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!info_) {
    auto parsed = PropertyList::dictionaryFromFile(FileUtil::join(path_, "Info.plist"));
    // A missing or malformed file is kept as an empty dictionary, so it is not read again.
    info_ = parsed ? std::move(*parsed) : Dictionary();
  }
  // Set once and never changed afterwards, so the reference stays valid.
  return *info_;
}

// The reference may point into the bundle's own dictionary, so it must not outlive the bundle.
const Value& Bundle::objectForInfoDictionaryKey(std::string_view key) const { return infoDictionary()[key]; }

std::string Bundle::bundleIdentifier() const { return objectForInfoDictionaryKey("CFBundleIdentifier").stringOrEmpty(); }

}  // namespace platform
