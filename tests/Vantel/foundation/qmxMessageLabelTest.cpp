/*
 * Shows message toasts on a key window under a manual clock and checks where the text box lands,
 * how it looks and when it goes away. Most tests go through the fixture's show(), which calls the
 * free function with a style map; one builds the toast directly and applies styles step by step. A
 * toast and its dimming view are checked separately, because the dimming view is found by tag on
 * the window and may belong to another toast. Time moves through clock_, so a test must advance
 * past a toast's life before it shows the next one on a clean window.
 */
#include "Vantel/foundation/qmxMessageLabel.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::TextAlignment;
using platform::View;

// The expected boxes rest on this size: 375 wide less 34 on either side gives the 307-point box.
platform::Environment phone375() {
  platform::Environment e;
  e.screenSize = {375, 667};
  e.statusBarHeight = 20;
  return e;
}

// Every character 8 points wide and every line 16 high at size 16, so the content area's
// 307 points take 38 characters a line.
const platform::Font kFont16 = platform::Font::named("HelveticaNeue", 16);

class qmxMessageLabelTest : public ::testing::Test {
 protected:
  // The window has to be key before a toast is shown, since the tests expect the toast as its
  // direct subview.
  void SetUp() override {
    key_ = View::create<platform::Window>();
    key_->makeKeyAndVisible();
  }
  // The application object is shared between tests, so a window left here would still be listed in
  // the next one.
  void TearDown() override { platform::Application::shared()->removeAllWindows(); }

  // The style comes in by value, so adding the font leaves the caller's map alone. emplace keeps a
  // font that the case has already set, which the test with the tiny font needs.
  std::shared_ptr<qmxMessageLabel> show(const std::string& text, qmxMessageLabelAttributes attributes = {}) {
    attributes.emplace("qmxLabelContentFont", kFont16);
    return qmxAfxMessageLabelWithArrtibutes(text, &attributes);
  }
  bool onKeyWindow(const std::shared_ptr<View>& view) const { return view && view->superview() == key_; }
  // Looks up by tag, so it finds the dimming view whoever made it; pBackView() tells whether a
  // given toast did.
  std::shared_ptr<View> dimming() const { return key_->viewWithTag(qmxMessageLabel::kBackViewTag); }

  // Members are built before SetUp and destroyed after TearDown, so the window lives wholly under
  // this screen size and text measurer.
  platform::Environment::Scope env_{phone375()};
  platform::TextMeasurer::Scope measurer_{std::make_shared<platform::FixedTextMeasurer>(0.5, 1.0)};
  testsupport::ManualClock clock_;
  std::shared_ptr<platform::Window> key_;
};

