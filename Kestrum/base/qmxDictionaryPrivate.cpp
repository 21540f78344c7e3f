/*
 * Reads and writes dictionaries while tolerating missing values and differences in key case.
 * Setters end in one of two stores, one keeping the key as given and one upper-casing it, and both
 * ignore a null value. Lookups try the exact key before comparing without case, while property
 * strings are parsed into, and rebuilt from, the same dictionaries.
 */
#include "Kestrum/base/qmxDictionaryPrivate.h"

#include <vector>

#include "Kestrum/base/qmxStringPrivate.h"
#include "platform/core/Text.h"

using platform::Dictionary;
using platform::Value;

void setqmxProperty(Dictionary& dict, std::string_view property) {
  // The old contents go before the text is parsed, so property must not view a string held by this
  // dictionary.
  dict.clear();
  for (const auto& [key, value] : qmxKeyValuePairs(property, "|")) {
    dict.set(platform::toLowerAscii(key), Value(value));
  }
}

std::string getqmxProperty(const Dictionary& dict) {
  std::string property;
  for (const auto& [key, value] : dict) {
    const std::string* text = value.asString();
    if (!text) continue;
    property.append(key).append("=").append(*text).append("|");
  }
  return property;
}

void setQmxObject(Dictionary& dict, Value value, std::string_view key) {
  if (value.isNull()) return;
  dict.set(std::string(key), std::move(value));
}

void setQmxValue(Dictionary& dict, Value value, std::string_view key) { setQmxObject(dict, std::move(value), key); }

namespace {

// The upper-cased key is made once and handed to the dictionary: pages' answers go through
// here key by key.
void setUpper(Dictionary& dict, Value&& value, std::string_view key) {
  if (value.isNull()) return;
  std::string upper(key);
  for (char& c : upper) {
    // Only the bytes a to z change, so "userId" becomes "USERID" and the bytes of non-ASCII UTF-8
    // characters stay intact.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  dict.set(std::move(upper), std::move(value));
}

}  // namespace

void setObject_forUpperKey(Dictionary& dict, Value value, std::string_view key) {
  setUpper(dict, std::move(value), key);
}

void setValue_forUpperKey(Dictionary& dict, Value value, std::string_view key) {
  setUpper(dict, std::move(value), key);
}

void removeQmxObjectForKey(Dictionary& dict, std::string_view key) {
  // Matching keys are copied first because erasing inside the loop would disturb the iteration.
  std::vector<std::string> doomed;
  for (const auto& entry : dict) {
    if (platform::equalsIgnoringCase(entry.first, key)) doomed.push_back(entry.first);
  }
  for (const std::string& k : doomed) dict.erase(k);
}

const Value* qmxObjectForKey(const Dictionary& dict, std::string_view key) {
  if (const Value* exact = dict.find(key)) return exact;
  const auto& entries = dict.entries();
  // Walking backwards lets the later variant win: with "Tag" then "TAG" stored, "tag" finds "TAG",
  // but "Tag" already matched exactly above.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (platform::equalsIgnoringCase(it->first, key)) return &it->second;
  }
  return nullptr;
}

const Value* qmxObjectForKey(const Dictionary* dict, std::string_view key) {
  return dict ? qmxObjectForKey(*dict, key) : nullptr;
}

const Value* qmxValueForKey(const Dictionary& dict, std::string_view key) { return qmxObjectForKey(dict, key); }

const Value* qmxValueForKey(const Dictionary* dict, std::string_view key) { return qmxObjectForKey(dict, key); }

Value qmxValuedefault(const Dictionary& dict, const Value& defaultValue, std::string_view key) {
  const Value* found = qmxValueForKey(dict, key);
  return found ? *found : defaultValue;
}
