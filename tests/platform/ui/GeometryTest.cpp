/*
 * Pins down the rectangle arithmetic at its edges: null against empty rects, negative sizes,
 * intersection, union, insets, offsets and containment. Null and empty are separate states, and
 * the null rect serves as the "no result" value that operations return and pass on. The y axis
 * grows downwards, so the top edge is the smallest y.
 */
#include "platform/ui/Geometry.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(GeometryTest, NullAndEmptyRects) {
  struct Case {
    const char* why;
    Rect r;
    bool null;
    bool empty;
  };
  // Apart from the null rect, empty means a width or height of exactly zero. A size of -10 x -10
  // is therefore not empty: it still covers an area, only measured backwards from its origin.
  const Case cases[] = {
      {"zero rect is empty, not null", Rect(), false, true},
      {"null rect is null and empty", Rect::null(), true, true},
      {"zero width is empty", Rect(5, 5, 0, 10), false, true},
      {"zero height is empty", Rect(5, 5, 10, 0), false, true},
      {"negative size is neither", Rect(5, 5, -10, -10), false, false},
      {"ordinary rect", Rect(0, 0, 1, 1), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.r.isNull(), c.null);
    EXPECT_EQ(c.r.isEmpty(), c.empty);
  }
}

TEST(GeometryTest, StandardizedKeepsTheArea) {
  // A negative size reaches back from the origin: x runs from 10 - 4 = 6 to 10 and y from 20 - 6 =
  // 14 to 20. minX() and maxY() give these same edges without standardizing first.
  const Rect r = Rect(10, 20, -4, -6).standardized();
  EXPECT_EQ(r, Rect(6, 14, 4, 6));
  EXPECT_EQ(Rect(10, 20, -4, -6).minX(), 6);
  EXPECT_EQ(Rect(10, 20, -4, -6).maxY(), 20);
  EXPECT_TRUE(Rect::null().standardized().isNull());
}

TEST(GeometryTest, IntersectionAndUnion) {
  struct Case {
    const char* why;
    Rect a;
    Rect b;
    Rect intersection;
    Rect unionRect;
  };
  const Case cases[] = {
      {"overlap", Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5), Rect(0, 0, 15, 15)},
      {"apart: no intersection", Rect(0, 0, 10, 10), Rect(20, 0, 5, 5), Rect::null(), Rect(0, 0, 25, 10)},
      {"touching edges meet in a line", Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), Rect(10, 0, 0, 10),
       Rect(0, 0, 20, 10)},
      {"null on one side", Rect(1, 2, 3, 4), Rect::null(), Rect::null(), Rect(1, 2, 3, 4)},
      {"null on both sides", Rect::null(), Rect::null(), Rect::null(), Rect::null()},
      {"negative sizes are standardised", Rect(10, 10, -10, -10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5),
       Rect(0, 0, 15, 15)},
      {"an empty rect still counts in a union", Rect(0, 0, 0, 0), Rect(5, 5, 5, 5), Rect::null(),
       Rect(0, 0, 10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.a.intersection(c.b), c.intersection) << c.a.intersection(c.b).description();
    // Swapping the operands must not change either result, so each table row is checked in both
    // orders.
    EXPECT_EQ(c.b.intersection(c.a), c.intersection);
    EXPECT_EQ(c.a.unionWith(c.b), c.unionRect) << c.a.unionWith(c.b).description();
    EXPECT_EQ(c.b.unionWith(c.a), c.unionRect);
  }
  // The table gives these touching rects a non-null intersection of zero width, yet intersects()
  // is false for them: it asks for a shared area, not a shared edge.
  EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(10, 0, 10, 10)));
  EXPECT_TRUE(Rect(0, 0, 10, 10).intersects(Rect(9, 9, 10, 10)));
}

TEST(GeometryTest, InsetOffsetAndContains) {
  EXPECT_EQ(Rect(0, 0, 10, 20).insetBy(2, 3), Rect(2, 3, 6, 14));
  EXPECT_EQ(Rect(0, 0, 10, 20).insetBy(-1, -1), Rect(-1, -1, 12, 22));
  EXPECT_TRUE(Rect(0, 0, 10, 20).insetBy(6, 0).isNull()) << "shrinking past zero gives null";
  // The insets are top, left, bottom, right: the origin moves to (2, 1), the width is 10 - 2 - 4 =
  // 4 and the height is 20 - 1 - 3 = 16.
  EXPECT_EQ(Rect(0, 0, 10, 20).inset(EdgeInsets{1, 2, 3, 4}), Rect(2, 1, 4, 16));
  EXPECT_EQ(Rect(1, 1, 2, 2).offsetBy(3, -1), Rect(4, 0, 2, 2));
  EXPECT_TRUE(Rect::null().offsetBy(1, 1).isNull());

  const Rect r(0, 0, 10, 10);
  EXPECT_TRUE(r.contains(Point{0, 0})) << "left and top edges are inside";
  EXPECT_FALSE(r.contains(Point{10, 5})) << "the right edge is outside";
  EXPECT_FALSE(r.contains(Point{5, 10})) << "the bottom edge is outside";
  EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
  // Unlike a point, a rect may reach the right and bottom edges: 2 + 8 = 10 still fits, while 2 +
  // 9 = 11 does not.
  EXPECT_TRUE(r.contains(Rect(2, 2, 8, 8)));
  EXPECT_FALSE(r.contains(Rect(2, 2, 9, 8)));
  EXPECT_EQ(Rect(1, 2, 3.5, 4).description(), "{{1, 2}, {3.5, 4}}");
}

}  // namespace
}  // namespace platform
