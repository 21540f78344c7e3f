#include "platform/ui/CairoContext.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CairoContextTest, AlphaClipAndPatternColours) {
  CairoContext c(Size{20, 10}, 1);
  ASSERT_TRUE(c.isValid());
  c.fillRect(Rect(0, 0, 20, 10), Color::whiteColor());
  c.save();
  c.setAlpha(0.5);
  c.fillRect(Rect(0, 0, 5, 10), Color::black());
  c.restore();
  c.save();
  c.clip(Rect(5, 0, 2, 10));
  c.fillRect(Rect(5, 0, 10, 10), Color::red());
  c.restore();
  const auto tile = Image::withColor(Color::blue(), {1, 1});
  c.fillRect(Rect(15, 0, 5, 10), Color::pattern(tile));

  const auto image = c.image();
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->pixelAt(1, 5).r, 128, 2) << "half-transparent black over white";
  EXPECT_EQ(image->pixelAt(6, 5), (Image::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(image->pixelAt(8, 5), (Image::Pixel{255, 255, 255, 255})) << "the clip held";
  EXPECT_EQ(image->pixelAt(17, 5), (Image::Pixel{0, 0, 255, 255})) << "a pattern colour tiles its image";
}

// Hard light darkens under a dark source and lightens under a light one, where plain
// drawing just covers; the blend ends with its restore, and holds through a group of
// partial opacity.
TEST(CairoContextTest, HardLightBlendsWithWhatIsThere) {
  CairoContext c(Size{40, 10}, 1);
  ASSERT_TRUE(c.isValid());
  const Color ground = Color::white(0.8, 1);
  c.fillRect(Rect(0, 0, 40, 10), ground);
  c.save();
  c.setBlendMode(BlendMode::HardLight);
  c.drawImage(*Image::withColor(Color::white(0.25, 1), {1, 1}), Rect(0, 0, 10, 10));
  c.fillRect(Rect(10, 0, 10, 10), Color::white(0.75, 1));
  c.save();
  c.setAlpha(0.5);
  c.fillRect(Rect(20, 0, 10, 10), Color::white(0.25, 1));
  c.restore();
  c.restore();
  c.fillRect(Rect(30, 0, 10, 10), Color::white(0.25, 1));

  const auto image = c.image();
  ASSERT_TRUE(image);
  // 0.8 x (2 x 0.25) = 0.4
  EXPECT_NEAR(image->pixelAt(5, 5).r, 102, 2) << "multiplied under a dark source";
  // 1 - (1 - 0.8) x (1 - (2 x 0.75 - 1)) = 0.9
  EXPECT_NEAR(image->pixelAt(15, 5).r, 230, 2) << "screened under a light source";
  // halfway between the ground and the hard-light result: (0.8 + 0.4) / 2
  EXPECT_NEAR(image->pixelAt(25, 5).r, 153, 2) << "blended at half opacity";
  EXPECT_NEAR(image->pixelAt(35, 5).r, 64, 2) << "plain drawing again after the restore";
}

TEST(CairoContextTest, TextStaysInItsRectangleAndImagesScale) {
  CairoContext c(Size{100, 40}, 1);
  TextStyle style;
  style.font = Font::systemFont(20);
  style.numberOfLines = 1;
  style.lineBreakMode = LineBreakMode::Clip;
  c.drawText("系统提示系统提示", Rect(0, 0, 30, 40), style);
  c.drawImage(*Image::withColor(Color::green(), {1, 1}), Rect(80, 20, 20, 20));
  const auto image = c.image();
  ASSERT_TRUE(image);
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      if (image->pixelAt(x, y).a > 0) ++(x < 30 ? inside : outside);
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(image->pixelAt(90, 30), (Image::Pixel{0, 255, 0, 255}));
  EXPECT_FALSE(CairoContext(Size{0, 10}).isValid());
  EXPECT_EQ(CairoContext(Size{0, 10}).image(), nullptr);
}

}  // namespace
}  // namespace platform
