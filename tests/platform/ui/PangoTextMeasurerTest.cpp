#include "platform/ui/PangoTextMeasurer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(PangoTextMeasurerTest, MeasuresLatinAndChineseWithTheMachinesFonts) {
  const PangoTextMeasurer m;
  const Font font = Font::systemFont(17);
  const double lh = m.lineHeight(font);
  EXPECT_GE(lh, 17);
  EXPECT_LE(lh, 17 * 1.5);

  const Size chinese = m.sizeOfLine("系统提示", font);
  // Noto Sans CJK SC draws each ideograph one em wide.
  EXPECT_NEAR(chinese.width, 4 * 17, 4);
  EXPECT_GE(chinese.height, 17);
  EXPECT_EQ(chinese.width, std::ceil(chinese.width)) << "sizes are whole points, as the platform's";

  const double one = m.sizeOfLine("Hello", font).width;
  EXPECT_GT(one, 0);
  EXPECT_NEAR(m.sizeOfLine("HelloHello", font).width, 2 * one, 2);
  EXPECT_GT(m.sizeOfLine("Hello", Font::boldSystemFont(17)).width, one);
  EXPECT_EQ(m.sizeOfLine("", font), (Size{0, 0}));
}

// The system font is Noto Sans CJK SC for Latin letters, digits and Chinese alike: fontconfig
// must not put DejaVu (its default sans) first for the Latin part, whose digits are wider.
// The advances are the font file's own (units per em 1000): digits 555 regular and 590 bold,
// "M" 812, a line ascent 1160 plus descent 288.
TEST(PangoTextMeasurerTest, TheSystemFontIsNotoSansCjkScForEveryScript) {
  const PangoTextMeasurer m;
  const struct {
    Font font;
    double digits;  // width of "0123456789" at 100 points
  } cases[] = {{Font::systemFont(100), 555}, {Font::boldSystemFont(100), 590}, {Font::named("Helvetica", 100), 555},
               {Font::named("PingFangSC-Regular", 100), 555}, {Font::named("ArialMT", 100), 555}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font.fontName());
    for (const char* text : {"0123456789", "Quote 12.34 +4.76%", "演示科技 800001", "名称/代码"}) {
      SCOPED_TRACE(text);
      EXPECT_EQ(PangoTextMeasurer::drawingFamilies(text, c.font), std::vector<std::string>{"Noto Sans CJK SC"});
    }
    EXPECT_NEAR(m.sizeOfLine("0123456789", c.font).width, c.digits, 1);
    EXPECT_NEAR(m.lineHeight(c.font), 144.8, 1);
    EXPECT_NEAR(m.sizeOfLine("演示科技", c.font).height, m.lineHeight(c.font), 0.5)
        << "Chinese and Latin lines stand equally high";
  }
  EXPECT_NEAR(m.sizeOfLine("MMMMMMMMMM", Font::systemFont(100)).width, 10 * 81.2, 1);
  // Monospaced and serif names keep their kinds, with a Noto CJK face for the Chinese.
  EXPECT_EQ(PangoTextMeasurer::drawingFamilies("12 演示", Font::named("Courier", 14)),
            (std::vector<std::string>{"DejaVu Sans Mono", "Noto Sans Mono CJK SC"}));
  EXPECT_EQ(PangoTextMeasurer::drawingFamilies("12 演示", Font::named("Times", 14)),
            (std::vector<std::string>{"DejaVu Serif", "Noto Serif CJK SC"}));
  EXPECT_TRUE(PangoTextMeasurer::drawingFamilies("", Font::systemFont(14)).empty());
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
