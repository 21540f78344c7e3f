/*
 * Keeps settings in a dictionary in memory and rewrites the whole property-list file at each
 * change. Typed getters copy a value out under the store's mutex and convert the copy after
 * releasing it. Changes update the dictionary and write the file under one hold of that mutex, so
 * the file follows their order. The shared store is opened on demand behind a separate global
 * mutex.
 */
#include "platform/core/UserDefaults.h"

#include "platform/core/AppFolders.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"

namespace platform {
namespace {

std::mutex gStandardMutex;
std::shared_ptr<UserDefaults> gStandard;  // guarded by gStandardMutex

}  // namespace

UserDefaults::UserDefaults(std::string file) : file_(std::move(file)) {
  // A corrupt or foreign file starts an empty store; the next write replaces it.
  auto loaded = PropertyList::dictionaryFromFile(file_);
  if (loaded) values_ = std::move(*loaded);
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  std::lock_guard<std::mutex> lock(gStandardMutex);
  if (!gStandard) {
    std::string id = Bundle::main()->bundleIdentifier();
    // The identifier becomes a single file name, so an empty one or one with a '/', such as "a/b",
    // gives way to the fixed name.
    if (id.empty() || !FileUtil::isSafeRelativePath(id) || id.find('/') != std::string::npos) id = "qmxapp";
    std::string folder = AppFolders::preferences();
    FileUtil::createPrivateFolder(folder);
    gStandard = open(FileUtil::join(folder, id + ".plist"));
  }
  return gStandard;
}

void UserDefaults::resetStandard() {
  std::lock_guard<std::mutex> lock(gStandardMutex);
  // Callers that still hold the old store keep it alive and can go on writing to its file.
  gStandard.reset();
}

std::shared_ptr<UserDefaults> UserDefaults::open(const std::string& file) {
  return std::shared_ptr<UserDefaults>(new UserDefaults(file));
}

Value UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_[key];
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (const std::string* s = v.asString()) return *s;
  // Bools count as numbers here, so a stored true reads as "1".
  if (v.isNumber()) return v.description();
  return std::nullopt;
}

int64_t UserDefaults::integerForKey(std::string_view key) const { return objectForKey(key).longLongValue(); }
double UserDefaults::doubleForKey(std::string_view key) const { return objectForKey(key).doubleValue(); }
bool UserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }

Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

bool UserDefaults::set(std::string_view key, Value value) {
  // Done before locking: remove() takes the same mutex, which is not recursive.
  if (value.isNull()) return remove(key);
  if (!PropertyList::isPropertyListValue(value)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  values_.set(std::string(key), std::move(value));
  return writeLocked();
}

bool UserDefaults::remove(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An absent key is no failure: the file is written all the same, and the result tells only
  // whether that worked.
  values_.erase(key);
  return writeLocked();
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return writeLocked();
}

// Caller holds `mutex_`.
bool UserDefaults::writeLocked() const { return PropertyList::writeXml(Value(values_), file_); }

}  // namespace platform