TEST_F(qmxMessageLabelTest, BoxGrowsWithTheTextAndSitsByPosition) {
  struct Case {
    const char* why;
    std::string text;
    // 0 centres the box, 1 puts it low, 2 puts it high.
    int position;
    Rect box;
    TextAlignment alignment;
  };
  // The content area starts at 39 and is 563 high, so one centred line sits at 39 + (563 - 62) / 2
  // = 289.5, and the low one at 563 - 62 = 501 without the 39. 100 characters wrap to 3 measured
  // lines of 16, the 48 points named below; 193 wrap to 6.
  const Case cases[] = {
      {"one line, centred", "委托已提交", 0, Rect(34, 289.5, 307, 62), TextAlignment::Center},
      {"one line, low: measured from the toast's top", "委托已提交", 1, Rect(34, 501, 307, 62),
       TextAlignment::Center},
      {"one line, high", "委托已提交", 2, Rect(34, 83, 307, 62), TextAlignment::Center},
      {"48 points of text: 4 lines of 19", std::string(100, 'x'), 0, Rect(34, 39 + (563 - 76) / 2.0, 307, 76),
       TextAlignment::Left},
      {"six lines: 6 times 20, whatever the font", std::string(38 * 5 + 3, 'x'), 0,
       Rect(34, 39 + (563 - 120) / 2.0, 307, 120), TextAlignment::Left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto toast = show(c.text, {{"qmxLabelShowPosition", platform::Value(c.position)}});
    ASSERT_TRUE(onKeyWindow(toast));
    EXPECT_EQ(toast->frame(), Rect(0, 0, 375, 667));
    ASSERT_TRUE(toast->pLabel());
    EXPECT_EQ(toast->pLabel()->frame(), c.box);
    EXPECT_EQ(toast->pLabel()->textAlignment(), c.alignment);
    EXPECT_EQ(toast->pLabel()->text(), c.text);
    // Three seconds outlast the 2 s display and the fade, so the next case starts without this
    // toast or its dimming view.
    clock_.advance(3);
    EXPECT_FALSE(onKeyWindow(toast));
  }
}

TEST_F(qmxMessageLabelTest, DefaultToastLooksAndTimesAsGiven) {
  auto toast = qmxAfxMessageLabel("网络连接失败");
  ASSERT_TRUE(onKeyWindow(toast));
  auto box = toast->pLabel();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->frame().height(), 62);
  EXPECT_EQ(box->textAlignment(), TextAlignment::Center);
  EXPECT_EQ(box->backgroundColor(), Color::white(0.5));
  EXPECT_EQ(box->textColor(), Color::black());
  EXPECT_EQ(box->layer().cornerRadius(), 2.5);
  EXPECT_EQ(toast->layer().cornerRadius(), 2.5);
  // 14 is the default; this toast bypasses show(), which would have put in kFont16.
  EXPECT_EQ(box->font().pointSize(), 14);
  auto back = dimming();
  ASSERT_TRUE(back);
  EXPECT_EQ(back, toast->pBackView());
  EXPECT_EQ(back->backgroundColor(), Color::black().withAlpha(0.3));
  EXPECT_EQ(back->frame(), Rect(0, 0, 375, 667));
  // The toast lies above its dimming view, faded in.
  EXPECT_EQ(key_->subviews().back(), toast);
  EXPECT_EQ(toast->alpha(), 1);

  clock_.advance(1.99);
  EXPECT_TRUE(onKeyWindow(toast));
  EXPECT_TRUE(dimming());
  clock_.advance(0.01);  // the 2 s are up: the dimming goes at once, the toast fades
  EXPECT_FALSE(dimming());
  EXPECT_TRUE(onKeyWindow(toast));
  // The fade's end value is readable as soon as the fade starts. It stops at 0.1, so it is the
  // removal afterwards that makes the toast disappear.
  EXPECT_DOUBLE_EQ(toast->alpha(), 0.1);
  clock_.advance(0.2);
  EXPECT_FALSE(onKeyWindow(toast));
}

TEST_F(qmxMessageLabelTest, ATouchAnywhereClosesItEarly) {
  auto toast = show("已加入自选股");
  clock_.advance(0.7);
  // The point lies outside the text box, which spans 34 to 341 across and 289.5 to 351.5 down, so
  // the full-screen toast itself has to take the touch.
  key_->tap({20, 640});
  EXPECT_FALSE(dimming());
  EXPECT_TRUE(onKeyWindow(toast));
  clock_.advance(0.2);
  EXPECT_FALSE(onKeyWindow(toast));
  // The timer still runs its close later, on a toast that is gone.
  auto other = View::create();
  key_->addSubview(other);
  // The clock reaches 2.9 s, past the 2 s close that was still pending when the touch came. The
  // unrelated view must survive that second close.
  clock_.advance(2);
  EXPECT_FALSE(onKeyWindow(toast));
  EXPECT_EQ(key_->subviews().size(), 1u);
}

