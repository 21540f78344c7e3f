#pragma once
// A dictionary's entries in its order with each value as its "%@" text, so a failed
// comparison shows order and content readably.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace testsupport {

using EntryTexts = std::vector<std::pair<std::string, std::string>>;

inline EntryTexts entryTexts(const platform::Dictionary& dict) {
  EntryTexts out;
  for (const auto& [key, value] : dict) out.emplace_back(key, value.description());
  return out;
}

}  // namespace testsupport
