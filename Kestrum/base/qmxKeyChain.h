#pragma once
// Small values that must survive a restart (the login mobile number under
// "com.qmx.logmobile"), kept in the platform secret store and mirrored into the property
// list "qmxKeyChainFile" in the documents folder.
//
// Both places use the item key "<key>-<bundle identifier>". With the secret store in use
// (g_bUseChainData YES) a load takes the store's item and falls back to the mirror only when
// the store has none or cannot be read; with it off, only the mirror counts. Saving always
// writes the mirror first. The mirror holds login data: it lives in the private documents
// folder (0700) and is written 0600.
//
// Pages ask for the stored values with every command, so what was read of the mirror and
// of the default file store is kept in memory while the files provably still hold it: the
// kernel reports every change of their paths (platform::FileChangeWatch), and where a path
// cannot be watched, the file's version is looked at (platform::FileVersion). Any change,
// ours or another process's, is read anew.
//
// An item's value in the store is the archive of the object: a binary property list holding
// a dictionary with the object under "root"; the archive of nothing is an empty dictionary
// and loads back as nothing.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {
class SecretStore;
}

// YES: the secret store is used beside the mirror; NO: the mirror file alone. Any thread
// may change it at any time.
extern std::atomic<bool> g_bUseChainData;

class qmxKeyChain {
 public:
  qmxKeyChain() = delete;

  // Query keys of the platform's generic-password items.
  static constexpr const char* kSecClass = "class";
  static constexpr const char* kSecClassGenericPassword = "genp";
  static constexpr const char* kSecAttrService = "svce";
  static constexpr const char* kSecAttrAccount = "acct";
  static constexpr const char* kSecAttrAccessible = "pdmn";
  static constexpr const char* kSecAttrAccessibleAfterFirstUnlock = "ck";
  static constexpr const char* kMirrorFileName = "qmxKeyChainFile";

  // Generic password, service = account = itemKey, accessible after first unlock.
  static platform::Dictionary getKeychainQuery(std::string_view itemKey);

  // A null object removes the key from the mirror (and stores the archive of nothing).
  static void save(std::string_view key, const platform::Value& object);
  static void saveEx(std::string_view key, const platform::Value& object, bool bFile);
  // The stored object, or null.
  static platform::Value load(std::string_view key);
  static platform::Value loadEx(std::string_view key, bool bFile);
  // Removes the store's item whose service and account are `itemKey` exactly (no bundle
  // identifier is added); the mirror is left alone.
  static void delete_(std::string_view itemKey);

  // The secret store behind the items; null restores the default, a file store in the
  // private folder "<Library>/Keychains" of the current home.
  static void setSecretStore(std::shared_ptr<platform::SecretStore> store);
  static std::string mirrorFilePath();
};
