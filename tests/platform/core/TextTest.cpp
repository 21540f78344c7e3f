/*
 * Fixes the exact results of the text helpers: splitting, ASCII case folding, replacing, trimming,
 * conversion between UTF-8 and UTF-16, and printf-like formatting. Strings are UTF-8 bytes
 * throughout, but the utf16 functions take positions and lengths in UTF-16 units, where 😀 counts
 * two. Much of the work is done by tables of input and wanted output, with a trace that names the
 * failing row. The tests share no state and may run in any order.
 */
#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform {
namespace {

using Pieces = std::vector<std::string>;

TEST(TextTest, SplitKeepsOrDropsEmptyPieces) {
  struct Case { const char* text; const char* sep; Pieces kept; Pieces nonEmpty; };
  // Separators are matched from the left without overlap: "a&&&b" is cut at the first two signs
  // and leaves "&b". An empty text still yields one empty piece, and an empty separator cuts
  // nothing.
  const Case kCases[] = {
      {"", "|", {""}, {}},
      {"a", "|", {"a"}, {"a"}},
      {"|", "|", {"", ""}, {}},
      {"|a||b|", "|", {"", "a", "", "b", ""}, {"a", "b"}},
      {"a=1&&b=2&&", "&&", {"a=1", "b=2", ""}, {"a=1", "b=2"}},
      {"a&&&b", "&&", {"a", "&b"}, {"a", "&b"}},
      {"abc", "", {"abc"}, {"abc"}},
      {"中|文", "|", {"中", "文"}, {"中", "文"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " at " + c.sep);
    EXPECT_EQ(split(c.text, c.sep), c.kept);
    EXPECT_EQ(splitNonEmpty(c.text, c.sep), c.nonEmpty);
    if (*c.sep) {
      // Joining restores the text because empty pieces are kept: "|" splits into two of them, and
      // dropping those would lose the separator.
      EXPECT_EQ(join(split(c.text, c.sep), c.sep), c.text);
    }
  }
}

TEST(TextTest, CaseRulesFoldAsciiOnly) {
  EXPECT_TRUE(equalsIgnoringCase("Reqno", "REQNO"));
  EXPECT_FALSE(equalsIgnoringCase("Reqno", "Reqn"));
  EXPECT_FALSE(equalsIgnoringCase("É", "é"));  // non-ASCII compares as bytes
  // The result is exactly -1, 0 or 1, and a text that is a prefix of the other sorts first.
  EXPECT_EQ(compareIgnoringCase("abc", "ABD"), -1);
  EXPECT_EQ(compareIgnoringCase("ABC", "abc"), 0);
  EXPECT_EQ(compareIgnoringCase("ab", "ABC"), -1);
  EXPECT_EQ(compareIgnoringCase("b", "A"), 1);
  EXPECT_TRUE(hasPrefixIgnoringCase("HTTP://x", "http://"));
  EXPECT_TRUE(hasSuffixIgnoringCase("a.GIF", ".gif"));
  EXPECT_FALSE(hasSuffixIgnoringCase("gif", ".gif"));
  EXPECT_TRUE(containsIgnoringCase("xxTOKENyy", "token"));
  // An empty search text counts as not found.
  EXPECT_FALSE(contains("abc", ""));
  // The search starts at index 2, so the match at 1 is passed over, but the result still counts
  // from the start of the text.
  EXPECT_EQ(findIgnoringCase("aXbxc", "X", 2), 3u);
  EXPECT_EQ(toUpperAscii("reqno é"), "REQNO é");
  EXPECT_EQ(toLowerAscii("QMX_Session"), "qmx_session");
}

TEST(TextTest, ReplaceAllDoesNotRescanReplacements) {
  struct Case { const char* text; const char* from; const char* to; const char* same; const char* folded; };
  // In the first row each "a" becomes two; scanning the output again would never end. In the
  // second, the exact form replaces just the lower-case half and the folded form both. An empty
  // `from` leaves the text as it is.
  const Case kCases[] = {
      {"aaa", "a", "aa", "aaaaaa", "aaaaaa"},
      {"($A)($a)", "($a)", "1", "($A)1", "11"},
      {"abc", "", "x", "abc", "abc"},
      {"abab", "ab", "", "", ""},
      {"xyz", "q", "r", "xyz", "xyz"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.same);
    EXPECT_EQ(replaceAllIgnoringCase(c.text, c.from, c.to), c.folded);
  }
}

TEST(TextTest, TrimRemovesAsciiAndUnicodeSpaces) {
  EXPECT_EQ(trimWhitespace("  \r\n a b \t\r\n"), "a b");
  // U+3000 takes three bytes and U+00A0 two, so whole sequences have to be recognised at either
  // end.
  EXPECT_EQ(trimWhitespace("\u3000中文\u00a0"), "中文");
  EXPECT_EQ(trimWhitespace(" \n "), "");
  EXPECT_EQ(trimWhitespace(""), "");
  EXPECT_EQ(trimWhitespace("\u00a0a\u2003b"), "a\u2003b");
  EXPECT_EQ(trimWhitespace(" a\u3000"), "a");
  // A stray lead byte before the last ASCII character takes nothing of it.
  EXPECT_EQ(trimWhitespace(" \xe3" "a"), "\xe3" "a");
  // E3 also begins U+3000, which is E3 80 80, so a lead byte alone must not pass for a space. The
  // literals are split because "a" is a hex digit.
  EXPECT_EQ(trimWhitespace("\xe3" "a "), "\xe3" "a");
}

TEST(TextTest, Utf8ValidityIsStrict) {
  struct Case { std::string bytes; bool valid; };
  // Decoded loosely, C0 AF would give 0x2F, ED A0 80 would give U+D800 and F4 90 80 80 would give
  // U+110000.
  const Case kCases[] = {
      {"", true},
      {"abc", true},
      {"中文😀", true},
      {"\xC0\xAF", false},          // overlong "/"
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE4\xB8", false},          // cut short
      {"\x80", false},              // stray continuation
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    std::vector<uint8_t> raw(c.bytes.begin(), c.bytes.end());
    // All three functions must agree on what is valid, so text accepted by one is not refused by
    // another.
    EXPECT_EQ(stringFromUtf8(raw).has_value(), c.valid);
    EXPECT_EQ(utf16FromUtf8(c.bytes).has_value(), c.valid);
  }
  EXPECT_EQ(utf8FromUtf16(u"中😀"), "中😀");
  // D83D is a high and DE00 a low surrogate; either half alone fails the whole conversion.
  EXPECT_FALSE(utf8FromUtf16(std::u16string(1, char16_t(0xD83D))).has_value());
  EXPECT_FALSE(utf8FromUtf16(std::u16string(1, char16_t(0xDE00))).has_value());
}

TEST(TextTest, Utf16CuttingNeverSplitsACharacter) {
  const std::string text = "a中😀b";  // units: a=0, 中=1, 😀=2..3, b=4
  EXPECT_EQ(utf16Length(text), 5u);
  EXPECT_EQ(utf16Length("中文"), 2u);
  EXPECT_EQ(utf16Length("\xFF" "a"), 2u);  // an invalid byte counts one unit

  struct Case { size_t start; size_t length; const char* want; };
  // {0, 3} ends after unit 2, the first half of the pair, so the pair is dropped and "a中" is left.
  // {3, 2} covers the second half and "b", so just "b" is left. A length past the end is cut to
  // the text, and a start past it gives an empty string.
  const Case kCases[] = {
      {0, 5, "a中😀b"},
      {0, 2, "a中"},
      {0, 3, "a中"},   // would end inside the pair: the pair is left out
      {0, 4, "a中😀"},
      {2, 2, "😀"},
      {3, 2, "b"},     // would start inside the pair
      {3, 1, ""},
      {1, 0, ""},
      {4, 99, "b"},
      {9, 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length));
    EXPECT_EQ(utf16Substring(text, c.start, c.length), c.want);
  }
  EXPECT_EQ(utf16Prefix("中文字符", 2), "中文");
  // Three units hold one pair and half of the next, which is left out.
  EXPECT_EQ(utf16Prefix("😀😀", 3), "😀");
  EXPECT_EQ(utf16Prefix("abc", 10), "abc");
  EXPECT_EQ(utf16Suffix(text, 1), "中😀b");
  // "a" takes one byte and 中 three, so the pair starts at byte 4.
  EXPECT_EQ(utf8OffsetOfUtf16Index(text, 3), 4u);  // start of the pair, not inside it
  EXPECT_EQ(utf8OffsetOfUtf16Index(text, 5), text.size());
}

TEST(TextTest, FormatConvertsEachKind) {
  Value none;
  Value number(42);
  Value word("abc");
  Value list = Array{1, "x"};
  // A null pointer with a type, to be tested beside the bare nullptr; both must print as "(null)".
  const char* nullText = nullptr;
  struct Case { std::string got; std::string want; };
  // An unknown conversion uses up no argument, so in "%k %d" the 3 still goes to %d. The sign
  // counts towards the width: %08.2f gives "-0003.14", eight characters. For %@ the precision
  // counts characters, not bytes, so .2 keeps 中文. The row with width 70 expects 68 spaces and
  // "-5"; the one with precision 66 expects the 5 and 65 zeros.
  const Case kCases[] = {
      {format("%@=%d", word, 7), "abc=7"},
      {format("%@", none), "(null)"},
      {format("%@|%@", nullptr, nullText), "(null)|(null)"},
      {format("%@ %@ %@", number, 2.5, true), "42 2.5 1"},
      {format("%s-%ld-%lld-%u", std::string("s"), 5L, -6LL, 7u), "s-5--6-7"},
      {format("%.3f|%f|%08.2f", 1.23456, 0.5, -3.14159), "1.235|0.500000|-0003.14"},
      {format("%x %X %05d %-4d|", 255, 255, 42, 7), "ff FF 00042 7   |"},
      {format("%u %lu", -1, -1L), "4294967295 18446744073709551615"},
      {format("100%% %d", 1), "100% 1"},
      {format("%d and %@", 1), "1 and (null)"},  // missing argument
      {format("%k %d", 3), "%k 3"},                // unknown conversion copied
      {format("%c%c", 'A', 0x4E2D), "A中"},
      {format("%5@|%-5s|%.2@", "ab", "cd", "中文字"), "   ab|cd   |中文"},
      {format("%d", Value("12abc")), "12"},
      {format("%@", list), list.description()},
      {format("trailing %"), "trailing %"},
      {format("qmxsession_%d", 4), "qmxsession_4"},
      {format("%ld=%d=%d=%d=%d=%.3f", 1L, 2, 3, 4, 0, 1.5), "1=2=3=4=0=1.500"},
      {format("%lld|%llu", INT64_MIN, UINT64_MAX), "-9223372036854775808|18446744073709551615"},
      {format("%70d|", -5), std::string(68, ' ') + "-5|"},  // longer than a small buffer
      {format("%.66f", 0.5), "0." + std::string("5") + std::string(65, '0')},
      {format("%@", {Value(1)}), "1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.got, c.want);
  }
  // Arguments passed as one braced list must give the same text as separate ones.
  EXPECT_EQ(format("%@=%d", {Value("k"), 3}), "k=3");
}

}  // namespace
}  // namespace platform
