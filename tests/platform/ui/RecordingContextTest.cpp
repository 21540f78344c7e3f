/*
 * Checks that the recorder turns drawing calls into operations in absolute coordinates, with the
 * alpha, clip and blend mode in force at the time. Nested save and restore calls show that inner
 * state ends with its own restore.
 */
#include "platform/ui/RecordingContext.h"

#include <gtest/gtest.h>

#include "platform/ui/Image.h"

namespace platform {
namespace {

TEST(RecordingContextTest, RecordsInContextCoordinatesWithAlphaAndClip) {
  RecordingContext c;
  c.save();
  c.translate(10, 20);
  c.setAlpha(0.5);
  c.clip(Rect(0, 0, 50, 50));
  c.fillRect(Rect(1, 2, 3, 4), Color::red(), 2);
  c.save();
  // Translations add up: the origin is now (15, 25).
  c.translate(5, 5);
  // This clip starts at (55, 65), while the outer one ends at (60, 70), so 5 by 5 is left.
  c.clip(Rect(40, 40, 100, 100));
  c.drawText("x", Rect(0, 0, 10, 10), TextStyle{});
  c.restore();
  c.restore();
  c.strokeRect(Rect(0, 0, 1, 1), Color::blue(), 3);

  const auto& ops = c.operations();
  // Clips are recorded as operations too, which puts the drawing at indexes 1, 3 and 4.
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[1].kind, RecordingContext::Kind::FillRect);
  EXPECT_EQ(ops[1].rect, Rect(11, 22, 3, 4));
  EXPECT_EQ(ops[1].alpha, 0.5);
  EXPECT_EQ(ops[1].cornerRadius, 2);
  EXPECT_EQ(ops[1].clip, Rect(10, 20, 50, 50));
  EXPECT_EQ(ops[3].rect, Rect(15, 25, 10, 10));
  EXPECT_EQ(ops[3].clip, Rect(55, 65, 5, 5)) << "clips narrow";
  EXPECT_EQ(ops[4].rect, Rect(0, 0, 1, 1)) << "restore undoes translation, alpha and clip";
  EXPECT_EQ(ops[4].alpha, 1);
  EXPECT_TRUE(ops[4].clip.isNull());
  EXPECT_EQ(c.texts(), (std::vector<std::string>{"x"}));
}

TEST(RecordingContextTest, BlendModeHoldsUntilTheMatchingRestore) {
  RecordingContext c;
  c.fillRect(Rect(0, 0, 1, 1), Color::red());
  c.save();
  c.setBlendMode(BlendMode::HardLight);
  c.drawImage(*Image::withColor(Color::blue(), {1, 1}), Rect(0, 0, 2, 2));
  c.save();
  // The inner Normal must end at the next restore, which brings HardLight back for the fill after
  // it.
  c.setBlendMode(BlendMode::Normal);
  c.fillRect(Rect(0, 0, 3, 3), Color::red());
  c.restore();
  c.fillRect(Rect(0, 0, 4, 4), Color::red());
  c.restore();
  c.fillRect(Rect(0, 0, 5, 5), Color::red());

  std::vector<BlendMode> blends;
  for (const auto& op : c.operations()) blends.push_back(op.blend);
  EXPECT_EQ(blends, (std::vector<BlendMode>{BlendMode::Normal, BlendMode::HardLight, BlendMode::Normal,
                                            BlendMode::HardLight, BlendMode::Normal}));
}

}  // namespace
}  // namespace platform
