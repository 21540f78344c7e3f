#pragma once
// Texts attached to views and screens under keys of their own (the platform's attached-
// value map of either), as the records of both keep them.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Numbers.h"
#include "platform/core/Value.h"

template <class Owner>
void qmxAttachText(Owner& owner, std::string_view key, std::string text) {
  owner.setAttachedValue(std::string(key), platform::Value(std::move(text)));
}

// The attached text, or nothing.
template <class Owner>
std::optional<std::string> qmxAttachedText(const Owner& owner, std::string_view key) {
  if (const std::string* text = owner.attachedValue(key).asString()) return *text;
  return std::nullopt;
}

// The attached text read as a 32-bit integer; 0 when none.
template <class Owner>
int32_t qmxAttachedInt(const Owner& owner, std::string_view key) {
  auto text = qmxAttachedText(owner, key);
  return text ? platform::intValue(*text) : 0;
}
