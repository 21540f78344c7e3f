#include "Kestrum/qmxServer/qmxHTTPData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxKeyChain.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxNSLocation.h"
#include "Kestrum/base/qmxNavigationHooks.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Text.h"
#include "platform/security/SecureRandom.h"
#include "platform/ui/Environment.h"

using platform::Dictionary;
using platform::Value;

namespace {

constexpr std::string_view kLoginInfoHook = "getHTTPJYLoginInfo:";
constexpr std::string_view kLocalValueExtenHook = "getlocalValueExten:withJyLoginInfo:";
constexpr std::string_view kFilterActionHook = "isNeedFilterAction:";
constexpr std::string_view kFilterKeyHook = "isHttpFilterKey:";
constexpr std::string_view kFileDataHook = "qmxDealFileData:";
constexpr std::string_view kSignatureHook = "qmxSignatureData:";
constexpr std::string_view kReplaceHook = "qmxReplaceData:";
constexpr std::string_view kSetLocalValueExtenHook = "setlocalValueExten:";
constexpr std::string_view kGetSignatureDataHook = "qmxHttpGetSignatureData:";

constexpr std::string_view kFileDataKey = "qmxfiledata";
constexpr std::string_view kSignatureKey = "signature";
constexpr std::string_view kOriginalKey = "original";
constexpr std::string_view kLoginMobileKey = "com.qmx.logmobile";

// Reserved request keys ("QMXREQUESTPARAM", "QMXREQUESTURL", "QMXREQUESTCRC",
// "qmxIphoneReSend"), written folded for equalsFoldedLetters.
constexpr std::array<std::string_view, 4> kReservedKeys = {"qmxrequestparam", "qmxrequesturl", "qmxrequestcrc",
                                                           "qmxiphoneresend"};

constexpr bool isFoldedLetters(std::string_view text) {
  for (const char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}
static_assert(std::all_of(kReservedKeys.begin(), kReservedKeys.end(), isFoldedLetters));

// equalsIgnoringCase for a key made of lower-case ASCII letters only, a word at a time:
// folding a byte then is setting its case bit, since a letter's two cases differ in that bit
// alone and no other byte becomes a lower-case letter by it. Every key a page sends is held
// against these keys.
bool equalsFoldedLetters(std::string_view text, std::string_view letters) {
  if (text.size() != letters.size()) return false;
  constexpr uint64_t kCaseBits = 0x2020202020202020ULL;
  uint64_t diff = 0;
  size_t at = 0;
  for (; at + sizeof diff <= text.size(); at += sizeof diff) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, text.data() + at, sizeof a);
    std::memcpy(&b, letters.data() + at, sizeof b);
    diff |= (a | kCaseBits) ^ b;
  }
  for (; at < text.size(); ++at) {
    diff |= (static_cast<unsigned char>(text[at]) | 0x20u) ^ static_cast<unsigned char>(letters[at]);
  }
  return diff == 0;
}

// Caps the read of the identifier file; a valid one is 36 bytes.
constexpr size_t kMaxIdentifierFileBytes = 256;

struct SharedState {
  std::mutex mutex;
  // Set and cleared under mutex; read without it, as every page command asks for the store.
  std::atomic<std::shared_ptr<qmxHTTPData>> instance;
  qmxHTTPData::WebServerPortProvider portProvider;
};

SharedState& shared() {
  static SharedState state;
  return state;
}

// Parsed answers store their tokens in the shared store; asking for the sink creates the
// store, as the parser's first token may come before any page asked for a value.
const bool kTokenSinkRegistered = [] {
  qmxTokenSink::setShareProvider([]() -> std::shared_ptr<qmxTokenSink> { return qmxHTTPData::getShareInstance(); });
  return true;
}();

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

// A hook's nil: no answer, or a null value.
bool isNil(const std::any& answer) {
  if (!answer.has_value()) return true;
  const Value* value = std::any_cast<Value>(&answer);
  return value && value->isNull();
}

