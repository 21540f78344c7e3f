/*
 * Draws text into a recording context and inspects the font, rectangle and colour of the operation
 * that comes out. A fixed text measurer makes widths predictable, so the shrinking of text that is
 * too wide can be checked with exact numbers. The system version comes from the environment and
 * selects between the shrinking path and plain drawing.
 */
#include "Kestrum/base/qmxDrawStringPrivate.h"

#include <gtest/gtest.h>

#include <memory>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::RecordingContext;

namespace {

// With the fixed measurer a character is half its point size wide: "abcd" at 20 points is 40 wide.
class qmxDrawStringPrivateTest : public testing::Test {
 protected:
  RecordingContext::Operation drawOnce(const char* text, const Rect& rect, const Font& font) {
    RecordingContext context;
    qmxDrawStringInRect(text, context, rect, font, 0, 1, Color::red());
    auto ops = context.operationsOf(RecordingContext::Kind::Text);
    EXPECT_EQ(ops.size(), 1u);
    // Without a recorded operation a blank one is returned, so the test reports failures instead
    // of reading past an empty list.
    return ops.empty() ? RecordingContext::Operation{} : ops[0];
  }

  // Replaces the text measurer for as long as the fixture lives.
  platform::TextMeasurer::Scope measurer_{std::make_shared<platform::FixedTextMeasurer>()};
};

TEST_F(qmxDrawStringPrivateTest, TextThatFitsIsDrawnAsGiven) {
  const Font font = Font::named("STHeitiSC-Light", 20);
  auto op = drawOnce("abcd", Rect(5, 10, 40, 30), font);
  EXPECT_EQ(op.rect, Rect(5, 10, 40, 30));
  EXPECT_EQ(op.style.font, font);
  EXPECT_EQ(op.style.color, Color::red());
  EXPECT_EQ(op.style.lineBreakMode, platform::LineBreakMode::WordWrap);
  EXPECT_EQ(op.style.alignment, platform::TextAlignment::Center);
}

TEST_F(qmxDrawStringPrivateTest, WiderTextShrinksToTheWidthInTheRegularFont) {
  // Eight characters at 20 points measure 80, twice the 40 available, so the size becomes 20 * 40
  // / 80 = 10.
  auto op = drawOnce("abcdefgh", Rect(0, 0, 40, 40), Font::named("STHeitiSC-Light", 20));
  // Twice as wide: half the size, moved down by a quarter of the height.
  EXPECT_EQ(op.rect, Rect(0, 10, 40, 40));
  EXPECT_EQ(op.style.font, Font::named(g_nsFontName.get(), 10));
  EXPECT_EQ(op.style.color, Color::red());
}

TEST_F(qmxDrawStringPrivateTest, EmptyWidthFallsBackToTheDefaultSize) {
  auto op = drawOnce("abcd", Rect(0, 0, 0, 40), Font::systemFont(20));
  // The zero width gives no usable size. The shift is half the height, in line with the case
  // above, where half the size was lost and the text moved by a quarter.
  EXPECT_EQ(op.rect, Rect(0, 20, 0, 40));
  EXPECT_EQ(op.style.font, Font::named(g_nsFontName.get(), g_fDefaultFontSize.load()));
}

TEST_F(qmxDrawStringPrivateTest, OldSystemsDrawAsGivenInTheContextsBlack) {
  platform::Environment env;
  env.systemVersion = "6.1";
  platform::Environment::Scope scope(env);
  const Font font = Font::systemFont(20);
  auto op = drawOnce("abcdefgh", Rect(0, 0, 40, 40), font);
  EXPECT_EQ(op.rect, Rect(0, 0, 40, 40));
  EXPECT_EQ(op.style.font, font);
  EXPECT_EQ(op.style.color, Color::black());
}

}  // namespace
