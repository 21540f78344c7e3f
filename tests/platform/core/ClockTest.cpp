#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "platform/core/DispatchTimer.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Timer.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

class ClockTest : public ::testing::Test {
 protected:
  Clock& clock = Clock::shared();
  testsupport::ManualClock manual;

  // Schedules a main-queue entry `seconds` from now that logs `name` and the time it saw.
  void at(double seconds, std::string name) {
    Clock::TimePoint deadline = clock.after(seconds);
    clock.schedule(deadline, nullptr, [this, deadline, name] {
      fired.push_back(name);
      EXPECT_EQ(clock.now(), deadline) << name;
    });
  }

  std::vector<std::string> fired;
};

TEST_F(ClockTest, AdvanceFiresDueEntriesInDeadlineOrderTiesInSchedulingOrder) {
  at(3, "c");
  at(1, "a1");
  at(2, "b");
  at(1, "a2");
  at(5, "late");
  clock.advance(3);
  EXPECT_EQ(fired, (std::vector<std::string>{"a1", "a2", "b", "c"}));
  EXPECT_EQ(clock.pendingCount(), 1u);
  EXPECT_DOUBLE_EQ(manual.elapsed(), 3.0);
}

TEST_F(ClockTest, EntryScheduledByAHandlerWithinTheSpanFiresInTheSameAdvance) {
  clock.schedule(clock.after(1), nullptr, [this] {
    fired.push_back("first");
    at(0.5, "chained");  // due at 1.5
    at(5, "beyond");     // due at 6
  });
  at(2, "second");
  clock.advance(2);
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "chained", "second"}));
  clock.advance(4);
  EXPECT_EQ(fired.back(), "beyond");
}

TEST_F(ClockTest, NothingFiresBeforeItsDeadline) {
  at(1, "a");
  clock.advance(0.999);
  EXPECT_TRUE(fired.empty());
  clock.advance(0.001);
  EXPECT_EQ(fired, std::vector<std::string>{"a"});
}

TEST_F(ClockTest, CancelledEntryNeverFires) {
  Clock::TimerId id = clock.schedule(clock.after(1), nullptr, [this] { fired.push_back("x"); });
  EXPECT_TRUE(clock.cancel(id));
  EXPECT_FALSE(clock.cancel(id));
  clock.advance(2);
  EXPECT_TRUE(fired.empty());
}

TEST_F(ClockTest, SerialQueueEntryRunsOnItsQueueAndAdvanceWaitsForIt) {
  auto queue = DispatchQueue::serial("com.qmx.test.clock");
  bool ranOnQueue = false;
  bool mainSyncServed = false;
  clock.schedule(clock.after(1), queue, [&] {
    ranOnQueue = queue->isCurrent() && !RunLoop::isMainThread();
    // A hand-over to the main queue during advance must not deadlock.
    DispatchQueue::main()->sync([&] { mainSyncServed = RunLoop::isMainThread(); });
  });
  clock.advance(1);
  EXPECT_TRUE(ranOnQueue);
  EXPECT_TRUE(mainSyncServed);
}

TEST_F(ClockTest, WallTimeFollowsManualTimeAndCanBeSet) {
  EXPECT_DOUBLE_EQ(clock.wallNow(), testsupport::ManualClock::kDefaultWallTime);
  clock.advance(2.5);
  EXPECT_DOUBLE_EQ(clock.wallNow(), testsupport::ManualClock::kDefaultWallTime + 2.5);
  clock.setWallTime(100);
  clock.advance(1);
  EXPECT_DOUBLE_EQ(clock.wallNow(), 101);
}

TEST_F(ClockTest, DueEntryScheduledOutsideAdvanceIsHandedToItsQueueAtOnce) {
  clock.schedule(clock.now(), nullptr, [this] { fired.push_back("now"); });
  EXPECT_EQ(clock.pendingCount(), 0u);
  RunLoop::main().runPending();
  EXPECT_EQ(fired, std::vector<std::string>{"now"});
}

TEST_F(ClockTest, NextRepeatIsOneIntervalOnOrTheFirstDeadlineStillAhead) {
  struct Case {
    const char* why;
    double previousAgo;  // seconds before now
    double interval;
    double expectedAhead;  // seconds after now
  };
  const Case kCases[] = {
      {"on time: one interval on", 0, 2, 2},
      {"behind: missed firings skipped", 5, 2, 1},
      {"behind onto a deadline that is now: strictly ahead", 4, 2, 2},
      {"tiny interval clamped", 0, 0, Clock::kMinRepeatInterval},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Clock::TimePoint now = clock.now();
    Clock::TimePoint next = clock.nextRepeat(now - Clock::seconds(c.previousAgo), c.interval);
    EXPECT_NEAR(Clock::toSeconds(next - now), c.expectedAhead, 1e-9);
  }
}

