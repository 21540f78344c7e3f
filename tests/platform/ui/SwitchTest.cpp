/*
 * Exercises a switch through touches sent to its window, through code that sets its state, and
 * through its drawing. Touches pass from the window to the control, which moves its knob and fires
 * ValueChanged; the fixture's action appends the new state to a list, so tests can tell a reported
 * change from a silent one. Slides are read from the global animation records, which are cleared
 * around each test, and time passes by way of a manual clock.
 */
#include "platform/ui/Switch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

// The switch lies at (100, 200) in the window; x below is in the switch's own points.
constexpr double kLeft = 100;
// Window coordinate about halfway down the switch: 200 plus 15 of its 31 points.
constexpr double kMidY = 215;

class SwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Animation::clearRecords();
    window = View::create<Window>(Rect(0, 0, 320, 568));
    // The size asked for is larger than the switch on purpose; it keeps its own.
    control = View::create<Switch>(Rect(kLeft, 200, 200, 90));
    window->addSubview(control);
    // The action captures the fixture and reads the state when the event fires, so the list holds
    // the state after the change.
    control->addAction([this](Control&) { changes.push_back(control->isOn()); }, ControlEvent::ValueChanged);
  }
  void TearDown() override {
    Application::shared()->removeAllWindows();
    Animation::clearRecords();
  }

  using Step = std::pair<TouchPhase, double>;
  // Sends just the phases given, so a touch may stay open and be carried on by a later call.
  void touch(const std::vector<Step>& steps) {
    for (const auto& [phase, x] : steps) window->sendTouch(phase, Point{kLeft + x, kMidY});
  }

  // Keeps records that changed the frame of a direct subview of the switch. The view is held
  // weakly, so one that is gone is skipped. The result is a copy: ask again after moving the clock
  // to see whether a slide has completed.
  std::vector<AnimationRecord> knobSlides() {
    std::vector<AnimationRecord> slides;
    for (const auto& r : Animation::records())
      for (const auto& c : r.changes)
        if (c.property == "frame" && c.view.lock() && c.view.lock()->superview() == control) slides.push_back(r);
    return slides;
  }

  testsupport::ManualClock clock;
  std::shared_ptr<Window> window;
  std::shared_ptr<Switch> control;
  std::vector<bool> changes;
};

TEST_F(SwitchTest, KeepsItsOwnSizeAndRestsTheKnobAtTheChosenEnd) {
  EXPECT_EQ(control->frame(), Rect(kLeft, 200, Switch::kWidth, Switch::kHeight));
  EXPECT_EQ(Switch::knobRectFor(false), Rect(2, 2, 27, 27));
  // The on position is 51 - 2 - 27 = 22, so the knob travels 20 points between its ends.
  EXPECT_EQ(Switch::knobRectFor(true), Rect(22, 2, 27, 27));
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(control->knobFrame(), Switch::knobRectFor(false));
}

