/*
 * Tests paths at three levels: as geometry (containment, arc sweeps, bounding box), as operations
 * kept by a recording context, and as pixels drawn by Cairo. Two small builders supply the wedge
 * and the triangle that the levels share. The y axis points down, so angles from 0 to π/2 cover
 * the lower right quarter.
 */
#include "platform/ui/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/CairoContext.h"
#include "platform/ui/RecordingContext.h"

namespace platform {
namespace {

constexpr double kPi = std::numbers::pi;

// A pie slice as charts draw it: centre, arc towards increasing angles, closed.
Path wedge(Point c, double r, double start, double end, bool clockwise = false) {
  Path p;
  // Starting at the centre makes the arc join it by a straight edge, and closing adds the second
  // radius. Without this move the shape would be cut off along the chord.
  p.moveTo(c);
  p.addArc(c, r, start, end, clockwise);
  p.closeSubpath();
  return p;
}

Path triangle() {
  Path p;
  p.moveTo({10, 10});
  p.lineTo({50, 10});
  p.lineTo({30, 40});
  p.closeSubpath();
  return p;
}

struct ContainsCase {
  std::string name;
  Path path;
  Point point;
  bool inside;
};

TEST(PathTest, PointInPathWithTheNonZeroRule) {
  const Point c{50, 50};
  // A slice that crosses angle 0 (from 3π/2 round to π/2), as slices starting at the top do.
  const Path across = wedge(c, 40, 3 * kPi / 2, 5 * kPi / 2);
  Path twice;  // the same square twice: non-zero fills it, even-odd would not
  for (int i = 0; i < 2; ++i) {
    twice.moveTo({0, 0});
    twice.lineTo({10, 0});
    twice.lineTo({10, 10});
    twice.lineTo({0, 10});
    twice.closeSubpath();
  }
  // Points on an edge, the arc or a corner count as inside. {60, 60} lies about 14 from the centre
  // at 45 degrees, so it is in the quarter; {85, 85} is about 49.5 away, past the radius of 40. In
  // the slice across angle 0, {55, 20} sits just after 3π/2 and {80, 55} just after a whole turn,
  // while {20, 50} at π is left out.
  const std::vector<ContainsCase> cases = {
      {"inside the quarter wedge", wedge(c, 40, 0, kPi / 2), {60, 60}, true},
      {"other quarter", wedge(c, 40, 0, kPi / 2), {40, 60}, false},
      {"beyond the radius", wedge(c, 40, 0, kPi / 2), {85, 85}, false},
      {"on the straight edge", wedge(c, 40, 0, kPi / 2), {70, 50}, true},
      {"on the arc", wedge(c, 40, 0, kPi / 2), {50 + 40 * std::cos(0.7), 50 + 40 * std::sin(0.7)}, true},
      {"the centre", wedge(c, 40, 0, kPi / 2), c, true},
      {"across the start angle, right", across, {80, 55}, true},
      {"across the start angle, top", across, {55, 20}, true},
      {"across the start angle, left", across, {20, 50}, false},
      {"backward arc covers the other side", wedge(c, 40, 0, kPi / 2, true), {40, 40}, true},
      {"backward arc leaves the first quarter", wedge(c, 40, 0, kPi / 2, true), {60, 60}, false},
      {"whole turn", wedge(c, 40, 0, 2 * kPi), {20, 50}, true},
      {"triangle inside", triangle(), {30, 20}, true},
      {"triangle outside", triangle(), {12, 35}, false},
      {"triangle corner", triangle(), {50, 10}, true},
      {"square wound twice", twice, {5, 5}, true},
      {"empty path", Path{}, {0, 0}, false},
      {"not a number", wedge(c, 40, 0, kPi), {NAN, 50}, false},
  };
  for (const auto& tc : cases) EXPECT_EQ(tc.path.containsPoint(tc.point), tc.inside) << tc.name;
  // The two squares wind the same way, giving a winding number of 2: not zero, yet even.
  EXPECT_FALSE(twice.containsPoint({5, 5}, FillRule::EvenOdd)) << "even-odd tells the two rules apart";
}

TEST(PathTest, ArcsKeepTheirSweepAndNegativeRadiusIsAPoint) {
  Path p;
  // A negative radius is stored as 0 and the arc still takes its place as an element, so the
  // indexes below match the calls.
  p.addArc({0, 0}, -5, 0, 1, false);
  p.addArc({0, 0}, 10, 1, 0.5, false);  // forward past a full turn back
  // The span of 7 is more than a whole turn (about 6.283) and is cut to one.
  p.addArc({0, 0}, 10, 0, 7, false);
  // Backwards from 0 to 1 is the long way round: 1 - 2π, about -5.28, with the sign giving the
  // direction.
  p.addArc({0, 0}, 10, 0, 1, true);
  ASSERT_EQ(p.elements().size(), 4u);
  EXPECT_EQ(p.elements()[0].radius, 0);
  EXPECT_NEAR(p.elements()[1].sweep(), 2 * kPi - 0.5, 1e-12);
  EXPECT_NEAR(p.elements()[2].sweep(), 2 * kPi, 1e-12);
  EXPECT_NEAR(p.elements()[3].sweep(), 1 - 2 * kPi, 1e-12);
  // The box follows the drawn quarter, from 50 to 90, and not the whole circle, which would begin
  // at 10.
  const Rect box = wedge({50, 50}, 40, 0, kPi / 2).boundingBox();
  EXPECT_NEAR(box.minX(), 50, 1e-9);
  EXPECT_NEAR(box.maxX(), 90, 1e-9);
  EXPECT_NEAR(box.maxY(), 90, 1e-9);
}

TEST(PathTest, RecordingContextKeepsPathsWithTheirStyle) {
  RecordingContext rc;
  // The recorder must leave the path in its own coordinates and put the shift into the rectangle
  // and the transform: the left edge at 50 is reported as 55.
  rc.translate(5, 7);
  const Path w = wedge({50, 50}, 40, 0, kPi / 2);
  rc.fillPath(w, Color::red());
  StrokeStyle style;
  style.lineWidth = 3;
  style.join = LineJoin::Bevel;
  style.dash = {2, 1};
  rc.strokePath(triangle(), Color::whiteColor(), style);
  const auto fills = rc.operationsOf(RecordingContext::Kind::FillPath);
  const auto strokes = rc.operationsOf(RecordingContext::Kind::StrokePath);
  ASSERT_EQ(fills.size(), 1u);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(fills[0].path, w);
  EXPECT_EQ(fills[0].color, Color::red());
  EXPECT_NEAR(fills[0].rect.minX(), 55, 1e-9) << "the upright box in the context's origin";
  EXPECT_EQ(fills[0].transform.apply({0, 0}), (Point{5, 7}));
  EXPECT_EQ(strokes[0].stroke, style);
  EXPECT_EQ(strokes[0].lineWidth, 3);
}

// Drawn pixels: the wedge and the triangle filled, then stroked.
TEST(PathTest, CairoFillsAndStrokesWedgesAndTriangles) {
  // At scale 1 a point is a pixel, so the coordinates below can be read straight from the image.
  CairoContext c(Size{100, 100}, 1);
  c.fillRect(Rect(0, 0, 100, 100), Color::whiteColor());
  c.fillPath(wedge({50, 50}, 40, 0, kPi / 2), Color::red());
  StrokeStyle thick;
  thick.lineWidth = 4;
  thick.join = LineJoin::Bevel;
  // This wedge fills the upper left quarter's outline. Its edge along y = 50 is 4 thick and covers
  // 48 to 52, so pixel row 49 is wholly blue with no blending.
  c.strokePath(wedge({50, 50}, 40, kPi, 3 * kPi / 2), Color::blue(), thick);
  // Drawn last because it overlaps the blue arc: pixel (30, 15) is about 40 from the wedge's
  // centre and would be blue if the stroke came later.
  c.fillPath(triangle(), Color::green());
  const auto image = c.image();
  ASSERT_TRUE(image);
  const Image::Pixel red{255, 0, 0, 255}, white{255, 255, 255, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  EXPECT_EQ(image->pixelAt(65, 65), red) << "inside the filled wedge (down and right)";
  EXPECT_EQ(image->pixelAt(35, 65), white) << "the arc runs towards increasing angles";
  EXPECT_EQ(image->pixelAt(30, 49), blue) << "the stroked wedge's edge along the radius";
  EXPECT_EQ(image->pixelAt(35, 35), white) << "a stroke leaves the inside";
  EXPECT_EQ(image->pixelAt(30, 15), green);
  EXPECT_EQ(image->pixelAt(45, 30), white) << "beside the triangle";
}

// Cairo takes an all-zero dash as an error that ends all drawing in the context; the
// context draws such a line solid and goes on drawing.
TEST(PathTest, AllZeroDashDrawsSolidAndTheContextKeepsDrawing) {
  struct DashCase {
    std::string name;
    std::vector<double> dash;
    bool gapAt5;  // a gap is left at x = 5 of a line from 0
  };
  // With 4 on and 4 off the gap runs from 4 to 8, which takes in pixel 5. In {4, 0, 0, 4} the zero
  // lengths add nothing, so the gap is the same. An invalid negative length is drawn solid too.
  const std::vector<DashCase> cases = {
      {"all zero", {0, 0, 0, 0, 0}, false},
      {"negative", {3, -1}, false},
      {"none", {}, false},
      {"4 on, 4 off", {4, 4}, true},
      {"zero lengths among others", {4, 0, 0, 4}, true},
  };
  for (const auto& tc : cases) {
    // A new context for each case, since an error in Cairo sticks to its context and would spoil
    // the cases after it.
    CairoContext c(Size{40, 10}, 1);
    c.fillRect(Rect(0, 0, 40, 10), Color::whiteColor());
    Path line;
    line.moveTo({0, 5});
    line.lineTo({40, 5});
    StrokeStyle style;
    // Two points thick around y = 5 covers pixel rows 4 and 5 whole, so row 5 can be compared with
    // pure black.
    style.lineWidth = 2;
    style.dash = tc.dash;
    c.strokePath(line, Color::black(), style);
    c.fillRect(Rect(30, 0, 10, 3), Color::red());  // drawn after: the context still works
    const auto image = c.image();
    ASSERT_TRUE(image) << tc.name;
    EXPECT_EQ(image->pixelAt(1, 5), (Image::Pixel{0, 0, 0, 255})) << tc.name;
    EXPECT_EQ(image->pixelAt(5, 5) == (Image::Pixel{255, 255, 255, 255}), tc.gapAt5) << tc.name;
    EXPECT_EQ(image->pixelAt(35, 1), (Image::Pixel{255, 0, 0, 255})) << tc.name;
  }
}

}  // namespace
}  // namespace platform
