#pragma once
// User defaults: a small persistent key-value store of property-list values, kept
// in memory and written through to its file at every change (atomically, so a
// crash leaves either the old or the new file). A missing or corrupt file loads as
// an empty store. Safe to use from any thread; writes are serialised.
//
// The standard store lives in AppFolders::preferences() as
// "<CFBundleIdentifier of the main bundle>.plist" ("qmxapp.plist" when the main
// bundle has no identifier).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {

class UserDefaults {
 public:
  // The standard store, opened on first use over the current AppFolders.
  static std::shared_ptr<UserDefaults> standard();
  // Drops the standard store; the next standard() opens it again (tests that
  // change AppFolders call this).
  static void resetStandard();
  // A store on the given file; the file's folder must exist for writes to succeed.
  static std::shared_ptr<UserDefaults> open(const std::string& file);

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& file() const { return file_; }

  // A copy of the stored value; null when absent.
  Value objectForKey(std::string_view key) const;
  // A string as it is, a number as its decimal text; nothing for absent or other kinds.
  std::optional<std::string> stringForKey(std::string_view key) const;
  // Numbers and numeric strings convert by the platform's rules; absent gives 0 / NO.
  int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  Dictionary dictionaryRepresentation() const;

  // Stores the value and writes the file at once. A null value removes the key.
  // False, with nothing changed, when the value has no property-list form (null
  // inside a collection); false, with the value kept in memory, when the file
  // cannot be written.
  bool set(std::string_view key, Value value);
  bool remove(std::string_view key);
  // Writes the file again; false when it cannot be written.
  bool synchronize();

 private:
  explicit UserDefaults(std::string file);
  bool writeLocked() const;

  const std::string file_;
  mutable std::mutex mutex_;
  Dictionary values_;
};

}  // namespace platform
