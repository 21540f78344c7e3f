/*
 * Sends taps and drags through a window and checks who gets them: a gesture recogniser, the
 * touched view or a button. The fixture puts a button in a panel in a window, and the panel starts
 * at the window's origin, so window and panel coordinates agree. The panel logs the touch phases
 * it receives while recogniser actions append to vectors, so a test can compare both sides of one
 * touch. By default a recogniser that fires turns the view's "ended" into "cancelled".
 */
#include "platform/ui/GestureRecognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Lists the touch phases it gets.
class TouchLog : public View {
 public:
  QMX_VIEW(TouchLog, View)
  std::vector<std::string> phases;
  void touchesBegan(const Touches&) override { phases.push_back("began"); }
  void touchesMoved(const Touches&) override { phases.push_back("moved"); }
  void touchesEnded(const Touches&) override { phases.push_back("ended"); }
  void touchesCancelled(const Touches&) override { phases.push_back("cancelled"); }

 protected:
  TouchLog() = default;
};

// A delegate whose two answers a test can change between touches. Only the question about
// receiving a touch is counted, which shows that a refused touch was really offered to the
// recogniser.
class Gatekeeper : public GestureRecognizerDelegate {
 public:
  bool receive = true;
  bool begin = true;
  int asked = 0;
  bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, const Touch&) override {
    ++asked;
    return receive;
  }
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
};

class GestureRecognizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_->addSubview(panel_);
    panel_->addSubview(button_);
  }
  // The application object is shared by all tests in the process, so its windows are removed after
  // each test to keep them from carrying over into the next.
  void TearDown() override { Application::shared()->removeAllWindows(); }

  // Counts the actions of a recogniser and the state each one saw.
  std::shared_ptr<TapGestureRecognizer> tapOn(View& view, int taps, std::vector<int>* fired) {
    // The action records the required tap count, not a running total, so `fired` tells which
    // recogniser acted and in what order. The vector is captured by pointer and must outlive every
    // tap sent to the view.
    auto tap = GestureRecognizer::create<TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(taps);
    tap->addAction([fired, taps](GestureRecognizer&) { fired->push_back(taps); });
    view.addGestureRecognizer(tap);
    return tap;
  }

  // The frames decide what a point hits: (20, 20) lies in the button, (200, 200) in the panel
  // alone, and anything from y = 300 down is outside the panel.
  std::shared_ptr<Window> window_ = View::create<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<TouchLog> panel_ = View::create<TouchLog>(Rect(0, 0, 320, 300));
  std::shared_ptr<Button> button_ = View::create<Button>(Rect(10, 10, 100, 40));
};

TEST_F(GestureRecognizerTest, TapCountsTellSingleFromDoubleTaps) {
  std::vector<int> fired;
  tapOn(*panel_, 1, &fired);
  tapOn(*panel_, 2, &fired);
  window_->tap({200, 200}, 1);
  EXPECT_EQ(fired, std::vector<int>{1});
  // The second argument is the tap count. A count of 2 adds only a 2, so the single-tap recogniser
  // does not fire for a double tap as well.
  window_->tap({200, 200}, 2);
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
  // A recognised tap cancels the touch in the view instead of ending it.
  EXPECT_EQ(panel_->phases, (std::vector<std::string>{"began", "cancelled", "began", "cancelled"}));
}

TEST_F(GestureRecognizerTest, TheDelegateDecidesWhetherATouchReachesTheRecogniser) {
  std::vector<int> fired;
  auto tap = tapOn(*panel_, 1, &fired);
  auto keeper = std::make_shared<Gatekeeper>();
  tap->setDelegate(keeper);
  keeper->receive = false;
  window_->tap({200, 200});
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(keeper->asked, 1);
  EXPECT_EQ(panel_->phases, (std::vector<std::string>{"began", "ended"}));
  keeper->receive = true;
  // The touch now gets as far as the recogniser, but the delegate vetoes the recognition itself,
  // so the action still does not run.
  keeper->begin = false;
  window_->tap({200, 200});
  EXPECT_TRUE(fired.empty());
  keeper->begin = true;
  window_->tap({200, 200});
  EXPECT_EQ(fired, std::vector<int>{1});
  // A delegate that is gone lets every touch through.
  keeper.reset();
  window_->tap({200, 200});
  EXPECT_EQ(fired, (std::vector<int>{1, 1}));
}

