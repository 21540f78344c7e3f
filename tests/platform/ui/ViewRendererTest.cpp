/*
 * Draws view trees in two ways and checks the result. Rendering to a PNG and reading it back shows
 * the final pixels, while a recording context shows which operations were issued and in what
 * order. The first two tests share one small screen. The others cover hidden views, multiplied
 * alpha, empty sizes and the skipping of views that a clipping ancestor keeps out of sight.
 */
#include "platform/ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

const Color kYellow(1, 1, 0);

// A small screen: a clipped Chinese label, a full one, a button, and a bordered
// rounded view that masks an overhanging green subview.
struct Screen {
  std::shared_ptr<View> root = View::create(Rect(0, 0, 200, 150));
  std::shared_ptr<Label> clipped = View::create<Label>(Rect(10, 10, 40, 30));
  std::shared_ptr<Label> full = View::create<Label>(Rect(100, 10, 90, 30));
  std::shared_ptr<Button> button = View::create<Button>(Rect(10, 60, 80, 30));
  std::shared_ptr<View> box = View::create(Rect(110, 60, 80, 80));
  // In root coordinates this covers 100 to 140 across and 50 to 90 down, so it hangs 10 points
  // over the box's left and top edges.
  std::shared_ptr<View> inner = View::create(Rect(-10, -10, 40, 40));

  Screen() {
    root->setBackgroundColor(Color::whiteColor());
    for (auto& l : {clipped, full}) {
      l->setText("系统提示");
      l->setFont(Font::systemFont(17));
      // Four characters at 17 points need about 68 points. They overrun the 40-wide label and fit
      // the 90-wide one.
      l->setLineBreakMode(LineBreakMode::Clip);
      root->addSubview(l);
    }
    button->setBackgroundColor(Color::blue());
    button->setTitle("确定", ControlState::Normal);
    root->addSubview(button);
    box->setBackgroundColor(kYellow);
    box->layer().setCornerRadius(10);
    box->layer().setBorderWidth(4);
    box->layer().setBorderColor(Color::red());
    box->layer().setMasksToBounds(true);
    inner->setBackgroundColor(Color::green());
    box->addSubview(inner);
    root->addSubview(box);
  }
};

// The pixel at a point of the screen rendered at scale 2.
Image::Pixel at(const Image& image, double x, double y) {
  // Half a point is the finest step at this scale: 110.5 becomes pixel 221, and the cast cuts off
  // anything finer.
  return image.pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
}

// The limit of 110 lets softened glyph edges count as dark. The button's blue does not, since its
// blue channel is full.
bool isDark(const Image::Pixel& p) { return p.a > 200 && p.r < 110 && p.g < 110 && p.b < 110; }

// Counts in pixels at scale 2. The far edges are left out, so areas that touch do not count a
// pixel twice.
int darkPixels(const Image& image, Rect area) {
  int n = 0;
  for (int y = static_cast<int>(area.minY() * 2); y < static_cast<int>(area.maxY() * 2); ++y)
    for (int x = static_cast<int>(area.minX() * 2); x < static_cast<int>(area.maxX() * 2); ++x)
      if (isDark(image.pixelAt(x, y))) ++n;
  return n;
}

