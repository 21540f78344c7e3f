/*
 * Drives scroll views with made-up drags and a clock moved by hand, so deceleration, springing
 * back and hiding indicators happen when a test advances the time. A recording delegate writes its
 * callbacks down as text, which lets tests compare whole sequences. A drag can be one call, or be
 * split into beginning, moving and ending to look at the state in between. The offset moves
 * against the finger, while a release velocity is given in the direction of the offset: up 100 at
 * 600 means a growing y.
 */
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ManualClock.h"

namespace platform {
namespace {

// Writes down what the scroll view tells it, with the offset at that moment.
class Recorder : public ScrollViewDelegate {
 public:
  std::vector<std::string> calls;
  // Counted apart from the list, so the expected sequences don't depend on how many steps a
  // movement takes.
  int scrolls = 0;
  Point velocity;
  // When set, it replaces the resting place that the scroll view proposes; when empty, the
  // proposal stands.
  std::optional<Point> moveTargetTo;
  bool allowTop = true;

  void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point v, Point* target) override {
    velocity = v;
    // Logged before the target is replaced, so the text shows the scroll view's own proposal. The
    // cast drops any fraction.
    calls.push_back("willEndDragging->" + std::to_string(static_cast<int>(target->x)) + "," +
                    std::to_string(static_cast<int>(target->y)));
    if (moveTargetTo) *target = *moveTargetTo;
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    calls.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
  // The offset goes into the text to show that the movement had reached its end when the call
  // came.
  void scrollViewDidEndDecelerating(ScrollView& v) override {
    calls.push_back("didEndDecelerating at " + std::to_string(static_cast<int>(v.contentOffset().x)) + "," +
                    std::to_string(static_cast<int>(v.contentOffset().y)));
  }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("didEndScrollingAnimation"); }
  bool scrollViewShouldScrollToTop(ScrollView&) override { return allowTop; }
  void scrollViewDidScrollToTop(ScrollView&) override { calls.push_back("didScrollToTop"); }
};

class ScrollViewDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scroll = View::create<ScrollView>(Rect(0, 0, 320, 200));
    // With 200 points in sight, the vertical offset runs from 0 to 1000 - 200 = 800.
    scroll->setContentSize({320, 1000});
    scroll->setDelegate(recorder);
  }

  // Declared first, so it is built before the scroll view and destroyed after it.
  testsupport::ManualClock clock;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<ScrollView> scroll;
};

TEST_F(ScrollViewDragTest, ADragThrownWithSpeedDeceleratesOnTheClock) {
  // The finger moves up 100 points and lifts at 600 points per second.
  ASSERT_TRUE(scroll->drag({0, -100}, {0, 600}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_EQ(recorder->velocity, (Point{0, 600}));
  // The release at 600 carries the offset 300 further, so the proposed rest is 100 + 300 = 400. It
  // is known before the deceleration begins.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willBeginDragging", "willEndDragging->0,400",
                                                       "didEndDragging decelerate", "willBeginDecelerating"}));
  const int scrollsAtRelease = recorder->scrolls;
  // Stops partway, to show that the offset travels through the range and does not jump to its
  // target.
  clock.advance(0.5);
  EXPECT_GT(scroll->contentOffset().y, 100);
  EXPECT_LT(scroll->contentOffset().y, 400);
  EXPECT_GT(recorder->scrolls, scrollsAtRelease) << "each step is a scroll";
  // Long enough to finish; the exact end time does not matter here.
  clock.advance(5);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 400}));
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_EQ(recorder->calls.back(), "didEndDecelerating at 0,400");

  // Lifted at rest: no deceleration.
  recorder->calls.clear();
  // No velocity is given, so the offset stays where the finger left it, 400 - 50 = 350, and no
  // deceleration callbacks follow.
  scroll->drag({0, 50});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 350}));
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"willBeginDragging", "willEndDragging->0,350", "didEndDragging"}));
}

