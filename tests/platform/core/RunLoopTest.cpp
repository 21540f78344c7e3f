/*
 * Pins down how the main run loop, timers, queues and the clock work together. Blocks queued with
 * async wait until the main thread serves the loop through runPending, run, runFor or runUntil,
 * and a run nested inside a block serves that same queue. Under a ManualClock time moves by jumps
 * to the next timer or deadline, so long delays cost no real waiting. The loop is shared by the
 * whole process, so a test should drain what it queued: leftover blocks would run in a later test
 * and refer to locals that are gone.
 */
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "platform/core/Timer.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

// Real-time runs in these tests only bound a wait for another thread; 10 s means "hung".
constexpr double kWatchdog = 10;

TEST(RunLoopTest, TheTestThreadIsTheMainThread) {
  EXPECT_TRUE(RunLoop::isMainThread());
  bool onWorker = true;
  // `onWorker` starts as true, so a lambda that never ran would fail the test. The join makes the
  // worker's write visible here.
  std::thread([&] { onWorker = RunLoop::isMainThread(); }).join();
  EXPECT_FALSE(onWorker);
}

TEST(RunLoopTest, AsyncWorkRunsInFifoOrderIncludingWorkQueuedByWork) {
  std::vector<int> order;
  RunLoop& loop = RunLoop::main();
  loop.async([&] {
    order.push_back(1);
    loop.async([&] { order.push_back(3); });
  });
  loop.async([&] { order.push_back(2); });
  // The count includes the block queued during the drain. It joins the end of the queue, so 3
  // comes after the 2 that was already waiting.
  EXPECT_EQ(loop.runPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoopTest, SyncOnTheMainThreadRunsInline) {
  bool ran = false;
  // Queueing and waiting here would block for ever, as the main thread would wait for itself.
  RunLoop::main().sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST(RunLoopTest, WorkerSyncCompletesWhileMainIsInsideANestedRunUntil) {
  RunLoop& loop = RunLoop::main();
  std::atomic<bool> workerDone{false};
  bool innerSawSync = false;
  bool syncRanOnMain = false;
  std::thread worker;
  loop.async([&] {
    // A modal wait inside work of the loop.
    worker = std::thread([&] {
      // The main thread is still inside the outer block, so this sync can finish only if the
      // nested runFor below serves the queue.
      loop.sync([&] { syncRanOnMain = RunLoop::isMainThread(); });
      workerDone = true;
    });
    innerSawSync = loop.runFor(kWatchdog, [&] { return workerDone.load(); });
  });
  // Waits for an empty queue too, so nothing that refers to these locals stays behind.
  bool outer = loop.runFor(kWatchdog, [&] { return workerDone.load() && loop.pendingCount() == 0; });
  worker.join();
  EXPECT_TRUE(outer);
  EXPECT_TRUE(innerSawSync);
  EXPECT_TRUE(syncRanOnMain);
}

TEST(RunLoopTest, NestedRunUntilServesWorkAndReturnsToTheOuterLoop) {
  testsupport::ManualClock manual;
  RunLoop& loop = RunLoop::main();
  std::vector<std::string> log;
  bool served = false;
  loop.async([&] {
    log.push_back("outer work");
    loop.async([&] {
      log.push_back("served by inner");
      served = true;
    });
    // The inner run first takes the block that was queued earlier, then the one queued just above,
    // whose flag ends the run with the clock still at 0. The outer run then goes on to its own
    // deadline at 1, not to 5.
    bool done = loop.runUntil(Clock::shared().after(5), [&] { return served; });
    log.push_back(done ? "inner done" : "inner timed out");
  });
  loop.async([&] { log.push_back("queued before, served by inner"); });
  loop.runUntil(Clock::shared().after(1));
  EXPECT_EQ(log, (std::vector<std::string>{"outer work", "queued before, served by inner", "served by inner",
                                           "inner done"}));
  EXPECT_DOUBLE_EQ(manual.elapsed(), 1);
}

TEST(RunLoopTest, ManualRunUntilJumpsToTheNextTimerOrToItsDeadline) {
  struct Case {
    const char* why;
    double timerAt;   // seconds; < 0: no timer
    double deadline;
    bool expectFired;
    double expectElapsed;
  };
  const Case kCases[] = {
      {"timer before deadline fires, clock stops at deadline", 2, 5, true, 5},
      {"timer after deadline stays pending", 8, 5, false, 5},
      {"no timer: straight to the deadline", -1, 30, false, 30},
      {"timer exactly at the deadline fires", 5, 5, true, 5},
  };
  // A new ManualClock for each row restarts elapsed() at 0.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::ManualClock manual;
    bool fired = false;
    double firedAt = -1;
    if (c.timerAt >= 0) {
      Timer::scheduled(c.timerAt, false, [&] {
        fired = true;
        firedAt = manual.elapsed();
      });
    }
    // Without a predicate the run ends at its deadline and returns false, whether or not a timer
    // fired.
    EXPECT_FALSE(RunLoop::main().runFor(c.deadline));
    EXPECT_EQ(fired, c.expectFired);
    if (c.expectFired) {
      EXPECT_DOUBLE_EQ(firedAt, c.timerAt);
    }
    EXPECT_DOUBLE_EQ(manual.elapsed(), c.expectElapsed);
  }
}

TEST(RunLoopTest, ManualRunUntilWithPredicateStopsAtTheTimerThatSatisfiesIt) {
  testsupport::ManualClock manual;
  int ticks = 0;
  auto timer = Timer::scheduled(6, true, [&] { ++ticks; });
  // The timer fires at 6, 12 and 18. The third tick satisfies the predicate, so the clock stays at
  // 18 and does not go on to 100.
  EXPECT_TRUE(RunLoop::main().runFor(100, [&] { return ticks == 3; }));
  EXPECT_DOUBLE_EQ(manual.elapsed(), 18);
  // A repeating timer must be stopped before `ticks`, which it holds by reference, goes out of
  // scope.
  timer->invalidate();
}

TEST(RunLoopTest, ManualRunUntilWaitsForQueueWorkBeforeJumping) {
  testsupport::ManualClock manual;
  auto queue = DispatchQueue::serial("com.qmx.test.busy");
  std::atomic<bool> answered{false};
  std::atomic<bool> release{false};
  queue->async([&] {
    while (!release) std::this_thread::yield();  // real work in flight
    DispatchQueue::main()->async([&] { answered = true; });
  });
  // A 3 s time-out timer must not win against work that is still running.
  bool timedOut = false;
  Timer::scheduled(3, false, [&] { timedOut = true; });
  std::thread releaser([&] { release = true; });
  // The spinning block counts as work in flight, so the clock may not jump to the timer at 3. Once
  // released, the block posts its answer to the main queue, and the run ends with no time passed.
  EXPECT_TRUE(RunLoop::main().runFor(30, [&] { return answered.load(); }));
  releaser.join();
  EXPECT_FALSE(timedOut);
  EXPECT_DOUBLE_EQ(manual.elapsed(), 0);
}

TEST(RunLoopTest, StopEndsTheInnermostRun) {
  RunLoop& loop = RunLoop::main();
  std::vector<int> order;
  loop.async([&] {
    order.push_back(1);
    loop.stop();
  });
  loop.async([&] { order.push_back(2); });
  // stop() takes effect before the second block, which stays queued until runPending below.
  loop.run();
  EXPECT_EQ(order, std::vector<int>{1});
  loop.runPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(RunLoopTest, RunUntilOffTheMainThreadRunsNothing) {
  RunLoop& loop = RunLoop::main();
  bool ran = false;
  loop.async([&] { ran = true; });
  bool result = true;
  // `result` starts as true, so false must come from the call itself. The block stays queued for
  // the main thread to run.
  std::thread([&] { result = loop.runFor(0.01); }).join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran);
  loop.runPending();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace platform
