/*
 * Checks how a text view sizes, scrolls, styles and draws its text. Most tests use fixed metrics,
 * so line breaks and rectangles can be worked out by hand and compared exactly. Drawing is checked
 * twice: once as recorded operations, and once as real pixels, where only rough counts of coloured
 * pixels can be expected.
 */
#include "platform/ui/TextView.h"

#include <gtest/gtest.h>

#include "platform/ui/CairoContext.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {
namespace {

// Fixed metrics: at 10 points a character is 5 wide and a line 12 high. With the
// default padding of 5 on each side a 110-wide view lays text out 100 wide.
class TextViewTest : public ::testing::Test {
 protected:
  TextMeasurer::Scope fixed_{std::make_shared<FixedTextMeasurer>()};

  std::shared_ptr<TextView> textView(Rect frame, std::string text) {
    auto v = View::create<TextView>(frame);
    v->setFont(Font::systemFont(10));
    v->setText(std::move(text));
    return v;
  }
};

TEST_F(TextViewTest, ContentSizeFollowsTextFontInsetsAndWidth) {
  // Twenty characters fit on a line, so four words (19 characters) go on the first and two on the
  // second. The height is 2 * 12 plus insets of 8 above and below, which also put the text
  // rectangle at y 8.
  auto v = textView(Rect(0, 0, 110, 40), "aaaa aaaa aaaa aaaa aaaa aaaa");  // 29 chars: 2 lines of 100
  EXPECT_EQ(v->contentSize(), (Size{110, 24 + 16}));
  EXPECT_EQ(v->textRect(), Rect(5, 8, 100, 24));

  // Ten characters fit now, so each line holds two words.
  v->setFrame(Rect(0, 0, 60, 40));  // 50 wide: 3 lines
  EXPECT_EQ(v->contentSize(), (Size{60, 36 + 16}));

  // The insets give back the 16 points of height, but the side padding of 5 stays. The text is
  // still 50 wide and still takes three lines.
  v->setTextContainerInset({0, 0, 0, 0});
  EXPECT_EQ(v->contentSize(), (Size{60, 36}));

  v->setFont(Font::systemFont(20));  // 10 per char, 24 per line, 5 chars per line: 6 lines
  EXPECT_EQ(v->contentSize(), (Size{60, 6 * 24}));

  v->setText("");
  EXPECT_EQ(v->contentSize(), (Size{60, 24})) << "an empty text still has one line";
  // The height passed in is no limit: with 0 the answer is still one full line of 24.
  EXPECT_EQ(v->sizeThatFits({200, 0}), (Size{200, 24}));
}

TEST_F(TextViewTest, ScrollsByItsContentOffset) {
  auto v = textView(Rect(0, 0, 110, 20), "aaaa aaaa aaaa aaaa aaaa aaaa");
  v->setContentInset({-8, 0, 0, 0});
  // The new offset can be read as soon as the call returns, even when animated; the animation
  // shows only in the flag.
  v->setContentOffset({0, 12}, true);
  EXPECT_EQ(v->contentOffset(), (Point{0, 12}));
  EXPECT_TRUE(v->lastOffsetAnimated());
  EXPECT_EQ(v->frame(), Rect(0, 0, 110, 20)) << "scrolling moves the content, not the view";
}

TEST_F(TextViewTest, AttributedTextFillsTheViewsFontAndColour) {
  auto v = textView(Rect(0, 0, 110, 40), "pay 100 now");
  v->setTextColor(Color::blue());
  AttributedString copy = v->attributedText();
  // Nothing was styled by hand, so the view's own font and colour are filled in over one run.
  ASSERT_EQ(copy.runs().size(), 1u);
  EXPECT_EQ(copy.runs()[0].attributes.font, Font::systemFont(10));
  EXPECT_EQ(copy.runs()[0].attributes.foregroundColor, Color::blue());

  // "100" covers 4 to 6, so index 5 below falls inside the red run and index 0 outside it.
  copy.addAttributes({std::nullopt, Color::red(), std::nullopt}, copy.rangeOfString("100"));
  v->setAttributedText(copy);
  EXPECT_EQ(v->text(), "pay 100 now");
  EXPECT_EQ(v->textColor(), Color::blue()) << "the first character's colour";
  EXPECT_EQ(v->attributedText().attributesAt(5).foregroundColor, Color::red());
  EXPECT_EQ(v->attributedText().attributesAt(0).foregroundColor, Color::blue());

  v->setTextColor(Color::green());  // the whole text, as the platform does
  EXPECT_EQ(v->attributedText().attributesAt(5).foregroundColor, Color::green());
  // Plain text replaces the runs along with the characters.
  v->setText("plain");
  EXPECT_EQ(v->attributedText().runs().size(), 1u);
}

TEST_F(TextViewTest, DrawsItsTextInsideTheInsets) {
  auto v = textView(Rect(0, 0, 110, 40), "系统提示");
  v->setTextAlignment(TextAlignment::Center);
  v->setTextColor(Color::red());
  RecordingContext context;
  drawViewTree(*v, context);
  const auto texts = context.operationsOf(RecordingContext::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "系统提示");
  // The rectangle spans the full 100 points of layout width although four characters need less,
  // because centring is left to the style. Its height is the one line of 12, not the view's 40.
  EXPECT_EQ(texts[0].rect, Rect(5, 8, 100, 12));
  EXPECT_EQ(texts[0].style.alignment, TextAlignment::Center);
  EXPECT_EQ(texts[0].style.color, Color::red());
  EXPECT_EQ(texts[0].style.lineBreakMode, LineBreakMode::WordWrap);
}

// Drawn for real: the coloured run shows in its colour, the rest in the view's.
TEST(TextViewDrawingTest, PaintsTheRunsOfAnAttributedText) {
  // Made without the fixture, so no fixed metrics are installed and real fonts are measured and
  // drawn.
  auto v = View::create<TextView>(Rect(0, 0, 200, 60));
  v->setFont(Font::systemFont(24));
  v->setText("IIII IIII");
  AttributedString text = v->attributedText();
  // The space is at index 4, so this range is exactly the second "IIII".
  text.addAttributes({std::nullopt, Color::red(), std::nullopt}, {5, 4});
  v->setAttributedText(text);
  CairoContext context(v->bounds().size, 1);
  drawViewTree(*v, context);
  const auto image = context.image();
  ASSERT_TRUE(image);
  int red = 0;
  int black = 0;
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      const Image::Pixel p = image->pixelAt(x, y);
      // A pixel nothing was drawn on can have zero in all its channels and would pass the black
      // test below, so faint pixels are dropped first.
      if (p.a < 200) continue;
      if (p.r > 200 && p.g < 60 && p.b < 60) ++red;
      if (p.r < 60 && p.g < 60 && p.b < 60) ++black;
    }
  }
  EXPECT_GT(red, 20);
  EXPECT_GT(black, 20);
}

TEST_F(TextViewTest, KeepsItsEditingFlagsAndDelegate) {
  auto v = textView({}, "x");
  EXPECT_TRUE(v->isEditable());
  v->setEditable(false);
  EXPECT_FALSE(v->isEditable());
  auto delegate = std::make_shared<TextViewDelegate>();
  v->setDelegate(delegate);
  EXPECT_EQ(v->delegate(), delegate);
  // This was the only owner, so the view must hold the delegate weakly and report null once it is
  // gone.
  delegate.reset();
  EXPECT_EQ(v->delegate(), nullptr) << "not retained";
}

}  // namespace
}  // namespace platform
