#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {

// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding).
class Base64 {
 public:
  // One line: no line breaks or blanks, always padded to a multiple of 4.
  static std::string encode(std::span<const uint8_t> bytes);
  static std::string encode(std::string_view text);

  // Characters outside the alphabet (blanks, line breaks, junk) are skipped and missing
  // padding is accepted. Gives nothing when the text cannot be data: a single dangling
  // character at the end, or alphabet characters after the padding began.
  static std::optional<Data> decode(std::string_view text);
};

}  // namespace platform