// The text of a stored or answered value: strings as they are, numbers in decimal; nothing
// for nil and for values with no text form.
std::optional<std::string> valueText(const Value& value) {
  if (const std::string* text = value.asString()) return *text;
  if (value.isNumber()) return value.description();
  return std::nullopt;
}

// ---- the per-install identifier ----

bool isIdentifierText(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// A random identifier in the platform's form, upper-case hexadecimal 8-4-4-4-12.
std::optional<std::string> newIdentifier() {
  std::optional<platform::Data> bytes = platform::SecureRandom::bytes(16);
  if (!bytes || bytes->size() != 16) return std::nullopt;
  (*bytes)[6] = static_cast<uint8_t>(((*bytes)[6] & 0x0F) | 0x40);
  (*bytes)[8] = static_cast<uint8_t>(((*bytes)[8] & 0x3F) | 0x80);
  std::string text;
  for (size_t i = 0; i < bytes->size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", (*bytes)[i]);
    text += hex;
  }
  return text;
}

// The identifier of this installation, kept private in the application's Library folder
// so it stays the same across launches (and goes away with the application).
std::optional<std::string> deviceIdentifier() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::string path =
      platform::FileUtil::join(platform::AppFolders::library(), qmxHTTPData::kDeviceIdentifierFileName);
  if (std::optional<std::string> kept = platform::FileUtil::readTextFile(path, kMaxIdentifierFileBytes)) {
    std::string text = platform::trimWhitespace(*kept);
    if (isIdentifierText(text)) return text;
  }
  std::optional<std::string> made = newIdentifier();
  if (!made) return std::nullopt;
  if (!platform::FileUtil::writeAtomically(path, *made) && logBit(0x02)) {
    qmxConsoleLog("the device identifier could not be kept; it changes on the next request");
  }
  return made;
}

// ---- built-in local keys ----

std::optional<std::string> deviceModelValue() {
  const platform::Environment environment = platform::Environment::current();
  return environment.deviceModel + environment.systemVersion;
}

std::optional<std::string> maxCountValue() { return qmxAppSysValueWithDefault("qmxapp_maxcount", "20"); }

std::optional<std::string> mobileCodeValue() { return valueText(qmxKeyChain::load(kLoginMobileKey)); }

std::optional<std::string> webServerPortValue() {
  qmxHTTPData::WebServerPortProvider provider;
  {
    std::lock_guard lock(shared().mutex);
    provider = shared().portProvider;
  }
  // Called unlocked: the provider may create and start a server.
  return platform::format("%d", provider ? provider() : 0);
}

std::optional<std::string> gpsXValue() {
  std::shared_ptr<qmxNSLocation> location = qmxNSLocation::getShareClass();
  return location && location->bGetOk() ? location->strGpsX() : std::string();
}

std::optional<std::string> gpsYValue() {
  std::shared_ptr<qmxNSLocation> location = qmxNSLocation::getShareClass();
  return location && location->bGetOk() ? location->strGpsY() : std::string();
}

struct BuiltInKey {
  std::string_view key;
  std::optional<std::string> (*value)();
};

// Tested in this order, ignoring case; the first match decides, even when it has no value.
// Written folded for equalsFoldedLetters.
constexpr std::array<BuiltInKey, 7> kBuiltInKeys = {{
    {"devicemodel", deviceModelValue},
    {"maxcount", maxCountValue},
    {"mobilecode", mobileCodeValue},
    {"qmxudid", deviceIdentifier},
    {"webserverport", webServerPortValue},
    {"qmxgpsx", gpsXValue},
    {"qmxgpsy", gpsYValue},
}};

static_assert(std::all_of(kBuiltInKeys.begin(), kBuiltInKeys.end(),
                          [](const BuiltInKey& builtIn) { return isFoldedLetters(builtIn.key); }));

const BuiltInKey* findBuiltInKey(std::string_view key) {
  for (const BuiltInKey& builtIn : kBuiltInKeys) {
    if (equalsFoldedLetters(key, builtIn.key)) return &builtIn;
  }
  return nullptr;
}

