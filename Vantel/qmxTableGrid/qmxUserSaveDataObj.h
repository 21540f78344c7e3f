#pragma once
// qmxUserSaveDataObj: the shared object through which the host keeps simple user values
// (a last choice on a screen) in the standard user defaults, written to storage at once,
// so they outlive the process. Keys are used as given, with no prefix.
//
// Safe from any thread: the instance is made once, and the store serialises its writes.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"

class qmxUserSaveDataObj {
 public:
  // The shared instance, made at the first call and never freed.
  static std::shared_ptr<qmxUserSaveDataObj> getShareInstance();

  qmxUserSaveDataObj(const qmxUserSaveDataObj&) = delete;
  qmxUserSaveDataObj& operator=(const qmxUserSaveDataObj&) = delete;

  // Stores the value under the key and writes the store through; a null value or a missing
  // key changes nothing (an earlier value stays).
  void setUserDataValue(const platform::Value& value, const std::optional<std::string>& key);
  // The stored value as text (a number as its decimal text); nothing when the key is
  // missing or holds nothing readable as text.
  std::optional<std::string> getUserDataValueForKey(const std::optional<std::string>& key) const;

 private:
  qmxUserSaveDataObj() = default;
};
