#pragma once
// Mutable array extensions; the receiver comes first.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

// Appends each non-empty string of `strings` that the receiver does not yet hold (exact
// comparison; strings appended by this call count as held), in order. Elements that are
// not strings are skipped.
void appendstrArray(platform::Array& receiver, const platform::Array& strings);
void appendstrArray(std::vector<std::string>& receiver, const std::vector<std::string>& strings);

// Moves one element so that it ends at `to`. Nothing happens when the indexes are equal
// or either is not below the count; otherwise the element is taken out and inserted at
// `to` when that is below the new count, else appended.
template <class T>
void moveObjectFromIndex(std::vector<T>& array, size_t from, size_t to) {
  if (from == to || from >= array.size() || to >= array.size()) return;
  T element = std::move(array[from]);
  array.erase(array.begin() + static_cast<std::ptrdiff_t>(from));
  if (to < array.size()) {
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(to), std::move(element));
  } else {
    array.push_back(std::move(element));
  }
}
