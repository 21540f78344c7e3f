/*
 * Runs timers against a hand-advanced clock, so firing moments can be compared as exact numbers
 * rather than within a tolerance. The fixture tests schedule through Timer, move time forward and
 * then inspect what the handlers logged and whether the timer is still valid or alive. The last
 * test has no manual clock and polls the main run loop in real time instead.
 */
#include "platform/core/Timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/RunLoop.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

class TimerTest : public ::testing::Test {
 protected:
  testsupport::ManualClock manual;
  std::vector<double> firedAt;
  std::function<void()> record() {
    return [this] { firedAt.push_back(manual.elapsed()); };
  }
};

TEST_F(TimerTest, OneShotAndRepeatingTimersFireAtTheirDeadlines) {
  struct Case {
    const char* why;
    double interval;
    bool repeats;
    double advanceBy;
    std::vector<double> expected;
  };
  const Case kCases[] = {
      {"one-shot fires once", 2, false, 10, {2}},
      {"repeating fires every interval", 0.5, true, 2.2, {0.5, 1, 1.5, 2}},
      {"not yet due", 3, true, 2.999, {}},
      {"zero interval one-shot fires on the first advance", 0, false, 0, {0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // A new clock for each row makes elapsed() count from zero, so expected deadlines are not
    // shifted by earlier advances.
    testsupport::ManualClock fresh;
    firedAt.clear();
    auto timer = Timer::scheduled(c.interval, c.repeats, [this, &fresh] { firedAt.push_back(fresh.elapsed()); });
    fresh.advance(c.advanceBy);
    RunLoop::main().runPending();
    EXPECT_EQ(firedAt, c.expected);
    // A repeating timer stays valid after firing; a one-shot stays valid only until it has fired.
    EXPECT_EQ(timer->isValid(), c.repeats || c.expected.empty());
    // The handler holds a reference to `fresh`, which dies with this iteration, and a repeating
    // timer would otherwise stay scheduled past it.
    timer->invalidate();
  }
}

TEST_F(TimerTest, HandlerSeesTheTimerAndCanInvalidateIt) {
  int ticks = 0;
  auto timer = Timer::scheduled(1, true, [&](Timer& t) {
    if (++ticks == 3) t.invalidate();
  });
  // Ten deadlines fall inside this advance, so stopping at 3 shows that invalidating from within
  // the handler takes effect midway.
  manual.advance(10);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, ScheduledTimerStaysAliveWithoutTheCallersPointerUntilInvalidated) {
  std::weak_ptr<Timer> weak;
  {
    auto timer = Timer::scheduled(1, true, record());
    weak = timer;
  }
  manual.advance(2);
  EXPECT_EQ(firedAt, (std::vector<double>{1, 2}));
  ASSERT_FALSE(weak.expired());
  // The pointer from lock() is gone by the end of this statement, so the expiry checked next means
  // nothing else still owns the timer.
  weak.lock()->invalidate();
  EXPECT_TRUE(weak.expired());
  manual.advance(2);
  EXPECT_EQ(firedAt.size(), 2u);
}

TEST_F(TimerTest, OneShotTimerIsReleasedAfterFiring) {
  std::weak_ptr<Timer> weak = Timer::scheduled(1, false, record());
  manual.advance(1);
  EXPECT_EQ(firedAt, std::vector<double>{1});
  EXPECT_TRUE(weak.expired());
}

TEST_F(TimerTest, InvalidatedTimerNeverFires) {
  auto timer = Timer::scheduled(1, false, record());
  timer->invalidate();
  manual.advance(5);
  EXPECT_TRUE(firedAt.empty());
}

TEST_F(TimerTest, DelayedCallsRunOnTheMainLoopAndCanBeCancelledByTarget) {
  int target = 0, other = 0;
  std::vector<std::string> log;
  Timer::performAfter(2, [&] { log.push_back("target 2"); }, &target);
  Timer::performAfter(1, [&] { log.push_back("other 1"); }, &other);
  auto single = Timer::performAfter(3, [&] { log.push_back("target 3"); }, &target);
  Timer::performAfter(4, [&] { log.push_back("plain 4"); });
  manual.advance(1);
  // At 1 s only "other 1" has run. This drops both calls for `target`, due at 2 s and 3 s, and
  // leaves the one at 4 s that has no target.
  Timer::cancelPerforms(&target);
  EXPECT_FALSE(single->isValid());
  manual.advance(10);
  EXPECT_EQ(log, (std::vector<std::string>{"other 1", "plain 4"}));
  Timer::cancelPerforms(nullptr);  // harmless
}

TEST_F(TimerTest, ModalWaitInManualTimeEndsAtTheDelayedCall) {
  bool done = false;
  Timer::performAfter(6, [&] { done = true; });
  EXPECT_TRUE(RunLoop::main().runFor(30, [&] { return done; }));
  EXPECT_DOUBLE_EQ(manual.elapsed(), 6);
}

TEST(TimerRealTimeTest, RepeatingTimerFiresInRealTime) {
  int ticks = 0;
  auto timer = Timer::scheduled(0.001, true, [&] { ++ticks; });
  // Ten seconds is only the upper bound; the wait ends as soon as the third tick is seen.
  EXPECT_TRUE(RunLoop::main().runFor(10, [&] { return ticks >= 3; }));
  timer->invalidate();
}

}  // namespace
}  // namespace platform
