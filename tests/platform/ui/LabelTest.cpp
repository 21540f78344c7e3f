/*
 * Checks a label's size, the place of its text, its shrinking and its redraw requests. The fixture
 * puts a fixed measurer in force before a label is made, so the expected rectangles can be worked
 * out by hand, and drawing goes through a recording context whose text operations are compared.
 * The last test changes a label that has already been drawn and expects the same drawing as from
 * one that had not been.
 */
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {
namespace {

// Fixed metrics: at 10 points a character is 5 wide and a line 12 high.
class LabelTest : public ::testing::Test {
 protected:
  TextMeasurer::Scope fixed_{std::make_shared<FixedTextMeasurer>()};

  std::shared_ptr<Label> label(Rect frame, std::string text, int lines) {
    auto l = View::create<Label>(frame);
    l->setFont(Font::systemFont(10));
    l->setText(std::move(text));
    l->setNumberOfLines(lines);
    return l;
  }
};

TEST_F(LabelTest, SizeThatFitsByLines) {
  EXPECT_EQ(label({}, "hello world", 1)->sizeThatFits({30, 0}), (Size{55, 12})) << "one line never wraps";
  // Six characters fit in 30, so the text breaks at the space: "hello" is 5 * 5 = 25 wide and two
  // lines are 24 high.
  EXPECT_EQ(label({}, "hello world", 0)->sizeThatFits({30, 0}), (Size{25, 24}));
  // Two characters fit in 10, so the four words would take four lines, 48 high; the limit of two
  // gives 24.
  EXPECT_EQ(label({}, "aa bb cc dd", 2)->sizeThatFits({10, 0}), (Size{10, 24})) << "at most two lines";
  EXPECT_EQ(label({}, "", 0)->sizeThatFits({30, 0}), (Size{0, 0}));
  auto l = label(Rect(5, 5, 1, 1), "abc", 1);
  l->sizeToFit();
  EXPECT_EQ(l->frame(), Rect(5, 5, 15, 12));
}

TEST_F(LabelTest, DrawsItsTextCentredVertically) {
  auto l = label(Rect(0, 0, 100, 40), "系统提示", 1);
  l->setTextColor(Color::red());
  l->setTextAlignment(TextAlignment::Center);
  RecordingContext context;
  drawViewTree(*l, context);
  const auto texts = context.operationsOf(RecordingContext::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "系统提示");
  // The top is (40 - 12) / 2 = 14. The rectangle keeps the label's full width because centring
  // across is left to the alignment in the style.
  EXPECT_EQ(texts[0].rect, Rect(0, 14, 100, 12));
  EXPECT_EQ(texts[0].style.color, Color::red());
  EXPECT_EQ(texts[0].style.alignment, TextAlignment::Center);
  EXPECT_EQ(texts[0].style.numberOfLines, 1);

  l->setNumberOfLines(0);
  l->setText("hello world again");  // three lines at width 30
  l->setFrame(Rect(0, 0, 30, 30));
  // Three lines need 36 and the bounds have 30, so two are kept, 24 high, with (30 - 24) / 2 = 3
  // above them.
  EXPECT_EQ(l->textRectForBounds(l->bounds()), Rect(0, 3, 30, 24)) << "whole lines that fit the bounds";
}

TEST_F(LabelTest, OneLineHigherThanTheLabelStaysCentredAndClipped) {
  // A 12-high line in a label 8 high: drawn from the label's top it would sink by 2 and lose
  // its lower part; centred, it overflows by 2 above and below, clipped to the label.
  auto l = label(Rect(10, 20, 100, 8), "系统提示", 1);
  RecordingContext context;
  drawViewTree(*l, context);
  const auto texts = context.operationsOf(RecordingContext::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rect, Rect(0, -2, 100, 12));
  EXPECT_EQ(texts[0].clip, Rect(0, 0, 100, 8));
  EXPECT_EQ(l->textRectForBounds(Rect(0, 0, 100, 4)), Rect(0, -4, 100, 12));
}

TEST_F(LabelTest, ShrinksOneLineToFitWhenAsked) {
  auto l = label(Rect(0, 0, 50, 20), "abcdefghijklmnopqrst", 1);  // 100 wide at 10 points
  EXPECT_EQ(l->drawnFont().pointSize(), 10);
  l->setAdjustsFontSizeToFitWidth(true);
  // The width must go from 100 to 50, so 10 points become 5; the factor of 0.8 set next stops the
  // shrinking at 8.
  EXPECT_EQ(l->drawnFont().pointSize(), 5);
  l->setMinimumScaleFactor(0.8);
  EXPECT_EQ(l->drawnFont().pointSize(), 8);
  EXPECT_FALSE(l->isUserInteractionEnabled()) << "labels let touches pass";
}

TEST_F(LabelTest, SettersCompareBeforeRedrawing) {
  auto l = label(Rect(0, 0, 50, 20), "abc", 1);
  l->clearNeedsDisplay();
  l->setText("abc");
  l->setFont(Font::systemFont(10));
  EXPECT_FALSE(l->needsDisplay());
  l->setText("abd");
  EXPECT_TRUE(l->needsDisplay());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A label keeps what its last drawing measured: whatever changes after a drawing, the
// next one is the drawing of a label made afresh with the new values.
TEST_F(LabelTest, DrawsAsANewLabelAfterEachChange) {
  struct Change {
    const char* why;
    std::function<void(Label&)> apply;
  };
  const Change changes[] = {
      {"a longer text shrinks more", [](Label& l) { l.setText("a much longer text"); }},
      {"a larger font", [](Label& l) { l.setFont(Font::systemFont(14)); }},
      {"a narrower frame", [](Label& l) { l.setFrame(Rect(0, 0, 30, 20)); }},
      {"a lower frame", [](Label& l) { l.setFrame(Rect(0, 0, 60, 8)); }},
      {"moved bounds", [](Label& l) { l.setBounds(Rect(4, 3, 60, 20)); }},
      {"a floor to the shrinking", [](Label& l) { l.setMinimumScaleFactor(0.9); }},
      {"no shrinking", [](Label& l) { l.setAdjustsFontSizeToFitWidth(false); }},
      {"two lines", [](Label& l) { l.setNumberOfLines(2); }},
      {"another measurer", [](Label&) { TextMeasurer::install(std::make_shared<FixedTextMeasurer>(0.7, 1.5)); }},
  };
  const auto drawn = [](Label& l) {
    RecordingContext context;
    drawViewTree(l, context);
    return context.operationsOf(RecordingContext::Kind::Text);
  };
  const auto make = [this] {
    // Fifteen characters are 75 wide at 10 points, so the text starts out shrunk by 60/75 = 0.8
    // and a kept measurement has something to get wrong.
    auto l = label(Rect(0, 0, 60, 20), "a text too wide", 1);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.why);
    // One change installs another measurer globally; this scope puts the present one back at the
    // end of the turn, so later entries start from the fixture's metrics.
    TextMeasurer::Scope restore(TextMeasurer::current());
    auto kept = make();
    // This first drawing makes the label measure and keep its result. Without it both labels would
    // be drawn for the first time below and a stale measurement could not show.
    drawn(*kept);
    c.apply(*kept);
    auto fresh = make();
    c.apply(*fresh);
    const auto a = drawn(*kept);
    const auto b = drawn(*fresh);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].rect, b[i].rect);
      EXPECT_EQ(a[i].style, b[i].style);
      EXPECT_EQ(a[i].text, b[i].text);
    }
  }
}

}  // namespace
}  // namespace platform