// ---- hook answers ----

// The key under which the destination already holds `key` (exact, else in another letter
// case), so a hook's text replaces that field instead of adding a second one.
std::string fieldKey(const Dictionary& destination, std::string_view key) {
  if (destination.contains(key)) return std::string(key);
  std::string found(key);
  for (const auto& [name, value] : destination) {
    if (platform::equalsIgnoringCase(name, key)) found = name;
  }
  return found;
}

// A text answer goes under the field; a dictionary answer is merged entry by entry.
void applyHookAnswer(Dictionary& destination, const std::any& answer, std::string_view field) {
  const Value value = platform::anyValue(answer);
  if (const std::string* text = value.asString()) {
    destination.set(fieldKey(destination, field), *text);
  } else if (const Dictionary* entries = value.asDictionary()) {
    for (const auto& [key, entry] : *entries) setQmxObject(destination, entry, key);
  }
}

}  // namespace

qmxHTTPData::~qmxHTTPData() = default;

std::shared_ptr<qmxHTTPData> qmxHTTPData::getShareInstance() {
  if (std::shared_ptr<qmxHTTPData> instance = shared().instance.load(std::memory_order_acquire)) return instance;
  std::lock_guard lock(shared().mutex);
  std::shared_ptr<qmxHTTPData> instance = shared().instance.load(std::memory_order_relaxed);
  if (!instance) {
    instance.reset(new qmxHTTPData());
    qmxSetNavigationHookReceiver(instance);
    shared().instance.store(instance, std::memory_order_release);
  }
  return instance;
}

void qmxHTTPData::freeShareInstance() {
  std::shared_ptr<qmxHTTPData> gone;
  {
    std::lock_guard lock(shared().mutex);
    gone = shared().instance.exchange(nullptr, std::memory_order_acq_rel);
  }
  // Released unlocked: a hook still running elsewhere may hold the last reference.
}

void qmxHTTPData::setWebServerPortProvider(WebServerPortProvider provider) {
  std::lock_guard lock(shared().mutex);
  shared().portProvider = std::move(provider);
}

bool qmxHTTPData::isHttpUseAddKey(std::string_view key) {
  for (std::string_view reserved : kReservedKeys) {
    if (equalsFoldedLetters(key, reserved)) return true;
  }
  return false;
}

bool qmxHTTPData::getlocalValue(Dictionary& destination, const Dictionary* requested, int tokenType) {
  return getShareInstance()->answerLocalValues(destination, requested, tokenType);
}

bool qmxHTTPData::answerLocalValues(Dictionary& destination, const Dictionary* requested, int tokenType) {
  // The hook's argument is made only for a hook that is there: most hosts have none.
  std::any loginInfo;
  if (platform::responds(this, kLoginInfoHook)) loginInfo = qmxperformSelector(this, kLoginInfoHook, Value(tokenType));
  if (!requested || requested->empty()) return false;

  const bool hasExtenHook = platform::responds(this, kLocalValueExtenHook);
  bool resolved = false;
  for (const auto& [key, pageValue] : *requested) {
    if (isHttpUseAddKey(key)) continue;
    std::optional<std::string> value;
    if (hasExtenHook) value = callLocalValueExten(key, loginInfo);
    if (!value) value = getlocalValue(key);
    if (value) {
      resolved = true;
      setValue_forUpperKey(destination, Value(*value), key);
    } else {
      // Nothing resolves it: the page gets its own value back.
      setValue_forUpperKey(destination, pageValue, key);
    }
  }
  return resolved;
}

bool qmxHTTPData::replaceValue(Dictionary& destination, const Dictionary* source, int tokenType,
                               std::vector<std::string>* substitutedKeys) {
  return getShareInstance()->replaceValues(destination, source, tokenType, substitutedKeys);
}

