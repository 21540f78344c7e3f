/*
 * Drives the one shared status bar banner through its static calls and checks its text, place,
 * scrolling, closing and reports to the delegate. Each call reuses the same banner, so a later
 * message has to replace the earlier one's text, position, delegate and pending steps. The banner
 * lives in a window of its own above the application's, and touches outside its band must still
 * reach the view below. Closing starts a 0.4 s fade of the text and the window goes when that
 * ends, so tests advance the clock in two stages. The global navigation controller is shared state
 * too, and the fixture resets it around each test.
 */
#include "Vantel/foundation/qmxStatusBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "Kestrum/base/qmxUINavigationController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

namespace {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::View;

// Records what the banner reports.
class ClickRecorder : public platform::Object, public qmxStatusBarDelegate {
 public:
  // Counts instead of setting a flag, so that a tap reported twice would show.
  void qmxStatusBarClicked(const std::shared_ptr<platform::Object>& sender) override {
    ++clicks;
    lastSender = sender;
  }
  int clicks = 0;
  std::shared_ptr<platform::Object> lastSender;
};

// A view of the application below the banner that counts the touches it receives.
class TouchCounter : public View {
 public:
  QMX_VIEW(TouchCounter, View)
  int ended = 0;
  void touchesEnded(const platform::Touches&) override { ++ended; }

 protected:
  TouchCounter() = default;
};

const std::string kThreeLines = "first line\nsecond line\nthird line";

class qmxStatusBarTest : public ::testing::Test {
 protected:
  // Without a navigation controller a bottom banner measures from the window's bottom, so tests
  // start with none. The animation records are cleared last, after the windows have been set up.
  void SetUp() override {
    g_navigationController.reset();
    app_ = View::create<platform::Window>();
    below_ = View::create<TouchCounter>(app_->bounds());
    app_->addSubview(below_);
    app_->makeKeyAndVisible();
    platform::Animation::clearRecords();
  }
  void TearDown() override {
    // The shared banner outlives the test: close it and let the fade end.
    qmxStatusBar::dismiss();
    // One second covers the 0.4 s fade. clock_ is still alive here, so the fade's end can run
    // before the windows are removed.
    clock_.advance(1);
    g_navigationController.reset();
    platform::Application::shared()->removeAllWindows();
  }

  static std::shared_ptr<qmxStatusBar> bar() { return qmxStatusBar::sharedView(); }
  // The banner's window while it is listed by the application and not hidden.
  static std::shared_ptr<platform::Window> shownWindow() {
    for (const auto& w : platform::Application::shared()->visibleWindows())
      if (w->windowLevel() == platform::kWindowLevelStatusBar && bar()->isDescendantOf(w.get())) return w;
    return nullptr;
  }
  // A scroll step is the line height rounded down to whole points, while the label's own height
  // keeps the fraction.
  static double lineStep() { return std::floor(bar()->stringLabel()->font().lineHeight()); }
  static double offsetY() { return bar()->stringLabel()->contentOffset().y; }

  platform::Environment::Scope env_{platform::Environment{}};
  platform::TextMeasurer::Scope measurer_{std::make_shared<platform::FixedTextMeasurer>()};
  testsupport::ManualClock clock_;
  std::shared_ptr<platform::Window> app_;
  std::shared_ptr<TouchCounter> below_;
};

TEST_F(qmxStatusBarTest, EachLineStaysFiveSecondsAndTheBannerClosesAfterTheLast) {
  qmxStatusBar::qmxShowMessageInStatus(kThreeLines);
  auto window = shownWindow();
  ASSERT_TRUE(window);
  // Above the application, at the status bar's level, over the status bar's place.
  EXPECT_EQ(platform::Application::shared()->windows().back(), window);
  EXPECT_EQ(bar()->topBar()->frame(), Rect(0, 0, 320, 20));
  EXPECT_EQ(bar()->topBar()->backgroundColor(), Color::black());
  EXPECT_EQ(bar()->stringLabel()->textColor(), Color::rgba(191.0 / 255, 191.0 / 255, 191.0 / 255));
  EXPECT_EQ(bar()->stringLabel()->text(), kThreeLines);
  const double line = bar()->stringLabel()->font().lineHeight();
  // One line high and centred in the 20-point band, so of the three lines one is visible at a time
  // and scrolling brings up the next.
  EXPECT_EQ(bar()->stringLabel()->frame(), Rect(0, (20 - line) / 2, 320, line));

  // Steps fall due on the whole 5 s; each check looks a little after or before one.
  struct Step {
    double at;        // seconds since the show
    double lines;     // lines scrolled by then
  };
  // Three lines need two steps, at 5 s and 10 s; the third line then has its own 5 s before the
  // close at 15 s.
  const Step steps[] = {{4.9, 0}, {5.05, 1}, {9.9, 1}, {10.05, 2}, {14.9, 2}};
  double now = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    // The table holds times since the show but the clock takes differences: from 4.9 to 5.05 it
    // advances 0.15.
    clock_.advance(s.at - now);
    now = s.at;
    EXPECT_EQ(offsetY(), s.lines * lineStep());
    EXPECT_TRUE(shownWindow());
  }
  // At 15 s no full line is left: the text fades out over 0.4 s, then the window goes.
  clock_.advance(15.05 - now);
  EXPECT_EQ(offsetY(), 2 * lineStep());
  // The alpha reads 0 as soon as the fade starts, so the window's presence, not the alpha, tells
  // whether the close is finished.
  EXPECT_EQ(bar()->stringLabel()->alpha(), 0);
  EXPECT_TRUE(shownWindow());
  // Reaches 15.45 s, just past the end of the fade at 15.4 s.
  clock_.advance(0.4);
  EXPECT_FALSE(shownWindow());
  EXPECT_EQ(bar()->superview(), nullptr);
  // Nothing is left pending: the clock runs on without another step.
  clock_.advance(30);
  EXPECT_EQ(offsetY(), 2 * lineStep());
}