TEST_F(GestureRecognizerTest, ARecogniserThatLetsTouchesThroughLeavesTheViewItsTouch) {
  std::vector<int> fired;
  tapOn(*panel_, 1, &fired)->setCancelsTouchesInView(false);
  window_->tap({200, 200});
  EXPECT_EQ(fired, std::vector<int>{1});
  EXPECT_EQ(panel_->phases, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(GestureRecognizerTest, AButtonKeepsItsTapFromThePanelsRecogniser) {
  std::vector<int> fired;
  tapOn(*panel_, 1, &fired);
  int pressed = 0;
  button_->addAction([&](Control&) { ++pressed; }, ControlEvent::TouchUpInside);
  window_->tap({20, 20});
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(fired.empty());
  // A tap recogniser on the button itself still sees the touch.
  tapOn(*button_, 1, &fired);
  // Both recognisers would append a 1, so the single entry shows that the panel's recogniser
  // stayed silent again.
  window_->tap({20, 20});
  EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(GestureRecognizerTest, PanBeginsAfterItsMinimumMovementAndReportsItsTranslation) {
  auto pan = GestureRecognizer::create<PanGestureRecognizer>();
  std::vector<GestureRecognizerState> states;
  std::vector<Point> translations;
  pan->addAction([&](GestureRecognizer& r) {
    states.push_back(r.state());
    // The action gets the base type. The cast is valid because this action is added to the pan
    // recogniser alone.
    translations.push_back(static_cast<PanGestureRecognizer&>(r).translationInView(panel_.get()));
  });
  panel_->addGestureRecognizer(pan);
  window_->sendTouch(TouchPhase::Began, {100, 100});
  // A move of 5 points is too small to begin the pan; the next one, 12 points from the start, is
  // enough.
  window_->sendTouch(TouchPhase::Moved, {105, 100});
  EXPECT_TRUE(states.empty());
  window_->sendTouch(TouchPhase::Moved, {112, 100});
  window_->sendTouch(TouchPhase::Moved, {130, 90});
  window_->sendTouch(TouchPhase::Ended, {130, 90});
  EXPECT_EQ(states, (std::vector<GestureRecognizerState>{GestureRecognizerState::Began, GestureRecognizerState::Changed,
                                                         GestureRecognizerState::Ended}));
  // The translation counts from where the touch began, not from where the pan was recognised: 130
  // - 100 = 30 and 90 - 100 = -10.
  EXPECT_EQ(translations.back(), (Point{30, -10}));
  // The view still gets the first small move. It is cancelled once the pan begins and hears
  // nothing of the later moves or the end.
  EXPECT_EQ(panel_->phases, (std::vector<std::string>{"began", "moved", "cancelled"}));
  EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
  // A touch that hardly moves is no pan.
  window_->tap({100, 100});
  EXPECT_EQ(states.size(), 3u);
}

TEST_F(GestureRecognizerTest, RecognisersMoveBetweenViewsAndHiddenViewsGetNoTouch) {
  std::vector<int> fired;
  auto tap = tapOn(*panel_, 1, &fired);
  auto other = View::create(Rect(0, 300, 320, 180));
  window_->addSubview(other);
  // Adding the recogniser to a second view takes it away from the first, so it has one view at a
  // time.
  other->addGestureRecognizer(tap);
  EXPECT_TRUE(panel_->gestureRecognizers().empty());
  EXPECT_EQ(tap->view(), other);
  window_->tap({200, 200});
  EXPECT_TRUE(fired.empty());
  window_->tap({200, 400});
  EXPECT_EQ(fired, std::vector<int>{1});
  other->setHidden(true);
  window_->tap({200, 400});
  EXPECT_EQ(fired, std::vector<int>{1});
}

}  // namespace
}  // namespace platform
