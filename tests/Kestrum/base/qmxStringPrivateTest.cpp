/*
 * Checks the text helpers that split key-value lists and menu lines, fill in placeholders, and
 * encode or decode URL text. Most tests run a table of inputs through one helper and compare the
 * whole result. Dictionaries are compared as ordered lists of pairs, since the position of a key
 * matters as well as its value. The decoding rules appear twice, once inside the key-value list
 * and once for the decoder alone, and the two have to agree.
 */
#include "Kestrum/base/qmxStringPrivate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/DictionaryEntries.h"

using platform::Dictionary;
using platform::Value;

namespace {

using Pairs = testsupport::EntryTexts;
using testsupport::entryTexts;

TEST(qmxStringPrivateTest, KeyValueListSkipsEmptyAndKeylessPiecesAndLaterKeyWins) {
  struct Case {
    const char* why;
    const char* text;
    const char* separator;
    bool decode;
    Pairs want;
  };
  // Each piece is cut at its first equals sign, so "b=2=3" gives the value "2=3", and a piece
  // without one, like "c", is dropped. When decoding, plus signs become blanks before the escapes
  // are read, which lets %2B survive as a plus. A value that cannot be decoded is skipped as if
  // its piece were absent, so an earlier value of the same key stays.
  const Case cases[] = {
      {"double separator", "a=1&&b=2=3&&c", "&&", false, {{"a", "1"}, {"b", "2=3"}}},
      {"single separator on the same text", "a=1&&b=2=3&&c", "&", false, {{"a", "1"}, {"b", "2=3"}}},
      {"later key wins, keeps first place", "a=1&b=2&a=3", "&", false, {{"a", "3"}, {"b", "2"}}},
      {"case and blanks of keys kept", " A =1&a= 2", "&", false, {{" A ", "1"}, {"a", " 2"}}},
      {"empty key and empty value", "=v&k=", "&", false, {{"", "v"}, {"k", ""}}},
      {"empty text", "", "&", false, {}},
      {"empty separator: one piece", "a=1&b=2", "", false, {{"a", "1&b=2"}}},
      {"menu table separator", "type=1|name=x|", "|", false, {{"type", "1"}, {"name", "x"}}},
      {"raw value without decoding", "x=%E4%B8%AD+1", "&", false, {{"x", "%E4%B8%AD+1"}}},
      {"plus becomes blank before escapes", "x=%E4%B8%AD+1", "&", true, {{"x", "中 1"}}},
      {"escaped plus stays a plus", "x=a%2Bb", "&", true, {{"x", "a+b"}}},
      {"keys are not decoded", "a%20b=1", "&", true, {{"a%20b", "1"}}},
      {"malformed escape leaves the key absent", "x=%G1&y=2", "&", true, {{"y", "2"}}},
      {"truncated escape", "x=ab%4", "&", true, {}},
      {"escape that is not UTF-8", "x=%FF", "&", true, {}},
      {"undecodable later value keeps the earlier one", "x=1&x=%G1", "&", true, {{"x", "1"}}},
      {"plain value taken as it is", "x=a.b-c_d~e&y=", "&", true, {{"x", "a.b-c_d~e"}, {"y", ""}}},
      {"plus alone becomes blank", "x=a+b", "&", true, {{"x", "a b"}}},
      {"raw UTF-8 stays", "x=中文", "&", true, {{"x", "中文"}}},
      {"raw byte that is not UTF-8", "x=a\xff&y=1", "&", true, {{"y", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(entryTexts(qmxNSMutableDictionarySeparatedByString(c.text, c.separator, c.decode)), c.want);
  }
  // The decode argument may be left out; "k=v" reads the same with or without decoding.
  EXPECT_EQ(entryTexts(qmxNSMutableDictionarySeparatedByString("k=v", "&")), (Pairs{{"k", "v"}}));
}

TEST(qmxStringPrivateTest, MenuItemStringMapsFieldsByPosition) {
  struct Case {
    const char* why;
    const char* text;
    std::optional<Pairs> want;
  };
  // Fields are named by position, and only those present get an entry: "a|" has two fields, the
  // second one empty. The qmxiconinit entry keeps the full line, including what follows the fifth
  // field. Only a semicolon as the very first character makes the line a comment.
  const Case cases[] = {
      {"comment", ";icon.png|Title|1001", std::nullopt},
      {"empty", "", std::nullopt},
      {"three fields: no child or value",
       "icon.png|Title|1001",
       Pairs{{"qmxiconname", "icon.png"},
             {"qmxicontitle", "Title"},
             {"qmxiconmsgtype", "1001"},
             {"qmxiconinit", "icon.png|Title|1001"}}},
      {"empty fields stay, past the fifth ignored",
       "a||c|d|e|f|g",
       Pairs{{"qmxiconname", "a"},
             {"qmxicontitle", ""},
             {"qmxiconmsgtype", "c"},
             {"qmxiconchild", "d"},
             {"qmxiconvalue", "e"},
             {"qmxiconinit", "a||c|d|e|f|g"}}},
      {"trailing separator gives an empty field",
       "a|",
       Pairs{{"qmxiconname", "a"}, {"qmxicontitle", ""}, {"qmxiconinit", "a|"}}},
      {"blank before the semicolon is no comment", " ;x", Pairs{{"qmxiconname", " ;x"}, {"qmxiconinit", " ;x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto record = qmxPropertySeparatedByString(c.text, "|");
    // Both sides must agree before either optional is opened below.
    ASSERT_EQ(record.has_value(), c.want.has_value());
    if (record) {
      EXPECT_EQ(entryTexts(*record), *c.want);
    }
  }
}

TEST(qmxStringPrivateTest, KeyValueSplitsAtFirstSeparator) {
  struct Case {
    const char* text;
    const char* separator;
    const char* key;
    const char* value;
  };
  // Without a separator in the text, or with an empty one, the whole text becomes the key and the
  // value is empty.
  const Case cases[] = {
      {"k:v:w", ":", "k", "v:w"},      {"key::val", "::", "key", "val"}, {"whole", ":", "whole", ""},
      {":v", ":", "", "v"},            {"k:", ":", "k", ""},              {"", ":", "", ""},
      {"a:b", "", "a:b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The old contents show that both outputs are overwritten, even when the new key or value is
    // empty.
    std::string key = "old", value = "old";
    qmxhttpKeyValue(c.text, key, value, c.separator);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(value, c.value);
  }
}

TEST(qmxStringPrivateTest, SeparatedPiecesDropEmptyOnes) {
  EXPECT_EQ(qmxSeparatedByString("|1||2|", "|"), (std::vector<std::string>{"1", "2"}));
  // The run of four ampersands is two separators with nothing between them, and that empty piece
  // is dropped.
  EXPECT_EQ(qmxSeparatedByString("1&&2&&&&4", "&&"), (std::vector<std::string>{"1", "2", "4"}));
  EXPECT_EQ(qmxSeparatedByString("abc", "&"), (std::vector<std::string>{"abc"}));
  EXPECT_TRUE(qmxSeparatedByString("", "|").empty());
  EXPECT_TRUE(qmxSeparatedByString("||", "|").empty());
}

TEST(qmxStringPrivateTest, ReplaceWithDictionaryReplacesTokensKeyByKey) {
  struct Case {
    const char* why;
    const char* text;
    Dictionary dict;
    unsigned options;
    const char* want;
  };
  // Keys are applied one after another in dictionary order, each to the result so far. With a
  // giving "($b)" and b giving "x", the text "($a)-($b)" becomes "($b)-($b)" and then "x-x". If a
  // comes before the key that inserts "($a)", its turn is over and the token stays.
  const Case cases[] = {
      {"every occurrence", "($a)+($a)=($b)", {{"a", "1"}, {"b", "2"}}, 0, "1+1=2"},
      {"replacement forms a token a later key replaces", "($a)-($b)", {{"a", "($b)"}, {"b", "x"}}, 0, "x-x"},
      {"order decides", "($b)", {{"b", "($a)"}, {"a", "y"}}, 0, "y"},
      {"order decides, reversed", "($b)", {{"a", "y"}, {"b", "($a)"}}, 0, "($a)"},
      {"case counts without the option", "($NAME)", {{"name", "v"}}, 0, "($NAME)"},
      {"case ignored with the option", "($NAME)/($name)", {{"name", "v"}}, qmxCaseInsensitiveSearch, "v/v"},
      {"value that is not a string leaves its token", "($n)($s)", {{"n", 5}, {"s", "t"}}, 0, "($n)t"},
      {"plain key text is no token", "a $a ($a", {{"a", "x"}}, 0, "a $a ($a"},
      {"empty replacement", "<($a)>", {{"a", ""}}, 0, "<>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(qmxReplaceWithDictionary(c.text, c.dict, c.options), c.want);
  }
}

TEST(qmxStringPrivateTest, UrlEncodingKeepsOrEscapesReservedCharacters) {
  // The plain form keeps the characters that give a URL its structure, while the Ex form escapes
  // them too. Both write a blank as %20, and the Chinese character as its three UTF-8 bytes.
  EXPECT_EQ(qmxencodeURLString("http://h/p?a=1&b=中 x"), "http://h/p?a=1&b=%E4%B8%AD%20x");
  EXPECT_EQ(qmxencodeURLStringEx("http://h/p?a=1&b=中 x"), "http%3A%2F%2Fh%2Fp%3Fa%3D1%26b%3D%E4%B8%AD%20x");
  EXPECT_EQ(qmxencodeURLStringEx("!*'();:@&=+$,/?%#[]"), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
  EXPECT_EQ(qmxencodeURLStringEx("az-._~09"), "az-._~09");
  // The round trip depends on escaping the plus and percent signs: a bare plus would come back as
  // a blank, and a bare percent sign would be read as an escape.
  for (const char* text : {"a+b c", "100%", "中文&=?", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(qmxdecodeURLString(qmxencodeURLStringEx(text)), std::optional<std::string>(text));
  }
}

TEST(qmxStringPrivateTest, UrlDecodingFailsOnMalformedEscapes) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  // Hex digits may be in either case. %C3%28 is well formed as escapes but still fails, because
  // byte C3 must be followed by a continuation byte and 28 is not one.
  const Case cases[] = {
      {"a+b%20c", "a b c"}, {"%2B+", "+ "}, {"%e4%b8%ad", "中"}, {"", ""},
      {"%G1", std::nullopt}, {"abc%", std::nullopt}, {"%4", std::nullopt}, {"%C3%28", std::nullopt},
      // Nothing escaped: the text as it is, when it is UTF-8.
      {"plain-text_1", "plain-text_1"}, {"中文", "中文"}, {"\xC3\x28", std::nullopt}, {"ok\xFF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qmxdecodeURLString(c.text), c.want);
    // Texts said to decode to themselves are used undecoded: that must be what decoding gives.
    if (qmxURLStringDecodesToItself(c.text)) {
      // This holds in one direction only: a yes must be right, but a no is allowed for text that
      // decoding would leave unchanged.
      EXPECT_EQ(c.want, std::optional<std::string>(c.text));
    }
  }
  EXPECT_TRUE(qmxURLStringDecodesToItself("/reqlocal"));
  // The last text is valid UTF-8 with nothing escaped, so decoding would return it as it is, yet
  // the quick check answers no and leaves it to the full decoder.
  for (const char* changed : {"a+b", "%41", "\xC3\xA9"}) EXPECT_FALSE(qmxURLStringDecodesToItself(changed)) << changed;
}

}  // namespace