TEST(ViewRendererTest, RendersAScreenToPngWithBordersCornersAndText) {
  Screen screen;
  testsupport::TempFolder folder;
  const std::string path = folder.file("screen.png");
  // Goes through a file so that writing and reading the PNG are covered too; scale 2 turns 200 by
  // 150 points into 400 by 300 pixels.
  ASSERT_TRUE(renderToPNG(*screen.root, path, 2));
  const auto image = Image::fromFile(path);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->pixelWidth(), 400);
  ASSERT_EQ(image->pixelHeight(), 300);

  const Image::Pixel white{255, 255, 255, 255};
  const Image::Pixel red{255, 0, 0, 255};
  const Image::Pixel green{0, 255, 0, 255};
  const Image::Pixel blue{0, 0, 255, 255};
  const Image::Pixel yellow{255, 255, 0, 255};
  struct Case {
    const char* why;
    Point p;
    Image::Pixel want;
  };
  // The box spans 110 to 190 and 60 to 140, with its 4-point border inside. (112, 80) lies under
  // both border and subview, so red proves the border is on top. (110.5, 60.5) is about 13.4 from
  // the corner's centre at (120, 70), beyond the radius of 10, so the white root shows through.
  const Case cases[] = {
      {"root background", {195, 55}, white},
      {"button background", {12, 62}, blue},
      {"border along the top edge", {150, 61.5}, red},
      {"border along the bottom edge", {150, 138.5}, red},
      {"border lies above the subviews", {112, 80}, red},
      {"box background", {150, 100}, yellow},
      {"subview inside the box", {125, 75}, green},
      {"rounded corner masks the subview", {110.5, 60.5}, white},
      {"subview part outside the box is clipped", {105, 58}, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Image::Pixel got = at(*image, c.p.x, c.p.y);
    EXPECT_EQ(got, c.want) << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
  }

  // Only lower bounds are given for drawn text, because the exact number of dark pixels depends on
  // the font in use.
  EXPECT_GT(darkPixels(*image, Rect(100, 10, 90, 30)), 150) << "the Chinese text is drawn";
  EXPECT_GT(darkPixels(*image, Rect(10, 10, 40, 30)), 80) << "the clipped label draws inside";
  // The area starts half a point past the clipped label's edge at 50 and stops at 99.5, just
  // before the full label at 100.
  EXPECT_EQ(darkPixels(*image, Rect(50.5, 0, 49, 50)), 0) << "nothing is drawn outside the label";
  EXPECT_EQ(darkPixels(*image, Rect(0, 0, 200, 9.5)), 0);

  // Steps of half a point visit each pixel once within an area that lies wholly inside the blue
  // button.
  int whiteTitle = 0;
  for (double x = 30; x < 70; x += 0.5)
    for (double y = 65; y < 85; y += 0.5) {
      const Image::Pixel p = at(*image, x, y);
      if (p.r > 200 && p.g > 200 && p.b > 200) ++whiteTitle;
    }
  EXPECT_GT(whiteTitle, 30) << "the button's white title is drawn over its background";
}

TEST(ViewRendererTest, RecordsTheDrawingOrder) {
  Screen screen;
  RecordingContext context;
  drawViewTree(*screen.root, context);
  using K = RecordingContext::Kind;
  std::vector<K> kinds;
  for (const auto& op : context.operations()) kinds.push_back(op.kind);
  // root: background, own clip; each label: own clip, text; button: background,
  // own clip, title label (clip, text); box: background, mask, own clip, inner
  // (background, own clip), border last.
  const std::vector<K> want = {K::FillRect, K::Clip,     K::Clip, K::Text, K::Clip,     K::Text,
                               K::FillRect, K::Clip,     K::Clip, K::Text, K::FillRect, K::Clip,
                               K::Clip,     K::FillRect, K::Clip, K::StrokeRect};
  EXPECT_EQ(kinds, want);
  const auto& border = context.operations().back();
  // A stroke spreads equally to both sides of its path, so the path is moved in by half the width:
  // 110 + 2 = 112, 80 - 4 = 76, and the radius 10 - 2 = 8. The painted border then covers exactly
  // the outer 4 points.
  EXPECT_EQ(border.rect, Rect(112, 62, 76, 76)) << "the border lies inside the bounds";
  EXPECT_EQ(border.lineWidth, 4);
  EXPECT_EQ(border.cornerRadius, 8);
  EXPECT_EQ(context.texts(), (std::vector<std::string>{"系统提示", "系统提示", "确定"}));
  EXPECT_FALSE(screen.box->needsDisplay()) << "drawn views are no longer marked";
}

