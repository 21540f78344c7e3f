#include "Vantel/qmxTableGrid/qmxUserSaveDataObj.h"

#include "platform/core/UserDefaults.h"

std::shared_ptr<qmxUserSaveDataObj> qmxUserSaveDataObj::getShareInstance() {
  // A function-local static is made exactly once, also when the first calls race.
  static const std::shared_ptr<qmxUserSaveDataObj> instance(new qmxUserSaveDataObj());
  return instance;
}

void qmxUserSaveDataObj::setUserDataValue(const platform::Value& value, const std::optional<std::string>& key) {
  if (value.isNull() || !key) return;
  auto defaults = platform::UserDefaults::standard();
  // set() writes the file at once; synchronize() retries a write that failed then.
  if (!defaults->set(*key, value)) defaults->synchronize();
}

std::optional<std::string> qmxUserSaveDataObj::getUserDataValueForKey(const std::optional<std::string>& key) const {
  if (!key) return std::nullopt;
  return platform::UserDefaults::standard()->stringForKey(*key);
}
