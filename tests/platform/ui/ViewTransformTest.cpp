// Transforms of views: frames, hit testing, coordinate conversion and drawing follow the
// transformed view.

#include <gtest/gtest.h>

#include <numbers>

#include "platform/ui/Image.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {
namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2;

// A 200 x 200 root holding a 100 x 20 bar centred at (100, 100) and a small box at the
// bar's right end.
struct Scene {
  std::shared_ptr<View> root = View::create(Rect(0, 0, 200, 200));
  std::shared_ptr<View> bar = View::create(Rect(50, 90, 100, 20));
  std::shared_ptr<View> box = View::create(Rect(90, 5, 10, 10));
  Scene() {
    root->setBackgroundColor(Color::whiteColor());
    bar->setBackgroundColor(Color::blue());
    box->setBackgroundColor(Color::red());
    bar->addSubview(box);
    root->addSubview(bar);
  }
};

void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(ViewTransformTest, FrameIsTheUprightRectangleAroundTheTransformedView) {
  Scene s;
  s.bar->setTransform(AffineTransform::rotation(kQuarterTurn));
  const Rect f = s.bar->frame();
  EXPECT_NEAR(f.minX(), 90, 1e-9);
  EXPECT_NEAR(f.minY(), 50, 1e-9);
  EXPECT_NEAR(f.width(), 20, 1e-9);
  EXPECT_NEAR(f.height(), 100, 1e-9);
  // The bounds and the centre stay; a new frame only moves the centre.
  EXPECT_EQ(s.bar->bounds(), Rect(0, 0, 100, 20));
  s.bar->setFrame(Rect(0, 0, 20, 100));
  expectNear(s.bar->center(), {10, 50});
  EXPECT_EQ(s.bar->bounds(), Rect(0, 0, 100, 20));
  s.bar->setTransform(AffineTransform::identity());
  EXPECT_EQ(s.bar->frame(), Rect(-40, 40, 100, 20));
}

TEST(ViewTransformTest, ConversionAndHitTestingFollowTheTransform) {
  Scene s;
  s.bar->setTransform(AffineTransform::rotation(kQuarterTurn));
  // The box at the bar's right end now lies at its bottom end.
  expectNear(s.box->convertPointTo({5, 5}, s.root.get()), {100, 145});
  expectNear(s.box->convertPointFrom({100, 145}, s.root.get()), {5, 5});
  struct Case {
    const char* why;
    Point p;
    View* want;
  };
  const Case cases[] = {
      {"the turned box", {100, 145}, s.box.get()},
      {"the turned bar", {100, 60}, s.bar.get()},
      {"where the bar lay before turning", {60, 100}, s.root.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(s.root->hitTest(c.p).get(), c.want);
  }
  // A scaled bar takes touches in its larger area.
  s.bar->setTransform(AffineTransform::scale(1.5, 1.5));
  EXPECT_EQ(s.root->hitTest({30, 100}).get(), s.bar.get());
  EXPECT_EQ(s.bar->convertRectTo(s.bar->bounds(), s.root.get()), Rect(25, 85, 150, 30));
}

TEST(ViewTransformTest, DrawingRecordsTheTransformAndMapsTheRectangles) {
  Scene s;
  s.bar->setTransform(AffineTransform::scale(2, 1));
  RecordingContext context;
  drawViewTree(*s.root, context);
  const auto fills = context.operationsOf(RecordingContext::Kind::FillRect);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[1].rect, Rect(0, 90, 200, 20));
  EXPECT_EQ(fills[1].transform.a, 2);
  EXPECT_EQ(fills[2].rect, Rect(180, 95, 20, 10));
  // Without a transform the rectangles are only moved, as before.
  s.bar->setTransform(AffineTransform::identity());
  context.clear();
  drawViewTree(*s.root, context);
  EXPECT_EQ(context.operationsOf(RecordingContext::Kind::FillRect)[2].rect, Rect(140, 95, 10, 10));
}

TEST(ViewTransformTest, PixelsShowTheTurnedView) {
  Scene s;
  s.bar->setTransform(AffineTransform::rotation(kQuarterTurn));
  const auto image = renderToImage(*s.root, 1);
  ASSERT_TRUE(image);
  const Image::Pixel white{255, 255, 255, 255};
  const Image::Pixel blue{0, 0, 255, 255};
  const Image::Pixel red{255, 0, 0, 255};
  EXPECT_EQ(image->pixelAt(100, 70), blue);
  EXPECT_EQ(image->pixelAt(60, 100), white);
  EXPECT_EQ(image->pixelAt(100, 144), red);
}

}  // namespace
}  // namespace platform