TEST_F(ClockTest, WaitUntilOnAnotherThreadEndsWhenTheClockPassesTheDeadline) {
  std::mutex m;
  std::condition_variable cv;
  std::atomic<bool> returned{false};
  Clock::TimePoint deadline = clock.after(30);
  std::thread waiter([&] {
    std::unique_lock lock(m);
    EXPECT_FALSE(clock.waitUntil(lock, cv, deadline, [] { return false; }));
    returned = true;
  });
  // The waiter gives up only when the clock gets there; a modal wait on the main thread
  // is what moves it.
  RunLoop::main().runUntil(deadline);
  waiter.join();
  EXPECT_TRUE(returned);
  EXPECT_GE(clock.now(), deadline);
}

// An owner that keeps its time-out timer while the timer's handler keeps the owner, as a
// request waiting for its answer does: only the timer ending breaks the pair.
struct TimedOwner {
  std::shared_ptr<DispatchTimer> dispatchTimer;
  std::shared_ptr<Timer> loopTimer;
};

TEST_F(ClockTest, DiscardingEntriesEndsTheTimersThatOwnedThem) {
  auto queue = DispatchQueue::serial("com.qmx.test.discard");
  std::weak_ptr<TimedOwner> weakOwner;
  std::atomic<int> cancels{0};
  {
    auto owner = std::make_shared<TimedOwner>();
    owner->dispatchTimer = DispatchTimer::create(queue);
    owner->dispatchTimer->setEventHandler([owner] {});
    owner->dispatchTimer->setCancelHandler([&cancels] { ++cancels; });
    owner->dispatchTimer->setTimer(30, false);
    owner->dispatchTimer->resume();
    owner->loopTimer = Timer::scheduled(30, true, [owner] {});
    weakOwner = owner;
  }
  ASSERT_FALSE(weakOwner.expired());
  clock.discardAll();
  queue->sync([] {});
  EXPECT_TRUE(weakOwner.expired());
  EXPECT_EQ(cancels.load(), 1);
  EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ClockRealTimeTest, RealTimeEntriesFireWithoutAdvance) {
  Clock& clock = Clock::shared();
  ASSERT_FALSE(clock.isManual());
  bool fired = false;
  clock.schedule(clock.after(0.01), nullptr, [&] { fired = true; });
  EXPECT_TRUE(RunLoop::main().runFor(10, [&] { return fired; }));
}

TEST(ClockRealTimeTest, SwitchingBackToRealTimeKeepsRemainingTime) {
  Clock& clock = Clock::shared();
  bool fired = false;
  {
    testsupport::ManualClock manual;
    manual.advance(1000);  // manual time now lies far ahead of real time
    clock.schedule(clock.after(0.02), nullptr, [&] { fired = true; });
    clock.useRealTime();
    // Had the deadline kept its manual value it would lie 1000 s in the future.
    EXPECT_TRUE(RunLoop::main().runFor(10, [&] { return fired; }));
  }
}

TEST(ClockRealTimeTest, ReadingsFollowTheModeSwitchedTo) {
  Clock& clock = Clock::shared();
  ASSERT_FALSE(clock.isManual());
  using Steady = std::chrono::steady_clock;
  // Real time: the system clocks, the wall time moved by what was set.
  clock.setWallTime(1000);
  Steady::time_point before = Steady::now();
  Clock::TimePoint now = clock.now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, Steady::now());
  EXPECT_GE(clock.wallNow(), 1000);
  EXPECT_LT(clock.wallNow(), 1000 + 60);

  // Manual time: both readings stand still until advanced, by exactly the span.
  clock.useManualTime(500);
  EXPECT_TRUE(clock.isManual());
  const Clock::TimePoint frozen = clock.now();
  EXPECT_EQ(clock.now(), frozen);
  EXPECT_DOUBLE_EQ(clock.wallNow(), 500);
  clock.advance(2);
  EXPECT_EQ(clock.now(), frozen + Clock::seconds(2));
  EXPECT_DOUBLE_EQ(clock.wallNow(), 502);

  // Back in real time the system clocks are read again, wall time with its earlier offset.
  clock.useRealTime();
  EXPECT_FALSE(clock.isManual());
  before = Steady::now();
  now = clock.now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, Steady::now());
  EXPECT_GE(clock.wallNow(), 1000);
  clock.resetWallTime();
  const double system =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(clock.wallNow(), system, 60);
}

}  // namespace
}  // namespace platform