bool qmxHTTPData::replaceValues(Dictionary& destination, const Dictionary* source, int tokenType,
                                std::vector<std::string>* substitutedKeys) {
  // The caller holds the store for the call.
  qmxHTTPData* const store = this;
  // Every page request passes here: a hook's arguments are made only for a hook that is
  // there, and most hosts have none.
  const auto hasHook = [store](std::string_view hook) { return platform::responds(store, hook); };
  std::any loginInfo;
  if (hasHook(kLoginInfoHook)) loginInfo = qmxperformSelector(store, kLoginInfoHook, Value(tokenType));
  if (!source || source->empty()) return false;

  bool copyEveryKey = false;
  if (hasHook(kFilterActionHook)) {
    const Value* action = qmxObjectForKey(*source, "action");
    copyEveryKey = !isNil(qmxperformSelector(store, kFilterActionHook, action ? std::any(*action) : std::any()));
  }
  const bool filterKeys = !copyEveryKey && hasHook(kFilterKeyHook);
  const bool hasExtenHook = hasHook(kLocalValueExtenHook);

  bool metReference = false;
  bool hasSignature = false;
  bool hasFileData = false;
  for (const auto& [key, entry] : *source) {
    if (isHttpUseAddKey(key)) continue;
    // Noted before the filter: a filtered signature field still asks for a signature.
    if (platform::equalsIgnoringCase(key, kSignatureKey)) hasSignature = true;
    if (platform::equalsIgnoringCase(key, kFileDataKey)) hasFileData = true;
    if (filterKeys && !isNil(qmxperformSelector(store, kFilterKeyHook, Value(key)))) continue;

    // The exact key is found first, so the entry is the value a lookup of its key gives.
    const Value* value = &entry;
    if (value->isNull()) continue;
    if (const std::string* text = value->asString()) {
      if (text->empty()) continue;
      bool substituted = false;
      setQmxValue(destination, Value(store->substitute(*text, hasExtenHook, loginInfo, metReference, substituted)),
                  key);
      if (substituted && substitutedKeys) substitutedKeys->push_back(key);
    } else {
      // Not a text: nothing to substitute in, it is sent as it is.
      setQmxValue(destination, *value, key);
    }
  }

  if (hasFileData && qmxObjectForKey(destination, kFileDataKey)) {
    applyHookAnswer(destination, qmxperformSelector(store, kFileDataHook, &destination), kFileDataKey);
  }
  if (hasSignature) {
    if (logBit(0x08)) qmxConsoleLog("*************需要签名，调用上层签名函数*****************");
    if (const Value* original = qmxObjectForKey(destination, kOriginalKey)) {
      applyHookAnswer(destination, qmxperformSelector(store, kSignatureHook, *original), kSignatureKey);
    } else if (logBit(0x08)) {
      qmxConsoleLog("*******************原文数据为空，不调用签名***********************");
    }
  }
  if (hasHook(kReplaceHook)) qmxperformSelector(store, kReplaceHook, &destination);
  return metReference;
}

void qmxHTTPData::setlocalValue(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  httplocalvalue_.set(std::string(key), Value(value));
}

void qmxHTTPData::setlocalValue(std::string_view key, std::nullopt_t) {
  std::lock_guard lock(mutex_);
  httplocalvalue_.erase(key);
}

std::optional<std::string> qmxHTTPData::getlocalValue(std::string_view key) const {
  // Built-in values are computed unlocked: they read the keychain, files and the servers.
  if (const BuiltInKey* builtIn = findBuiltInKey(key)) return builtIn->value();
  std::lock_guard lock(mutex_);
  const Value* value = qmxValueForKey(httplocalvalue_, key);
  return value ? valueText(*value) : std::nullopt;
}

std::optional<std::string> qmxHTTPData::getmapValue(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* value = qmxValueForKey(httpmapvalue_, key);
  return value ? valueText(*value) : std::nullopt;
}

void qmxHTTPData::setLocalValue(const Dictionary* values) { storeUpper(httplocalvalue_, values, false); }

void qmxHTTPData::setMapValue(const Dictionary* values) { storeUpper(httpmapvalue_, values, true); }

