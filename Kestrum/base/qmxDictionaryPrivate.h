#pragma once
// Forgiving dictionary access used on parsed values, server answers and page requests,
// and property strings. The dictionary comes first.
//
// Nothing: a lookup that finds nothing gives nullptr; a returned pointer points into the
// dictionary and stays valid until the dictionary changes. For the setters a missing
// value is nullptr or a null Value, and it changes nothing.
//
// Keys compare ignoring ASCII case where a line says so; the dictionary's insertion
// order decides which of several case variants is found: the one listed later wins.
//
// Property string: segments closed by "|" (the last "|" may be missing), each key "="
// value split at the first "="; the key is stored lower-cased, the value may be empty or
// hold further "=". Empty segments and segments without "=" are skipped; a later segment
// with the same key replaces an earlier one; nothing is trimmed.
// Example: "Tag=1|Rect=0,0,100,30|text=a=b|" gives tag 1, rect 0,0,100,30, text a=b.

#include <concepts>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

// Replaces the whole contents by the pairs of the property string (empty text: empty).
void setqmxProperty(platform::Dictionary& dict, std::string_view property);
// "key=value|" per entry whose value is a string, in key order; "" when there is none.
std::string getqmxProperty(const platform::Dictionary& dict);

// Store the value under the key; a missing value leaves the dictionary unchanged.
// Our dictionaries have no key-value coding of their own, so the key-value setter and
// the object setter are the same store.
void setQmxObject(platform::Dictionary& dict, platform::Value value, std::string_view key);
void setQmxValue(platform::Dictionary& dict, platform::Value value, std::string_view key);
// The same under the key in ASCII upper case ("setObject:forUpperKey:" and
// "setValue:forUpperKey:"; named apart from the dictionary's own setters).
void setObject_forUpperKey(platform::Dictionary& dict, platform::Value value, std::string_view key);
void setValue_forUpperKey(platform::Dictionary& dict, platform::Value value, std::string_view key);

// The same for a value found by a lookup (nullptr: nothing). A template so that a literal
// 0 stays the number 0 and is not taken for a missing value.
template <class P>
concept qmxValuePointer = std::same_as<P, const platform::Value*> || std::same_as<P, platform::Value*>;
template <qmxValuePointer P>
void setQmxObject(platform::Dictionary& dict, P value, std::string_view key) {
  if (value) setQmxObject(dict, *value, key);
}
template <qmxValuePointer P>
void setQmxValue(platform::Dictionary& dict, P value, std::string_view key) {
  if (value) setQmxValue(dict, *value, key);
}
template <qmxValuePointer P>
void setObject_forUpperKey(platform::Dictionary& dict, P value, std::string_view key) {
  if (value) setObject_forUpperKey(dict, *value, key);
}
template <qmxValuePointer P>
void setValue_forUpperKey(platform::Dictionary& dict, P value, std::string_view key) {
  if (value) setValue_forUpperKey(dict, *value, key);
}

// Removes the key and every other key equal to it ignoring case.
void removeQmxObjectForKey(platform::Dictionary& dict, std::string_view key);

// The value of the key; else of the key equal to it ignoring case that is listed last;
// else nullptr. A missing dictionary gives nullptr.
const platform::Value* qmxObjectForKey(const platform::Dictionary& dict, std::string_view key);
const platform::Value* qmxObjectForKey(const platform::Dictionary* dict, std::string_view key);
// The key-value lookup; for our dictionaries the same as qmxObjectForKey (a key beginning
// with "@" is an ordinary key).
const platform::Value* qmxValueForKey(const platform::Dictionary& dict, std::string_view key);
const platform::Value* qmxValueForKey(const platform::Dictionary* dict, std::string_view key);
// qmxValueForKey of the key, or the default when it finds nothing. A copy: the default
// may be a temporary.
platform::Value qmxValuedefault(const platform::Dictionary& dict, const platform::Value& defaultValue,
                                std::string_view key);