TEST_F(ScrollViewDragTest, TheDelegateMayMoveTheRestingPlaceWithinTheLimits) {
  // Ten points at speed 100 would come to rest close by; the delegate's 250 wins over that.
  recorder->moveTargetTo = Point{0, 250};
  scroll->drag({0, -10}, {0, 100});
  clock.advance(5);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 250}));
  // 5000 lies far outside the content, so the delegate's wish is cut to 800.
  recorder->moveTargetTo = Point{0, 5000};
  scroll->drag({0, -10}, {0, 100});
  clock.advance(5);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 800})) << "held to the end of the content";
}

TEST_F(ScrollViewDragTest, AFingerStopsTheDeceleration) {
  // Thrown hard enough to run to the end at 800, so that there is plenty of way left when the
  // finger comes down.
  scroll->drag({0, -100}, {0, 2000});
  clock.advance(0.1);
  const double at = scroll->contentOffset().y;
  ASSERT_TRUE(scroll->beginDragging());
  EXPECT_FALSE(scroll->isDecelerating());
  // If the old deceleration were still scheduled, this would move the offset.
  clock.advance(5);
  EXPECT_EQ(scroll->contentOffset().y, at);
  // A run cut short must not be reported as having arrived.
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "didEndDecelerating at 0,800"), 0);
  scroll->endDragging({});
}

TEST_F(ScrollViewDragTest, BouncesPastTheEdgesAtHalfPaceAndSpringsBack) {
  scroll->beginDragging();
  // Past the top edge the offset follows at half the finger's pace: 60 gives -30, and 20 more
  // gives -40.
  scroll->dragBy({0, 60});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, -30}));
  scroll->dragBy({0, 20});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, -40}));
  // Even with no speed, letting go beyond the edge starts a movement, because the content has to
  // return.
  scroll->endDragging({});
  EXPECT_EQ(recorder->calls.back(), "willBeginDecelerating");
  // The small extra time puts the clock clearly past the end of the spring.
  clock.advance(ScrollView::kScrollAnimationDuration + 0.05);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  EXPECT_EQ(recorder->calls.back(), "didEndDecelerating at 0,0");

  // Without bouncing, the same drags stop dead at either limit, 0 and 800.
  scroll->setBounces(false);
  scroll->drag({0, 60});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  scroll->setContentOffset({0, 800});
  scroll->drag({0, -60});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 800}));
  // Content that fits scrolls only when it always bounces.
  scroll->setContentOffset({0, 0});
  // Content of 100 in a height of 200 leaves no range to scroll, and bouncing alone does not allow
  // the drag.
  scroll->setContentSize({320, 100});
  scroll->setBounces(true);
  scroll->drag({0, -60});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  scroll->setAlwaysBounceVertical(true);
  scroll->beginDragging();
  // Both limits are 0 here, so any movement is past an edge and counts half: 60 gives 30.
  scroll->dragBy({0, -60});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 30}));
  scroll->endDragging({});
  clock.advance(1);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

