#pragma once
// Strings tables: the platform's "key" = "value"; text format.
//
//   /* block comment */   // line comment
//   "key" = "value";
//   key2 = value2;        unquoted words of letters, digits and _ $ + / : . -
//   "alone";              a key without value maps to itself
//
// Escapes inside quotes: \" \\ \' \n \t \r \a \b \f \v, \Uxxxx and \uxxxx (four hex
// digits; a high and a low surrogate escape in a row make one character, an unpaired
// surrogate becomes U+FFFD), \ooo (up to three octal digits, the code point), and any
// other escaped character stands for itself. A later entry with the same key wins.
//
// Encoding: UTF-8 (with or without a byte-order mark) or UTF-16 little- or big-endian
// with a byte-order mark; UTF-16 without a mark is recognised by its zero bytes.
// A table compiled to an XML or binary property list whose root is a dictionary of
// strings is accepted too.
//
// A malformed table (unterminated string or comment, missing "=" or ";", text
// outside an entry, bad encoding) gives nothing at all, as the platform gives an
// empty table for it: a half-read table would mix configured and default values
// silently.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {

class StringsTable {
 public:
  // Files above this size are refused unread.
  static constexpr size_t kMaxBytes = 16u * 1024 * 1024;

  StringsTable() = delete;

  // Keys and values are strings, in file order.
  static std::optional<Dictionary> parse(std::span<const uint8_t> bytes);
  // Already-decoded UTF-8 text in the strings format (no byte-order mark handling).
  static std::optional<Dictionary> parseText(std::string_view text);
  static std::optional<Dictionary> fromFile(const std::string& path);
};

}  // namespace platform
