/*
 * Drives a two-state button through taps, values, reloads, drawing and a helper from outside, and
 * checks what title, font, colour and background are left. The change of state is the hub: the
 * look of a state is applied when the switch is set to it, so the tests set a colour or mode
 * first, change the state and only then look. The fixture's recorder is the delegate and logs
 * reports as checked:tag:value, which lets a test compare content and number in one go.
 */
#include "Vantel/forms/qmxUISwitch.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/Vantel/forms/ChoiceFixture.h"

namespace {

using formstest::CheckRecorder;
using platform::ControlState;
using Log = std::vector<std::string>;

class qmxUISwitchTest : public formstest::ChoiceFixture {
 protected:
  // The delegate is attached after the property string has been applied, so the log holds nothing
  // from the construction. The tag 3 is what turns up in the middle of each log entry.
  std::shared_ptr<qmxUISwitch> control(const std::string& property) {
    auto s = qmxUISwitch::initWithProperty(property);
    s->setTag(3);
    s->setQmxdelegate(checks);
    window->addSubview(s);
    return s;
  }
  // Held by the fixture, so the recorder lives through the whole test whatever kind of reference
  // the switch keeps.
  std::shared_ptr<CheckRecorder> checks = std::make_shared<CheckRecorder>();
};

TEST_F(qmxUISwitchTest, TapsToggleTheSwitchTypeAndCheckTheRadioType) {
  struct Case {
    const char* why;
    const char* property;
    std::vector<const char*> values;  // after each of three taps
  };
  const Case cases[] = {
      {"switch type toggles", "type=switch|rect=0,100,100,30", {"1", "0", "1"}},
      {"no type is the switch type", "rect=0,100,100,30", {"1", "0", "1"}},
      {"radio type only checks", "type=radio|rect=0,100,100,30", {"1", "1", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto s = control(c.property);
    // The recorder is shared by all the cases, so entries of the previous switch have to go first.
    checks->log.clear();
    int changes = 0;
    s->addAction([&](platform::Control&) { ++changes; }, platform::ControlEvent::ValueChanged);
    Log want;
    for (const char* v : c.values) {
      tapView(*s);
      EXPECT_EQ(s->getqmxUIBaseViewValue(), std::optional<std::string>(v));
      // For the switch type the three taps add up to checked:3:1, checked:3:0, checked:3:1; for
      // the radio type the first entry comes three times.
      want.push_back(std::string("checked:3:") + v);
    }
    EXPECT_EQ(checks->log, want) << "every tap reports once, also to the same state";
    // ValueChanged fires on every tap too, even when a radio switch that is already checked stays
    // checked.
    EXPECT_EQ(changes, 3);
    // The next case puts its switch at the same place, so this one has to leave the window or it
    // could take part in the next taps.
    s->removeFromSuperview();
  }
}

TEST_F(qmxUISwitchTest, EachStateShowsItsTitleFontAndColour) {
  auto s = control("notitle=自选|font=14");
  // Setting the colour does not repaint the state on show: the title is still white below and
  // turns grey only after the switch has been checked and unchecked.
  s->setPUnCheckedColor(platform::Color(0.5, 0.5, 0.5));
  EXPECT_EQ(s->currentTitle(), "自选");
  EXPECT_EQ(s->font().pointSize(), 14);
  EXPECT_EQ(s->titleColorForState(ControlState::Normal), platform::Color::whiteColor()) << "unchecked is white at first";
  s->setChecked(true);
  EXPECT_EQ(s->currentTitle(), "自选") << "the checked title follows notitle";
  // The font key counts for the unchecked state only. Checked, the title is 16 points in the bold
  // font, and unchecking brings the 14 back.
  EXPECT_EQ(s->font().pointSize(), 16);
  EXPECT_EQ(s->font().fontName(), g_nsFontNameBold.get());
  s->setChecked(false);
  EXPECT_EQ(s->font().pointSize(), 14);
  EXPECT_EQ(s->titleColorForState(ControlState::Normal), platform::Color(0.5, 0.5, 0.5));
  // From here the unchecked state has no title of its own, so unchecking at the end has nothing to
  // put in place of the checked one.
  s->setNotitle(std::nullopt);
  s->setYestitle(std::string("选中"));
  s->setChecked(true);
  EXPECT_EQ(s->currentTitle(), "选中");
  s->setChecked(false);
  EXPECT_EQ(s->currentTitle(), "选中") << "no title keeps the previous one";
}

TEST_F(qmxUISwitchTest, AReloadKeepsWhatTheStringDoesNotName) {
  auto s = control("title=x|text=1|tag=9|checkdata=1|font=12");
  EXPECT_EQ(s->getqmxUIBaseViewValue(), std::optional<std::string>("1"));
  s->setProperty("title=y");
  EXPECT_EQ(s->getqmxUIBaseViewValue(), std::optional<std::string>("1"));
  EXPECT_EQ(s->qmxtagcode(), std::optional<std::string>("9"));
  EXPECT_TRUE(s->qmxcheckdate());
  EXPECT_EQ(s->fontSize(), 12);
  for (const char* v : {"0", "yes", "", "1 "}) {
    // Back to checked before each value, so that every one of them has to clear the state itself.
    // Only the exact text 1 checks: even a 1 with a space after it counts as 0.
    s->setqmxUIBaseViewValue(std::string("1"));
    s->setqmxUIBaseViewValue(std::string(v));
    EXPECT_EQ(s->getqmxUIBaseViewValue(), std::optional<std::string>("0")) << v;
  }
  s->setqmxUIBaseViewValue(std::nullopt);
  EXPECT_FALSE(s->checked());
  // checkdata=1 makes a visible, unchecked switch fail the data check; hiding it lets the same
  // state pass.
  EXPECT_FALSE(s->onCheckdata());
  s->setHidden(true);
  EXPECT_TRUE(s->onCheckdata());
}

TEST_F(qmxUISwitchTest, StateImagesBecomeBackgroundsOrPatternsInUnderlineMode) {
  writeImage("on.png", 10, 10);
  writeImage("off.png", 10, 10);
  auto s = control("yesimage=on.png|noimage=off.png");
  EXPECT_NE(s->backgroundImageForState(ControlState::Normal), nullptr);
  EXPECT_EQ(s->backgroundImageForState(ControlState::Normal), s->noImage());
  s->setChecked(true);
  EXPECT_EQ(s->backgroundImageForState(ControlState::Normal), s->yesImage());
  s->setBUnderLine(true);
  // The switch is checked already, but setting the state again applies its look anew, and now in
  // underline mode the image ends up as a pattern in the background colour.
  s->setChecked(true);
  ASSERT_TRUE(s->backgroundColor());
  EXPECT_TRUE(s->backgroundColor()->patternImage());
}

TEST_F(qmxUISwitchTest, UnderlineRunsUnderTheCheckedTitle) {
  auto s = control("title=行情|rect=0,0,100,30|font=14");
  s->setBUnderLine(true);
  s->setNsUnderLineColor("255,0,0");
  s->setChecked(true);
  // The title label needs its frame before the measuring below, which uses the frame's width and
  // height as limits.
  s->layoutIfNeeded();
  const auto& label = *s->titleLabel();
  const platform::Size size = platform::TextMeasurer::current()->sizeWrapped(
      "行情", label.font(), label.frame().width(), label.lineBreakMode(), label.frame().height());
  platform::RecordingContext context;
  s->drawRect(context, s->bounds());
  const auto lines = context.operationsOf(platform::RecordingContext::Kind::Line);
  ASSERT_EQ(lines.size(), 1u);
  // The line is as wide as the title, centred, and lies on the lower edge of a title centred in
  // the height. A title of 28 by 16 would give a line from x 36 to 64 at y 23.
  EXPECT_DOUBLE_EQ(lines[0].rect.minX(), (100 - size.width) / 2);
  EXPECT_DOUBLE_EQ(lines[0].rect.width(), size.width);
  EXPECT_DOUBLE_EQ(lines[0].rect.minY(), (30 + size.height) / 2);
  EXPECT_DOUBLE_EQ(lines[0].rect.height(), 0);
  EXPECT_EQ(lines[0].color, platform::Color(1, 0, 0));
  EXPECT_EQ(lines[0].lineWidth, 2);
  s->setChecked(false);
  // A fresh context, because the first one still holds the line of the checked state.
  platform::RecordingContext unchecked;
  s->drawRect(unchecked, s->bounds());
  EXPECT_TRUE(unchecked.operationsOf(platform::RecordingContext::Kind::Line).empty());
}

TEST_F(qmxUISwitchTest, AnOwnersActionRunsBesideTheToggle) {
  auto s = control("rect=0,100,100,30");
  auto owner = std::make_shared<platform::Object>();
  int pages = 0;
  // Actions are named by text, so the owner needs a method registered under that name for the tap
  // to reach the lambda.
  platform::MethodRegistry::shared().addMethod(*owner, "onPage:", [&](platform::Object&, const std::any&, const std::any&) {
    ++pages;
    return std::any();
  });
  EXPECT_EQ(s->qmxtarget().get(), s.get());
  EXPECT_EQ(s->qmxaction(), "checkboxButton:");
  // The reported target and action change to the owner's, yet the switch's own toggle stays
  // connected, as the single tap below shows by doing both.
  s->addTarget(owner, "onPage:", platform::ControlEvent::TouchUpInside);
  EXPECT_EQ(s->qmxtarget(), owner);
  EXPECT_EQ(s->qmxaction(), "onPage:");
  tapView(*s);
  EXPECT_EQ(pages, 1);
  EXPECT_TRUE(s->checked());
}

}  // namespace

namespace {

// The page bar and the function bar colour their switches with the base services' helper:
// the colour becomes the checked colour, so the next state change keeps it.
TEST_F(qmxUISwitchTest, BaseServicesTitleColourHelperSetsTheCheckedColour) {
  auto s = platform::View::create<qmxUISwitch>(platform::Rect(0, 0, 80, 40));
  window->addSubview(s);
  const platform::Color red(1, 0, 0);
  s->setChecked(true);
  // Passed as a plain button, so nothing in the call itself tells the helper that this is a
  // switch.
  setQmxTitleColor(static_cast<platform::Button&>(*s), red);
  EXPECT_EQ(s->pNormalColor(), red);
  EXPECT_EQ(s->titleColorForState(ControlState::Highlighted), red);
  // The helper's colour belongs to the checked state alone, so unchecking has to show the other
  // colour.
  s->setChecked(false);
  EXPECT_EQ(s->titleColorForState(ControlState::Normal), s->pUnCheckedColor());
  s->setChecked(true);
  EXPECT_EQ(s->titleColorForState(ControlState::Normal), red) << "checking again shows the helper's colour";
  EXPECT_EQ(s->titleLabel()->textColor(), red);

  // Any other button keeps the plain helper: both states, nothing more.
  auto plain = platform::Button::buttonWithType(platform::ButtonType::Custom);
  setQmxTitleColor(*plain, red);
  EXPECT_EQ(plain->titleColorForState(ControlState::Normal), red);
  EXPECT_EQ(plain->titleColorForState(ControlState::Highlighted), red);
}

}  // namespace
