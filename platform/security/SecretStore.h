#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {

// Results of the secret store, with the device platform's numbers so callers can print and
// compare them as they would there.
enum class SecretStatus : int32_t {
  Success = 0,                     // the operation was done
  IO = -36,                        // the store's file or folder could not be read or written
  Param = -50,                     // a service, account or value longer than its cap
  Allocate = -108,                 // the store is full (total cap reached)
  NotAvailable = -25291,           // no store is available (scripted by tests)
  DuplicateItem = -25299,          // add: an item with this service and account exists
  ItemNotFound = -25300,           // copy, update, delete: no item with this service and account
  InteractionNotAllowed = -25308,  // the store is locked (scripted by tests)
};

// Generic password items: at most one per (service, account), each holding a value of bytes.
// Implementations are thread-safe; the keychain code takes any of them.
class SecretStore {
 public:
  static constexpr size_t kMaxNameBytes = 4096;              // service and account, each
  static constexpr size_t kMaxValueBytes = 256 * 1024;       // one item's value
  static constexpr size_t kMaxTotalBytes = 2 * 1024 * 1024;  // names and values of all items

  struct CopyResult {
    SecretStatus status = SecretStatus::ItemNotFound;
    Data value;  // empty unless status is Success
  };

  SecretStore() = default;
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;
  virtual ~SecretStore() = default;

  // DuplicateItem when the item exists (the existing value stays).
  virtual SecretStatus add(std::string_view service, std::string_view account, const Data& value) = 0;
  virtual CopyResult copyMatching(std::string_view service, std::string_view account) = 0;
  // ItemNotFound when there is no item to change (update never creates one).
  virtual SecretStatus update(std::string_view service, std::string_view account, const Data& value) = 0;
  virtual SecretStatus delete_(std::string_view service, std::string_view account) = 0;
};

}  // namespace platform
