/*
 * Covers block animations, keyframe animations and transitions, together with the records kept of
 * them. Changes made in a block or transition apply at once, while completions wait for the manual
 * clock, or for the run loop when animations are off. The tests therefore check values and records
 * first, then advance time and look at the finished flags. Records and the enabled switch are
 * shared state, which the fixture resets.
 */
#include "platform/ui/Animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { Animation::clearRecords(); }
  void TearDown() override {
    // Restored here and not in the test that turns it off, so a failed assertion there cannot
    // leave animations off for later tests.
    Animation::setAnimationsEnabled(true);
    Animation::clearRecords();
  }

  std::vector<bool> completions_;  // outlives the clock, which may still run completions
  testsupport::ManualClock clock_;
  std::shared_ptr<View> view_ = View::create(Rect(0, 0, 100, 50));
  // Appends the finished flag on each call, so the vector shows how often completions ran as well
  // as how they ended. The callback holds the fixture's address.
  AnimationCompletion record() {
    return [this](bool finished) { completions_.push_back(finished); };
  }
};

TEST_F(AnimationTest, BlockSetsFinalValuesAtOnceAndCompletesOnTheClock) {
  Animation::animate(0.3, 0.2, AnimationCurve::EaseOut, [&] {
    view_->setAlpha(0.25);
    view_->setFrame(Rect(10, 10, 100, 50));
  }, record());
  // The final values are there before any time passed.
  EXPECT_EQ(view_->alpha(), 0.25);
  EXPECT_EQ(view_->frame(), Rect(10, 10, 100, 50));
  const auto records = Animation::records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, AnimationKind::Block);
  EXPECT_EQ(records[0].duration, 0.3);
  EXPECT_EQ(records[0].delay, 0.2);
  EXPECT_EQ(records[0].curve, AnimationCurve::EaseOut);
  EXPECT_TRUE(records[0].changed(*view_, "alpha"));
  EXPECT_TRUE(records[0].changed(*view_, "frame"));
  EXPECT_FALSE(records[0].changed(*view_, "transform"));

  // The end lies at 0.2 delay + 0.3 duration = 0.5, so 0.49 is just short of it and the next 0.01
  // reaches it.
  clock_.advance(0.49);
  EXPECT_TRUE(completions_.empty());
  clock_.advance(0.01);
  EXPECT_EQ(completions_, std::vector<bool>{true});
  // Asked for afresh, because the local copy was taken before the animation completed.
  EXPECT_TRUE(Animation::records()[0].completed);
}

TEST_F(AnimationTest, ChangesOutsideABlockAndUnchangedValuesAreNotRecorded) {
  view_->setAlpha(0.5);
  // The alpha is already 0.5, so the block gets a record, but one with no changes in it.
  Animation::animate(0.1, [&] { view_->setAlpha(0.5); });
  ASSERT_EQ(Animation::records().size(), 1u);
  EXPECT_TRUE(Animation::records()[0].changes.empty());
}

TEST_F(AnimationTest, KeyFramesKeepTheirLastValueOnlyWhenAsked) {
  KeyframeAnimation pop;
  pop.values = {AffineTransform::scale(0.5, 0.5), AffineTransform::scale(1.1, 1.1), AffineTransform::identity()};
  pop.keyTimes = {0, 0.6, 1};
  pop.duration = 0.4;
  pop.repeatCount = 2;
  pop.completion = record();
  view_->layer().addAnimation(pop, "pop");
  // Without filling forwards, the keyframes leave the view's own transform alone.
  EXPECT_TRUE(view_->transform().isIdentity());
  EXPECT_EQ(view_->layer().animationKeys(), std::vector<std::string>{"pop"});
  // Two repeats of 0.4 end at 0.8, so at 0.79 the animation is still attached. The completion runs
  // once, after the last repeat.
  clock_.advance(0.79);
  EXPECT_TRUE(view_->layer().hasAnimation("pop"));
  clock_.advance(0.01);
  EXPECT_EQ(completions_, std::vector<bool>{true});
  EXPECT_FALSE(view_->layer().hasAnimation("pop"));

  KeyframeAnimation shrink;
  shrink.values = {AffineTransform::identity(), AffineTransform::scale(0.01, 0.01)};
  shrink.removedOnCompletion = false;
  shrink.fillsForwards = true;
  view_->layer().addAnimation(shrink, "shrink");
  // Kept on completion and filling forwards, the last keyframe becomes the view's transform as
  // soon as the animation is added; no time has passed here.
  EXPECT_EQ(view_->transform(), AffineTransform::scale(0.01, 0.01));
  const auto records = Animation::recordsFor(*view_);
  // The record of "pop" outlives the animation, which has already left the layer.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, AnimationKind::KeyFrame);
  EXPECT_EQ(records[0].keyframes.values.size(), 3u);
  EXPECT_EQ(records[0].key, "pop");
}

