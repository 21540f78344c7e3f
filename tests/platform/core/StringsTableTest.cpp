/*
 * Checks the reader of string tables at its three entrances: parseText takes decoded text, parse
 * finds out the encoding or property list format of raw bytes, and fromFile does the same for a
 * file. A table is taken whole or not at all: a syntax error, a broken encoding or a value that is
 * no string gives nothing. An empty table is no error and gives an empty Dictionary.
 */
#include "platform/core/StringsTable.h"

#include <gtest/gtest.h>

#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Encodes the text unit by unit in the wanted byte order. Input that is not valid UTF-8 would give
// no units, leaving at most the mark.
std::vector<uint8_t> utf16(std::string_view utf8, bool bigEndian, bool mark) {
  std::vector<uint8_t> out;
  auto put = [&](char16_t u) {
    if (bigEndian) out.insert(out.end(), {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u & 0xFF)});
    else out.insert(out.end(), {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)});
  };
  // The mark goes through the same `put`, so it comes out as FE FF or FF FE to match the text.
  if (mark) put(0xFEFF);
  const std::u16string units = utf16FromUtf8(utf8).value_or(u"");
  for (char16_t u : units) put(u);
  return out;
}

// A raw string, so the backslashes reach the parser untouched and the parser, not the compiler,
// has to resolve the escapes.
const char* kTable = R"(/* server settings
   over two lines */
"qmxserver_maxnum" = "qmxserver_maxnum";   // its own key
"qmxapp_strings" = "qmxappserver||qmxapphttp|";
// a line comment with "quotes" = "x";
unquoted_key = value/with:colons.and-dashes;
"alone";
"escapes" = "q\" b\\ n\n t\t r\r sq\' u\U4E2D\u6587";
"pair" = "\UD83D\UDE00";
"lone" = "a\UD83Db";
"octal" = "\101\060";
"unknown" = "\q";
"中文键" = "中文值";
"dup" = "first";
"dup" = "second";
"empty" = "";
)";

TEST(StringsTableTest, ParsesEntriesCommentsAndEscapes) {
  auto t = StringsTable::parseText(kTable);
  ASSERT_TRUE(t);
  struct Case { const char* key; const char* value; };
  // Octal 101 is 65, "A", and octal 060 is 48, "0". Two surrogate escapes in a row join into one
  // character, while a lone one becomes U+FFFD, bytes EF BF BD. The literal is split after BD
  // because "b" would otherwise be read as another hex digit. A repeated key keeps its last value.
  const Case kCases[] = {
      {"qmxserver_maxnum", "qmxserver_maxnum"},
      {"qmxapp_strings", "qmxappserver||qmxapphttp|"},
      {"unquoted_key", "value/with:colons.and-dashes"},
      {"alone", "alone"},
      {"escapes", "q\" b\\ n\n t\t r\r sq' u中文"},
      {"pair", "😀"},
      {"lone", "a\xEF\xBF\xBD" "b"},
      {"octal", "A0"},
      {"unknown", "q"},
      {"中文键", "中文值"},
      {"dup", "second"},
      {"empty", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ((*t)[c.key], Value(c.value));
  }
  // The table has 13 entries and "dup" twice, so 12 keys remain. Equal sizes show that nothing
  // else, such as the commented-out pair, was taken in.
  EXPECT_EQ(t->size(), std::size(kCases));
  EXPECT_FALSE(t->contains("a line comment with"));
}

TEST(StringsTableTest, MalformedTableGivesNothing) {
  // The row ending in junk starts with a good entry, which must not be returned either.
  const char* kBad[] = {
      "\"a\" = \"b\"",           // no semicolon
      "\"a\" = \"b",             // unterminated string
      "\"a\" \"b\";",            // missing "="
      "\"a\" = ;",               // missing value
      "/* never closed",
      "\"a\" = \"b\"; junk",
      "\"a\" = \"b\\",           // escape at the end
      "= \"b\";",
  };
  for (const char* text : kBad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(StringsTable::parseText(text).has_value());
  }
  EXPECT_EQ(StringsTable::parseText(""), std::optional<Dictionary>(Dictionary{}));
  EXPECT_EQ(StringsTable::parseText("  // only a comment\n"), std::optional<Dictionary>(Dictionary{}));
}

TEST(StringsTableTest, ReadsEveryEncoding) {
  const std::string text = "\"标题\" = \"行情😀\";\n";
  const Dictionary want{{"标题", "行情😀"}};
  std::vector<uint8_t> utf8Mark = bytes("\xEF\xBB\xBF" + text);
  struct Case { const char* why; std::vector<uint8_t> data; };
  // The unmarked rows still open with an ASCII quote, 22 00 in little-endian and 00 22 in
  // big-endian. The emoji adds a surrogate pair to the UTF-16 rows.
  const Case kCases[] = {
      {"UTF-8", bytes(text)},
      {"UTF-8 with mark", utf8Mark},
      {"UTF-16LE with mark", utf16(text, false, true)},
      {"UTF-16BE with mark", utf16(text, true, true)},
      {"UTF-16LE without mark", utf16(text, false, false)},
      {"UTF-16BE without mark", utf16(text, true, false)},
  };
  testsupport::TempFolder dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(StringsTable::parse(c.data), std::optional<Dictionary>(want));
    // The length is passed explicitly because UTF-16 data holds zero bytes.
    std::string path = dir.write("t.strings", std::string_view(reinterpret_cast<const char*>(c.data.data()), c.data.size()));
    EXPECT_EQ(StringsTable::fromFile(path), std::optional<Dictionary>(want));
  }
  // Broken encodings.
  EXPECT_FALSE(StringsTable::parse(bytes("\"a\" = \"\xFF\";")).has_value());
  std::vector<uint8_t> odd = utf16(text, false, true);
  // Leaves half a unit at the end.
  odd.pop_back();
  EXPECT_FALSE(StringsTable::parse(odd).has_value());
  EXPECT_FALSE(StringsTable::fromFile(dir.file("missing.strings")).has_value());
}

TEST(StringsTableTest, AcceptsCompiledPropertyListTables) {
  Dictionary d{{"k", "v"}, {"中", "文"}};
  auto xml = PropertyList::toXml(d);
  auto bin = PropertyList::toBinary(d);
  ASSERT_TRUE(xml && bin);
  EXPECT_EQ(StringsTable::parse(bytes(*xml)), std::optional<Dictionary>(d));
  EXPECT_EQ(StringsTable::parse(*bin), std::optional<Dictionary>(d));
  // Values must be strings.
  auto mixed = PropertyList::toBinary(Dictionary{{"n", 1}});
  // The list itself is valid, but one integer value is enough to refuse the whole table.
  EXPECT_FALSE(StringsTable::parse(*mixed).has_value());
}

}  // namespace
}  // namespace platform
