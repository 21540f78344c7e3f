/*
 * Checks the pie chart view from its geometry through loading and animation to the drawn result,
 * with time driven by a manual clock. Values go into the fixture's source, a reload turns them
 * into slice layers with a label as first sublayer, and the tests read those layers back. After
 * load the chart is at rest, so tests that look inside an animation set source->values, call
 * reloadData and advance the clock themselves. A slice's own fields hold its final angles at once,
 * while presentedValue and the path follow the animation.
 */
#include "Vantel/widgets/qmxPieView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/Vantel/widgets/PieFixture.h"

namespace {

using piefixture::kPi;
using platform::Point;
using platform::Rect;

class qmxPieViewTest : public piefixture::PieFixture {};

// The radius is half the shorter side less 10, and at least 0. For 300 by 200 that is 100 - 10 =
// 90 around (150, 100), so the container starts at (60, 10); for 10 by 10 it would be -5 and stays
// 0. The label font is a tenth of the radius but at least 5, the selected offset a tenth but at
// least 10.
TEST_F(qmxPieViewTest, GeometryFollowsTheFrameAndNeverGoesNegative) {
  struct Case {
    Rect frame;
    double radius;
    Rect container;
    double fontSize;
    double offset;
  };
  const std::vector<Case> cases = {
      {Rect(0, 0, 300, 200), 90, Rect(60, 10, 180, 180), 9, 10},
      {Rect(0, 0, 400, 400), 190, Rect(10, 10, 380, 380), 19, 19},
      {Rect(0, 0, 30, 20), 0, Rect(15, 10, 0, 0), 5, 10},
      {Rect(0, 0, 10, 10), 0, Rect(5, 5, 0, 0), 5, 10},
  };
  for (const auto& c : cases) {
    auto pie = platform::View::create<qmxPieView>(c.frame);
    EXPECT_EQ(pie->fPieRadius(), c.radius) << c.frame.width();
    EXPECT_EQ(pie->pieView()->frame(), c.container) << c.frame.width();
    EXPECT_EQ(pie->fPieCener(), (Point{c.radius, c.radius}));
    EXPECT_EQ(pie->labelFont.pointSize(), c.fontSize);
    EXPECT_EQ(pie->fSelectedSliceOffsetRadius, c.offset);
    EXPECT_EQ(pie->pieView()->layer().cornerRadius(), c.radius);
  }
  chart->setFPieCener({100, 100});
  EXPECT_EQ(chart->fPieCener(), (Point{90, 90})) << "the centre in the container's coordinates";
  chart->setFPieCener({150, 100});
  // The radius setter places the container around the centre as fPieCener reads it, (90, 90),
  // which gives 90 - 50 = 40, and not around the (150, 100) set just before. A caller who wants
  // both sets the radius first and the centre after it, as the next lines do: 150 - 50 = 100.
  chart->setFPieRadius(50);
  EXPECT_EQ(chart->pieView()->frame(), Rect(40, 40, 100, 100));
  chart->setFPieCener({150, 100});
  EXPECT_EQ(chart->pieView()->frame(), Rect(100, 50, 100, 100));
  chart->setFPieRadius(-4);
  EXPECT_EQ(chart->fPieRadius(), 0);
  auto made = qmxPieView::initWithFrame(Rect(0, 0, 300, 200), {100, 80}, 40);
  EXPECT_EQ(made->pieView()->frame(), Rect(60, 40, 80, 80));
}

struct ReloadCase {
  std::string name;
  std::vector<double> before;  // loaded first (nothing: no first load)
  std::vector<double> values;
  std::vector<double> shown;   // the slices' values in data order
  std::vector<double> shares;
  // Whole percentages, each rounded by itself, so they need not add up to 100: 1/11, 5/11, 2/11
  // and 3/11 give 9, 45, 18 and 27, together 99. An empty text means the label is hidden.
  std::vector<std::string> labels;
  // Reuse goes by position in the old list, not by value: when 1,2,3 becomes 1,5,2,3, the slice
  // showing 2 is the earlier index 2, which showed 3. Read only when the row has a first load.
  std::vector<int> reusedFrom;  // per slice: the index of the earlier slice it is, -1 new
};

TEST_F(qmxPieViewTest, ReloadTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // In the row of huge values, 1e308 + 1e308 passes the largest double, so dividing by a plain sum
  // would give shares of 0 instead of 0.5.
  const std::vector<ReloadCase> cases = {
      {"1,1,2", {}, {1, 1, 2}, {1, 1, 2}, {0.25, 0.25, 0.5}, {"25%", "25%", "50%"}, {-1, -1, -1}},
      {"all zero is an empty chart", {}, {0, 0, 0}, {}, {}, {}, {}},
      {"the same values again", {1, 1, 2}, {1, 1, 2}, {1, 1, 2}, {0.25, 0.25, 0.5}, {"25%", "25%", "50%"}, {0, 1, 2}},
      {"1,2,3 to 1,5,2,3", {1, 2, 3}, {1, 5, 2, 3}, {1, 5, 2, 3}, {1 / 11.0, 5 / 11.0, 2 / 11.0, 3 / 11.0},
       {"9%", "45%", "18%", "27%"}, {0, -1, 2, -1}},
      {"1,2,3 to 2,3", {1, 2, 3}, {2, 3}, {2, 3}, {0.4, 0.6}, {"40%", "60%"}, {0, 1}},
      {"3 to none", {3}, {}, {}, {}, {}, {}},
      {"1,2 to all zero", {1, 2}, {0, 0}, {}, {}, {}, {}},
      {"negative counts as 0", {}, {-1, 1, 1}, {0, 1, 1}, {0, 0.5, 0.5}, {"", "50%", "50%"}, {-1, -1, -1}},
      {"not a number and infinity count as 0", {}, {nan, 1, inf}, {0, 1, 0}, {0, 1, 0}, {"", "100%", ""}, {-1, -1, -1}},
      {"huge values share without overflow", {}, {1e308, 1e308}, {1e308, 1e308}, {0.5, 0.5}, {"50%", "50%"}, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chart = platform::View::create<qmxPieView>(Rect(10, 20, 300, 200));
    window->addSubview(chart);
    chart->setQmxDataSource(source);
    auto host = platform::View::create(Rect(0, 0, 20, 20));
    chart->addUserSubView(host);
    chart->addUserSubView(nullptr);
    // A copy of the pointers, taken before the second load. It keeps dropped slices alive, so a
    // new slice can't land on a freed address and be mistaken for an old one.
    std::vector<std::shared_ptr<qmxSliceLayer>> earlier;
    if (!c.before.empty()) {
      load(c.before);
      earlier = chart->slices();
    }
    load(c.values);

    EXPECT_EQ(valuesShown(), c.shown);
    const auto& slices = chart->slices();
    // The container holds the slices in data order, and the host view stays a view.
    ASSERT_EQ(chart->pieView()->layer().sublayers().size(), slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
      EXPECT_EQ(chart->pieView()->layer().sublayers()[i], slices[i]);
    }
    EXPECT_EQ(chart->pieView()->subviews(), (std::vector<std::shared_ptr<platform::View>>{host}));
    EXPECT_TRUE(chart->pieView()->isUserInteractionEnabled()) << "touches work after every reload";
    EXPECT_FALSE(chart->isAnimating());
    EXPECT_EQ(chart->nSelectSliceIndex(), -1);

    // Runs along the circle: a slice must begin where the one before it ended and take 2π times
    // its share, which is no width at all for a value counted as 0.
    double cumulative = chart->fStartPieAngle;
    for (size_t i = 0; i < slices.size(); ++i) {
      const qmxSliceLayer& s = *slices[i];
      EXPECT_NEAR(s.percentage, c.shares[i], 1e-12) << i;
      EXPECT_NEAR(s.startAngle, cumulative, 1e-12) << i;
      cumulative += 2 * kPi * c.shares[i];
      EXPECT_NEAR(s.endAngle, cumulative, 1e-12) << i;
      EXPECT_EQ(s.path(), CGPathCreateArc({90, 90}, 90, s.startAngle, s.endAngle)) << "drawn at its final angles";
      EXPECT_EQ(s.zPosition(), qmxPieView::qmxkDefaultSliceZOrder);
      auto label = std::dynamic_pointer_cast<platform::TextLayer>(s.sublayers().at(0));
      EXPECT_EQ(label->string(), c.labels[i]) << i;
      EXPECT_EQ(label->isHidden(), c.labels[i].empty()) << i;
      if (!earlier.empty()) {
        const int from = c.reusedFrom[i];
        if (from >= 0) {
          EXPECT_EQ(slices[i], earlier[static_cast<size_t>(from)]) << i;
        }
        for (const auto& old : earlier) {
          if (from < 0) {
            EXPECT_NE(slices[i], old) << i;
          }
        }
      }
    }
    if (!slices.empty()) {
      EXPECT_NEAR(cumulative, chart->fStartPieAngle + 2 * kPi, 1e-9);
    }
    for (const auto& old : earlier)
      if (std::find(slices.begin(), slices.end(), old) == slices.end()) {
        EXPECT_FALSE(old->superlayer());
      }
    chart->removeFromSuperview();
  }
}

TEST_F(qmxPieViewTest, SlicesGrowFromTheStartAngleOnTheManualClock) {
  source->values = {1, 1, 2};
  chart->fLabelRadius = 60;
  chart->reloadData();
  ASSERT_EQ(chart->slices().size(), 3u);
  EXPECT_TRUE(chart->isAnimating());
  const double start = chart->fStartPieAngle;
  for (const auto& s : chart->slices()) {
    EXPECT_EQ(*s->presentedValue("startAngle"), start);
    EXPECT_EQ(*s->presentedValue("endAngle"), start);
    EXPECT_TRUE(s->path().isEmpty()) << "no path before the first tick";
  }

  clock.advance(0.25);
  const auto& last = *chart->slices()[2];
  // A quarter second is half of the 0.5 s animation, so progress is the timing curve at 0.5. The
  // last slice holds half of the total and finally starts at start + π; for now it starts at about
  // start + π times this value.
  const double curve = platform::TimingFunction::defaultFunction().valueAt(0.5);
  ASSERT_EQ(last.path().elements().size(), 3u);
  const auto& arc = last.path().elements()[1];
  // The last tick came at most a sixtieth of a second before now.
  EXPECT_GT(arc.startAngle, start);
  EXPECT_LE(arc.startAngle, start + kPi * curve + 1e-9);
  // A tick that is 1/60 s old lags by 1/30 of a 0.5 s animation, hence 0.5 - 1/30 for the lower
  // bound.
  EXPECT_GT(arc.startAngle, start + kPi * platform::TimingFunction::defaultFunction().valueAt(0.5 - 1.0 / 30));
  EXPECT_LT(arc.endAngle, last.endAngle);
  EXPECT_EQ(arc.point, (Point{90, 90}));
  EXPECT_EQ(arc.radius, 90);

  clock.advance(0.26);
  EXPECT_FALSE(chart->isAnimating());
  EXPECT_EQ(platform::Clock::shared().pendingCount(), 0u) << "no timer left";
  for (const auto& s : chart->slices()) {
    EXPECT_EQ(s->path(), CGPathCreateArc({90, 90}, 90, s->startAngle, s->endAngle));
    // A label sits on the middle angle of its slice, fLabelRadius from the centre. The first slice
    // spans 270 to 360 degrees, middle 315, which puts its label near (132.4, 47.6).
    const double m = (s->startAngle + s->endAngle) / 2;
    const Point at = s->sublayers().at(0)->position();
    EXPECT_NEAR(at.x, 90 + 60 * std::cos(m), 1e-9);
    EXPECT_NEAR(at.y, 90 + 60 * std::sin(m), 1e-9);
  }
}

// At a speed of 0 the animations end before any tick; the chart still draws every slice
// and label at its final angle.
TEST_F(qmxPieViewTest, FinalAnglesAlsoAtSpeedZeroAndWhenTheLastTickCameEarly) {
  for (double speed : {0.0, 0.01, 0.5}) {
    SCOPED_TRACE(speed);
    chart->fAnimationSpeed = speed;
    chart->fLabelRadius = 40;
    // The last round loads 5 and 1 over 1, 2, 3: the first slice goes from 60 to 300 degrees, so
    // angles left from the earlier load would show.
    source->values = speed == 0.5 ? std::vector<double>{5, 1} : std::vector<double>{1, 2, 3};
    chart->reloadData();
    // Not quite a tick's worth past the end, then what is due on the main loop.
    clock.advance(speed);
    platform::RunLoop::main().runPending();
    EXPECT_FALSE(chart->isAnimating());
    for (const auto& s : chart->slices()) {
      EXPECT_EQ(s->path(), CGPathCreateArc({90, 90}, 90, s->startAngle, s->endAngle));
      const double m = (s->startAngle + s->endAngle) / 2;
      EXPECT_NEAR(s->sublayers().at(0)->position().x, 90 + 40 * std::cos(m), 1e-9);
    }
  }
}

TEST_F(qmxPieViewTest, ReusedSlicesTurnFromWhatTheyShow) {
  load({1, 1});
  source->values = {3, 1};
  chart->reloadData();
  // Refers to the layer itself, not to a place in the vector. It stays good through the next
  // reload because going from two values to two reuses the slice.
  const auto& first = *chart->slices()[0];
  EXPECT_DOUBLE_EQ(*first.presentedValue("endAngle"), chart->fStartPieAngle + kPi) << "from its old end";
  clock.advance(0.25);
  // Reloaded again mid-way: starts from where it is now, not from either end.
  const double shown = *first.presentedValue("endAngle");
  source->values = {1, 1};
  chart->reloadData();
  EXPECT_DOUBLE_EQ(*first.animationForKey("endAngle")->fromValue, shown);
  settle();
  EXPECT_DOUBLE_EQ(first.endAngle, chart->fStartPieAngle + kPi);
  EXPECT_FALSE(chart->isAnimating());
}

TEST_F(qmxPieViewTest, LabelsColoursAndTheirSwitches) {
  load({1, 1, 2});
  auto label = [&](size_t i) { return std::dynamic_pointer_cast<platform::TextLayer>(chart->slices()[i]->sublayers()[0]); };
  // Fixed metrics: a character is half the font size wide, a line 1.2 of it high.
  EXPECT_EQ(label(2)->bounds().width(), 3 * 4.5 + 10);
  EXPECT_NEAR(label(2)->bounds().height(), 9 * 1.2 + 2, 1e-9);
  EXPECT_EQ(label(2)->position(), (Point{90, 90})) << "with the default label radius every label sits on the centre";
  EXPECT_EQ(label(0)->backgroundColor(), chart->slices()[0]->fillColor());
  EXPECT_EQ(label(0)->fontSize(), 9);
  EXPECT_EQ(chart->slices()[0]->qmxDescription(), "value:1.000000, percentage:0.25, start:270.000000, end:360.000000");

  chart->setBShowPercentage(false);
  EXPECT_EQ(label(0)->string(), "") << "too wide for a label radius of 0";
  chart->fLabelRadius = 80;
  // The switch rewrites the existing labels at once with two decimals, while a reload writes whole
  // percentages and plain values: 50.00% and 2.00 here, against 50% and 2 after load.
  chart->setBShowPercentage(true);
  EXPECT_EQ(label(2)->string(), "50.00%");
  chart->setBShowPercentage(false);
  EXPECT_EQ(label(2)->string(), "2.00");
  load({1, 1, 2});
  EXPECT_EQ(label(2)->string(), "2");

  chart->setBShowPercentage(true);
  load({0.0005, 1});
  EXPECT_TRUE(label(0)->isHidden()) << "a share under 1 % shows no label";
  EXPECT_FALSE(chart->slices()[0]->path().isEmpty()) << "its arc is still drawn";

  // Only slice 0 gets a colour from the source; the nullopt entry and the slices past the end of
  // this list fall back to the default palette.
  source->colours = {platform::Color::red(), std::nullopt};
  std::vector<double> nine(9, 1.0);
  load(nine);
  EXPECT_EQ(chart->slices()[0]->fillColor(), platform::Color::red());
  struct Hue {
    size_t index;
    double hue, saturation;
  };
  // The expected values fit a saturation of (index % 8 + 3) / 10 and a hue that steps by 0.05
  // after eight slices: index 7 has 1.0 at hue 0.02, index 8 starts again with 0.3 at 0.07.
  for (const Hue& h : std::vector<Hue>{{1, 0.02, 0.4}, {7, 0.02, 1.0}, {8, 0.07, 0.3}}) {
    double hue = 0, sat = 0, bright = 0;
    ASSERT_TRUE(chart->slices()[h.index]->fillColor()->getHue(&hue, &sat, &bright, nullptr));
    EXPECT_NEAR(hue, h.hue, 1e-9) << h.index;
    EXPECT_NEAR(sat, h.saturation, 1e-9) << h.index;
    EXPECT_NEAR(bright, 0.91, 1e-9) << h.index;
  }
}

TEST_F(qmxPieViewTest, DrawsSlicesWithTheirLabelsAboveHostViews) {
  auto host = platform::View::create(Rect(80, 80, 20, 20));
  host->setBackgroundColor(platform::Color::green());
  chart->addUserSubView(host);
  chart->fLabelRadius = 60;
  load({1, 3});
  platform::RecordingContext rc;
  platform::drawViewTree(*chart, rc);
  std::vector<platform::Color> fills;
  for (const auto& op : rc.operations())
    if (op.kind == platform::RecordingContext::Kind::FillPath) fills.push_back(op.color);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0], *chart->slices()[0]->fillColor());
  EXPECT_EQ(rc.texts(), (std::vector<std::string>{"25%", "75%"}));
  const auto& ops = rc.operations();
  const auto hostAt = std::find_if(ops.begin(), ops.end(), [](const auto& op) {
    return op.kind == platform::RecordingContext::Kind::FillRect && op.color == platform::Color::green();
  });
  const auto sliceAt = std::find_if(ops.begin(), ops.end(), [](const auto& op) {
    return op.kind == platform::RecordingContext::Kind::FillPath;
  });
  // Operations are recorded in drawing order, so the earlier one lies underneath. A missing green
  // rectangle would yield the end of the list and fail here too.
  EXPECT_LT(hostAt - ops.begin(), sliceAt - ops.begin());
  EXPECT_TRUE(rc.operationsOf(platform::RecordingContext::Kind::StrokePath).empty()) << "no outline at rest";
}

TEST_F(qmxPieViewTest, NoDataSourceDoesNothing) {
  chart->setQmxDataSource({});
  chart->reloadData();
  EXPECT_TRUE(chart->slices().empty());
  EXPECT_FALSE(chart->isAnimating());
}

}  // namespace
