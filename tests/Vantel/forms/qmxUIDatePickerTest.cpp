/*
 * Drives a date panel through its wheel and its two buttons with simulated touches, and compares
 * what the delegate hears and the wheel shows as Shanghai time. Dates enter through setCurDate or
 * a turned column and leave through the delegate. The panel takes the moment it is made as its
 * upper limit, so a manual clock holds the time still. Application windows and the skin number are
 * shared state that the tests put back.
 */
#include "Vantel/forms/qmxUIDatePicker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxUIDatePickerZone.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Window.h"
#include "tests/Vantel/forms/FormsFixture.h"
#include "tests/support/ManualClock.h"

namespace {

using platform::Date;
using platform::Rect;

// Every reported date as Shanghai "yyyyMMdd HH:mm".
class Chooser : public qmxUIDatePickerDelegate {
 public:
  std::vector<std::string> log;
  void qmxUIDatePicker_selectDate(qmxUIDatePicker&, Date date) override {
    log.push_back(platform::DateFormat("yyyyMMdd HH:mm", qmxDatePickerTimeZone()).format(date));
  }
};

class qmxUIDatePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::View::create<platform::Window>();
    window->makeKeyAndVisible();
  }
  // The application object is shared, so a window left in it would still be there for the next
  // test.
  void TearDown() override { platform::Application::shared()->removeAllWindows(); }

  // The text must match the pattern exactly, since the parse result is dereferenced unchecked.
  Date shanghai(const char* text) { return *platform::DateFormat("yyyyMMdd HH:mm", qmxDatePickerTimeZone()).parse(text); }
  std::string shown(const qmxUIDatePicker& panel) {
    return platform::DateFormat("yyyyMMdd HH:mm", qmxDatePickerTimeZone()).format(panel.qmxDatePicker()->date());
  }
  // The layout pass at the end gives the wheel and buttons their final places before a test aims
  // touches at them.
  std::shared_ptr<qmxUIDatePicker> panelOnScreen(const Rect& frame, bool buttons) {
    auto panel = qmxUIDatePicker::init();
    window->addSubview(panel);
    panel->setFrame(frame);
    if (buttons) panel->setShowBtn(true);
    panel->setQmxdelegate(chooser);
    window->layoutIfNeeded();
    return panel;
  }
  // The user turns a column of the wheel by `rows` rows (positive: later rows).
  void turn(qmxUIDatePicker& panel, int64_t column, int64_t rows) {
    const auto& wheel = panel.qmxDatePicker()->pickerView();
    wheel->layoutIfNeeded();
    const Rect r = wheel->rectForComponent(column);
    const platform::Point start = wheel->convertPointTo(platform::Point{r.midX(), r.midY()}, nullptr);
    // Later rows lie further down, so the finger has to move up to reach them: two rows forward is
    // a drag of minus two row heights.
    const double dy = -static_cast<double>(rows) * wheel->rowSizeForComponent(column).height;
    window->sendTouch(platform::TouchPhase::Began, start);
    window->sendTouch(platform::TouchPhase::Moved, platform::Point{start.x, start.y + dy});
    // The finger lifts exactly where it last moved to, so the drag covers whole rows.
    window->sendTouch(platform::TouchPhase::Ended, platform::Point{start.x, start.y + dy});
  }
  void tap(const platform::View& view) {
    // Touches are given in window coordinates, so the view's middle is converted first.
    const Rect r = view.convertRectTo(view.bounds(), window.get());
    window->tap(platform::Point{r.midX(), r.midY()});
  }

  testsupport::ManualClock clock;  // now: 2023-11-15 06:13:20 in Shanghai
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
};

