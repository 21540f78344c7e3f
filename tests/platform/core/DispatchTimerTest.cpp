/*
 * Exercises timers that run their handlers on a dispatch queue, mostly against a clock that the
 * test moves by hand. The fixture's event handler notes the manual time of each firing under a
 * mutex and its cancel handler counts its runs, while the tests advance the clock and read the
 * list through a helper that drains the queue first. Both handlers also flag a run on the wrong
 * queue, which tear-down turns into a failure. The last test uses real time, waiting on a run
 * loop.
 */
#include "platform/core/DispatchTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/RunLoop.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

// A timer on its own serial queue, recording the manual time of every firing.
class DispatchTimerTest : public ::testing::Test {
 protected:
  testsupport::ManualClock manual;
  std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("com.qmx.test.timer");
  std::shared_ptr<DispatchTimer> timer = DispatchTimer::create(queue);
  std::mutex mutex;
  std::vector<double> firedAt;
  std::atomic<int> cancels{0};
  std::atomic<bool> wrongQueue{false};

  void SetUp() override {
    timer->setEventHandler([this] {
      if (!queue->isCurrent()) wrongQueue = true;
      std::lock_guard lock(mutex);
      firedAt.push_back(manual.elapsed());
    });
    timer->setCancelHandler([this] {
      if (!queue->isCurrent()) wrongQueue = true;
      ++cancels;
    });
  }
  void TearDown() override { EXPECT_FALSE(wrongQueue); }

  // Returns a copy made under the mutex, so callers can compare it while handlers go on appending.
  std::vector<double> fired() {
    queue->sync([] {});  // handlers queued so far have run
    std::lock_guard lock(mutex);
    return firedAt;
  }
};

TEST_F(DispatchTimerTest, RepeatingTimerFiresExactlyEveryIntervalAfterResume) {
  timer->setTimer(30, true);
  timer->resume();
  // Stops one thousandth short of the due time, so an early firing would show; the next step lands
  // on 30.
  manual.advance(29.999);
  EXPECT_TRUE(fired().empty());
  manual.advance(0.001);
  EXPECT_EQ(fired(), std::vector<double>{30});
  // Goes from 30 to 95 in one step, past the firings due at 60 and 90. Each is recorded at its own
  // due time, not at 95.
  manual.advance(65);
  EXPECT_EQ(fired(), (std::vector<double>{30, 60, 90}));
}

TEST_F(DispatchTimerTest, OneShotTimerFiresOnce) {
  timer->setTimer(3, false);
  timer->resume();
  manual.advance(100);
  EXPECT_EQ(fired(), std::vector<double>{3});
}

TEST_F(DispatchTimerTest, CreatedSuspendedAndFiringsDueWhileSuspendedMergeIntoOneAtResume) {
  timer->setTimer(1, true);
  // The firings due at 1, 2 and 3 are held back, and resume() delivers them as one, stamped 3.5.
  manual.advance(3.5);  // never resumed yet
  EXPECT_TRUE(fired().empty());
  timer->resume();
  EXPECT_EQ(fired(), std::vector<double>{3.5});
  // The merged firing does not shift the schedule: the next one is due at 4, not at 3.5 + 1 = 4.5.
  manual.advance(0.5);
  EXPECT_EQ(fired(), (std::vector<double>{3.5, 4}));

  timer->suspend();
  EXPECT_TRUE(timer->isSuspended());
  manual.advance(5);
  EXPECT_EQ(fired().size(), 2u);
  timer->suspend();  // counted: needs two resumes
  timer->resume();
  EXPECT_EQ(fired().size(), 2u);
  // Only this second resume() lifts the suspension. The firings due from 5 to 9 arrive as one, at
  // 9, where the clock stands.
  timer->resume();
  EXPECT_EQ(fired(), (std::vector<double>{3.5, 4, 9}));
  timer->resume();  // extra resumes are ignored
  manual.advance(1);
  EXPECT_EQ(fired(), (std::vector<double>{3.5, 4, 9, 10}));
}

TEST_F(DispatchTimerTest, NeverFiresAfterCancelAndRunsTheCancelHandlerOnce) {
  timer->setTimer(1, true);
  timer->resume();
  manual.advance(2);
  timer->cancel();
  timer->cancel();
  manual.advance(10);
  // Neither resume() nor a new schedule revives a cancelled timer: the clock goes on from 12 to 22
  // and nothing is added.
  timer->resume();
  timer->setTimer(1, true);
  manual.advance(10);
  EXPECT_EQ(fired(), (std::vector<double>{1, 2}));
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(timer->isCancelled());
}

