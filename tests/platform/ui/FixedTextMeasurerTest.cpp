/*
 * Tests a text measurer that gives all characters the same width, so that layout can be worked out
 * by hand. The tests go from single lines to wrapping and then to the size of wrapped text under a
 * height limit. With the 10 point font, dividing a width by 5 gives the number of characters that
 * fit.
 */
#include "platform/ui/FixedTextMeasurer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// At 10 points every character is 5 wide and a line is 12 high.
const Font kFont = Font::systemFont(10);

TEST(FixedTextMeasurerTest, MeasuresEveryCharacterAlike) {
  const FixedTextMeasurer m;
  EXPECT_EQ(m.lineHeight(kFont), 12);
  EXPECT_EQ(m.sizeOfLine("hello", kFont), (Size{25, 12}));
  EXPECT_EQ(m.sizeOfLine("系统提示", kFont), (Size{20, 12})) << "characters, not bytes";
  EXPECT_EQ(m.sizeOfLine("", kFont), (Size{0, 0}));
  // The two arguments are factors of the font size: 2 characters * 1 * 10 = 20 wide and 2 * 10 =
  // 20 high.
  EXPECT_EQ(FixedTextMeasurer(1, 2).sizeOfLine("ab", kFont), (Size{20, 20}));
}

TEST(FixedTextMeasurerTest, WrapsByWordAndByCharacter) {
  struct Case {
    const char* why;
    const char* text;
    double width;
    LineBreakMode mode;
    std::vector<std::string> lines;
  };
  // A width of 30 holds 6 characters, so "hello world" with 11 breaks at its blank. Character wrap
  // at 20 takes 4 at a time and keeps the blank inside "o wo". In the mixed text, two Chinese
  // characters, a blank and "stock" make 8, so the whole word moves down. Two line breaks in a row
  // leave an empty line between them.
  const Case cases[] = {
      {"words that fit stay on one line", "hello world", 60, LineBreakMode::WordWrap, {"hello world"}},
      {"word wrap breaks at the blank", "hello world", 30, LineBreakMode::WordWrap, {"hello", "world"}},
      {"char wrap fills each line", "hello world", 20, LineBreakMode::CharWrap, {"hell", "o wo", "rld"}},
      {"a word wider than the line is broken by character", "abcdefgh ij", 15, LineBreakMode::WordWrap,
       {"abc", "def", "gh", "ij"}},
      {"Chinese breaks between any two characters", "系统提示信息", 20, LineBreakMode::WordWrap,
       {"系统提示", "信息"}},
      {"mixed text keeps the Latin word whole", "提示 stock", 30, LineBreakMode::WordWrap, {"提示", "stock"}},
      {"line breaks always break", "ab\n\ncd", 100, LineBreakMode::WordWrap, {"ab", "", "cd"}},
      {"no width: no wrapping", "hello world", 0, LineBreakMode::WordWrap, {"hello world"}},
      {"truncating modes wrap by word", "hello world", 30, LineBreakMode::TruncateTail, {"hello", "world"}},
      {"blanks at the break are dropped", "ab   cd", 10, LineBreakMode::WordWrap, {"ab", "cd"}},
  };
  const FixedTextMeasurer m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(m.wrapLines(c.text, kFont, c.width, c.mode), c.lines);
  }
}

TEST(FixedTextMeasurerTest, WrappedSizeCountsWholeLinesThatFit) {
  const FixedTextMeasurer m;
  EXPECT_EQ(m.sizeWrapped("hello world", kFont, 30, LineBreakMode::WordWrap), (Size{25, 24}));
  // A limit of 12 leaves room for one of the two lines. A limit of 5 is less than a line, yet one
  // line is still counted.
  EXPECT_EQ(m.sizeWrapped("hello world", kFont, 30, LineBreakMode::WordWrap, 12), (Size{25, 12}));
  EXPECT_EQ(m.sizeWrapped("hello world", kFont, 30, LineBreakMode::WordWrap, 5), (Size{25, 12}))
      << "at least one line";
  // Wrapping gives "ab" and "cdefg". The second is 25 wide but does not fit the height, so the
  // width is that of "ab", 10.
  EXPECT_EQ(m.sizeWrapped("ab cdefg", kFont, 30, LineBreakMode::WordWrap, 12), (Size{10, 12}))
      << "only the shown lines count for the width";
  EXPECT_EQ(m.sizeWrapped("", kFont, 30, LineBreakMode::WordWrap), (Size{0, 0}));
}

}  // namespace
}  // namespace platform