Dictionary qmxHTTPData::getMapValue() const {
  std::lock_guard lock(mutex_);
  return httpmapvalue_;
}

bool qmxHTTPData::callSetlocalValueExten(const Dictionary& values) {
  return !isNil(qmxperformSelector(this, kSetLocalValueExtenHook, Value(values)));
}

std::optional<Dictionary> qmxHTTPData::callHttpGetSignatureData(const Dictionary& values) {
  Value answer = platform::anyValue(qmxperformSelector(this, kGetSignatureDataHook, Value(values)));
  if (Dictionary* dict = answer.asDictionary()) return std::move(*dict);
  return std::nullopt;
}

bool qmxHTTPData::setMapValues(const Dictionary* first, const Dictionary* second, size_t limitBytes) {
  std::lock_guard lock(mutex_);
  Dictionary saved = httpmapvalue_;
  storeUpperUnlocked(saved, first, true);
  storeUpperUnlocked(saved, second, true);
  size_t bytes = 0;
  for (const auto& [key, value] : saved) {
    const std::string* text = value.asString();
    bytes += key.size() + (text ? text->size() : 0);
    if (bytes > limitBytes) return false;
  }
  httpmapvalue_ = std::move(saved);
  return true;
}

void qmxHTTPData::storeUpper(Dictionary& target, const Dictionary* values, bool skipReserved) {
  std::lock_guard lock(mutex_);
  storeUpperUnlocked(target, values, skipReserved);
}

void qmxHTTPData::storeUpperUnlocked(Dictionary& target, const Dictionary* values, bool skipReserved) {
  if (!values || values->empty()) return;
  for (const auto& [key, ignored] : *values) {
    if (skipReserved && isHttpUseAddKey(key)) continue;
    const Value* value = qmxValueForKey(*values, key);
    if (!value) continue;
    if (std::optional<std::string> text = valueText(*value)) setObject_forUpperKey(target, Value(*text), key);
  }
}

std::optional<std::string> qmxHTTPData::callLocalValueExten(std::string_view key, const std::any& loginInfo) {
  const std::any answer = qmxperformSelector(this, kLocalValueExtenHook, Value(key), loginInfo);
  return isNil(answer) ? std::nullopt : valueText(platform::anyValue(answer));
}

std::optional<std::string> qmxHTTPData::resolveReference(std::string_view name, bool hasExtenHook,
                                                         const std::any& loginInfo) {
  std::optional<std::string> value;
  if (hasExtenHook) value = callLocalValueExten(name, loginInfo);
  if (!value) value = getlocalValue(name);
  if (!value) value = getmapValue(name);
  return value;
}

// The output is built left to right: an inserted value is never scanned again, so a value
// that itself holds "($x)" is sent literally. A reference met again (in any letter case)
// takes the value of its first lookup.
std::string qmxHTTPData::substitute(std::string_view text, bool hasExtenHook, const std::any& loginInfo,
                                    bool& metReference, bool& substituted) {
  std::map<std::string, std::optional<std::string>> looked;  // lower-cased reference -> value
  std::string out;
  size_t position = 0;
  while (position < text.size()) {
    const size_t open = text.find("($", position);
    if (open == std::string_view::npos) break;
    const size_t close = text.find(')', open + 2);
    if (close == std::string_view::npos) break;
    metReference = true;
    const std::string_view reference = text.substr(open, close + 1 - open);
    const std::string referenceKey = platform::toLowerAscii(reference);
    auto found = looked.find(referenceKey);
    if (found == looked.end()) {
      const std::string_view name = reference.substr(2, reference.size() - 3);
      found = looked.emplace(referenceKey, resolveReference(name, hasExtenHook, loginInfo)).first;
    }
    out.append(text.substr(position, open - position));
    if (found->second) {
      out += *found->second;
      substituted = true;
    } else {
      out.append(reference);
    }
    position = close + 1;
  }
  out.append(text.substr(position));
  return out;
}
