#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/security/SecretItemTable.h"
#include "platform/security/SecretStore.h"

namespace platform {

// A secret store that lives only in memory, for tests: besides keeping items it can be told
// to answer the next calls with given statuses (a locked or missing keychain) and records
// every call it received.
class MemorySecretStore final : public SecretStore {
 public:
  enum class Operation { Add, CopyMatching, Update, Delete };

  // The next call of that operation returns status and leaves the items alone; several
  // scripted statuses of one operation are used up in order.
  void scriptNext(Operation operation, SecretStatus status);
  // Every call so far, scripted or not, in order.
  std::vector<Operation> calls() const;

  SecretStatus add(std::string_view service, std::string_view account, const Data& value) override;
  CopyResult copyMatching(std::string_view service, std::string_view account) override;
  SecretStatus update(std::string_view service, std::string_view account, const Data& value) override;
  SecretStatus delete_(std::string_view service, std::string_view account) override;

 private:
  // Records the call, then answers the scripted status if one is queued, else apply().
  template <typename Apply>
  auto call(Operation operation, Apply&& apply) -> decltype(apply());

  mutable std::mutex mutex_;
  SecretItemTable table_;
  std::map<Operation, std::deque<SecretStatus>> scripted_;
  std::vector<Operation> calls_;
};

}  // namespace platform
