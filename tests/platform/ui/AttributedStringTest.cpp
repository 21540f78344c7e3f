/*
 * Tests the attributed string's ranges and the runs that hold its attributes. Adding attributes
 * splits runs at the range's ends and merges the new fields into the old, while setting replaces
 * them; neighbours that end up equal are joined.
 */
#include "platform/ui/AttributedString.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Each constant sets one field and leaves the rest unset, so a merge of the two shows both.
const TextAttributes kRed{std::nullopt, Color::red(), std::nullopt};
const TextAttributes kBig{Font::systemFont(30), std::nullopt, std::nullopt};

TEST(AttributedStringTest, RangesCountUtf16Units) {
  // "价" is one unit, "😀" two.
  AttributedString s("a价😀b");
  EXPECT_EQ(s.length(), 5u);
  EXPECT_EQ(s.rangeOfString("😀"), (TextRange{2, 2}));
  EXPECT_EQ(s.rangeOfString("b"), (TextRange{4, 1}));
  EXPECT_FALSE(s.rangeOfString("").found());
  EXPECT_FALSE(s.rangeOfString("x").found());
  EXPECT_EQ(AttributedString("abab").rangeOfString("ab"), (TextRange{0, 2})) << "the first occurrence";
}

TEST(AttributedStringTest, AddingSplitsAndJoinsRuns) {
  AttributedString s("hello world");
  s.addAttributes(kRed, {6, 5});
  ASSERT_EQ(s.runs().size(), 2u);
  EXPECT_EQ(s.runs()[0], (AttributedString::Run{{0, 6}, {}}));
  EXPECT_EQ(s.runs()[1], (AttributedString::Run{{6, 5}, kRed}));

  // Units 4 to 7 are covered, giving four runs: plain 0-3, big 4-5, both 6-7 and red 8-10.
  s.addAttributes(kBig, {4, 4});  // over both runs, keeping the colour where it was
  EXPECT_EQ(s.attributesAt(3), TextAttributes{});
  EXPECT_EQ(s.attributesAt(5), kBig);
  EXPECT_EQ(s.attributesAt(7), kRed.mergedWith(kBig));
  EXPECT_EQ(s.attributesAt(9), kRed);

  s.setAttributes({}, {0, 100});  // clipped to the text; equal neighbours join
  ASSERT_EQ(s.runs().size(), 1u);
  EXPECT_EQ(s.runs()[0].range, (TextRange{0, 11}));
}

TEST(AttributedStringTest, RangesOutsideTheTextChangeNothing) {
  AttributedString s("abc", kRed);
  const AttributedString before = s;
  // Three ranges that select nothing: one starting at the end, one of zero length, one starting at
  // npos.
  s.addAttributes(kBig, {3, 2});
  s.addAttributes(kBig, {1, 0});
  s.addAttributes(kBig, {TextRange::npos, 0});
  EXPECT_EQ(s, before);
  EXPECT_TRUE(AttributedString("").runs().empty());
}

}  // namespace
}  // namespace platform