TEST_F(AnimationTest, TakingAnAnimationOffEndsItWithFinishedNo) {
  KeyframeAnimation spin;
  spin.values = {AffineTransform::identity(), AffineTransform::rotation(1)};
  spin.completion = record();
  view_->layer().addAnimation(spin, "spin");
  // The same key again takes the first one off.
  view_->layer().addAnimation(spin, "spin");
  EXPECT_EQ(completions_, std::vector<bool>{false});
  view_->layer().removeAllAnimations();
  EXPECT_EQ(completions_, (std::vector<bool>{false, false}));
  // Passing time must not complete the two removed animations again.
  clock_.advance(1);
  EXPECT_EQ(completions_.size(), 2u);
}

TEST_F(AnimationTest, TransitionsAreRecordedWithTheirTypeAndRunTheChangesAtOnce) {
  struct Case {
    TransitionType type;
    TransitionSubtype subtype;
  };
  const Case cases[] = {{TransitionType::Fade, TransitionSubtype::None},
                        {TransitionType::Push, TransitionSubtype::FromRight}};
  for (const Case& c : cases) {
    // Each case expects exactly one record and one completion, so both lists start empty.
    Animation::clearRecords();
    completions_.clear();
    bool ran = false;
    Transition t;
    t.type = c.type;
    t.subtype = c.subtype;
    t.duration = 0.35;
    t.completion = record();
    Animation::transition(view_, t, [&] { ran = true; });
    EXPECT_TRUE(ran);
    const auto records = Animation::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, AnimationKind::Transition);
    EXPECT_EQ(records[0].transitionType, c.type);
    EXPECT_EQ(records[0].transitionSubtype, c.subtype);
    EXPECT_EQ(records[0].view.lock(), view_);
    clock_.advance(0.35);
    EXPECT_EQ(completions_, std::vector<bool>{true});
  }
}

TEST_F(AnimationTest, WithAnimationsOffChangesRunUnrecordedAndCompleteOnTheNextTurn) {
  Animation::setAnimationsEnabled(false);
  Animation::animate(5, [&] { view_->setAlpha(0); }, record());
  EXPECT_EQ(view_->alpha(), 0);
  EXPECT_TRUE(Animation::records().empty());
  // The clock does not move: the duration of 5 is ignored, and one turn of the run loop is enough
  // to deliver the completion.
  RunLoop::main().runPending();
  EXPECT_EQ(completions_, std::vector<bool>{true});
}

TEST_F(AnimationTest, NestedBlocksRecordTheirOwnChanges) {
  auto other = View::create(Rect(0, 0, 10, 10));
  Animation::animate(0.5, [&] {
    view_->setAlpha(0.3);
    Animation::animate(0.1, [&] { other->setTransform(AffineTransform::scale(2, 2)); });
  });
  // The inner block is recorded first, since it ends while the outer one is still running. Each
  // change belongs to the innermost block around it, so the outer record lacks the transform.
  const auto records = Animation::records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].changed(*other, "transform"));
  EXPECT_TRUE(records[1].changed(*view_, "alpha"));
  EXPECT_FALSE(records[1].changed(*other, "transform"));
}

}  // namespace
}  // namespace platform
