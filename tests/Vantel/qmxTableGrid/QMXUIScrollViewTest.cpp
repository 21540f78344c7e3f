// The direction lock of the grid's scroll view: the first move after the lock is armed
// decides the axis in whole points, and every later change of the offset keeps to it,
// whoever makes it, until the lock is released.

#include "Vantel/qmxTableGrid/QMXUIScrollView.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/ManualClock.h"

namespace {

using platform::Point;
using platform::Rect;

class QMXUIScrollViewTest : public ::testing::Test {
 protected:
  // The content is 1000 points a side in a 200-point view, which leaves 800 points of travel on
  // both axes. The offsets used below reach 400 at most, so the far edge does not shape the
  // results.
  void SetUp() override {
    scroll = platform::View::create<QMXUIScrollView>(Rect(0, 0, 200, 200));
    scroll->setContentSize({1000, 1000});
    scroll->setSingleScroll(true);
    scroll->setBounces(false);
    scroll->setContentOffset({100, 100});
  }

  // Declared before scroll, so the clock is in place before the view is created and is destroyed
  // after it.
  testsupport::ManualClock clock;
  std::shared_ptr<QMXUIScrollView> scroll;
};

TEST_F(QMXUIScrollViewTest, TheFirstMoveDecidesTheAxisInWholePoints) {
  struct Case {
    const char* why;
    Point to;         // the first offset after arming
    int64_t lock;     // what it locks
    Point then;       // a later change of the offset
    Point want;       // where that change lands
  };
  // The distances count from the armed offset {100, 100}, cut to whole points, and a tie goes to
  // vertical. 111,110 gives 11 against 10, so sideways; 100.9 gives 0 against 0, so vertical;
  // 80,95 gives 20 against 5, so sideways. The pinned axis returns to the armed 100, not to the
  // first offset: after 111,110 the move to 300,400 lands on 300,100.
  const Case cases[] = {
      {"11 across and 10 down locks sideways", {111, 110}, QMXUIScrollView::kLockHorizontal, {300, 400}, {300, 100}},
      {"10 across and 10 down locks vertically", {110, 110}, QMXUIScrollView::kLockVertical, {300, 400}, {100, 400}},
      {"no move at all locks vertically", {100, 100}, QMXUIScrollView::kLockVertical, {300, 400}, {100, 400}},
      {"a fraction of a point across does not count", {100.9, 100}, QMXUIScrollView::kLockVertical, {300, 400}, {100, 400}},
      {"moving up and left counts by size", {80, 95}, QMXUIScrollView::kLockHorizontal, {50, 400}, {50, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The lock is freed before the offset is put back, so no pinned axis can hold it. Arming comes
    // last because the next change of offset decides the axis; armed earlier, the return to {100,
    // 100} would be taken as that move.
    scroll->setOrientationScroll(QMXUIScrollView::kLockFree);
    scroll->setContentOffset({100, 100});
    scroll->CatchStarPoint();
    EXPECT_EQ(scroll->orientationScroll(), QMXUIScrollView::kLockWaiting);
    scroll->setContentOffset(c.to);
    EXPECT_EQ(scroll->orientationScroll(), c.lock);
    scroll->setContentOffset(c.then);
    EXPECT_EQ(scroll->contentOffset(), c.want);
    scroll->ReleaseStarPoint();
    EXPECT_EQ(scroll->orientationScroll(), QMXUIScrollView::kLockFree);
    // Both coordinates differ from 100, so an axis that was still pinned would show.
    scroll->setContentOffset({120, 130});
    EXPECT_EQ(scroll->contentOffset(), (Point{120, 130})) << "released, both axes move";
  }
}

TEST_F(QMXUIScrollViewTest, ADragThroughTheFingerKeepsToItsAxis) {
  scroll->CatchStarPoint();
  ASSERT_TRUE(scroll->beginDragging());
  scroll->dragBy({-30, -20});  // the content follows the finger: the offset grows
  EXPECT_EQ(scroll->orientationScroll(), QMXUIScrollView::kLockHorizontal);
  // This step is larger downwards, 40 against 10, but the axis is already decided. Across it adds
  // up to 100 + 30 + 10 = 140, while y stays at 100.
  scroll->dragBy({-10, -40});
  EXPECT_EQ(scroll->contentOffset(), (Point{140, 100}));
  scroll->endDragging({});
}

TEST_F(QMXUIScrollViewTest, NegativeHorizontalOffsetsAreRefusedLockedOrNot) {
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "locking" : "not locking");
    scroll->setSingleScroll(single);
    // With the lock free, y can move to 40 in both rounds, so the result shows the limit on x
    // alone: -25 becomes 0.
    scroll->ReleaseStarPoint();
    scroll->setContentOffset({-25, 40});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 40}));
  }
}

TEST_F(QMXUIScrollViewTest, WithoutLockingNothingIsPinned) {
  scroll->setSingleScroll(false);
  scroll->CatchStarPoint();
  // 50 across against 10 down would lock sideways if single scroll were on. With it off, the armed
  // state stays at waiting and the next offset passes on both axes.
  scroll->setContentOffset({150, 110});
  scroll->setContentOffset({300, 400});
  EXPECT_EQ(scroll->contentOffset(), (Point{300, 400}));
  EXPECT_EQ(scroll->orientationScroll(), QMXUIScrollView::kLockWaiting) << "SetStarPoint decides nothing";
}

TEST_F(QMXUIScrollViewTest, ANewScrollViewLocksThePlatformWayToo) {
  // A separate view is needed here, because SetUp has already turned single scroll on and bouncing
  // off for the shared one.
  auto fresh = platform::View::create<QMXUIScrollView>();
  EXPECT_TRUE(fresh->isDirectionalLockEnabled());
  EXPECT_TRUE(fresh->canCancelContentTouches());
  EXPECT_TRUE(fresh->delaysContentTouches());
  EXPECT_FALSE(fresh->singleScroll());
  EXPECT_EQ(fresh->orientationScroll(), QMXUIScrollView::kLockFree);
}

}  // namespace
