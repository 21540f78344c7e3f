/*
 * Checks a bar that lays out a row of function switches, a fixed button at its right end, an arrow
 * over that button and the separators between them. The tests hand the bar its buttons first and
 * then a frame, because setting the frame is what places the views. The switches come from a
 * fixture that counts value-changed events in one shared map, so a test can tell a layout, which
 * must report nothing, from a choice of state, which must report. Later tests change the list, the
 * separator setting or the skin on a living bar and check what the next layout makes of it.
 */
#include "Vantel/widgets/qmxUIFunctionView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/AffineTransform.h"
#include "tests/Vantel/widgets/SegmentWidgetFixture.h"

namespace {

using platform::Button;
using platform::Rect;

// A slot of a 100-point button area shared by three, and a button's width in it.
const double kThird = static_cast<float>(100.0 / 3);
// The frames are compared with EXPECT_EQ, so the expected thirds go through the same
// single-precision steps: 100 / 3 is rounded to float first, then the sum with 0.5 is rounded
// again.
const double kThirdWide = static_cast<float>(kThird + 0.5);

// Turning by a quarter turn leaves rounding dust in the frame.
void expectNear(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.minX(), want.minX(), 1e-9);
  EXPECT_NEAR(got.minY(), want.minY(), 1e-9);
  EXPECT_NEAR(got.width(), want.width(), 1e-9);
  EXPECT_NEAR(got.height(), want.height(), 1e-9);
}

// Holds the event counts for the switches it makes. They are keyed by view address and own
// nothing, so a test that makes new switches in a loop has to clear them between rounds.
class qmxUIFunctionViewTest : public segmenttest::SegmentWidgetFixture {
 protected:
  void SetUp() override {
    SegmentWidgetFixture::SetUp();
    // Both arrow images are 8 x 12, the size the layout cases expect of an unturned arrow, so the
    // result does not depend on which of the two is showing.
    writeImage("2.png", 8, 12);
    writeImage("qmxFixArrow.png", 8, 12);
  }
  // `count` function switches tagged 11, 12, ..., each counting its value-changed events.
  std::vector<std::shared_ptr<Button>> switches(size_t count) {
    // The list is typed as Button because that is what the bar takes, but each element is a
    // qmxUISwitch. This is what makes the static_casts in the tests valid.
    std::vector<std::shared_ptr<Button>> list;
    for (size_t i = 0; i < count; ++i) {
      auto s = platform::View::create<qmxUISwitch>();
      s->setTag(11 + static_cast<int64_t>(i));
      // The action captures a raw pointer: a shared one would make the switch own itself through
      // its own action.
      s->addAction([this, p = s.get()](platform::Control&) { ++changes[p]; }, platform::ControlEvent::ValueChanged);
      list.push_back(s);
    }
    return list;
  }
  // Tagged 99, well away from the 11, 12, ... of the function switches, and counted in the same
  // map, so an event from the fixed button also spoils an expected total of 0.
  std::shared_ptr<qmxUISwitch> fixed() {
    auto f = platform::View::create<qmxUISwitch>();
    f->setTag(99);
    f->addAction([this, p = f.get()](platform::Control&) { ++changes[p]; }, platform::ControlEvent::ValueChanged);
    return f;
  }
  int totalChanges() const {
    int n = 0;
    for (const auto& [view, count] : changes) n += count;
    return n;
  }
  // Reading a switch that has not reported through operator[] adds it with a count of 0, so the
  // tests need no separate check for a missing entry.
  std::map<const platform::View*, int> changes;
};