TEST_F(qmxMessageLabelTest, AlignmentFromTheStyle) {
  struct Case {
    const char* why;
    platform::Value alignment;
    std::string text;
    TextAlignment want;
  };
  // 0 does not force left: it leaves the choice to the line count. 80 characters at 38 a line make
  // 3 lines, hence left.
  const Case cases[] = {
      {"0 keeps centred for one line", 0, "一行", TextAlignment::Center},
      {"0 keeps left for several", 0, std::string(80, 'x'), TextAlignment::Left},
      {"2 right-aligns one line", 2, "一行", TextAlignment::Right},
      {"2 as text right-aligns several", "2", std::string(80, 'x'), TextAlignment::Right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto toast = show(c.text, {{"qmxLabelTextAligment", c.alignment}});
    ASSERT_TRUE(toast->pLabel());
    EXPECT_EQ(toast->pLabel()->textAlignment(), c.want);
    clock_.advance(3);
  }
}

TEST_F(qmxMessageLabelTest, StyleKeysSetTheirFieldsAndOtherTypesPassOver) {
  auto toast = View::create<qmxMessageLabel>(Rect(0, 0, 375, 667));
  EXPECT_EQ(toast->nTextAlignment(), -1);
  EXPECT_EQ(toast->fCornRadius(), 2.5f);
  EXPECT_EQ(toast->nShowPosition(), 0);
  toast->setArrtibuteForShow({});
  EXPECT_EQ(toast->pContentFont().pointSize(), 14);
  // Numbers may arrive as text: "6.5" becomes 6.5 and "1" becomes 1.
  toast->setArrtibuteForShow({{"qmxLabelContentFont", kFont16},
                              {"qmxLabelTextColor", Color::red()},
                              {"qmxLabelBackgroudnColor", Color::blue()},
                              {"qmxLabelCornRadius", platform::Value("6.5")},
                              {"qmxLabelShowPosition", 2},
                              {"qmxLabelTextAligment", std::string("1")}});
  EXPECT_EQ(toast->pContentFont(), kFont16);
  EXPECT_EQ(toast->pTextColor(), Color::red());
  EXPECT_EQ(toast->pBackColor(), Color::blue());
  EXPECT_EQ(toast->fCornRadius(), 6.5f);
  EXPECT_EQ(toast->nShowPosition(), 2);
  EXPECT_EQ(toast->nTextAlignment(), 1);
  // Exact keys only; a colour where a font belongs changes nothing.
  toast->setArrtibuteForShow({{"qmxlabelshowposition", 1}, {"qmxLabelContentFont", Color::red()}});
  // Still the 2 from the earlier call: a style changes the fields whose keys it holds and leaves
  // the others.
  EXPECT_EQ(toast->nShowPosition(), 2);
  EXPECT_EQ(toast->pContentFont(), kFont16);

  toast->setNsContent("风险提示");
  // The content is set first, as a toast without text is not shown. Even with a null view the
  // label gets built, at the same height of 83 as a high toast on the window.
  toast->ShowForView(nullptr);
  ASSERT_TRUE(toast->pLabel());
  EXPECT_EQ(toast->pLabel()->textColor(), Color::red());
  EXPECT_EQ(toast->pLabel()->backgroundColor(), Color::blue());
  EXPECT_EQ(toast->pLabel()->layer().cornerRadius(), 6.5);
  EXPECT_EQ(toast->pLabel()->frame().origin.y, 83);
}

TEST_F(qmxMessageLabelTest, AnOpenDimmingViewIsSharedAndItsMakerTakesItAway) {
  // A message box's dimming view: the toast uses it and makes none.
  auto boxDimming = View::create(key_->bounds());
  boxDimming->setTag(qmxMessageLabel::kBackViewTag);
  key_->addSubview(boxDimming);
  auto toast = show("请先登录");
  EXPECT_EQ(toast->pBackView(), nullptr);
  // Long enough for the toast to close; the borrowed dimming view must outlive it.
  clock_.advance(3);
  EXPECT_EQ(dimming(), boxDimming);
  boxDimming->removeFromSuperview();

  // Two toasts: the first makes the dimming view, its close takes it away for both.
  auto first = show("第一条");
  clock_.advance(1);
  auto second = show("第二条");
  EXPECT_EQ(second->pBackView(), nullptr);
  EXPECT_EQ(dimming(), first->pBackView());
  // Two seconds after the first toast and one after the second: the first closes and takes the
  // shared dimming view, while the second stays until its own 2 s are up.
  clock_.advance(1);
  EXPECT_FALSE(dimming());
  EXPECT_TRUE(onKeyWindow(second));
  clock_.advance(1.3);
  EXPECT_FALSE(onKeyWindow(second));
}

TEST_F(qmxMessageLabelTest, NothingIsShownWithoutTextOrWithAnUnknownOrientation) {
  auto empty = qmxAfxMessageLabel("");
  // The caller still gets an object, just one that was not put on a window.
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->superview(), nullptr);
  EXPECT_FALSE(dimming());

  platform::Environment odd = phone375();
  odd.statusBarOrientation = static_cast<platform::InterfaceOrientation>(0);
  // Overrides env_ until the end of this test; the text is not empty, so the orientation alone
  // keeps the toast away.
  platform::Environment::Scope scope(odd);
  auto toast = qmxAfxMessageLabel("有内容");
  EXPECT_EQ(toast->superview(), nullptr);
  EXPECT_FALSE(dimming());
}

// The line count divides by the whole-number line height; a font whose line is less than a
// point high counts it as one point rather than dividing by zero.
TEST_F(qmxMessageLabelTest, AFontOfLessThanAPointStillGetsABox) {
  const platform::Font tiny = platform::Font::named("HelveticaNeue", 0.5);  // lines half a point high
  struct Case {
    const char* why;
    std::string text;
    double height;
  };
  const Case cases[] = {
      {"one line", "tiny", 62},
      {"ten lines measure 5 points: 5 lines of the one-point minimum", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 5 * 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto toast = show(c.text, {{"qmxLabelContentFont", tiny}});
    ASSERT_TRUE(toast->pLabel());
    EXPECT_EQ(toast->pLabel()->frame().height(), c.height);
    clock_.advance(3);
  }
}

}  // namespace
