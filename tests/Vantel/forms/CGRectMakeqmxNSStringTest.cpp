/*
 * Checks how a text of up to four comma-separated components, x, y, width and height, becomes a
 * rectangle, with defaults for what is left out and percentages taken from a base size.
 */
#include "Vantel/forms/CGRectMakeqmxNSString.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;

TEST(CGRectMakeqmxNSStringTest, ReadsEachComponentAgainstItsDefaultAndBase) {
  struct Case {
    const char* why;
    const char* rect;
    Rect defaults;
    double baseWidth, baseHeight;
    Rect want;
  };
  const Rect d(10, 7, 90, 33);
  // An empty component keeps its default, but one that holds only blanks counts as given and reads
  // 0. A percentage is a share of the base: "50%" of 300 is 150, and "10%,50%" on 200 by 44 gives
  // 20 and 22.
  const Case cases[] = {
      {"all four", "10,20,30,40", d, 1, 1, Rect(10, 20, 30, 40)},
      {"width only", ",,120,", d, 1, 1, Rect(10, 7, 120, 33)},
      {"width as a share of the base width", ",,50%,", d, 300, 44, Rect(10, 7, 150, 33)},
      {"x and y as shares", "10%,50%,,", Rect(0, 0, 90, 30), 200, 44, Rect(20, 22, 90, 30)},
      {"two components", "1,2", Rect(0, 0, 90, 30), 1, 1, Rect(1, 2, 90, 30)},
      {"a fifth component is ignored", "1,2,3,4,5", d, 1, 1, Rect(1, 2, 3, 4)},
      {"blanks are a number: 0", "  ,,,", d, 1, 1, Rect(0, 7, 90, 33)},
      {"letters read 0", "abc,,,", d, 1, 1, Rect(0, 7, 90, 33)},
      {"a lone percent sign reads 0", "%,,,", d, 1, 1, Rect(0, 7, 90, 33)},
      {"negative", "-5,,,", d, 1, 1, Rect(-5, 7, 90, 33)},
      {"trailing letters end the number", ",,12.5px,", d, 1, 1, Rect(10, 7, 12.5, 33)},
      {"nothing", "", d, 1, 1, d},
      {"only separators", ",,,", d, 1, 1, d},
      {"height as a share of the base height", ",,,50%", d, 300, 35, Rect(10, 7, 90, 17.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CGRectMakeqmxNSString(c.rect, c.defaults.origin.x, c.defaults.origin.y, c.defaults.size.width,
                                    c.defaults.size.height, c.baseWidth, c.baseHeight),
              c.want);
  }
}

TEST(CGRectMakeqmxNSStringTest, NumbersAreReadInSinglePrecision) {
  // 0.1 read as a float and widened differs from the double 0.1.
  const Rect r = CGRectMakeqmxNSString("0.1,,,", 0, 0, 0, 0, 0, 0);
  // The comparison is exact, so a parser that reads doubles would fail here: the widened float is
  // about 0.1000000015.
  EXPECT_EQ(r.origin.x, static_cast<double>(0.1f));
}

}  // namespace
