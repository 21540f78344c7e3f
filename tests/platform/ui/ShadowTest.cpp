/*
 * Checks shadows at two levels: the drawing operations recorded for a view tree, and the pixels of
 * a rendered picture. Layer shadows come from opacity, colour, masking, path, corner radius,
 * offset and blur radius together, and a table of cases varies these against the one expected
 * operation. Label shadows are a separate feature, a second drawing of the text beneath the first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {
namespace {

using Kind = RecordingContext::Kind;

TEST(ShadowTest, LayerShadowIsDrawnUnderTheViewAsSet) {
  struct Case {
    const char* why;
    double opacity;
    std::optional<Color> colour;
    bool masks;
    std::optional<Rect> path;
    double cornerRadius;
    bool drawn;
    Rect rect;  // in the parent's coordinates (the view sits at 10, 20)
    Color colourDrawn;
    double cornerDrawn;
  };
  const Color red = Color::rgba(1, 0, 0, 0.8);
  // The drawn alpha is the colour's alpha times the opacity held to at most 1: 0.8 * 0.5 gives
  // 0.4, while an opacity of 3 leaves 0.8. The offset (3, -4) moves the view's origin from (10,
  // 20) to (13, 16). A path replaces the size and drops the rounding, so its corner is 0 although
  // the layer has 4.
  const Case cases[] = {
      {"no opacity: nothing", 0, Color::black(), false, std::nullopt, 0, false, {}, {}, 0},
      {"no colour: nothing", 1, std::nullopt, false, std::nullopt, 0, false, {}, {}, 0},
      {"masking to bounds clips it away", 1, Color::black(), true, std::nullopt, 0, false, {}, {}, 0},
      {"the bounds, moved by the offset, rounded like the view", 0.5, red, false, std::nullopt, 4, true,
       Rect(13, 16, 50, 30), Color::rgba(1, 0, 0, 0.4), 4},
      {"the path instead of the bounds, never rounded", 1, Color::black(), false, Rect(0, 0, 1024, 33), 4, true,
       Rect(13, 16, 1024, 33), Color::black(), 0},
      {"an opacity above 1 counts as 1", 3, red, false, std::nullopt, 0, true, Rect(13, 16, 50, 30), red, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto root = View::create(Rect(0, 0, 200, 100));
    auto view = View::create(Rect(10, 20, 50, 30));
    view->setBackgroundColor(Color::whiteColor());
    root->addSubview(view);
    Layer& layer = view->layer();
    layer.setShadowOpacity(c.opacity);
    layer.setShadowColor(c.colour);
    layer.setMasksToBounds(c.masks);
    layer.setShadowPath(c.path);
    layer.setCornerRadius(c.cornerRadius);
    layer.setShadowOffset({3, -4});
    layer.setShadowRadius(6);

    RecordingContext context;
    drawViewTree(*root, context);
    const auto shadows = context.operationsOf(Kind::Shadow);
    if (!c.drawn) {
      EXPECT_TRUE(shadows.empty());
      // The checks below index the first shadow, so cases that draw none must stop here.
      continue;
    }
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0].rect, c.rect);
    EXPECT_EQ(shadows[0].color, c.colourDrawn);
    EXPECT_DOUBLE_EQ(shadows[0].blur, 6);
    EXPECT_DOUBLE_EQ(shadows[0].cornerRadius, c.cornerDrawn);
    // Under the view's own background.
    const auto& ops = context.operations();
    // Both positions start one past the last operation, meaning not found. The background is told
    // from other fills by the view's rectangle in root coordinates.
    size_t shadowAt = ops.size();
    size_t backgroundAt = ops.size();
    for (size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].kind == Kind::Shadow) shadowAt = i;
      if (ops[i].kind == Kind::FillRect && ops[i].rect == Rect(10, 20, 50, 30)) backgroundAt = i;
    }
    EXPECT_LT(shadowAt, backgroundAt);
  }
}

// View and root are both white and the offset is zero, so a darker pixel can come from the shadow
// alone. The view covers x 30 to 70: x = 28 and x = 25 lie just outside its left edge, and x = 10
// is 20 points away, past the reach of a radius of 6. At scale 1 a pixel is a point.
TEST(ShadowTest, ShadowDarkensAroundTheViewAndFadesOut) {
  auto root = View::create(Rect(0, 0, 100, 100));
  root->setBackgroundColor(Color::whiteColor());
  auto view = View::create(Rect(30, 30, 40, 40));
  view->setBackgroundColor(Color::whiteColor());
  view->layer().setShadowColor(Color::black());
  view->layer().setShadowOpacity(1);
  view->layer().setShadowOffset({0, 0});
  view->layer().setShadowRadius(6);
  root->addSubview(view);

  const auto picture = renderToImage(*root, 1);
  ASSERT_TRUE(picture);
  const auto grey = [&](int x, int y) { return static_cast<int>(picture->pixelAt(x, y).r); };
  EXPECT_EQ(grey(50, 50), 255);           // the view covers its own shadow
  EXPECT_EQ(grey(10, 50), 255);           // beyond the soft band
  EXPECT_LT(grey(28, 50), grey(25, 50));  // darker nearer the edge
  EXPECT_LT(grey(25, 50), 255);
  EXPECT_GT(grey(28, 50), 0);             // soft, not solid
}

TEST(ShadowTest, LabelDrawsItsTextShadowFirstAtTheOffset) {
  auto label = View::create<Label>(Rect(0, 0, 100, 20));
  label->setText("卖出");
  label->setTextColor(Color::whiteColor());
  RecordingContext plain;
  drawViewTree(*label, plain);
  ASSERT_EQ(plain.operationsOf(Kind::Text).size(), 1u);
  // Drawn once without a shadow to learn where the text falls, so the test needs no knowledge of
  // font metrics. The label has a default offset already, yet without a colour it draws its text
  // just once.
  const Rect textRect = plain.operationsOf(Kind::Text)[0].rect;

  EXPECT_EQ(label->shadowOffset(), (Size{0, -1}));
  label->setShadowColor(Color::white(0, 0.5));
  label->setShadowOffset({0, 1});
  RecordingContext shadowed;
  drawViewTree(*label, shadowed);
  const auto texts = shadowed.operationsOf(Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  // Operations are listed in drawing order, so the shadow at index 0 lies beneath the real text at
  // index 1, which keeps its place.
  EXPECT_EQ(texts[0].rect, textRect.offsetBy(0, 1));
  EXPECT_EQ(texts[0].color, Color::white(0, 0.5));
  EXPECT_EQ(texts[1].rect, textRect);
  EXPECT_EQ(texts[1].color, Color::whiteColor());
  EXPECT_EQ(texts[0].text, "卖出");
}

}  // namespace
}  // namespace platform
