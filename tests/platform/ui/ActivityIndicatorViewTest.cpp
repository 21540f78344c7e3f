/*
 * Exercises the spinner's sizes and colours, its turning, its drawing and the end of its timer.
 * Time comes from a manual clock, so each test moves the spinner by advancing whole steps and then
 * reads the leading spoke or renders the view into a recording context. The spinner starts hidden
 * and still, and the clock moves it only between a start and a stop.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

class ActivityIndicatorViewTest : public ::testing::Test {
 protected:
  // A fixture member is built before the test body, so the manual clock is in place before a
  // spinner starts its timer.
  testsupport::ManualClock clock_;
};

TEST_F(ActivityIndicatorViewTest, StyleGivesSizeAndColour) {
  struct Case {
    ActivityIndicatorViewStyle style;
    Size size;
    Color colour;
  };
  const Case cases[] = {
      {ActivityIndicatorViewStyle::WhiteLarge, {37, 37}, Color::whiteColor()},
      {ActivityIndicatorViewStyle::White, {20, 20}, Color::whiteColor()},
      {ActivityIndicatorViewStyle::Gray, {20, 20}, Color::gray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    auto spinner = ActivityIndicatorView::withStyle(c.style);
    EXPECT_EQ(spinner->bounds().size, c.size);
    EXPECT_EQ(spinner->color(), c.colour);
    EXPECT_FALSE(spinner->isUserInteractionEnabled());
  }
  auto spinner = ActivityIndicatorView::withStyle(ActivityIndicatorViewStyle::White);
  spinner->setCenter({50, 50});
  spinner->setStyle(ActivityIndicatorViewStyle::WhiteLarge);
  // Changing the style resizes the view around its centre, so the origin is 50 - 37 / 2 = 31.5 on
  // both axes.
  EXPECT_EQ(spinner->frame(), Rect(31.5, 31.5, 37, 37));
}

TEST_F(ActivityIndicatorViewTest, TurnsOneSpokePerStepOnlyWhileAnimating) {
  auto spinner = ActivityIndicatorView::withStyle(ActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_FALSE(spinner->isAnimating());
  clock_.advance(1);
  EXPECT_EQ(spinner->leadingSpoke(), 0);

  spinner->startAnimating();
  spinner->startAnimating();  // a second start does not double the speed
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isHidden());
  clock_.advance(ActivityIndicatorView::kStepSeconds * 3);
  EXPECT_EQ(spinner->leadingSpoke(), 3);
  // Spoke 3 plus 10 steps is 13, which wraps to 1.
  clock_.advance(ActivityIndicatorView::kStepSeconds * 10);
  EXPECT_EQ(spinner->leadingSpoke(), 1);  // round the twelve

  spinner->stopAnimating();
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_TRUE(spinner->isHidden());
  // Stopping keeps the spoke where it was; time passing afterwards must not move it.
  clock_.advance(1);
  EXPECT_EQ(spinner->leadingSpoke(), 1);

  // Clearing the flag on a stopped spinner reveals it at once, without another start.
  spinner->setHidesWhenStopped(false);
  EXPECT_FALSE(spinner->isHidden());
  spinner->startAnimating();
  spinner->stopAnimating();
  EXPECT_FALSE(spinner->isHidden());
}

TEST_F(ActivityIndicatorViewTest, DrawsTwelveSpokesTheLeadBrightest) {
  auto spinner = ActivityIndicatorView::withStyle(ActivityIndicatorViewStyle::WhiteLarge);
  spinner->startAnimating();
  clock_.advance(ActivityIndicatorView::kStepSeconds * 5);
  RecordingContext context;
  drawViewTree(*spinner, context);
  const auto spokes = context.operationsOf(RecordingContext::Kind::FillRect);
  ASSERT_EQ(spokes.size(), 12u);
  const auto brightest = std::max_element(spokes.begin(), spokes.end(), [](const auto& a, const auto& b) {
    return a.color.alpha() < b.color.alpha();
  });
  // The spokes are drawn in index order, so the position among the recorded fills is the spoke's
  // number: five steps from 0 give 5.
  EXPECT_EQ(brightest - spokes.begin(), 5);
  EXPECT_DOUBLE_EQ(brightest->color.alpha(), 1);
  EXPECT_DOUBLE_EQ(spokes[6].color.alpha(), 0.25);  // the one just ahead trails furthest
}

TEST_F(ActivityIndicatorViewTest, ASpinnerLetGoWhileTurningStopsItsTimer) {
  std::weak_ptr<ActivityIndicatorView> weak;
  {
    auto spinner = ActivityIndicatorView::withStyle(ActivityIndicatorViewStyle::White);
    spinner->startAnimating();
    // Only a weak pointer leaves the block. A timer that held the spinner strongly would keep it
    // alive and fail the expiry check.
    weak = spinner;
  }
  EXPECT_TRUE(weak.expired());
  clock_.advance(1);  // nothing left to call
}

}  // namespace
}  // namespace platform
