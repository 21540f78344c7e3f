#include "platform/ui/PangoTextMeasurer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

TEST(PangoTextMeasurerTest, MeasuresLatinAndChineseWithTheMachinesFonts) {
  const PangoTextMeasurer m;
  const Font font = Font::systemFont(17);
  const double lh = m.lineHeight(font);
  EXPECT_GE(lh, 17);
  EXPECT_LE(lh, 17 * 1.5);

  const Size chinese = m.sizeOfLine("系统提示", font);
  // WenQuanYi Micro Hei draws each ideograph one em wide.
  EXPECT_NEAR(chinese.width, 4 * 17, 4);
  EXPECT_GE(chinese.height, 17);
  EXPECT_EQ(chinese.width, std::ceil(chinese.width)) << "sizes are whole points, as the platform's";

  const double one = m.sizeOfLine("Hello", font).width;
  EXPECT_GT(one, 0);
  EXPECT_NEAR(m.sizeOfLine("HelloHello", font).width, 2 * one, 2);
  EXPECT_GT(m.sizeOfLine("Hello", Font::boldSystemFont(17)).width, one);
  EXPECT_EQ(m.sizeOfLine("", font), (Size{0, 0}));
}

TEST(PangoTextMeasurerTest, CountsCharactersThatNoFontCanDraw) {
  const Font font = Font::named("HelveticaNeue", 15);
  EXPECT_EQ(PangoTextMeasurer::missingGlyphs("演示科技 12.34 +4.76%", font), 0);
  EXPECT_EQ(PangoTextMeasurer::missingGlyphs("", font), 0);
  // Private-use code points have no glyph in the packaged fonts: they would draw as boxes.
  EXPECT_EQ(PangoTextMeasurer::missingGlyphs("a\uE000\uE001b", font), 2);
  EXPECT_EQ(PangoTextMeasurer::missingGlyphs("演示\n科技\r\n\uE000", font), 1) << "line breaks are not counted";
}

TEST(PangoTextMeasurerTest, WrapsAsItDraws) {
  const PangoTextMeasurer m;
  const Font font = Font::systemFont(14);
  const double full = m.sizeOfLine("hello world", font).width;
  const std::vector<std::string> lines = m.wrapLines("hello world", font, full - 5, LineBreakMode::WordWrap);
  EXPECT_EQ(lines, (std::vector<std::string>{"hello", "world"}));

  const Size wrapped = m.sizeWrapped("系统提示系统提示", font, 14 * 4.5, LineBreakMode::WordWrap);
  const double line = m.sizeOfLine("系统提示", font).height;
  EXPECT_NEAR(wrapped.height, 2 * line, 2);
  EXPECT_LE(wrapped.width, 14 * 4.5);
  EXPECT_NEAR(m.sizeWrapped("系统提示系统提示", font, 14 * 4.5, LineBreakMode::WordWrap, line + 1).height, line, 2)
      << "only whole lines within the height";
}

TEST(PangoTextMeasurerTest, InvalidUtf8IsMeasuredNotRefused) {
  const PangoTextMeasurer m;
  EXPECT_GT(m.sizeOfLine(std::string("ab\xff\xfe", 4), Font::systemFont(12)).width, 0);
}

}  // namespace
}  // namespace platform