TEST(ViewRendererTest, HiddenViewsAreSkippedAndAlphaMultiplies) {
  auto root = View::create(Rect(0, 0, 100, 100));
  auto half = View::create(Rect(0, 0, 50, 50));
  half->setAlpha(0.5);
  auto quarter = View::create(Rect(0, 0, 10, 10));
  quarter->setAlpha(0.5);
  quarter->setBackgroundColor(Color::red());
  auto hidden = View::create(Rect(0, 0, 10, 10));
  hidden->setHidden(true);
  hidden->setBackgroundColor(Color::blue());
  root->addSubview(half);
  half->addSubview(quarter);
  root->addSubview(hidden);
  RecordingContext context;
  drawViewTree(*root, context);
  // The parent has no background and the hidden view is skipped, so the one fill is the inner
  // view's. Its alpha is 0.5 * 0.5, which a double holds exactly.
  const auto fills = context.operationsOf(RecordingContext::Kind::FillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, Color::red());
  EXPECT_EQ(fills[0].alpha, 0.25);

  // A view without a size has no pixels to render, so the result is null and not an empty image.
  auto empty = View::create();
  EXPECT_EQ(renderToImage(*empty, 2), nullptr);
}

// Counts its drawing passes.
class DrawProbe : public View {
 public:
  QMX_VIEW(DrawProbe, View)
  mutable int draws = 0;
  // Drawing is const, which is why the counter is mutable.
  void drawRect(Context&, const Rect&) const override { ++draws; }

 protected:
  DrawProbe() = default;
};

TEST(ViewRendererTest, ViewsOutOfAClippingAncestorsSightAreNotDrawn) {
  // A clipping list 100 points high, scrolled to 200, holding 50 rows of 40 points.
  auto root = View::create(Rect(0, 0, 100, 200));
  auto list = View::create<ScrollView>(Rect(0, 50, 100, 100));
  list->layer().setMasksToBounds(true);
  root->addSubview(list);
  std::vector<std::shared_ptr<DrawProbe>> rows;
  for (int i = 0; i < 50; ++i) {
    rows.push_back(View::create<DrawProbe>(Rect(0, i * 40, 100, 40)));
    list->addSubview(rows.back());
  }
  // Out of sight but not clipping: its subview reaches back into the list's sight.
  auto far = View::create(Rect(0, 1000, 10, 10));
  // 1000 - 780 = 220, which is within the 200 to 300 the list shows. Skipping a whole branch
  // because its top view is out of sight would lose this one.
  auto reachingBack = View::create<DrawProbe>(Rect(0, -780, 10, 10));
  far->addSubview(reachingBack);
  list->addSubview(far);
  // Scaled: what it shows is no longer a rectangle of its frame.
  auto turned = View::create<DrawProbe>(Rect(0, 1500, 10, 10));
  // The plain frame at 1500 is far out of sight, yet one draw is expected below: a transformed
  // view may not be skipped on the strength of its frame.
  turned->setTransform(AffineTransform::scale(200, 200));
  list->addSubview(turned);
  list->setContentOffset({0, 200});

  RecordingContext context;
  drawViewTree(*root, context);
  std::vector<int> drawn;
  for (int i = 0; i < 50; ++i)
    if (rows[static_cast<size_t>(i)]->draws > 0) drawn.push_back(i);
  // Rows 5 to 7 are in sight; row 4 ends on its top edge (a shared edge may carry an
  // anti-aliased pixel); the other 46 are skipped.
  EXPECT_EQ(drawn, (std::vector<int>{4, 5, 6, 7}));
  // Exactly one draw each, so neither view is missed or drawn twice in a pass.
  EXPECT_EQ(reachingBack->draws, 1);
  EXPECT_EQ(turned->draws, 1);

  // Nothing clips: everything is drawn.
  list->layer().setMasksToBounds(false);
  drawViewTree(*root, context);
  // Rows 4 to 7 have now been drawn in both passes and the rest only in this one, so the check is
  // for at least one.
  for (const auto& row : rows) EXPECT_GE(row->draws, 1);
}

}  // namespace
}  // namespace platform
