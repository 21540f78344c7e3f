#pragma once
// qmxHTTPData: the one process-wide store of values that the application's web pages read
// and that requests forwarded from web pages cite.
//
// - Local values: answer tokens ("QMXTOKEN_<token kind>", stored through qmxTokenSink),
//   values a page saves ("/reqsofttodo"), and built-in device and session keys computed on
//   demand ("devicemodel", "maxcount", "mobilecode", "qmxudid", "webserverport",
//   "qmxgpsx", "qmxgpsy"; case-insensitive, they win over a stored value of the same name).
// - Map values: what pages save with "/reqsavemap", always under upper-cased keys.
// - Value substitution: a request value may cite another value as "($name)"; the name is
//   everything up to the first ")" after "($".
//
// Keys: setlocalValue(key, value) stores under the key as given; setLocalValue(dict) and
// setMapValue(dict) store under the upper-cased key. Lookups take the exact key first,
// then a key equal to it ignoring case.
//
// Reserved request keys ("QMXREQUESTPARAM", "QMXREQUESTURL", "QMXREQUESTCRC",
// "qmxIphoneReSend", any case) are never copied into a send dictionary, never stored as map
// values and never answered.
//
// Host hooks, added by method name to this class or to the shared instance (all optional;
// a missing hook gives nil): "getHTTPJYLoginInfo:", "getlocalValueExten:withJyLoginInfo:",
// "isNeedFilterAction:", "isHttpFilterKey:", "qmxDealFileData:", "qmxSignatureData:",
// "qmxReplaceData:", "setlocalValueExten:", "qmxHttpGetSignatureData:". Arguments: the
// token type as a Value integer, keys and values as Values, the send dictionary as a
// changeable platform::Dictionary*. A value answer is used as text (a number in decimal);
// an answer with no text form counts as nil. The shared instance is also the receiver of
// the navigation controller's hooks.
//
// Threads: any thread. Both dictionaries are guarded by one mutex; hooks, the keychain,
// the location service and the server-port provider are always called without it held,
// so a hook may call back into the store.

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrum/qmxSocket/qmxTokenSink.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

class qmxHTTPData : public platform::Object, public qmxTokenSink {
 public:
  QMX_OBJECT(qmxHTTPData, platform::Object)

  // The port of the default session's local HTTP server, creating and starting that server
  // when needed; registered by the local servers. 0 when the server is not listening.
  using WebServerPortProvider = std::function<int()>;

  // Name of the per-install identifier file in the application's Library folder.
  static constexpr std::string_view kDeviceIdentifierFileName = "qmxudid";

  ~qmxHTTPData() override;

  // The shared store, created on first use; it then registers itself as the token sink of
  // parsed answers and as the receiver of the navigation hooks.
  static std::shared_ptr<qmxHTTPData> getShareInstance();
  // Forgets the shared store: the next getShareInstance starts with empty stores.
  static void freeShareInstance();

  // Registers where "webserverport" comes from (an empty function unregisters). Without a
  // provider no local server exists, and "webserverport" answers "0" (a server's port
  // before it first listens).
  static void setWebServerPortProvider(WebServerPortProvider provider);

  // YES for a reserved request key.
  static bool isHttpUseAddKey(std::string_view key);

  // Answers a page's requested keys into `destination`, under upper-cased keys: the hook's
  // value, else the local value, else the page's own value (map values are not consulted).
  // True when at least one key resolved through the hook or a local value.
  static bool getlocalValue(platform::Dictionary& destination, const platform::Dictionary* requested, int tokenType);
  // The same, answered by this store.
  bool answerLocalValues(platform::Dictionary& destination, const platform::Dictionary* requested, int tokenType);
  // Copies a page request's fields into the send dictionary `destination` with every
  // "($name)" replaced, then runs the file-data, signature and replace hooks. True when a
  // reference (resolved or not) was met. `substitutedKeys`, when given, receives the keys
  // whose values received a substituted value, so traces can mask them.
  static bool replaceValue(platform::Dictionary& destination, const platform::Dictionary* source, int tokenType,
                           std::vector<std::string>* substitutedKeys = nullptr);
  // The same with this store's values and hooks (replaceValue uses the shared store).
  bool replaceValues(platform::Dictionary& destination, const platform::Dictionary* source, int tokenType,
                     std::vector<std::string>* substitutedKeys = nullptr);

  // Stores the value under the key unchanged (also the token sink's entry).
  void setlocalValue(std::string_view key, std::string_view value) override;
  // Removes the key (exactly this key; other letter cases stay).
  void setlocalValue(std::string_view key, std::nullopt_t);
  // A built-in key's value, else the stored local value; nothing when neither exists.
  std::optional<std::string> getlocalValue(std::string_view key) const;
  std::optional<std::string> getmapValue(std::string_view key) const;
  // Store every value of the dictionary under its upper-cased key; setMapValue skips
  // reserved keys, setLocalValue keeps them. Values are kept as text: numbers in decimal;
  // values without a text form (data, collections) are not stored.
  void setLocalValue(const platform::Dictionary* values);
  void setMapValue(const platform::Dictionary* values);
  // One save of a page: both dictionaries stored as setMapValue stores them, in this order,
  // only when the map values then hold at most `limitBytes` of key and value text in all;
  // otherwise nothing changes and false comes back.
  bool setMapValues(const platform::Dictionary* first, const platform::Dictionary* second, size_t limitBytes);
  // A snapshot of the map values.
  platform::Dictionary getMapValue() const;

  // The route hooks, performed on this store. "setlocalValueExten:" with the page's
  // dictionary: true when the host answered something.
  bool callSetlocalValueExten(const platform::Dictionary& values);
  // "qmxHttpGetSignatureData:" with the answered keys: the host's dictionary, or nothing.
  std::optional<platform::Dictionary> callHttpGetSignatureData(const platform::Dictionary& values);

 private:
  qmxHTTPData() = default;

  // "($name)" resolution of the substitution: hook, local value, map value.
  std::optional<std::string> resolveReference(std::string_view name, bool hasExtenHook, const std::any& loginInfo);
  std::string substitute(std::string_view text, bool hasExtenHook, const std::any& loginInfo, bool& metReference,
                         bool& substituted);
  // "getlocalValueExten:withJyLoginInfo:" as text; nothing when the hook answered nil.
  std::optional<std::string> callLocalValueExten(std::string_view key, const std::any& loginInfo);
  void storeUpper(platform::Dictionary& target, const platform::Dictionary* values, bool skipReserved);
  static void storeUpperUnlocked(platform::Dictionary& target, const platform::Dictionary* values, bool skipReserved);

  mutable std::mutex mutex_;
  platform::Dictionary httplocalvalue_;  // guarded by mutex_
  platform::Dictionary httpmapvalue_;    // guarded by mutex_
};
