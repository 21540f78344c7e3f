// The message box as the application restyles it and as it ends: the style keys of
// "qmxMsgBoxSetProperties:" read through what the box draws into a recording context, and
// the stop report of an animation that ends a box.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/Vantel/foundation/MessageBoxFixture.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::RecordingContext;
using Kind = RecordingContext::Kind;

// Adding and removing the hook must use exactly this string, colon included, or the removal would
// miss it.
constexpr std::string_view kStyleHook = "qmxMsgBoxSetProperties:";

// Extends the box fixture with a replaceable style, a ready-made box and a replay of its drawing,
// so that a test can compare what a style asks for with what is really painted.
class QMXUIMessageBoxStyleTest : public MessageBoxFixture {
 protected:
  void TearDown() override {
    // The hook is registered for the class in a shared registry. Left there, it would restyle the
    // boxes of later tests.
    platform::MethodRegistry::shared().removeMethod(QMXUIMessageBox::staticClassName(), std::string(kStyleHook));
    MessageBoxFixture::TearDown();
  }

  // Installs a style for boxes opened afterwards. The entries are copied into the handler, so it
  // does not depend on the caller's map when a box asks for its style. Values are passed as text,
  // numbers and colours included, and the box has to parse them.
  static void useStyle(const std::map<std::string, std::string>& entries) {
    platform::MethodRegistry::shared().addMethod(QMXUIMessageBox::staticClassName(), std::string(kStyleHook),
                                                 [entries](platform::Object&, const std::any&, const std::any&) {
                                                   platform::Dictionary style;
                                                   for (const auto& [key, value] : entries)
                                                     style.set(key, platform::Value(value));
                                                   return std::any(platform::Value(style));
                                                 });
  }

  // Text and buttons are set before showForView, so the layout already sees them. With null as the
  // parent the box goes into the key window, so there must be one by then.
  std::shared_ptr<QMXUIMessageBox> show(int32_t type = 1) {
    auto box = QMXUIMessageBox::initWithFrame(Rect(0, 0, 320, 568), type, {});
    box->setM_nsTitle("Notice");
    box->setM_nsContent("abc");
    box->setButtonText("确定", "取消");
    box->showForView(nullptr, false);
    return box;
  }

  // What the box draws, in the box's own coordinates: the band offset taken out again.
  static void draw(const QMXUIMessageBox& box, RecordingContext& context) {
    // The visible band is centred in a taller view. A band 174 high in a view 568 high starts at
    // 284 - 87 = 197, so moving the context up by 197 puts its top at 0 and the expected
    // rectangles need no offset.
    context.translate(0, -(box.bounds().height() / 2 - std::round(static_cast<float>(box.m_fBoxHeight() / 2))));
    box.drawRect(context, box.bounds());
  }

  // Components such as 212 / 255 are not exact in binary, so colours reached by different
  // arithmetic are compared with a tolerance.
  static bool near(const Color& a, const Color& b) {
    return std::abs(a.redComponent() - b.redComponent()) < 1e-6 &&
           std::abs(a.greenComponent() - b.greenComponent()) < 1e-6 &&
           std::abs(a.blueComponent() - b.blueComponent()) < 1e-6 &&
           std::abs(a.alpha() - b.alpha()) < 1e-6;
  }
};

