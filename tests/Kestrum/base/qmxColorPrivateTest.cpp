/*
 * Checks conversions between colours and three compact forms, namely comma-separated text, 24-bit
 * numbers and a packed byte, together with inversion and the reading of components. Most tests are
 * tables of inputs and expected components; a few convert there and back. Reading components
 * depends on the system version, which tests change through a scoped Environment. Components are
 * not clamped to 0..1, and several expected values lie outside that range.
 */
#include "Kestrum/base/qmxColorPrivate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"

using platform::Color;
using platform::Environment;
using platform::Value;

namespace {

// One step of a 0..255 channel is about 0.0039, so this tolerance absorbs float rounding but never
// hides a channel that is off by one.
constexpr double kEps = 1e-6;

struct Rgba {
  double r, g, b, a;
};

void expectColor(const Color& c, Rgba want) {
  EXPECT_NEAR(c.redComponent(), want.r, kEps);
  EXPECT_NEAR(c.greenComponent(), want.g, kEps);
  EXPECT_NEAR(c.blueComponent(), want.b, kEps);
  EXPECT_NEAR(c.alpha(), want.a, kEps);
}

// A part that is absent counts as full (255, or alpha 1), while one that is present but unreadable
// counts as 0. Reading stops at the first character that does not fit, so "12x" gives 12 and "1e2"
// gives 1. Colour parts are divided by 255 and alpha is taken as it stands.
TEST(qmxColorPrivateTest, RgbStringsAreReadPartByPartWithDefaultsAndNoClamping) {
  struct Case {
    const char* text;
    Rgba want;
  };
  // The saturating row divides in float on purpose: near 8.4 million neighbouring floats are 1
  // apart, so a quotient computed in double would miss by far more than kEps.
  const Case cases[] = {
      {"255,0,0", {1, 0, 0, 1}},
      {"0,0,0,0.5", {0, 0, 0, 0.5}},
      {"66, 66, 66", {66 / 255.0, 66 / 255.0, 66 / 255.0, 1}},
      {" 10, 20 ,30,0.5", {10 / 255.0, 20 / 255.0, 30 / 255.0, 0.5}},
      {"1,2", {1 / 255.0, 2 / 255.0, 1, 1}},
      {"10,20,30,0.4,99", {10 / 255.0, 20 / 255.0, 30 / 255.0, 0.4}},
      {"", {0, 1, 1, 1}},  // one empty part reads 0
      {"abc,12x,7", {0, 12 / 255.0, 7 / 255.0, 1}},
      {",,", {0, 0, 0, 1}},
      {"-5,+7,1e2", {-5 / 255.0, 7 / 255.0, 1 / 255.0, 1}},
      {"300,0,0,2", {300 / 255.0, 0, 0, 2}},
      {"1,2,3,x", {1 / 255.0, 2 / 255.0, 3 / 255.0, 0}},
      {"99999999999,0,0", {2147483647.0f / 255.0f, 0, 0, 1}},  // the reader saturates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Color color = colorWithQmxRGBStr(c.text);
    EXPECT_EQ(color.space(), Color::Space::RGB);
    expectColor(color, c.want);
  }
  EXPECT_EQ(colorWithQmxRGBStr("66, 66, 66"), colorWithQmxRGBStr("66,66,66"));
}

// No parts at all means every default applies, hence white, whereas the empty string has one part
// and loses its red. Inversion turns the same defaults into black.
TEST(qmxColorPrivateTest, AMissingOrNonTextValueHasNoPartsAndGivesWhite) {
  expectColor(colorWithQmxRGBStr(static_cast<const Value*>(nullptr)), {1, 1, 1, 1});
  const Value number(12);
  expectColor(colorWithQmxRGBStr(&number), {1, 1, 1, 1});
  const Value text("255,0,0");
  EXPECT_EQ(colorWithQmxRGBStr(&text), colorWithQmxRGBStr("255,0,0"));

  expectColor(colorXORWithQmxRGBStr(static_cast<const Value*>(nullptr)), {0, 0, 0, 1});
  EXPECT_EQ(colorXORWithQmxRGBStr(&text), colorXORWithQmxRGBStr("255,0,0"));
}

// Each channel becomes 255 minus its value, so 10 gives 245, and the fourth part is dropped in
// favour of an opaque result.
TEST(qmxColorPrivateTest, InvertedStringColoursIgnoreAlpha) {
  expectColor(colorXORWithQmxRGBStr("255,255,255"), {0, 0, 0, 1});
  expectColor(colorXORWithQmxRGBStr("10,20,30,0.2"), {245 / 255.0, 235 / 255.0, 225 / 255.0, 1});
  expectColor(colorXORWithQmxRGBStr("0"), {1, 0, 0, 1});  // missing parts are 255
}

TEST(qmxColorPrivateTest, RgbNumbersUseTheLow24BitsOnly) {
  expectColor(colorWithRGBULong(0x1B1B1B), {27 / 255.0, 27 / 255.0, 27 / 255.0, 1});
  expectColor(colorWithRGBULong(0), {0, 0, 0, 1});
  expectColor(colorWithRGBULong(0x123456), {0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1});
  EXPECT_EQ(colorWithRGBULong(0xFFFF0000123456ull), colorWithRGBULong(0x123456));
  EXPECT_EQ(colorWithRGBULong(0xFF000000ull), colorWithRGBULong(0));
}

// The byte holds three bits of red, three of green and two of blue. Red and green are level * 36 -
// 16, blue is level * 84 - 40; level 5 gives 164 and blue level 2 gives 128. Level 0 falls below
// zero and stays there.
TEST(qmxColorPrivateTest, ColourBytesGiveLevelsWithTheirOffsets) {
  expectColor(colorWithChar(static_cast<int8_t>(0xFF)), {236 / 255.0, 236 / 255.0, 212 / 255.0, 1});
  expectColor(colorWithChar(0), {-16 / 255.0, -16 / 255.0, -40 / 255.0, 1});
  // 101 011 10: levels 5, 3, 2
  expectColor(colorWithChar(static_cast<int8_t>(0xAE)), {164 / 255.0, 92 / 255.0, 128 / 255.0, 1});
}

// The three channels use v, 255 - v and v ^ 0x5A, so each runs through all 256 values. This
// matters because converting back truncates: a quotient slightly too small would return n - 1.
TEST(qmxColorPrivateTest, ConvertingThereAndBackKeepsEveryValue) {
  for (int v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    const uint64_t rgb = (static_cast<uint64_t>(v) << 16) | (static_cast<uint64_t>(255 - v) << 8) | (v ^ 0x5A);
    EXPECT_EQ(colorToRGBULong(colorWithRGBULong(rgb)), rgb);
    const std::string text = std::to_string(v) + "," + std::to_string(255 - v) + "," + std::to_string(v ^ 0x5A);
    EXPECT_EQ(colorToRGBStr(colorWithQmxRGBStr(text)), text);
  }
  EXPECT_EQ(colorToRGBULong(colorWithRGBULong(0x123456)), 0x123456u);
  EXPECT_EQ(colorToRGBStr(colorWithQmxRGBStr("18,52,86")), "18,52,86");
}

// 0.999 * 255 is 254.745 and becomes 254. The number form keeps eight bits per channel, so 300
// becomes 44 (0x2C) and -16 becomes 0xF0, while the text form keeps the whole integer.
TEST(qmxColorPrivateTest, ConversionToNumbersTruncatesAndKeepsTheLowEightBits) {
  struct Case {
    const char* why;
    Color color;
    uint64_t number;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"just under a step truncates down", Color(0.999, 0.5, 0.0039), 0xFE7F00, "254,127,0"},
      {"above 1 wraps in the number, not in the text", colorWithQmxRGBStr("300,0,0"), 0x2C0000, "300,0,0"},
      {"negative components", colorWithChar(0), 0xF0F0D8, "-16,-16,-40"},
      {"a grey level gives all three", Color::white(0.5, 0.3), 0x7F7F7F, "127,127,127"},
      {"numbers no integer holds saturate", Color(nan, inf, -inf), 0x00FF00,
       "0,9223372036854775807,-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(colorToRGBULong(c.color), c.number);
    EXPECT_EQ(colorToRGBStr(c.color), c.text);
  }
}

TEST(qmxColorPrivateTest, ComponentsStartAtBlackOpaqueAndFollowTheSystemVersion) {
  auto image = platform::Image::withColor(Color::red());
  const Color pattern = Color::pattern(image);
  const Color grey = Color::white(0.25, 0.5);
  const Color rgb(0.1, 0.2, 0.3, 0.4);
  struct Case {
    const char* version;
    const Color* color;
    bool ok;
    Rgba want;
  };
  const Case cases[] = {
      {"9.0", &rgb, true, {0.1, 0.2, 0.3, 0.4}},
      {"9.0", &grey, true, {0.25, 0.25, 0.25, 0.5}},
      {"9.0", &pattern, false, {0, 0, 0, 1}},
      {"5", &rgb, true, {0.1, 0.2, 0.3, 0.4}},
      {"4.3", &rgb, true, {0.1, 0.2, 0.3, 1}},  // alpha is not read on old systems
      {"4.3", &grey, false, {0, 0, 0, 1}},      // two components only
      {"4.3", &pattern, false, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(static_cast<int>(c.color->space())));
    Environment env;
    env.systemVersion = c.version;
    Environment::Scope scope(env);
    // Starting at 9, which no case expects, shows that all four outputs are written even when the
    // call returns false.
    double r = 9, g = 9, b = 9, a = 9;
    EXPECT_EQ(getQmxRed(*c.color, &r, &g, &b, &a), c.ok);
    EXPECT_NEAR(r, c.want.r, kEps);
    EXPECT_NEAR(g, c.want.g, kEps);
    EXPECT_NEAR(b, c.want.b, kEps);
    EXPECT_NEAR(a, c.want.a, kEps);
  }
  // Each output pointer may be null, for callers that want only some components or just the
  // verdict.
  EXPECT_TRUE(getQmxRed(rgb, nullptr, nullptr, nullptr, nullptr));
}

// When components cannot be read, the number form answers white, the text form answers empty, and
// inversion hands back the colour unchanged. A pattern colour triggers this on any version tested,
// a grey one only on the old system set below.
TEST(qmxColorPrivateTest, UnreadableColoursGiveTheFallbacks) {
  auto image = platform::Image::withColor(Color::red());
  const Color pattern = Color::pattern(image);
  EXPECT_EQ(colorToRGBULong(pattern), 0xFFFFFFu);
  EXPECT_EQ(colorToRGBStr(pattern), "");
  EXPECT_EQ(colorXORUIColor(pattern), pattern);

  Environment env;
  env.systemVersion = "4.2";
  Environment::Scope scope(env);
  const Color grey = Color::white(0.5);
  EXPECT_EQ(colorToRGBULong(grey), 0xFFFFFFu);
  EXPECT_EQ(colorToRGBStr(grey), "");
  EXPECT_EQ(colorXORUIColor(grey), grey);
}

// Unlike inversion from text, which returns an opaque colour, this form carries alpha over. Each
// component c becomes 1 - c, so 0.25 gives 0.75.
TEST(qmxColorPrivateTest, InvertingAColourKeepsItsAlpha) {
  expectColor(colorXORUIColor(Color(1, 0, 0.25, 0.3)), {0, 1, 0.75, 0.3});
  expectColor(colorXORUIColor(Color::white(0.2, 0.7)), {0.8, 0.8, 0.8, 0.7});
}

}  // namespace
