/*
 * Checks how a pie chart answers touches: which slice is hit, what the delegate is told, how far
 * slices move out and where their callouts go. The fixture's load replaces the data, and taps pass
 * through the window, so they take the same path as a finger. Results are read from the slices'
 * layers and from a log of delegate calls that the tests clear before the steps they judge.
 * Selecting by tap reports to the delegate, whereas the host's own calls move slices silently.
 * Angles grow clockwise on screen, with 0 to the right and the pie starting at the top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxArrowLayer.h"
#include "Vantel/widgets/qmxPieView.h"
#include "platform/ui/RecordingContext.h"
#include "tests/Vantel/widgets/PieFixture.h"

namespace {

using piefixture::kPi;
using platform::Point;

class qmxPieViewSelectionTest : public piefixture::PieFixture {
 protected:
  // Values 1, 1, 2 from the top: slice 0 is the upper right quarter, slice 1 the lower
  // right quarter, slice 2 the left half.
  void SetUp() override {
    // The base fixture comes first because load needs the chart it provides.
    PieFixture::SetUp();
    load({1, 1, 2});
  }
  std::vector<Point> positions() const {
    std::vector<Point> out;
    for (const auto& s : chart->slices()) out.push_back(s->position());
    return out;
  }
  // A negative index stands for a tap beside the pie; others must be 0 to 2, as they index the
  // table of angles.
  void tap(int slice) {
    if (slice < 0) {
      window->tap(chart->convertPointTo({5, 5}, window.get()));  // beside the pie
      return;
    }
    // The middles of the three slices with y pointing down: -π/4 is up and right, π/4 down and
    // right, and π straight left.
    const double middle[] = {-kPi / 4, kPi / 4, kPi};
    tapAt(middle[slice]);
  }
};

struct SelectionCase {
  std::string name;
  double offset;
  std::vector<int> taps;  // slice indexes, -1 beside the pie
  std::vector<std::string> reports;
  int64_t selected;
  std::vector<bool> out;  // which slices are moved out
};

// When the selection passes from one slice to another, both "will" calls come before both "did"
// calls, the old slice first in each pair. Tapping the selected slice again, or beside the pie,
// only deselects, and -1 then stands for no selection.
TEST_F(qmxPieViewSelectionTest, TapSequencesReportOnePairPerChange) {
  const std::vector<SelectionCase> cases = {
      {"tap, tap again, once more", 10, {2, 2, 2},
       {"will select 2", "did select 2", "will deselect 2", "did deselect 2", "will select 2", "did select 2"}, 2,
       {false, false, true}},
      {"from one slice to another", 10, {2, 0},
       {"will select 2", "did select 2", "will deselect 2", "will select 0", "did deselect 2", "did select 0"}, 0,
       {true, false, false}},
      {"beside the pie", 10, {2, -1}, {"will select 2", "did select 2", "will deselect 2", "did deselect 2"}, -1,
       {false, false, false}},
      {"after a slice was tapped off, none is selected", 10, {2, 2, 0},
       {"will select 2", "did select 2", "will deselect 2", "did deselect 2", "will select 0", "did select 0"}, 0,
       {true, false, false}},
      {"nothing selected, beside the pie", 10, {-1}, {}, -1, {false, false, false}},
      {"offset 0 moves nothing", 0, {2, 2, 1},
       {"will select 2", "did select 2", "will deselect 2", "will select 1", "did deselect 2", "did select 1"}, 1,
       {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load({1, 1, 2});
    // Cleared after the reload, so the log holds the calls of this case's taps alone.
    reports->log.clear();
    chart->fSelectedSliceOffsetRadius = c.offset;
    for (int t : c.taps) tap(t);
    EXPECT_EQ(reports->log, c.reports);
    EXPECT_EQ(chart->nSelectSliceIndex(), c.selected);
    for (size_t i = 0; i < 3; ++i) {
      const auto& s = *chart->slices()[i];
      // isSelected says whether the slice is moved out, not whether it is the selected one: with
      // offset 0, slice 1 is selected and the flag is still false.
      EXPECT_EQ(s.isSelected, c.out[i]) << i;
      if (!c.out[i]) {
        EXPECT_EQ(s.position(), (Point{0, 0})) << i;
      }
      EXPECT_EQ(s.lineWidth(), 0) << "the outline goes with the finger";
    }
  }
}

TEST_F(qmxPieViewSelectionTest, SlicesMoveOutAlongTheirMiddle) {
  tap(2);
  // Slice 2 runs from 5π/2 to 7π/2: its middle points left.
  EXPECT_NEAR(chart->slices()[2]->position().x, -10, 1e-9);
  EXPECT_NEAR(chart->slices()[2]->position().y, 0, 1e-9);
  chart->setSliceSelectedAtIndex(0);
  // Slice 0 spans a quarter from the start, so its middle is π/4 further on. Slice 2 begins half a
  // turn after the start at 5π/2, so the start is 3π/2 and the offset is about (7.07, -7.07).
  const double m = chart->fStartPieAngle + kPi / 4;
  EXPECT_NEAR(chart->slices()[0]->position().x, 10 * std::cos(m), 1e-9);
  EXPECT_NEAR(chart->slices()[0]->position().y, 10 * std::sin(m), 1e-9);
  // Unlike a second tap, a second call does not put the slice back.
  chart->setSliceSelectedAtIndex(0);  // already out: stays where it is
  EXPECT_NEAR(chart->slices()[0]->position().x, 10 * std::cos(m), 1e-9);
  EXPECT_TRUE(reports->log.size() == 2) << "the host's own calls tell nobody";

  // A slice that is out is hit where it is drawn in the unmoved pie.
  reports->log.clear();
  tapPie({90 - 85, 90});  // inside the pie's left edge, not where the moved slice reaches
  // Only slice 2 is named, though the host has moved slice 0 out since: the host's call did not
  // alter which slice the taps count as selected.
  EXPECT_EQ(reports->log, (std::vector<std::string>{"will deselect 2", "did deselect 2"}));

  // Indexes beyond the slices are ignored.
  chart->setSliceSelectedAtIndex(3);
  chart->setSliceDeselectedAtIndex(99);
  // Neither index names one of the three slices, so the delegate hears nothing.
  chart->notifyDelegateOfSelectionChangeFrom(7, 9);
  EXPECT_EQ(reports->log.size(), 2u);

  // A reload moves everything back without telling anyone.
  load({1, 1, 2});
  for (const auto& s : chart->slices()) {
    EXPECT_EQ(s->position(), (Point{0, 0}));
  }
  EXPECT_EQ(chart->nSelectSliceIndex(), -1);
  EXPECT_EQ(reports->log.size(), 2u);
}

TEST_F(qmxPieViewSelectionTest, TheFingerOutlinesTheSliceUnderIt) {
  // The pie's centre is (90, 90), so (120, 120) lies down and right of it, in slice 1; the later
  // (120, 60) lies up and right, in slice 0.
  window->sendTouch(platform::TouchPhase::Began, chart->pieView()->convertPointTo({120, 120}, window.get()));
  const auto& hit = *chart->slices()[1];
  EXPECT_EQ(hit.lineWidth(), 3);
  EXPECT_EQ(hit.strokeColor(), platform::Color::whiteColor());
  EXPECT_EQ(hit.lineJoin(), platform::LineJoin::Bevel);
  // The touched slice is raised above its neighbours, which would otherwise cover part of its
  // outline.
  EXPECT_EQ(hit.zPosition(), std::numeric_limits<float>::max());
  EXPECT_EQ(chart->slices()[0]->zPosition(), qmxPieView::qmxkDefaultSliceZOrder);
  window->sendTouch(platform::TouchPhase::Moved, chart->pieView()->convertPointTo({120, 60}, window.get()));
  // Moving on to another slice must take the outline off the first, so that one slice at a time
  // carries it.
  EXPECT_EQ(hit.lineWidth(), 0);
  EXPECT_EQ(chart->slices()[0]->lineWidth(), 3);
  window->sendTouch(platform::TouchPhase::Cancelled, chart->pieView()->convertPointTo({120, 60}, window.get()));
  EXPECT_EQ(chart->slices()[0]->lineWidth(), 0);
  EXPECT_TRUE(reports->log.empty()) << "a cancelled touch selects nothing";
  EXPECT_EQ(chart->getCurrentSelectedOnTouch({500, 500}), -1);
}

// After a shrinking reload the index a tap reports is the slice's index in the data.
TEST_F(qmxPieViewSelectionTest, TouchesReportTheDataIndexAfterAShrinkingReload) {
  load({1, 2, 3});
  // Of a total of 5, the value 2 takes 144 degrees; from the top at -90 that reaches 54. The tap
  // at 0 therefore hits slice 0 and the tap at 180 degrees slice 1.
  load({2, 3});
  reports->log.clear();
  tapAt(0);  // slice 0 (value 2) runs from the top to 54 degrees
  tapAt(kPi);
  EXPECT_EQ(reports->log, (std::vector<std::string>{"will select 0", "did select 0", "will deselect 0", "will select 1",
                                                     "did deselect 0", "did select 1"}));
}

TEST_F(qmxPieViewSelectionTest, ReloadToNoSlicesLeavesTouchesWorking) {
  // A slice is selected first, so that the empty reload also has a selection to drop.
  tap(2);
  load({});
  EXPECT_TRUE(chart->slices().empty());
  EXPECT_EQ(chart->pieView()->hitTest({90, 90}), chart->pieView()) << "the container takes touches again";
  load({1, 1, 2});
  reports->log.clear();
  tap(1);
  // No "deselect 2" comes first, so the selection made before the empty reload is gone.
  EXPECT_EQ(reports->log, (std::vector<std::string>{"will select 1", "did select 1"}));
}

// One slice and the callout expected for it. The form is the pointer's nPosition, and the two
// flags choose the sign or the offset of the vertical positions.
struct CalloutCase {
  std::string name;
  std::vector<double> values;  // summing to 2π, so values are angles
  size_t slice;
  int form;
  bool pointerAbove;  // at (0, -ph), the info text then at (0, 2 ih + 5)
  bool infoBelow;
};

// Angles here run from the pie's start. The values 1, 1, 2 sum to 4, so 1 takes π/2, about 1.571,
// and slice 2 runs from 3.142 to 6.283. That start lies just under 3.15 and gives form 2, while a
// start at 3.2 gives form 3. Of two slices starting at 0.5, the one ending at 2.0 gets form 0 and
// the one ending at 2.5 form 1.
TEST_F(qmxPieViewSelectionTest, CalloutsArePlacedByWhereTheSliceLies) {
  const double t = 2 * kPi;
  const std::vector<CalloutCase> cases = {
      {"first quarter", {1, 1, 2}, 0, 0, false, false},
      {"second quarter", {1, 1, 2}, 1, 1, false, false},
      {"second half", {1, 1, 2}, 2, 2, true, true},
      {"0.5 to 2.5", {0.5, 2.0, t - 2.5}, 1, 1, false, false},
      {"0.5 to 2.0", {0.5, 1.5, t - 2.0}, 1, 0, false, false},
      {"ends before 1.575", {1.57, t - 1.57}, 0, 0, false, false},
      {"ends after 1.575", {1.58, t - 1.58}, 0, 0, false, false},
      {"long from the start", {3.5, t - 3.5}, 0, 1, false, true},
      {"after 3.15", {3.2, 1, t - 4.2}, 1, 3, true, true},
  };
  // The info switch, texts and colours are set before the loads, because the callouts are built
  // from them when the slices are.
  chart->bShowInfo = true;
  source->texts = {"主力流入", "散户流出", "其他"};
  source->colours = {platform::Color::red(), platform::Color::green(), platform::Color::blue()};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the chart first gives each case new slices, with no callout left from the case
    // before.
    load({});
    load(c.values);
    const auto& slice = *chart->slices()[c.slice];
    // The callout is the slice's first sublayer and holds the text first, then the pointer. The
    // size is asserted before either is indexed.
    const auto& label = *slice.sublayers().at(0);
    ASSERT_EQ(label.sublayers().size(), 2u);
    auto info = std::dynamic_pointer_cast<platform::TextLayer>(label.sublayers()[0]);
    auto arrow = std::dynamic_pointer_cast<qmxArrowLayer>(label.sublayers()[1]);
    ASSERT_TRUE(info && arrow);
    const double ph = arrow->frame().height(), ih = info->frame().height();
    EXPECT_EQ(arrow->nPosition(), c.form);
    EXPECT_EQ(arrow->position(), (Point{0, c.pointerAbove ? -ph : ph}));
    // Below means two text heights and 5 points down: a text 20 high would stand at y = 45.
    EXPECT_EQ(info->position(), (Point{0, c.infoBelow ? 2 * ih + 5 : 0}));
    EXPECT_EQ(arrow->drawColor(), slice.fillColor());
    EXPECT_EQ(info->string(), source->texts[c.slice]);
    EXPECT_EQ(info->foregroundColor(), platform::Color::gray());
  }
  // The pointer draws its triangle, filled and outlined in the slice's colour.
  const auto& arrow = *std::dynamic_pointer_cast<qmxArrowLayer>(chart->slices()[1]->sublayers()[0]->sublayers()[1]);
  // The chart still holds the last case, and its slice 1 has the second colour, green.
  platform::RecordingContext rc;
  arrow.drawInContext(rc);
  const auto fills = rc.operationsOf(platform::RecordingContext::Kind::FillPath);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, platform::Color::green());
  // The four elements are a move, two lines and the closing step.
  EXPECT_EQ(fills[0].path.elements().size(), 4u) << "three corners, closed";
  EXPECT_EQ(rc.operationsOf(platform::RecordingContext::Kind::StrokePath).size(), 1u);
}

}  // namespace