TEST_F(QMXUIMessageBoxStyleTest, StyleKeysReachTheLayoutAndTheDrawing) {
  enum Align { Left, Centre, Right };
  // A row states the full expected result and not just the property its key is about, so a key
  // that disturbs some other property fails as well.
  struct Case {
    const char* why;
    std::map<std::string, std::string> style;
    double margin;
    Align align;
    double radius;
    bool lineUnderTitle;
    std::optional<Color> band;  // the title band's fill, which the outline then takes
    Color panel;
  };
  // The panel fill to expect whenever the style gives no usable colour.
  const Color grey(212 / 255.0, 212 / 255.0, 212 / 255.0, 1);
  const Case cases[] = {
      {"no style", {}, 0, Left, 5, true, std::nullopt, grey},
      {"empty values are ignored",
       {{"qmxMsgBoxXMargin", ""}, {"qmxMsgBoxTitleAlignment", ""}, {"qmxMsgBoxCornRadius", ""},
        {"qmxMsgBoxTitleBackColor", ""}, {"qmxMsgBoxSepLinePos", ""}, {"qmxMsgBoxBackColor", ""}},
       0, Left, 5, true, std::nullopt, grey},
      {"margin widens the text area", {{"qmxMsgBoxXMargin", "12"}}, 12, Left, 5, true, std::nullopt, grey},
      {"centred title in any letter case", {{"qmxMsgBoxTitleAlignment", "CENTER"}}, 0, Centre, 5, true, std::nullopt,
       grey},
      {"right-aligned title", {{"qmxMsgBoxTitleAlignment", "Right"}}, 0, Right, 5, true, std::nullopt, grey},
      {"an unknown alignment is left", {{"qmxMsgBoxTitleAlignment", "middle"}}, 0, Left, 5, true, std::nullopt, grey},
      {"corner radius", {{"qmxMsgBoxCornRadius", "12"}}, 0, Left, 12, true, std::nullopt, grey},
      {"a radius of 0 becomes 5", {{"qmxMsgBoxCornRadius", "0"}}, 0, Left, 5, true, std::nullopt, grey},
      {"panel colour", {{"qmxMsgBoxBackColor", "100,110,120"}}, 0, Left, 5, true, std::nullopt,
       Color(100 / 255.0, 110 / 255.0, 120 / 255.0, 1)},
      {"title band colour, alpha reset to 1",
       {{"qmxMsgBoxTitleBackColor", "10,20,30"}, {"qmxMsgBoxBackColor", "100,110,120,0.5"}}, 0, Left, 5, true,
       Color(10 / 255.0, 20 / 255.0, 30 / 255.0, 1), Color(100 / 255.0, 110 / 255.0, 120 / 255.0, 0.5)},
      {"title band with its own alpha", {{"qmxMsgBoxTitleBackColor", "10,20,30,0.25"}}, 0, Left, 5, true,
       Color(10 / 255.0, 20 / 255.0, 30 / 255.0, 0.25), grey},
      {"separator at the bottom: no line and no band",
       {{"qmxMsgBoxSepLinePos", "BOTTOM"}, {"qmxMsgBoxTitleBackColor", "10,20,30"}}, 0, Left, 5, false, std::nullopt,
       grey},
      {"any other separator position keeps the line", {{"qmxMsgBoxSepLinePos", "top"}}, 0, Left, 5, true,
       std::nullopt, grey},
  };
  // Where a centred or right-aligned title starts depends on its width, so the title is measured
  // here with the font the box is expected to use.
  const platform::Font titleFont = platform::Font::named(g_nsFontNameBold.get(), 22);
  const platform::Size title = platform::TextMeasurer::current()->sizeOfLine("Notice", titleFont);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A box left open by the previous row would stack with the next one, so every row starts from
    // an empty state and a fresh key window.
    clearAll();
    makeKeyWindow();
    // The old hook goes first, so that the row without a style really runs without one.
    platform::MethodRegistry::shared().removeMethod(QMXUIMessageBox::staticClassName(), std::string(kStyleHook));
    if (!c.style.empty()) useStyle(c.style);
    auto box = show();
    const double width = box->bounds().width();

    // Layout: the text area grows by the margin on each side; the one button stays centred
    // on the same area.
    const Rect text = box->m_pTextView()->frame();
    // With a margin of 12 in a box 320 wide, the text starts at 29 and is 320 - 34 - 24 = 262
    // wide.
    EXPECT_EQ(text.minX(), 17 + c.margin);
    EXPECT_EQ(text.width(), width - 34 - 2 * c.margin);
    // The margin is the same on both sides and so cancels out: at a width of 320 the button starts
    // at 17 + 83 = 100 in each row.
    EXPECT_EQ(box->buttonOK()->frame().minX(), 17 + (width - 34 - 120) / 2);

    RecordingContext context;
    draw(*box, context);
    const auto clips = context.operationsOf(Kind::Clip);
    ASSERT_EQ(clips.size(), 1u);
    // The clip is the panel's shape, 15 points in from the left, right and top edges, and 36 lower
    // than the box height.
    EXPECT_EQ(clips[0].rect, Rect(15, 15, width - 30, box->m_fBoxHeight() - 6 - 30));
    EXPECT_EQ(clips[0].cornerRadius, c.radius);

    const auto texts = context.operationsOf(Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Notice");
    // Left and right, the title keeps 12 points from the panel's edge (15 points in).
    const double x = c.align == Left ? 27 : c.align == Centre ? (width - title.width) / 2 : width - title.width - 27;
    // In a box 320 wide, a title 80 wide would start at 27 on the left, at 120 centred and at 213
    // on the right.
    EXPECT_DOUBLE_EQ(texts[0].rect.minX(), x);

    const auto lines = context.operationsOf(Kind::Line);
    if (c.lineUnderTitle) {
      ASSERT_EQ(lines.size(), 1u);
      // A line has no height of its own. It lies at y = 64, exactly where the title band ends.
      EXPECT_EQ(lines[0].rect, Rect(0, 64, width, 0));
    } else {
      EXPECT_TRUE(lines.empty());
    }

    const auto fills = context.operationsOf(Kind::FillRect);
    // Fills are recorded in drawing order: the panel first, then the band over it. The bottom
    // separator row sets a band colour and still expects one fill.
    ASSERT_EQ(fills.size(), c.band ? 2u : 1u);
    EXPECT_TRUE(near(fills[0].color, c.panel)) << "panel";
    if (c.band) {
      EXPECT_EQ(fills[1].rect, Rect(0, 0, width, 64));
      EXPECT_TRUE(near(fills[1].color, *c.band)) << "band";
    }
    const auto strokes = context.operationsOf(Kind::StrokeRect);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].lineWidth, 4);
    EXPECT_EQ(strokes[0].cornerRadius, c.radius);
    // The outline follows the band only when a band is drawn. In the bottom separator row it falls
    // back to the panel's grey, although a band colour was given.
    EXPECT_TRUE(near(strokes[0].color, c.band.value_or(c.panel))) << "outline";
  }
}