TEST_F(qmxStatusBarTest, PushTimeOutClosesWithoutTheDelegateAndATapReportsOnce) {
  // The banner's text is the alert inside aps. The other entries are not shown but must come back
  // unchanged through qmxUserInfo().
  const platform::Dictionary payload{
      {"aps", platform::Dictionary{{"alert", "新股申购今日开始"}, {"badge", 1}}}, {"id", "4711"}};
  auto recorder = std::make_shared<ClickRecorder>();

  // Left alone: closed after 3 s, the delegate never hears of it.
  qmxStatusBar::qmxShowPushInfoInStatusBar(payload, Color::blue(), Color::whiteColor(), 3, recorder, 0);
  EXPECT_EQ(bar()->stringLabel()->text(), "新股申购今日开始");
  EXPECT_EQ(bar()->qmxDelegate(), recorder);
  clock_.advance(2.9);
  EXPECT_TRUE(shownWindow());
  // At 3.05 s the time-out has started the close. The delegate is let go at that point, before the
  // fade ends, so nothing can be reported during it.
  clock_.advance(0.15);
  EXPECT_EQ(bar()->qmxDelegate(), nullptr);
  clock_.advance(0.4);
  EXPECT_FALSE(shownWindow());
  EXPECT_EQ(recorder->clicks, 0);

  // Tapped before the time-out: one report with the shared banner, which keeps the payload.
  qmxStatusBar::qmxShowPushInfoInStatusBar(payload, Color::blue(), Color::whiteColor(), 3, recorder, 0);
  clock_.advance(1);
  auto window = shownWindow();
  ASSERT_TRUE(window);
  // The point is inside the 320 by 20 band at the top.
  window->tap(Point(100, 10));
  EXPECT_EQ(recorder->clicks, 1);
  EXPECT_EQ(recorder->lastSender, bar());
  ASSERT_TRUE(bar()->qmxUserInfo());
  EXPECT_EQ(*bar()->qmxUserInfo(), payload);
  clock_.advance(0.45);
  EXPECT_FALSE(shownWindow());
  // Runs well past the 3 s at which the time-out was due, which must add no second report.
  clock_.advance(5);
  EXPECT_EQ(recorder->clicks, 1);
  EXPECT_EQ(below_->ended, 0);
}

TEST_F(qmxStatusBarTest, TouchesOutsideTheTextReachTheApplication) {
  qmxStatusBar::qmxShowMessageInStatus("行情连接已恢复");
  auto window = shownWindow();
  ASSERT_TRUE(window);
  // The banner's window covers the whole screen, yet outside the band its hit test answers with a
  // view from the application's window.
  EXPECT_EQ(window->hitTest(Point(160, 300)), below_);
  window->tap(Point(160, 300));
  EXPECT_EQ(below_->ended, 1);
  EXPECT_EQ(window->hitTest(Point(160, 10)), bar()->stringLabel());
}

TEST_F(qmxStatusBarTest, PushPayloadWithoutAlertShowsNothingButKeepsTheCallsSettings) {
  auto recorder = std::make_shared<ClickRecorder>();
  const platform::Dictionary payload{{"aps", platform::Dictionary{{"badge", 2}}}};
  // The payload has a badge but no alert. Delegate, position and payload are stored all the same,
  // though no window appears.
  qmxStatusBar::qmxShowPushInfoInStatusBar(payload, Color::blue(), Color::whiteColor(), 0, recorder, 1);
  EXPECT_FALSE(shownWindow());
  EXPECT_EQ(bar()->qmxDelegate(), recorder);
  EXPECT_EQ(bar()->nPosition(), 1);
  ASSERT_TRUE(bar()->qmxUserInfo());
  EXPECT_EQ(*bar()->qmxUserInfo(), payload);
}