TEST_F(ScrollViewDragTest, PagingComesToRestOnAPage) {
  // Four pages as wide as the view, resting at 0, 320, 640 and 960.
  scroll->setContentSize({320 * 4, 200});
  scroll->setPagingEnabled(true);
  struct Case {
    const char* why;
    double from;
    double finger;  // horizontal distance the finger moves
    double speed;   // horizontal release velocity
    double want;
  };
  // From 320, a drag of 100 reaches 420, nearer to 320; 200 reaches 520, nearer to 640. With
  // speed, its direction decides: at 360 moving on gives 640, at 280 moving back gives 0, and at
  // 420 moving back gives 320. A drag of 400 reaches 720, but the rest may be one page from the
  // start at most, so 640. From 960 there is no further page.
  const Case cases[] = {
      {"slow, a little: back to the page", 320, -100, 0, 320},
      {"slow, past half: the next page", 320, -200, 0, 640},
      {"fast, a little: the next page", 320, -40, 600, 640},
      {"fast back: the previous page", 320, 40, -600, 0},
      {"fast against the drag: stays", 320, -100, -600, 320},
      {"one page at most", 320, -400, 5000, 640},
      {"not past the last page", 960, -40, 600, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Puts each case on its own starting page, so the cases don't depend on each other.
    scroll->setContentOffset({c.from, 0});
    recorder->calls.clear();
    scroll->drag({c.finger, 0}, {c.speed, 0});
    clock.advance(1);
    EXPECT_EQ(scroll->contentOffset(), (Point{c.want, 0}));
    EXPECT_FALSE(scroll->isDecelerating());
  }
}

// A subclass that pins the horizontal offset, as a locking grid does: every step of the
// deceleration passes its override.
class PinnedX : public ScrollView {
 public:
  QMX_VIEW(PinnedX, ScrollView)
  int calls = 0;
  // Forces x to 0 and hands the rest to the base class, counting the calls. The using-declaration
  // below keeps the base's other overloads visible, which this override would otherwise hide.
  void setContentOffset(Point offset, bool animated) override {
    ++calls;
    ScrollView::setContentOffset(Point{0, offset.y}, animated);
  }
  using ScrollView::setContentOffset;
};

TEST_F(ScrollViewDragTest, EveryMoveGoesThroughTheOverriddenOffsetSetter) {
  auto pinned = View::create<PinnedX>(Rect(0, 0, 320, 200));
  pinned->setContentSize({1000, 1000});
  pinned->drag({-50, -50}, {400, 400});
  // Long enough for several steps, short enough that the movement is still under way.
  clock.advance(0.2);
  const int midway = pinned->calls;
  EXPECT_GT(midway, 2);
  clock.advance(5);
  // More calls after the midway point show that later steps pass the override as well, not just
  // the drag and the release.
  EXPECT_GT(pinned->calls, midway);
  EXPECT_EQ(pinned->contentOffset().x, 0);
  EXPECT_GT(pinned->contentOffset().y, 50);
}

TEST_F(ScrollViewDragTest, DirectionalLockKeepsTheFirstAxis) {
  scroll->setContentSize({1000, 1000});
  scroll->setDirectionalLockEnabled(true);
  scroll->beginDragging();
  // The larger first movement is sideways, so the horizontal axis is kept for the whole drag. The
  // next step is mostly vertical, yet only its 5 sideways count: 30 + 5 = 35.
  scroll->dragBy({-30, -10});
  scroll->dragBy({-5, -40});
  EXPECT_EQ(scroll->contentOffset(), (Point{35, 0}));
  scroll->endDragging({100, 300});
  EXPECT_EQ(recorder->velocity, (Point{100, 0})) << "the locked-out axis throws nothing";
  clock.advance(5);
  EXPECT_EQ(scroll->contentOffset().y, 0);

  scroll->setDirectionalLockEnabled(false);
  // Without the lock the same kind of slanted drag moves both axes.
  scroll->drag({-10, -20});
  EXPECT_EQ(scroll->contentOffset().y, 20);
}

TEST_F(ScrollViewDragTest, ScrollingOffRefusesTheFinger) {
  // The drag is refused before it begins, so the delegate hears nothing of it. Setting the offset
  // from code is not affected.
  scroll->setScrollEnabled(false);
  EXPECT_FALSE(scroll->drag({0, -100}, {0, 600}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  EXPECT_TRUE(recorder->calls.empty());
  scroll->setContentOffset({0, 10});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 10})) << "the owner still scrolls it";
}

TEST_F(ScrollViewDragTest, AnimatedScrollsAndScrollToTopReportTheirEnd) {
  // The offset takes its final value at once, with a single scroll callback; what waits for the
  // clock is the report of the end.
  scroll->setContentOffset({0, 300}, true);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
  EXPECT_EQ(recorder->scrolls, 1);
  EXPECT_TRUE(recorder->calls.empty());
  clock.advance(ScrollView::kScrollAnimationDuration);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"didEndScrollingAnimation"}));
  // The offset is already 300, so nothing is scheduled and no second report follows.
  scroll->setContentOffset({0, 300}, true);
  clock.advance(1);
  EXPECT_EQ(recorder->calls.size(), 1u) << "no move, no animation";

  recorder->calls.clear();
  // The delegate's refusal leaves the offset as it was, and the call returns false.
  recorder->allowTop = false;
  EXPECT_FALSE(scroll->scrollToTop());
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
  recorder->allowTop = true;
  // The top inset moves the uppermost offset from 0 to -20, and scrolling to the top goes there.
  scroll->setContentInset(EdgeInsets{20, 0, 0, 0});
  EXPECT_TRUE(scroll->scrollToTop());
  EXPECT_EQ(scroll->contentOffset(), (Point{0, -20}));
  clock.advance(ScrollView::kScrollAnimationDuration);
  // This movement ends with its own callback in place of didEndScrollingAnimation.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"didScrollToTop"}));
  // The view's own setting also blocks the scroll, although the delegate now allows it.
  scroll->setScrollsToTop(false);
  scroll->setContentOffset({0, 300});
  EXPECT_FALSE(scroll->scrollToTop());
}

