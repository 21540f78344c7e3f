/*
 * Pins down how a colour reports its components and when two colours are equal. A grey answers
 * getRed as three equal channels but keeps its own two-component form, and that form also counts
 * in comparisons. Pattern colours carry an image instead of numbers, so component queries fail or
 * come back empty.
 */
#include "platform/ui/Color.h"

#include <gtest/gtest.h>

#include "platform/ui/Image.h"

namespace platform {
namespace {

TEST(ColorTest, ComponentsBySpace) {
  double r = -1, g = -1, b = -1, a = -1;
  EXPECT_TRUE(Color::white(0.25, 0.5).getRed(&r, &g, &b, &a));
  EXPECT_EQ((std::vector<double>{r, g, b, a}), (std::vector<double>{0.25, 0.25, 0.25, 0.5}));
  EXPECT_EQ(Color::white(0.25, 0.5).components(), (std::vector<double>{0.25, 0.5})) << "grey keeps two components";
  EXPECT_EQ(Color(0.1, 0.2, 0.3, 0.4).components(), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
  // 300 / 255 is about 1.18, so the constructor must keep values above 1, unlike Color::hsb, which
  // clamps.
  EXPECT_EQ(Color(300.0 / 255, 0, 0).redComponent(), 300.0 / 255) << "not clamped";

  const Color pattern = Color::pattern(Image::withColor(Color::red()));
  EXPECT_TRUE(pattern.isPattern());
  EXPECT_FALSE(pattern.getRed(&r, &g, &b, &a));
  EXPECT_TRUE(pattern.components().empty());
}

TEST(ColorTest, Equality) {
  EXPECT_EQ(Color(1, 0, 0), Color::red());
  EXPECT_NE(Color(1, 0, 0), Color(1, 0, 0, 0.5));
  EXPECT_NE(Color::white(1), Color(1, 1, 1)) << "a grey and an RGB colour differ, as on the platform";
  EXPECT_EQ(Color::clear().alpha(), 0);
  const auto image = Image::withColor(Color::red());
  EXPECT_EQ(Color::pattern(image), Color::pattern(image));
  // Both images are filled with the same red, yet they are separate objects, so equal pixels do
  // not make equal patterns.
  EXPECT_NE(Color::pattern(image), Color::pattern(Image::withColor(Color::red()))) << "patterns compare by image";
  EXPECT_EQ(Color::blue().withAlpha(0.3).alpha(), 0.3);
}

}  // namespace
}  // namespace platform