TEST_F(qmxStatusBarTest, BottomBandSitsAtTheCurrentScreensBottomWithTheCloseButtonAbove) {
  struct Case {
    const char* why;
    const char* systemVersion;
    bool withScreen;
    double bandY;
  };
  // The bottom band is 35 high. The screen below starts at 64 and is 455 high, so it ends at 519
  // and the band at 484; before system 7 that becomes 504. Without a controller the 568-point
  // window gives 533.
  const Case cases[] = {
      {"screen bottom 519", "9.0", true, 519 - 35},
      {"before system 7 the screen sits 20 lower", "6.1", true, 519 - 35 + 20},
      {"no navigation controller: the window's bottom", "9.0", false, 568 - 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment env;
    env.systemVersion = c.systemVersion;
    platform::Environment::Scope scope(env);
    auto screen = platform::ViewController::create();
    screen->view()->setFrame(Rect(0, 64, 320, 455));
    auto nav = platform::NavigationController::withRoot(screen);
    // The controller is built in each case, but the banner can find it only through the global,
    // which stays empty in the last case.
    if (c.withScreen) g_navigationController = nav;
    auto recorder = std::make_shared<ClickRecorder>();

    qmxStatusBar::qmxShowMessageInStatusBar("您有一条新的成交回报", Color::darkGray(), Color::whiteColor(), 0,
                                            recorder, 1);
    ASSERT_TRUE(shownWindow());
    EXPECT_EQ(bar()->topBar()->frame(), Rect(0, c.bandY, 320, 35));
    auto button = bar()->pBtnClick();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isHidden());
    // A 35-point square at the right edge, 320 - 35 = 285, resting on top of the band.
    EXPECT_EQ(button->frame(), Rect(285, c.bandY - 35, 35, 35));

    // The close button closes without a report.
    shownWindow()->tap(Point(300, c.bandY - 17));
    EXPECT_EQ(bar()->qmxDelegate(), nullptr);
    clock_.advance(0.45);
    EXPECT_FALSE(shownWindow());
    EXPECT_EQ(recorder->clicks, 0);
    // Otherwise the last case would still find this case's screen and place the band at 484.
    g_navigationController.reset();
  }
}

TEST_F(qmxStatusBarTest, ATopBannerOverABottomOneHidesTheCloseButton) {
  qmxStatusBar::qmxShowMessageInStatusBar("撤单成功", Color::darkGray(), Color::whiteColor(), 0, {}, 1);
  // Held here because the banner drops its own pointer once a top message arrives, and the hidden
  // state is checked after that.
  auto button = bar()->pBtnClick();
  ASSERT_TRUE(button);
  EXPECT_FALSE(button->isHidden());
  qmxStatusBar::qmxShowMessageInStatusBar("行情已刷新", Color::black(), Color::whiteColor(), 0, {}, 0);
  EXPECT_TRUE(button->isHidden());
  EXPECT_EQ(bar()->pBtnClick(), nullptr);
  // The band follows the new position at once.
  EXPECT_EQ(bar()->topBar()->frame(), Rect(0, 0, 320, 20));
  // This point was inside the bottom band, which ran from 533 to 568. It must no longer catch
  // touches.
  EXPECT_EQ(shownWindow()->hitTest(Point(300, 550)), below_);
}

