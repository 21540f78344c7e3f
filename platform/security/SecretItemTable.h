#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/security/SecretStore.h"

namespace platform {

// The items of a secret store in memory, with the store's status rules and caps; the file
// and memory stores both keep theirs here. Not thread-safe: its owner locks.
class SecretItemTable {
 public:
  using Key = std::pair<std::string, std::string>;  // service, account
  // Orders keys as pairs of text; a lookup by views makes no key strings.
  struct KeyLess {
    using is_transparent = void;
    using View = std::pair<std::string_view, std::string_view>;
    static View view(const Key& key) { return {key.first, key.second}; }
    static const View& view(const View& key) { return key; }
    bool operator()(const auto& a, const auto& b) const { return view(a) < view(b); }
  };

  SecretStatus add(std::string_view service, std::string_view account, const Data& value);
  SecretStore::CopyResult copyMatching(std::string_view service, std::string_view account) const;
  SecretStatus update(std::string_view service, std::string_view account, const Data& value);
  SecretStatus delete_(std::string_view service, std::string_view account);

  const std::map<Key, Data, KeyLess>& items() const { return items_; }

 private:
  static bool namesFit(std::string_view service, std::string_view account);
  bool fitsTotal(size_t removed, size_t added) const;

  std::map<Key, Data, KeyLess> items_;
  size_t totalBytes_ = 0;  // names and values of every item, held against kMaxTotalBytes
};

}  // namespace platform