// Each case builds a fresh bar and compares whole frames. In a 320-point bar the fixed button
// takes the last 48 points and the buttons share the other 272, so four of them get slots of 68.
// With separators a button is half a point narrower than its slot and a point shorter than the bar
// (67.5 x 43); without them it is half a point wider and full height (68.5 x 44).
TEST_F(qmxUIFunctionViewTest, LaysOutButtonsSeparatorsTheFixedButtonAndTheArrow) {
  struct Case {
    const char* why;
    Rect frame;
    size_t count;
    bool separators;
    bool turnedArrow;
    std::vector<Rect> buttons;
    std::vector<Rect> lines;  // visible separators, by index; null: hidden or none
    Rect fixedButton;
    Rect arrow;
  };
  // Stands for a separator that must not be visible; the loop below accepts a hidden view as well
  // as no view at all.
  const Rect none = Rect::null();
  // Full-height separators end their slot: with slots of 68 they lie at 67, 135, 203 and 271. The
  // short one is 18 high and centred, at y = (44 - 18) / 2 = 13, or 6 in a 30-point bar. The arrow
  // is centred on the fixed button across, 272 + (48 - 8) / 2 = 292, and on the bar's full height
  // down, (44 - 12) / 2 = 16. In the 30-point bar the fixed button starts at 30 - 48 = -18, and
  // the button frames match slots of 1 point.
  const Case cases[] = {
      {"four with separators", Rect(0, 0, 320, 44), 4, true, false,
       {Rect(0, 0, 67.5, 43), Rect(68, 0, 67.5, 43), Rect(136, 0, 67.5, 43), Rect(204, 0, 67.5, 43)},
       {Rect(67, 0, 1, 43), Rect(135, 0, 1, 43), Rect(203, 0, 1, 43), Rect(271, 0, 1, 43)},
       Rect(272, 0, 48, 43), Rect(292, 16, 8, 12)},
      {"four without: one short separator before the fixed button", Rect(0, 0, 320, 44), 4, false, false,
       {Rect(0, 0, 68.5, 44), Rect(68, 0, 68.5, 44), Rect(136, 0, 68.5, 44), Rect(204, 0, 68.5, 44)},
       {none, none, none, Rect(272, 13, 1, 18)},
       Rect(272, 0, 48, 44), Rect(292, 16, 8, 12)},
      {"a turned arrow keeps a 12 x 8 frame at the same origin", Rect(0, 0, 320, 44), 4, true, true,
       {Rect(0, 0, 67.5, 43), Rect(68, 0, 67.5, 43), Rect(136, 0, 67.5, 43), Rect(204, 0, 67.5, 43)},
       {Rect(67, 0, 1, 43), Rect(135, 0, 1, 43), Rect(203, 0, 1, 43), Rect(271, 0, 1, 43)},
       Rect(272, 0, 48, 43), Rect(292, 16, 12, 8)},
      {"three buttons in single precision", Rect(0, 0, 148, 30), 3, false, false,
       {Rect(0, 0, kThirdWide, 30), Rect(kThird, 0, kThirdWide, 30), Rect(2 * kThird, 0, kThirdWide, 30)},
       {none, none, Rect(3 * kThird, 6, 1, 18)},
       Rect(100, 0, 48, 30), Rect(120, 9, 8, 12)},
      {"no buttons: only the fixed button and the arrow", Rect(0, 0, 320, 44), 0, true, false, {}, {},
       Rect(272, 0, 48, 43), Rect(292, 16, 8, 12)},
      {"narrower than the fixed button: buttons get no width", Rect(0, 0, 30, 44), 2, true, false,
       {Rect(0, 0, 0.5, 43), Rect(1, 0, 0.5, 43)}, {Rect(0, 0, 1, 43), Rect(1, 0, 1, 43)},
       Rect(-18, 0, 48, 43), Rect(2, 16, 8, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto bar = qmxUIFunctionView::init();
    bar->setBNeedSepLine(c.separators);
    const auto list = switches(c.count);
    bar->setAyBtnData(list);
    auto fix = fixed();
    bar->setFixBtn(fix);
    // The arrow does not exist until a first layout with a usable frame, so the bar is laid out
    // once before the arrow can be turned. The setFrame after this block then lays out again with
    // the turned arrow, although the frame is the same.
    if (c.turnedArrow) {
      bar->setFrame(c.frame);
      bar->fixArrow()->setTransform(platform::AffineTransform::rotation(M_PI / 2));
    }
    bar->setFrame(c.frame);
    // The list index decides the slot: button i belongs at i times the slot width, whatever its
    // tag.
    for (size_t i = 0; i < c.count; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(list[i]->frame(), c.buttons[i]);
      EXPECT_EQ(list[i]->superview(), bar);
    }
    for (size_t i = 0; i < c.lines.size(); ++i) {
      SCOPED_TRACE(i);
      const auto line = bar->separator(i);
      if (c.lines[i].isNull()) {
        EXPECT_TRUE(!line || line->isHidden());
        continue;
      }
      // Stops the test here when the view is missing, since the checks after it dereference the
      // pointer.
      ASSERT_NE(line, nullptr);
      EXPECT_FALSE(line->isHidden());
      EXPECT_EQ(line->frame(), c.lines[i]);
      // Separators carry the tags from 1024 up by index, a range that function ids used as button
      // tags have to keep out of.
      EXPECT_EQ(line->tag(), 1024 + static_cast<int64_t>(i));
    }
    EXPECT_EQ(fix->frame(), c.fixedButton);
    EXPECT_EQ(fix->superview(), bar);
    EXPECT_TRUE(fix->showsTouchWhenHighlighted());
    EXPECT_EQ(fix->backgroundColor(), platform::Color::red());
    ASSERT_NE(bar->fixArrow(), nullptr);
    expectNear(bar->fixArrow()->frame(), c.arrow);
    // The arrow lies within the fixed button's frame, so it must take no touches itself, and it
    // has to be the last subview to be drawn over that button.
    EXPECT_FALSE(bar->fixArrow()->isUserInteractionEnabled());
    EXPECT_EQ(bar->subviews().back(), bar->fixArrow());
    EXPECT_EQ(totalChanges(), 0) << "a layout reports nothing";
    // The next case's switches may be created at the addresses of these, so old counts must not
    // stay under those keys.
    changes.clear();
  }
}

// A width of 0 is enough to skip the layout even with a height of 44: no arrow is created and the
// buttons already handed over are not added as subviews.
TEST_F(qmxUIFunctionViewTest, AnEmptyFrameIsIgnored) {
  auto bar = qmxUIFunctionView::init();
  bar->setAyBtnData(switches(2));
  bar->setFrame(Rect(0, 0, 0, 44));
  EXPECT_EQ(bar->fixArrow(), nullptr);
  EXPECT_TRUE(bar->subviews().empty());
}

// The checked switch must keep its image and the unchecked ones must stay without one through two
// frames and a forced layout pass, all without an event.
TEST_F(qmxUIFunctionViewTest, RelayoutAndLayoutPassesRestyleWithoutReports) {
  auto bar = qmxUIFunctionView::init();
  const auto list = switches(3);
  auto checkedImage = platform::Image::withColor(platform::Color::green(), {4, 4});
  for (const auto& b : list) static_cast<qmxUISwitch&>(*b).setYesImage(checkedImage);
  static_cast<qmxUISwitch&>(*list[1]).setChecked(true);
  auto fix = fixed();
  bar->setFixBtn(fix);
  bar->setAyBtnData(list);
  // The counting starts here, so whatever setChecked reported during the set-up does not count
  // against the layouts.
  changes.clear();
  bar->setFrame(Rect(0, 0, 320, 44));
  bar->setFrame(Rect(0, 0, 300, 44));
  bar->setNeedsLayout();
  bar->layoutIfNeeded();
  EXPECT_EQ(totalChanges(), 0);
  EXPECT_EQ(list[1]->currentBackgroundImage(), checkedImage);
  EXPECT_EQ(list[0]->currentBackgroundImage(), nullptr);

  // The skin is read again at a layout pass, so a new skin reaches separators that already exist
  // without a new frame.
  g_nSkinType = 1;
  bar->setNeedsLayout();
  bar->layoutIfNeeded();
  EXPECT_EQ(rgb(bar->separator(0)->backgroundColor()), 0xCCCCCCu);
  EXPECT_EQ(totalChanges(), 0);
}

// The steps run on one bar, so each starts from the state the previous one left. A switch reports
// when it is the chosen one, even if it was on already, and when it goes from on to off. One that
// was off and stays off is quiet: choosing the first after the third gives the reports 1, 0, 1, 0.
TEST_F(qmxUIFunctionViewTest, SetBtnStateKeepsOneOnAndReportsTheChosenSwitchEveryTime) {
  auto bar = qmxUIFunctionView::init();
  const auto list = switches(4);
  bar->setAyBtnData(list);
  bar->setFrame(Rect(0, 0, 320, 44));
  const auto on = [&](size_t i) { return static_cast<qmxUISwitch&>(*list[i]).checked(); };

  struct Step {
    const char* why;
    int choose;  // -1: nothing
    std::vector<bool> state;
    std::vector<int> reports;  // value-changed per switch in this step
  };
  const Step steps[] = {
      {"the third on", 2, {false, false, true, false}, {0, 0, 1, 0}},
      {"the third again: it reports again, the others stay quiet", 2, {false, false, true, false}, {0, 0, 1, 0}},
      {"the first on: the third goes off", 0, {true, false, false, false}, {1, 0, 1, 0}},
      {"nothing: all off", -1, {false, false, false, false}, {1, 0, 0, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    changes.clear();
    // A null button is the way to turn all switches off; only the one that was on reports this.
    bar->setBtnState(s.choose < 0 ? nullptr : list[static_cast<size_t>(s.choose)]);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(on(i), s.state[i]) << i;
      EXPECT_EQ(changes[list[i].get()], s.reports[i]) << i;
    }
  }
}

// Covers a handler that calls back into the bar. The tap turns the switch on and reports (call 1),
// the handler passes that switch to setBtnState, which reports it once more (call 2), and the
// setBtnState made from inside that second report must send nothing.
TEST_F(qmxUIFunctionViewTest, AHandlerThatSetsTheStateFromItsReportEndsAfterOneRound) {
  auto bar = qmxUIFunctionView::init();
  const auto list = switches(3);
  bar->setAyBtnData(list);
  bar->setFrame(Rect(0, 0, 320, 44));
  int calls = 0;
  // The buttons' actions hold the bar and the button weakly. Strong references would form cycles,
  // since the bar holds the buttons and a button holds its actions.
  std::weak_ptr<qmxUIFunctionView> weakBar = bar;
  for (const auto& b : list) {
    std::weak_ptr<Button> weakButton = b;
    b->addAction(
        [&calls, weakBar, weakButton](platform::Control&) {
          if (++calls > 50) return;  // a guard, so a failure does not hang the run
          if (auto self = weakBar.lock()) self->setBtnState(weakButton.lock());
        },
        platform::ControlEvent::ValueChanged);
  }
  show(bar);
  tapView(*list[1]);
  EXPECT_EQ(calls, 2) << "the tap's own report, then setBtnState's report of the switch it chose";
  EXPECT_TRUE(static_cast<qmxUISwitch&>(*list[1]).checked());
  EXPECT_FALSE(static_cast<qmxUISwitch&>(*list[0]).checked());
  bar->setNeedsLayout();
  bar->layoutIfNeeded();
  const int afterTap = calls;
  bar->setFrame(Rect(0, 0, 300, 44));
  EXPECT_EQ(calls, afterTap) << "a relayout sends nothing";
}

// With both tags at their default of 0, a search by tag for the fixed button would match the bar
// as well, so the button must be added and found without relying on its tag.
TEST_F(qmxUIFunctionViewTest, AFixedButtonTaggedZeroIsShownOnABarTaggedZero) {
  auto bar = qmxUIFunctionView::init();
  auto fix = platform::View::create<qmxUISwitch>();
  ASSERT_EQ(fix->tag(), 0);
  ASSERT_EQ(bar->tag(), 0);
  bar->setFixBtn(fix);
  bar->setAyBtnData(switches(2));
  bar->setFrame(Rect(0, 0, 320, 44));
  EXPECT_EQ(fix->superview(), bar);
  bar->setFrame(Rect(0, 0, 320, 44));
  size_t times = 0;
  // Counts the button among the subviews, each match adding 1, to show that a second layout does
  // not add it again.
  for (const auto& v : bar->subviews()) times += v == fix;
  EXPECT_EQ(times, 1u);

  bar->setAyBtnData(switches(1));
  EXPECT_EQ(fix->superview(), nullptr) << "a new list takes the fixed button off until the next frame";
  bar->setFrame(Rect(0, 0, 320, 44));
  EXPECT_EQ(fix->superview(), bar);
}

// Separator views outlive the list they were made for. After going from four buttons to two, those
// at index 2 and 3 still exist and must be hidden, while the first two move to the new slots of
// 272 / 2 = 136, the second ending at 2 * 136 - 1 = 271.
TEST_F(qmxUIFunctionViewTest, SeparatorsOfAnEarlierLongerListAreHidden) {
  auto bar = qmxUIFunctionView::init();
  const auto four = switches(4);
  bar->setAyBtnData(four);
  bar->setFrame(Rect(0, 0, 320, 44));
  bar->setAyBtnData(switches(2));
  bar->setFrame(Rect(0, 0, 320, 44));
  EXPECT_EQ(four[0]->superview(), nullptr);
  EXPECT_FALSE(bar->separator(0)->isHidden());
  EXPECT_FALSE(bar->separator(1)->isHidden());
  EXPECT_TRUE(bar->separator(2)->isHidden());
  EXPECT_TRUE(bar->separator(3)->isHidden());
  EXPECT_EQ(bar->separator(1)->frame(), Rect(271, 0, 1, 43)) << "two buttons share the area";

  // The short separator reuses the view at the last button's index, here 1, and moves it from x =
  // 271 to 272. The change shows only after the next setFrame.
  bar->setBNeedSepLine(false);
  bar->setFrame(Rect(0, 0, 320, 44));
  EXPECT_TRUE(bar->separator(0)->isHidden()) << "full-height separators go when only the short one is wanted";
  EXPECT_EQ(bar->separator(1)->frame(), Rect(272, 13, 1, 18));
}

// Despite its name the method only looks a button up by its tag and returns it, or null for an
// unknown id. No frame is set here, so the look-up has to work before the first layout.
TEST_F(qmxUIFunctionViewTest, FindsAButtonByFunctionIdWithoutCheckingIt) {
  auto bar = qmxUIFunctionView::init();
  const auto list = switches(3);
  bar->setAyBtnData(list);
  EXPECT_EQ(bar->setBtnSelectWithFunctionID(12), list[1]);
  EXPECT_FALSE(static_cast<qmxUISwitch&>(*list[1]).checked());
  EXPECT_EQ(bar->setBtnSelectWithFunctionID(7), nullptr);
  EXPECT_EQ(totalChanges(), 0);
}

// Tag 1023 lies just below the first separator tag. A view carrying it is hidden by the layout
// even though the caller added it, so callers cannot use that tag for a view they want to see.
TEST_F(qmxUIFunctionViewTest, TheArrowShowsTheBundlesImagesAndAViewTagged1023IsHidden) {
  auto bar = qmxUIFunctionView::init();
  auto marked = platform::View::create(Rect(0, 0, 5, 5));
  marked->setTag(1023);
  bar->addSubview(marked);
  bar->setFrame(Rect(0, 0, 320, 44));
  EXPECT_TRUE(marked->isHidden());
  auto arrow = bar->fixArrow();
  ASSERT_NE(arrow->noImage(), nullptr);
  ASSERT_NE(arrow->yesImage(), nullptr);
  EXPECT_EQ(arrow->currentBackgroundImage(), arrow->noImage());
  arrow->setChecked(true);
  EXPECT_EQ(arrow->currentBackgroundImage(), arrow->yesImage());
}

}  // namespace