TEST_F(ScrollViewDragTest, IndicatorsShowWhileMovingAndWhenFlashed) {
  // The bar is made when it is needed and is a subview like others, so at rest the scroll view has
  // no children.
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);
  EXPECT_TRUE(scroll->subviews().empty());
  scroll->beginDragging();
  const auto bar = scroll->verticalScrollIndicator();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(scroll->horizontalScrollIndicator(), nullptr) << "the content does not scroll sideways";
  // A fifth of the content is in sight: the bar is a fifth of the track, at its top.
  EXPECT_EQ(bar->frame(), Rect(320 - 2 - 3, 2, 3, (200 - 4) * 0.2));
  // The track is 200 - 4 = 196 long and the bar 39.2. As a subview the bar moves with the content,
  // so its y includes the offset: 800 + 200 - 2 - 39.2 = 958.8.
  scroll->dragBy({0, -800});
  EXPECT_EQ(bar->frame(), Rect(320 - 2 - 3, 800 + 200 - 2 - (200 - 4) * 0.2, 3, (200 - 4) * 0.2))
      << "at the end of the track, over the content in sight";
  scroll->endDragging({});
  // The bar outlasts the drag and goes when the flash duration has passed.
  EXPECT_NE(scroll->verticalScrollIndicator(), nullptr);
  clock.advance(ScrollView::kIndicatorFlashDuration);
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);
  EXPECT_TRUE(scroll->subviews().empty());

  scroll->flashScrollIndicators();
  EXPECT_NE(scroll->verticalScrollIndicator(), nullptr);
  clock.advance(ScrollView::kIndicatorFlashDuration);
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);

  // With the indicator switched off, a flash does not bring it up.
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->flashScrollIndicators();
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);
}

TEST_F(ScrollViewDragTest, AViewGoneWhileDeceleratingStopsQuietly) {
  // The fixture owns the view; the weak pointer tells whether a running deceleration also keeps it
  // alive.
  std::weak_ptr<ScrollView> watch = scroll;
  scroll->drag({0, -100}, {0, 600});
  scroll.reset();
  EXPECT_TRUE(watch.expired());
  // Runs past the time the deceleration would have ended. The recorder still exists, so a late
  // callback would show in its list.
  clock.advance(5);
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "didEndDecelerating at 0,400"), 0);
}

TEST(ScrollViewTest, TheOffsetMovesTheContent) {
  auto root = View::create(Rect(0, 0, 320, 480));
  auto scroll = View::create<ScrollView>(Rect(0, 100, 320, 200));
  auto row = View::create(Rect(0, 300, 320, 40));
  row->setTag(3);
  root->addSubview(scroll);
  scroll->addSubview(row);
  scroll->setContentSize({320, 1000});

  // An animated call also moves the offset at once, so positions can be checked without advancing
  // a clock.
  scroll->setContentOffset({0, 250}, true);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 250}));
  EXPECT_TRUE(scroll->lastOffsetAnimated());
  EXPECT_EQ(scroll->frame(), Rect(0, 100, 320, 200));
  // The row's place in the root is 300 - 250 + 100 = 150, though its frame is unchanged. It covers
  // 150 to 190, which holds the touch at 160.
  EXPECT_EQ(row->convertPointTo({0, 0}, root.get()), (Point{0, 150}));
  EXPECT_EQ(root->hitTest({10, 160})->tag(), 3) << "touches find the scrolled content";

  scroll->setContentOffset({0, 0});
  EXPECT_FALSE(scroll->lastOffsetAnimated());
  // At offset 0 the row lies at 400 in the root, below the scroll view's end at 300, so the touch
  // finds the scroll view itself.
  EXPECT_EQ(root->hitTest({10, 160}), scroll);
}

}  // namespace
}  // namespace platform
