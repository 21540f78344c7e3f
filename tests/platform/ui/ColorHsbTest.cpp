/*
 * Checks the conversion from hue, saturation and brightness to red, green and blue, and the way
 * back through getHue. A table drives the forward direction and includes inputs outside 0 to 1.
 * The way back starts from a colour made by hsb, from a grey and from a pattern.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Color.h"

namespace platform {
namespace {

TEST(ColorHsbTest, HueSaturationBrightnessToRgbAndBack) {
  struct Case {
    std::string name;
    double h, s, b;
    double r, g, bl;
  };
  // Hue counts in whole turns, so 1.5 lands on 0.5, which is cyan, while saturation 2 and
  // brightness 3 are held at 1. For pale red, 0.02 * 6 = 0.12 of the way from red to yellow gives
  // green 0.91 * (1 - 0.3 * 0.88) = 0.66976.
  const std::vector<Case> cases = {
      {"red", 0, 1, 1, 1, 0, 0},
      {"red at a whole turn", 1, 1, 1, 1, 0, 0},
      {"yellow", 1.0 / 6, 1, 1, 1, 1, 0},
      {"green", 1.0 / 3, 1, 1, 0, 1, 0},
      {"cyan", 0.5, 1, 1, 0, 1, 1},
      {"blue", 2.0 / 3, 1, 1, 0, 0, 1},
      {"magenta", 5.0 / 6, 1, 1, 1, 0, 1},
      {"grey has no hue", 0.4, 0, 0.5, 0.5, 0.5, 0.5},
      {"black", 0.7, 1, 0, 0, 0, 0},
      {"wraps round", 1.5, 1, 1, 0, 1, 1},
      {"clamped", 0, 2, 3, 1, 0, 0},
      // The pie's first default colour: hue 0.02, saturation 0.3, brightness 0.91.
      {"pale red", 0.02, 0.3, 0.91, 0.91, 0.91 * (1 - 0.3 * (1 - 0.12)), 0.91 * 0.7},
  };
  for (const auto& c : cases) {
    const Color colour = Color::hsb(c.h, c.s, c.b, 0.5);
    EXPECT_EQ(colour.space(), Color::Space::RGB) << c.name;
    EXPECT_NEAR(colour.redComponent(), c.r, 1e-9) << c.name;
    EXPECT_NEAR(colour.greenComponent(), c.g, 1e-9) << c.name;
    EXPECT_NEAR(colour.blueComponent(), c.bl, 1e-9) << c.name;
    EXPECT_EQ(colour.alpha(), 0.5) << c.name;
  }
  double h = -1, s = -1, b = -1, a = -1;
  ASSERT_TRUE(Color::hsb(0.3, 0.6, 0.8, 0.25).getHue(&h, &s, &b, &a));
  EXPECT_NEAR(h, 0.3, 1e-9);
  EXPECT_NEAR(s, 0.6, 1e-9);
  EXPECT_NEAR(b, 0.8, 1e-9);
  EXPECT_EQ(a, 0.25);
  // A null output is skipped, and a grey reports hue 0 and saturation 0 with its white value as
  // brightness.
  ASSERT_TRUE(Color::white(0.4).getHue(&h, &s, &b, nullptr));
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  EXPECT_NEAR(b, 0.4, 1e-12);
  EXPECT_FALSE(Color::pattern(nullptr).getHue(&h, &s, &b, &a));
}

}  // namespace
}  // namespace platform
