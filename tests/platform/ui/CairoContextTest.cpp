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