TEST_F(qmxStatusBarTest, TheFirstBannersPositionFixesTheFontSize) {
  struct Case {
    int32_t first;
    int32_t second;
    double size;
  };
  // A first position of 1 gives size 15, while 0 and 2 give 14. The second show moves the banner
  // but keeps the size.
  const Case cases[] = {{1, 0, 15}, {0, 1, 14}, {2, 1, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // A banner of its own, so the shared one's history does not count.
    auto banner = View::create<qmxStatusBar>(Rect(0, 0, 320, 568));
    // The position has to be set before the show, which picks the font size from it.
    banner->setNPosition(c.first);
    banner->showWithStatus("委托已报", Color::black(), Color::whiteColor());
    EXPECT_EQ(banner->stringLabel()->font().pointSize(), c.size);
    banner->setNPosition(c.second);
    banner->showWithStatus("委托已成", Color::black(), Color::whiteColor());
    EXPECT_EQ(banner->stringLabel()->font().pointSize(), c.size);
    // TearDown dismisses the shared banner only, so this one has to be closed here.
    banner->qmxDismiss();
    clock_.advance(0.45);
  }
}

TEST_F(qmxStatusBarTest, TurningTheDeviceTurnsTheWindowAndKeepsTheBandAcross) {
  qmxStatusBar::qmxShowMessageInStatus("沪深港通额度提示");
  auto window = shownWindow();
  ASSERT_TRUE(window);
  platform::Application::shared()->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  EXPECT_EQ(bar()->rotation(), std::numbers::pi / 2);
  EXPECT_EQ(window->transform(), platform::AffineTransform::rotation(std::numbers::pi / 2));
  // Width and height swap with the quarter turn, and the band stretches to the new width of 568.
  // Turned back by the transform, the frame is 320 by 568 again, compared loosely because the
  // rotation leaves rounding errors.
  EXPECT_EQ(window->bounds(), Rect(0, 0, 568, 320));
  EXPECT_EQ(bar()->topBar()->frame(), Rect(0, 0, 568, 20));
  // The window still covers the screen, upright.
  EXPECT_NEAR(window->frame().width(), 320, 1e-9);
  EXPECT_NEAR(window->frame().height(), 568, 1e-9);
  platform::Application::shared()->setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
  EXPECT_EQ(window->bounds(), Rect(0, 0, 320, 568));
}

// A later banner takes the place of an earlier one with its pending steps.
TEST_F(qmxStatusBarTest, AnEarlierBannersTimeOutNeverClosesALaterOne) {
  qmxStatusBar::qmxShowMessageInStatusBar("第一条", Color::black(), Color::whiteColor(), 3, {}, 0);
  clock_.advance(1);
  qmxStatusBar::qmxShowMessageInStatus("第二条");
  // Now at 4 s, past the first banner's time-out at 3 s but before the second one's first line
  // step at 6 s.
  clock_.advance(3);
  EXPECT_TRUE(shownWindow());
  EXPECT_EQ(bar()->stringLabel()->text(), "第二条");
  EXPECT_EQ(bar()->stringLabel()->alpha(), 1);
  // The later banner's own time-out still closes it.
  qmxStatusBar::qmxShowMessageInStatusBar("第三条", Color::black(), Color::whiteColor(), 2, {}, 0);
  // The third banner was shown at 4 s, so it starts to close at 6 s and its fade is over by 6.4 s;
  // this looks at 6.45 s.
  clock_.advance(2.45);
  EXPECT_FALSE(shownWindow());
}

TEST_F(qmxStatusBarTest, OneScrollStepIsPendingAtATime) {
  qmxStatusBar::qmxShowMessageInStatus(kThreeLines);
  clock_.advance(2);
  qmxStatusBar::qmxShowMessageInStatus("a\nb\nc\nd");
  // The first banner's step at 5 s is gone; the second one's comes 5 s after it was shown.
  clock_.advance(4.9);
  EXPECT_EQ(offsetY(), 0);
  clock_.advance(0.15);
  EXPECT_EQ(offsetY(), lineStep());
  clock_.advance(5);
  EXPECT_EQ(offsetY(), 2 * lineStep());
}

TEST_F(qmxStatusBarTest, ABannerShownWhileTheLastOneFadesOutStays) {
  auto recorder = std::make_shared<ClickRecorder>();
  qmxStatusBar::qmxShowMessageInStatus("旧消息");
  qmxStatusBar::dismiss();
  clock_.advance(0.2);
  qmxStatusBar::qmxShowMessageInStatusBar("新消息", Color::black(), Color::whiteColor(), 0, recorder, 0);
  // The old fade would have ended at 0.4 s. Its completion must not remove the window, clear the
  // new delegate or leave the text transparent.
  clock_.advance(1);
  auto window = shownWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(bar()->stringLabel()->text(), "新消息");
  EXPECT_EQ(bar()->stringLabel()->alpha(), 1);
  EXPECT_EQ(bar()->qmxDelegate(), recorder);
  window->tap(Point(100, 10));
  EXPECT_EQ(recorder->clicks, 1);
}

TEST_F(qmxStatusBarTest, TheCloseIsARecordedFadeOfTheText) {
  qmxStatusBar::qmxShowMessageInStatus("连接中");
  auto label = bar()->stringLabel();
  EXPECT_EQ(label->alpha(), 1);
  // Drops whatever the show recorded, so the single record found below can come only from the
  // close.
  platform::Animation::clearRecords();
  qmxStatusBar::dismiss();
  const auto records = platform::Animation::recordsFor(*label);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].changed(*label, "alpha"));
  EXPECT_EQ(records[0].duration, 0.4);
  EXPECT_EQ(label->alpha(), 0);
  clock_.advance(0.39);
  // Asks for the records again, since the copy taken above dates from before the clock moved. 0.39
  // s is just short of the fade's 0.4 s, and 0.41 s just past it.
  EXPECT_FALSE(platform::Animation::recordsFor(*label)[0].completed);
  clock_.advance(0.02);
  EXPECT_TRUE(platform::Animation::recordsFor(*label)[0].completed);
}

}  // namespace