TEST_F(QMXUIMessageBoxStyleTest, AnAnimationThatEndsABoxRemovesItAndItsDimmingView) {
  const int32_t savedLevel = g_qmxLogLevel.load();
  // Only the bit with value 4 is raised; the other log bits keep their state, and the saved level
  // is put back at the end of the test.
  g_qmxLogLevel = savedLevel | 4;

  // The only box: its dimming view goes with it.
  auto only = show();
  const auto dimming = window_->viewWithTag(QMXUIMessageBox::kDimmingViewTag);
  ASSERT_TRUE(dimming);
  testing::internal::CaptureStderr();
  // The stop report is delivered by hand, so the test needs no running animation and no waiting.
  only->animationDidStop("dismiss", true, nullptr);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("MessageBox = animationDidStop"), std::string::npos) << console;
  EXPECT_TRUE(only->bDismiss());
  EXPECT_EQ(only->superview(), nullptr);
  EXPECT_EQ(dimming->superview(), nullptr);
  EXPECT_EQ(QMXMessageBoxCount, 1) << "the count is the closing path's, not the animation's";

  // Under a second open box the dimming view stays for the box still shown.
  clearAll();
  makeKeyWindow();
  auto first = show();
  auto second = show(3);
  // The first half left the count at 1, so 2 is reached only because clearAll has reset it.
  ASSERT_EQ(QMXMessageBoxCount, 2);
  const auto shared = window_->viewWithTag(QMXUIMessageBox::kDimmingViewTag);
  // This time the animation is reported as unfinished. The box is removed all the same, so the
  // flag does not decide it.
  first->animationDidStop("dismiss", false, nullptr);
  EXPECT_TRUE(first->bDismiss());
  EXPECT_EQ(first->superview(), nullptr);
  // The first box brought this view in, so its removal is the very case in which the second box
  // could lose its dimming.
  EXPECT_EQ(window_->viewWithTag(QMXUIMessageBox::kDimmingViewTag), shared);
  EXPECT_EQ(second->superview(), window_);

  // Without the trace bit nothing is written.
  g_qmxLogLevel = savedLevel & ~4;
  testing::internal::CaptureStderr();
  second->animationDidStop("dismiss", true, nullptr);
  // Only the trace text is searched for, since other code may write to the same stream.
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("animationDidStop"), std::string::npos);
  g_qmxLogLevel = savedLevel;
}

TEST_F(QMXUIMessageBoxStyleTest, TheBoxKeepsItsTurnWhenTheDeviceTurns) {
  auto box = show();
  // Transform and frame are taken before the turn, so a layout redone for the new orientation
  // would show up as a difference below.
  const auto transform = box->transform();
  const Rect frame = box->frame();
  platform::Environment e = platform::Environment::current();
  e.statusBarOrientation = platform::InterfaceOrientation::LandscapeLeft;
  platform::Environment::setCurrent(e);
  // The environment already reports landscape when the handler is called, and the handler is
  // called directly instead of through a posted notification.
  box->deviceOrientationChanged(platform::Notification{});
  EXPECT_EQ(box->transform(), transform);
  EXPECT_EQ(box->frame(), frame);
  EXPECT_FALSE(box->isHidden());
  EXPECT_FALSE(box->bDismiss());
}

}  // namespace