TEST_F(SwitchTest, TapsAndDragsDecideTheStateAndReportOnlyARealChange) {
  using P = TouchPhase;
  struct Case {
    const char* why;
    bool start;
    std::vector<Step> steps;
    bool want;
    size_t valueChanged;
  };
  // A drag moves the knob by the finger's distance, held to 2-22, and the knob's centre against
  // the middle, 25.5, decides. From 10 to 24 the knob goes to 16 with its centre at 29.5: on. From
  // 10 to 20 the centre is exactly 25.5: still off. Once a touch has become a drag it stays one:
  // ending at 12, near its start, does not toggle as a tap would.
  const Case cases[] = {
      {"a tap turns it on", false, {{P::Began, 15}, {P::Ended, 15}}, true, 1},
      {"a tap turns it off", true, {{P::Began, 40}, {P::Ended, 40}}, false, 1},
      {"a wobble within the slop is still a tap", false, {{P::Began, 15}, {P::Moved, 18}, {P::Ended, 18}}, true, 1},
      {"a tap that ends outside changes nothing", false, {{P::Began, 15}, {P::Ended, 150}}, false, 0},
      {"a drag to the right end", false, {{P::Began, 10}, {P::Moved, 40}, {P::Ended, 40}}, true, 1},
      {"a drag out and back ends where it began", false,
       {{P::Began, 10}, {P::Moved, 30}, {P::Moved, 12}, {P::Ended, 12}}, false, 0},
      {"a drag decides wherever the touch ends", true, {{P::Began, 40}, {P::Moved, 5}, {P::Ended, -60}}, false, 1},
      {"the knob's centre just past the middle", false, {{P::Began, 10}, {P::Moved, 24}, {P::Ended, 24}}, true, 1},
      {"the knob's centre on the middle", false, {{P::Began, 10}, {P::Moved, 20}, {P::Ended, 20}}, false, 0},
      {"a drag past the end stops the knob at the end", false,
       {{P::Began, 10}, {P::Moved, 200}, {P::Ended, 200}}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    control->setOn(c.start);
    // Cleared after the start state is set, so the count covers the touches alone.
    changes.clear();
    touch(c.steps);
    EXPECT_EQ(control->isOn(), c.want);
    EXPECT_EQ(changes.size(), c.valueChanged);
    EXPECT_EQ(control->knobFrame(), Switch::knobRectFor(c.want));
    EXPECT_FALSE(control->isTracking());
  }
}

TEST_F(SwitchTest, TheKnobFollowsADragWithinTheTrack) {
  touch({{TouchPhase::Began, 10}, {TouchPhase::Moved, 22}});
  EXPECT_EQ(control->knobFrame(), Rect(14, 2, 27, 27));
  // Carries on the same touch. The distance is measured from where it began, 10 to -30, and the
  // knob stops at its left end.
  touch({{TouchPhase::Moved, -30}});
  EXPECT_EQ(control->knobFrame(), Switch::knobRectFor(false));
  EXPECT_TRUE(changes.empty()) << "nothing is reported before the touch ends";
  // At 25 the knob's centre is past the middle, so an ordinary end would have turned the switch
  // on; the cancel must discard that.
  touch({{TouchPhase::Moved, 25}, {TouchPhase::Cancelled, 25}});
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(control->knobFrame(), Switch::knobRectFor(false)) << "a cancelled drag puts the knob back";
  EXPECT_TRUE(changes.empty());
}

TEST_F(SwitchTest, CodeChangesTheStateWithoutValueChangedAndSlidesOnlyWhenAnimated) {
  control->setOn(true);
  EXPECT_TRUE(control->isOn());
  EXPECT_EQ(control->knobFrame(), Switch::knobRectFor(true));
  EXPECT_TRUE(knobSlides().empty());

  control->setOn(false, true);
  // The frame takes its final value when the animation starts; the slide lives in the record,
  // which completes once the clock has advanced by its duration.
  EXPECT_EQ(control->knobFrame(), Switch::knobRectFor(false)) << "the final place at once";
  auto slides = knobSlides();
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_EQ(slides[0].duration, Switch::kAnimationDuration);
  EXPECT_FALSE(slides[0].completed);
  clock.advance(Switch::kAnimationDuration);
  EXPECT_TRUE(knobSlides()[0].completed);
  EXPECT_TRUE(changes.empty());

  window->tap(Point{kLeft + 10, kMidY});
  ASSERT_EQ(knobSlides().size(), 2u) << "the end of a tap slides the knob";
  EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(SwitchTest, ADisabledSwitchTakesNoTouches) {
  control->setEnabled(false);
  window->tap(Point{kLeft + 10, kMidY});
  // The same movement on an enabled switch would carry the knob to the right end.
  touch({{TouchPhase::Began, 10}, {TouchPhase::Moved, 45}, {TouchPhase::Ended, 45}});
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(control->knobFrame(), Switch::knobRectFor(false));
  EXPECT_TRUE(changes.empty());
}

TEST_F(SwitchTest, DrawsTheTrackInTheStatesTintAndTheKnobOnTop) {
  // Draws the control alone, without its subviews, so the fills counted are those of the track.
  const auto track = [this] {
    RecordingContext context;
    control->drawRect(context, control->bounds());
    return context.operationsOf(RecordingContext::Kind::FillRect);
  };
  auto off = track();
  // Off takes two fills, the tint first and white over it, which leaves the tint as a rim. On
  // takes one fill in the on tint.
  ASSERT_EQ(off.size(), 2u);
  EXPECT_EQ(off[0].rect, Rect(0, 0, 51, 31));
  EXPECT_EQ(off[0].cornerRadius, 15.5);
  EXPECT_EQ(off[1].color, Color::whiteColor()) << "an off track is hollow";
  control->setTintColor(Color::red());
  EXPECT_EQ(track()[0].color, Color::red());

  control->setOn(true);
  control->setOnTintColor(Color::blue());
  auto on = track();
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].color, Color::blue());

  control->setThumbTintColor(Color::green());
  ASSERT_EQ(control->subviews().size(), 1u);
  RecordingContext knob;
  control->subviews()[0]->drawRect(knob, control->subviews()[0]->bounds());
  const auto fills = knob.operationsOf(RecordingContext::Kind::FillRect);
  ASSERT_FALSE(fills.empty());
  // The last fill lies on top, so it is the one that shows the thumb colour.
  EXPECT_EQ(fills.back().color, Color::green());
  EXPECT_EQ(control->hitTest(Point{15, 15}), control) << "touches on the knob reach the switch";
}

}  // namespace
}  // namespace platform
