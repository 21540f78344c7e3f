/*
 * Keeps secret items in a table in memory and lets a caller script the status of coming
 * operations. The four store operations go through call(), which under one mutex logs the
 * operation, then either returns the next scripted status or runs the operation on the table.
 */
#include "platform/security/MemorySecretStore.h"

#include <type_traits>

namespace platform {

void MemorySecretStore::scriptNext(Operation operation, SecretStatus status) {
  std::lock_guard lock(mutex_);
  scripted_[operation].push_back(status);
}

std::vector<MemorySecretStore::Operation> MemorySecretStore::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

template <typename Apply>
auto MemorySecretStore::call(Operation operation, Apply&& apply) -> decltype(apply()) {
  std::lock_guard lock(mutex_);
  calls_.push_back(operation);
  auto it = scripted_.find(operation);
  // A queue used up by earlier calls stays in the map, so finding it is not enough: front() needs
  // an element.
  if (it != scripted_.end() && !it->second.empty()) {
    const SecretStatus status = it->second.front();
    // Each status serves one call, oldest first: with two queued for Add, the third add reaches
    // the table.
    it->second.pop_front();
    // Inside decltype apply() is not run, so a scripted result leaves the table untouched.
    if constexpr (std::is_same_v<decltype(apply()), SecretStatus>) {
      return status;
    } else {
      return CopyResult{status, {}};
    }
  }
  return apply();
}

SecretStatus MemorySecretStore::add(std::string_view service, std::string_view account,
                                    const Data& value) {
  return call(Operation::Add, [&] { return table_.add(service, account, value); });
}

SecretStore::CopyResult MemorySecretStore::copyMatching(std::string_view service,
                                                        std::string_view account) {
  return call(Operation::CopyMatching, [&] { return table_.copyMatching(service, account); });
}

SecretStatus MemorySecretStore::update(std::string_view service, std::string_view account,
                                       const Data& value) {
  return call(Operation::Update, [&] { return table_.update(service, account, value); });
}

SecretStatus MemorySecretStore::delete_(std::string_view service, std::string_view account) {
  return call(Operation::Delete, [&] { return table_.delete_(service, account); });
}

}  // namespace platform
