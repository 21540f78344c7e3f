// Touches a view does not take go on to its superview.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// A view that takes touches and writes down each phase it got.
class Tracker : public View {
 public:
  QMX_VIEW(Tracker, View)
  std::vector<std::string> phases;
  void touchesBegan(const Touches&) override { phases.push_back("began"); }
  void touchesMoved(const Touches&) override { phases.push_back("moved"); }
  void touchesEnded(const Touches& touches) override {
    phases.push_back("ended");
    if (!touches.empty()) lastPoint = touches.front().locationIn(this);
  }
  void touchesCancelled(const Touches&) override { phases.push_back("cancelled"); }
  Point lastPoint;

 protected:
  Tracker() = default;
};

class ViewTouchPassingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>(Rect(0, 0, 320, 480));
    tracker = View::create<Tracker>(Rect(10, 10, 300, 300));
    window->addSubview(tracker);
  }
  void TearDown() override { Application::shared()->removeAllWindows(); }
  std::shared_ptr<Window> window;
  std::shared_ptr<Tracker> tracker;
};

TEST_F(ViewTouchPassingTest, PlainSubviewsPassEveryPhaseUpTheTree) {
  // A picture inside a plain panel inside the tracker: the touch climbs two levels.
  auto panel = View::create(Rect(20, 20, 200, 200));
  auto picture = View::create<ImageView>(Rect(10, 10, 50, 50));
  picture->setUserInteractionEnabled(true);
  panel->addSubview(picture);
  tracker->addSubview(panel);
  window->sendTouch(TouchPhase::Began, Point{50, 50});
  window->sendTouch(TouchPhase::Moved, Point{55, 50});
  window->sendTouch(TouchPhase::Ended, Point{60, 50});
  window->sendTouch(TouchPhase::Began, Point{50, 50});
  window->sendTouch(TouchPhase::Cancelled, Point{50, 50});
  EXPECT_EQ(tracker->phases, (std::vector<std::string>{"began", "moved", "ended", "began", "cancelled"}));
  EXPECT_EQ(tracker->lastPoint, (Point{50, 40})) << "the touch keeps its place in the window";
}

TEST_F(ViewTouchPassingTest, AViewThatTakesTheTouchKeepsIt) {
  auto label = View::create<Label>(Rect(0, 0, 100, 30));
  label->setUserInteractionEnabled(true);
  tracker->addSubview(label);
  auto inner = View::create<Tracker>(Rect(0, 100, 100, 100));
  tracker->addSubview(inner);
  auto button = View::create<Button>(Rect(150, 0, 100, 30));
  int taps = 0;
  button->addAction([&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
  tracker->addSubview(button);

  window->tap(Point{20, 20});  // on the label: passed on
  EXPECT_EQ(tracker->phases, (std::vector<std::string>{"began", "ended"}));
  tracker->phases.clear();
  window->tap(Point{20, 150});  // on the inner tracker: taken there
  EXPECT_EQ(inner->phases, (std::vector<std::string>{"began", "ended"}));
  window->tap(Point{200, 20});  // on the button: a control takes it
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(tracker->phases.empty());
}

TEST_F(ViewTouchPassingTest, ATouchOnTheRootOfATreeGoesNowhereElse) {
  auto lone = View::create(Rect(0, 0, 50, 50));
  lone->touchesBegan({});
  lone->touchesEnded({});
  window->tap(Point{315, 470});  // the window itself
  EXPECT_TRUE(tracker->phases.empty());
}

}  // namespace
}  // namespace platform