TEST_F(DispatchTimerTest, CancelFromItsOwnHandlerStopsFurtherFirings) {
  // Takes the place of the fixture's handler, so it has to record the time itself.
  timer->setEventHandler([this] {
    {
      std::lock_guard lock(mutex);
      firedAt.push_back(manual.elapsed());
    }
    if (firedAt.size() == 2) timer->cancel();
  });
  timer->setTimer(5, true);
  timer->resume();
  // Leaves room for twelve firings, but the second one cancels at 10, so those from 15 to 60 never
  // come.
  manual.advance(60);
  EXPECT_EQ(fired(), (std::vector<double>{5, 10}));
  EXPECT_EQ(cancels, 1);
}

TEST_F(DispatchTimerTest, SetTimerAgainReplacesTheSchedule) {
  timer->setTimer(10, true);
  timer->resume();
  manual.advance(6);
  timer->setTimer(10, true);  // restarts from now
  // The clock is now at 12, past the old due time of 10. The new schedule began at 6 and is due at
  // 16.
  manual.advance(6);
  EXPECT_TRUE(fired().empty());
  manual.advance(4);
  EXPECT_EQ(fired(), std::vector<double>{16});
}

TEST_F(DispatchTimerTest, DestroyedTimerStopsWithoutItsCancelHandler) {
  timer->setTimer(1, true);
  timer->resume();
  manual.advance(1);
  // Lets go of the timer without cancel(). The handlers capture the fixture and not the timer's
  // pointer, so they do not keep it alive.
  timer.reset();
  manual.advance(5);
  EXPECT_EQ(fired(), std::vector<double>{1});
  EXPECT_EQ(cancels, 0);
}

TEST(DispatchTimerMainQueueTest, MainQueueTimerRunsOnTheMainThread) {
  testsupport::ManualClock manual;
  auto timer = DispatchTimer::create(nullptr);
  EXPECT_EQ(timer->queue(), DispatchQueue::main());
  int ticks = 0;
  bool onMain = false;
  timer->setEventHandler([&] {
    ++ticks;
    onMain = RunLoop::isMainThread();
  });
  timer->setTimer(0.5, true);
  timer->resume();
  manual.advance(2);
  // Four periods of 0.5 fit in 2. The count can be read without draining a queue, as the handler
  // has run on this thread by now.
  EXPECT_EQ(ticks, 4);
  EXPECT_TRUE(onMain);
}

TEST_F(DispatchTimerTest, FiringAlreadyHandedToABusyQueueDoesNotStartAfterCancel) {
  std::mutex latch;
  // Has to be locked before the block below is queued, or that block could pass straight through
  // and leave the queue free.
  std::unique_lock hold(latch);
  queue->async([&] { std::lock_guard wait(latch); });  // keeps the queue busy
  timer->setTimer(1, true);
  timer->resume();
  // The firing is handed to the busy queue from another thread; cancel() may come before
  // or after it is queued, but either way the handler must not start.
  std::thread advancer([&] { manual.advance(1); });
  timer->cancel();
  // Must come before fired(), which waits for the queue, while the queue waits for this latch.
  hold.unlock();
  advancer.join();
  EXPECT_TRUE(fired().empty());
  EXPECT_EQ(cancels, 1);
}

TEST(DispatchTimerRealTimeTest, NoFiringStartsOnceCancelHasReturned) {
  auto queue = DispatchQueue::serial("com.qmx.test.timer.real");
  auto timer = DispatchTimer::create(queue);
  std::atomic<int> ticks{0};
  timer->setEventHandler([&] { ++ticks; });
  timer->setTimer(0.0001, true);
  timer->resume();
  // Waits for five ticks so that the timer is known to be firing when it is cancelled; otherwise a
  // timer that never started would pass.
  ASSERT_TRUE(RunLoop::main().runFor(10, [&] { return ticks >= 5; }));
  timer->cancel();
  queue->sync([] {});  // a run that had already started has finished
  int settled = ticks;
  // Long enough for some 500 periods of 0.0001, so a timer still alive would almost surely add to
  // the count.
  RunLoop::main().runFor(0.05);
  queue->sync([] {});
  EXPECT_EQ(ticks, settled);
}

}  // namespace
}  // namespace platform
