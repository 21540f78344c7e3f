/*
 * Keeps secret items in a sorted map and answers each operation with a status. add() and update()
 * check the lengths first, then whether the item exists, then the total cap, and change the map
 * only once all have passed. totalBytes_ moves with every change to the map, so the cap check
 * needs no walk over the items.
 */
#include "platform/security/SecretItemTable.h"

namespace platform {

namespace {

SecretItemTable::Key keyOf(std::string_view service, std::string_view account) {
  return {std::string(service), std::string(account)};
}

SecretItemTable::KeyLess::View viewOf(std::string_view service, std::string_view account) {
  return {service, account};
}

}  // namespace

bool SecretItemTable::namesFit(std::string_view service, std::string_view account) {
  return service.size() <= SecretStore::kMaxNameBytes && account.size() <= SecretStore::kMaxNameBytes;
}

// removed must already be counted in totalBytes_, so the unsigned subtraction cannot wrap. Taking
// it off first lets a full store accept a replacement of equal or smaller size.
bool SecretItemTable::fitsTotal(size_t removed, size_t added) const {
  return totalBytes_ - removed + added <= SecretStore::kMaxTotalBytes;
}

SecretStatus SecretItemTable::add(std::string_view service, std::string_view account, const Data& value) {
  if (!namesFit(service, account) || value.size() > SecretStore::kMaxValueBytes) {
    return SecretStatus::Param;
  }
  // Looked up before the cap is checked, so a duplicate in a full store gives DuplicateItem, not
  // Allocate.
  if (items_.contains(viewOf(service, account))) {
    return SecretStatus::DuplicateItem;
  }
  const size_t size = service.size() + account.size() + value.size();
  if (!fitsTotal(0, size)) {
    return SecretStatus::Allocate;
  }
  items_.emplace(keyOf(service, account), value);
  totalBytes_ += size;
  return SecretStatus::Success;
}

SecretStore::CopyResult SecretItemTable::copyMatching(std::string_view service,
                                                      std::string_view account) const {
  if (!namesFit(service, account)) {
    return {SecretStatus::Param, {}};
  }
  auto it = items_.find(viewOf(service, account));
  if (it == items_.end()) {
    return {SecretStatus::ItemNotFound, {}};
  }
  return {SecretStatus::Success, it->second};
}

SecretStatus SecretItemTable::update(std::string_view service, std::string_view account,
                                     const Data& value) {
  if (!namesFit(service, account) || value.size() > SecretStore::kMaxValueBytes) {
    return SecretStatus::Param;
  }
  auto it = items_.find(viewOf(service, account));
  if (it == items_.end()) {
    return SecretStatus::ItemNotFound;
  }
  // The names stay, so only the values count: replacing 100 bytes with 150 needs 50 bytes of room.
  if (!fitsTotal(it->second.size(), value.size())) {
    return SecretStatus::Allocate;
  }
  totalBytes_ = totalBytes_ - it->second.size() + value.size();
  it->second = value;
  return SecretStatus::Success;
}

SecretStatus SecretItemTable::delete_(std::string_view service, std::string_view account) {
  if (!namesFit(service, account)) {
    return SecretStatus::Param;
  }
  auto it = items_.find(viewOf(service, account));
  if (it == items_.end()) {
    return SecretStatus::ItemNotFound;
  }
  // Counted before erase(), which destroys the key and value read here.
  totalBytes_ -= it->first.first.size() + it->first.second.size() + it->second.size();
  items_.erase(it);
  return SecretStatus::Success;
}

}  // namespace platform