TEST_F(qmxUIDatePickerTest, ButtonsShareTheWidthInThreeGapsBelowTheWheel) {
  struct Case {
    const char* why;
    bool pad;
    Rect frame;
    bool setFlagFirst;  // setBShowBtn before the frame instead of setShowBtn after it
    bool show;
    Rect wheel, sure, cancel;
  };
  // Showing the buttons takes 40 from the wheel's height: 300 becomes 260, and the buttons start 5
  // below it at 265. Two buttons of 80 leave 160 of a 320 width, and a third of that, cut to 53,
  // is each gap, so the second starts at 53 + 80 + 53 = 186. On the tablet (768 - 160) / 3 is cut
  // to 202, and the second starts at 484.
  const Case cases[] = {
      {"phone panel 300 high", false, Rect(0, 268, 320, 300), false, true, Rect(0, 0, 320, 260),
       Rect(53, 265, 80, 30), Rect(186, 265, 80, 30)},
      {"flag set before the frame", false, Rect(0, 268, 320, 300), true, true, Rect(0, 0, 320, 260),
       Rect(53, 265, 80, 30), Rect(186, 265, 80, 30)},
      {"no buttons: the wheel fills the panel", false, Rect(0, 268, 320, 300), false, false, Rect(0, 0, 320, 300),
       Rect(), Rect()},
      {"tablet", true, Rect(0, 600, 768, 400), false, true, Rect(0, 0, 768, 360), Rect(202, 365, 80, 30),
       Rect(484, 365, 80, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The device setting must be in force while the panel is made and laid out, and it ends with
    // this pass of the loop.
    platform::Environment::Scope device(formstest::device(c.pad));
    auto panel = qmxUIDatePicker::init();
    if (c.setFlagFirst) panel->setBShowBtn(c.show);
    panel->setFrame(c.frame);
    if (!c.setFlagFirst && c.show) panel->setShowBtn(true);
    EXPECT_EQ(panel->qmxDatePicker()->frame(), c.wheel);
    // The buttons exist in either case; without the flag they are only hidden.
    EXPECT_EQ(panel->surebutton()->isHidden(), !c.show);
    EXPECT_EQ(panel->cancelbutton()->isHidden(), !c.show);
    if (c.show) {
      EXPECT_EQ(panel->surebutton()->frame(), c.sure);
      EXPECT_EQ(panel->cancelbutton()->frame(), c.cancel);
    }
    EXPECT_EQ(panel->surebutton()->titleForState(platform::ControlState::Normal), "确 定");
    EXPECT_EQ(panel->cancelbutton()->titleForState(platform::ControlState::Normal), "返 回");
  }
}

TEST_F(qmxUIDatePickerTest, TurningTheWheelReportsEachNewShanghaiDateAtOnce) {
  auto panel = panelOnScreen(Rect(0, 268, 320, 300), false);
  EXPECT_EQ(panel->qmxDatePicker()->datePickerMode(), platform::DatePickerMode::Date);
  EXPECT_EQ(panel->qmxDatePicker()->locale(), "zh_Hans_CN");
  // Setting the date from code is not reported; the expected log holds just the two turns that
  // follow.
  panel->setCurDate(shanghai("20230301 09:30"));
  // Two days on from 1 March gives 3 March, then one month back gives 3 February. The time of day,
  // 09:30, survives both turns.
  turn(*panel, 2, 2);   // the day column
  turn(*panel, 1, -1);  // the month column
  EXPECT_EQ(chooser->log, (std::vector<std::string>{"20230303 09:30", "20230203 09:30"}));
}

TEST_F(qmxUIDatePickerTest, ConfirmReportsTheWheelsDateAndBackHidesThePanelSilently) {
  auto panel = panelOnScreen(Rect(0, 268, 320, 300), true);
  panel->setCurDate(shanghai("20200229 12:00"));
  tap(*panel->surebutton());
  // A second tap with an unmoved wheel reports the same date again.
  tap(*panel->surebutton());
  EXPECT_EQ(chooser->log, (std::vector<std::string>{"20200229 12:00", "20200229 12:00"}));
  EXPECT_FALSE(panel->isHidden());
  tap(*panel->cancelbutton());
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(chooser->log.size(), 2u);
}

TEST_F(qmxUIDatePickerTest, TheWheelOffersDatesFrom1970UpToWhenThePanelWasMade) {
  auto panel = panelOnScreen(Rect(0, 268, 320, 216), false);
  // The clock now stands at 18 November while the panel's limit stays at 15 November 06:13, the
  // moment it was made.
  clock.advance(86400 * 3);  // later moments are not offered, even once they have come
  struct Case {
    const char* why;
    std::optional<Date> set;
    const char* want;
  };
  // Dates outside the range are pulled to its nearer end. The lower end is the start of 1970 in
  // UTC, which is 08:00 in Shanghai, and nullopt asks for the clock's 18 November and so ends at
  // the upper limit.
  const Case cases[] = {
      {"a day in range", shanghai("20100615 10:00"), "20100615 10:00"},
      {"after the panel was made", shanghai("20231201 10:00"), "20231115 06:13"},
      {"before 1970", Date{-86400.0 * 10}, "19700101 08:00"},
      {"none: the current moment, within the limit", std::nullopt, "20231115 06:13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    panel->setCurDate(c.set);
    EXPECT_EQ(shown(*panel), c.want);
  }
  // Turning the wheel past the limit stops at it.
  panel->setCurDate(shanghai("20231113 10:00"));
  // Five days on from 13 November would be the 18th. The wheel settles on the limit itself,
  // including its 06:13 in place of 10:00, and reports that once.
  turn(*panel, 2, 5);
  EXPECT_EQ(chooser->log, (std::vector<std::string>{"20231115 06:13"}));
  EXPECT_EQ(shown(*panel), "20231115 06:13");
}

TEST_F(qmxUIDatePickerTest, ThePanelKeepsItsDelegateUntilReplaced) {
  auto panel = panelOnScreen(Rect(0, 268, 320, 300), true);
  std::weak_ptr<Chooser> held = chooser;
  // With the fixture's own reference gone, the panel holds the last one, so the object living on
  // shows that the panel owns its delegate.
  chooser.reset();
  ASSERT_FALSE(held.expired());
  tap(*panel->surebutton());
  EXPECT_EQ(held.lock()->log.size(), 1u);
  panel->setQmxdelegate(nullptr);
  EXPECT_TRUE(held.expired());
  tap(*panel->surebutton());  // no delegate: nothing to tell, nothing breaks
}

TEST_F(qmxUIDatePickerTest, APanelMadeWithItsFrameAloneIsOnlyTheDimmedBackground) {
  // This way of making the panel creates neither wheel nor buttons, so each setter called below
  // has to cope with their absence.
  auto panel = qmxUIDatePicker::initWithFrame(Rect(0, 0, 320, 300));
  panel->setQmxdelegate(chooser);
  panel->setShowBtn(true);
  panel->setCurDate(std::nullopt);
  panel->shouldDatePickerChanged();
  EXPECT_EQ(panel->qmxDatePicker(), nullptr);
  EXPECT_EQ(panel->surebutton(), nullptr);
  EXPECT_TRUE(panel->subviews().empty());
  // White level 0 at alpha 0.3 is black at 30 percent.
  EXPECT_EQ(panel->backgroundColor(), platform::Color::white(0, 0.3));
  EXPECT_TRUE(chooser->log.empty());
}

}  // namespace

namespace {

TEST_F(qmxUIDatePickerTest, TheWheelFollowsTheSkin) {
  // The skin number is a global, so its value is kept here and put back after the loop.
  const int saved = g_nSkinType.load();
  struct Case {
    int32_t skin;
    const char* face;
    const char* text;
  };
  const Case cases[] = {{0, "48,48,48", "255,255,255"}, {1, "249,249,249", "34,34,34"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    g_nSkinType = c.skin;
    // The panel is made after the skin number is set, so each pass gets a panel created under its
    // own skin.
    auto panel = qmxUIDatePicker::init();
    ASSERT_NE(panel->qmxDatePicker(), nullptr);
    EXPECT_EQ(panel->qmxDatePicker()->backgroundColor(), std::optional<platform::Color>(colorWithQmxRGBStr(c.face)));
    EXPECT_EQ(panel->qmxDatePicker()->pickerView()->textColor(), std::optional<platform::Color>(colorWithQmxRGBStr(c.text)));
  }
  g_nSkinType = saved;
}

}  // namespace
