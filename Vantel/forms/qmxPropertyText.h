#pragma once
// Reading the text of a control's property dictionary.

#include <string>
#include <string_view>

#include "platform/core/Value.h"

// The text under `key`, or nothing when the key is missing or not a text.
inline const std::string* qmxPropertyText(const platform::Dictionary& dict, std::string_view key) {
  const platform::Value* v = dict.find(key);
  return v ? v->asString() : nullptr;
}

// The text under `key` when it says something: an empty text counts as none.
inline const std::string* qmxPropertyNonEmpty(const platform::Dictionary& dict, std::string_view key) {
  const std::string* s = qmxPropertyText(dict, key);
  return s && !s->empty() ? s : nullptr;
}
