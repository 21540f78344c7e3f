// Feeds arbitrary bytes to the strings-table reader. Every entry of a table that reads,
// written back in the text format, must read back the same.
//
// Input: the table's bytes, in any encoding the reader takes (or a property list).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "fuzz/FuzzPieces.h"
#include "platform/core/StringsTable.h"
#include "platform/core/Text.h"

namespace {

// A quoted string of the text format: quotes and backslashes escaped, control
// characters as three octal digits (so a digit after one is never taken into it).
void quoteInto(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", u);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto table = platform::StringsTable::parse(std::span<const uint8_t>(data, size));
  if (!table) return 0;

  std::string text;
  for (const auto& [key, value] : *table) {
    const std::string* s = value.asString();
    check(s != nullptr);
    // A table compiled to a binary list may hold bytes that are not UTF-8; text cannot.
    if (!platform::isValidUtf8(key) || !platform::isValidUtf8(*s)) return 0;
    quoteInto(text, key);
    text += " = ";
    quoteInto(text, *s);
    text += ";\n";
  }
  const auto back = platform::StringsTable::parseText(text);
  check(back.has_value());
  check(*back == *table);
  return 0;
}
