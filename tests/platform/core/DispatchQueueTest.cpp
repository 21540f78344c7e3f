#include "platform/core/DispatchQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/RunLoop.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QueueIdle.h"

namespace platform {
namespace {

// Real-time waits here only bound work on other threads; 10 s means "hung".
constexpr double kWatchdog = 10;

// Runs the main loop until `done` holds; false when it did not within the watchdog.
bool runMainUntil(const std::function<bool()>& done) { return RunLoop::main().runFor(kWatchdog, done); }

// Confines the calling thread, and the threads it starts meanwhile (queue workers, helper
// threads), to two processors, as on a 2-core phone.
class TwoCores {
 public:
  TwoCores() {
    pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, picked = 0; cpu < CPU_SETSIZE && picked < 2; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &two);
        ++picked;
      }
    }
    pthread_setaffinity_np(pthread_self(), sizeof two, &two);
  }
  ~TwoCores() { pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_); }

 private:
  cpu_set_t saved_{};
};

TEST(DispatchQueueTest, SerialQueueRunsAsyncWorkInOrderOnOneThread) {
  auto queue = DispatchQueue::serial("com.qmx.mobnet.2");
  EXPECT_EQ(queue->label(), "com.qmx.mobnet.2");
  EXPECT_EQ(queue->kind(), DispatchQueue::Kind::Serial);
  std::vector<int> order;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 200; ++i) {
    queue->async([&, i] {
      order.push_back(i);
      threads.insert(std::this_thread::get_id());
    });
  }
  queue->sync([] {});  // everything before it has run
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(DispatchQueueTest, IsCurrentAndCurrentNameTheInnermostQueue) {
  auto a = DispatchQueue::serial("com.qmx.test.a");
  auto b = DispatchQueue::serial("com.qmx.test.b");
  EXPECT_FALSE(a->isCurrent());
  EXPECT_TRUE(DispatchQueue::main()->isCurrent());
  EXPECT_EQ(DispatchQueue::current(), DispatchQueue::main());
  bool aInA = false, bInA = false, mainInA = true, bInB = false, aInB = true;
  std::shared_ptr<DispatchQueue> currentInA, currentInB;
  a->sync([&] {
    aInA = a->isCurrent();
    bInA = b->isCurrent();
    mainInA = DispatchQueue::main()->isCurrent();
    currentInA = DispatchQueue::current();
    b->sync([&] {
      bInB = b->isCurrent();
      aInB = a->isCurrent();
      currentInB = DispatchQueue::current();
    });
  });
  EXPECT_TRUE(aInA);
  EXPECT_FALSE(bInA);
  EXPECT_FALSE(mainInA);
  EXPECT_EQ(currentInA, a);
  EXPECT_TRUE(bInB);
  EXPECT_FALSE(aInB);
  EXPECT_EQ(currentInB, b);
  std::shared_ptr<DispatchQueue> off = DispatchQueue::main();
  std::thread([&] { off = DispatchQueue::current(); }).join();
  EXPECT_EQ(off, nullptr);
}

TEST(DispatchQueueTest, NestedSyncOntoTheSameQueueRunsInline) {
  auto queue = DispatchQueue::serial("com.qmx.test.nested");
  std::vector<std::string> log;
  queue->sync([&] {
    log.push_back("outer");
    queue->sync([&] {
      log.push_back("inner");
      queue->sync([&] { log.push_back("innermost"); });
    });
    log.push_back("outer end");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "innermost", "outer end"}));
}

// Chains of synchronous hand-overs that would deadlock if each waited for its target's
// thread: the target is already waiting further up the chain.
TEST(DispatchQueueTest, CrossQueueSyncChainsNeverDeadlock) {
  TwoCores cores;
  auto a = DispatchQueue::serial("com.qmx.test.chain.a");
  auto b = DispatchQueue::serial("com.qmx.test.chain.b");
  auto mainQ = DispatchQueue::main();
  struct Case {
    const char* why;
    std::vector<std::shared_ptr<DispatchQueue>> hops;  // sync from each hop into the next
  };
  const Case kCases[] = {
      {"a -> b -> a", {a, b, a}},
      {"main -> a -> main", {mainQ, a, mainQ}},
      {"main -> a -> b -> main -> a", {mainQ, a, b, mainQ, a}},
      {"a -> main -> a", {a, mainQ, a}},
      {"a -> global -> b -> a", {a, DispatchQueue::global(), b, a}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::vector<bool> onRightQueue;
    std::function<void(size_t)> hop = [&](size_t i) {
      onRightQueue.push_back(c.hops[i]->isCurrent() &&
                             (c.hops[i] != mainQ || RunLoop::isMainThread()));
      if (i + 1 < c.hops.size()) c.hops[i + 1]->sync([&, i] { hop(i + 1); });
    };
    std::atomic<bool> done{false};
    // Started from a plain thread so every hop, the first included, is a real hand-over.
    std::thread starter([&] {
      c.hops[0]->sync([&] { hop(0); });
      done = true;
    });
    EXPECT_TRUE(runMainUntil([&] { return done.load(); }));
    starter.join();
    EXPECT_EQ(onRightQueue, std::vector<bool>(c.hops.size(), true));
  }
}

// Threads handing over a -> b -> main while the main thread hands over main -> a -> b and
// reads b's state synchronously, as sockets delivering events to the main thread while the
// main thread asks a socket's queue do; nothing may hang however the threads interleave.
TEST(DispatchQueueTest, HandOversToTheMainThreadWhileItWaitsForAQueueFinish) {
  TwoCores cores;
  auto a = DispatchQueue::serial("com.qmx.test.mix.a");
  auto b = DispatchQueue::serial("com.qmx.test.mix.b");
  std::atomic<int> finished{0};
  std::atomic<int> delivered{0};
  int mainReads = 0;
  constexpr int kThreads = 4, kRounds = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        a->sync([&] { b->sync([&] { DispatchQueue::main()->sync([&] { ++delivered; }); }); });
      }
      ++finished;
    });
  }
  std::function<void()> mainRound = [&] {
    a->sync([&] { b->sync([] {}); });
    b->sync([] {});
    if (++mainReads < 200 && finished < kThreads) DispatchQueue::main()->async(mainRound);
  };
  DispatchQueue::main()->async(mainRound);
  EXPECT_TRUE(runMainUntil([&] { return finished == kThreads; }));
  for (auto& t : threads) t.join();
  EXPECT_EQ(delivered, kThreads * kRounds);
  RunLoop::main().runPending();
}

TEST(DispatchQueueTest, MainSyncFromTheMainThreadIsInline) {
  bool ran = false;
  DispatchQueue::main()->sync([&] { ran = RunLoop::isMainThread(); });
  EXPECT_TRUE(ran);
}

TEST(DispatchQueueTest, GlobalQueueRunsAsyncWorkOffTheMainThreadAndSyncInline) {
  auto global = DispatchQueue::global();
  EXPECT_EQ(global, DispatchQueue::global());
  std::atomic<int> ran{0};
  std::atomic<bool> offMain{true};
  for (int i = 0; i < 20; ++i) {
    global->async([&] {
      if (RunLoop::isMainThread() || !DispatchQueue::global()->isCurrent()) offMain = false;
      ++ran;
    });
  }
  EXPECT_TRUE(runMainUntil([&] { return ran == 20; }));
  EXPECT_TRUE(offMain);
  std::thread::id syncThread;
  global->sync([&] { syncThread = std::this_thread::get_id(); });
  EXPECT_EQ(syncThread, std::this_thread::get_id());
}

TEST(DispatchQueueTest, GlobalWorkWaitingOnOtherGlobalWorkDoesNotStarveThePool) {
  auto global = DispatchQueue::global();
  constexpr int kWaiters = 12;  // more than a small fixed pool would have
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> through{0};
  for (int i = 0; i < kWaiters; ++i) {
    global->async([&] {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return open; });
      ++through;
    });
  }
  global->async([&] {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  });
  EXPECT_TRUE(runMainUntil([&] { return through == kWaiters; }));
  {
    std::lock_guard lock(m);  // on failure, lets the waiters go before m and cv do
    open = true;
    cv.notify_all();
  }
  runMainUntil([&] { return through == kWaiters; });
}

TEST(DispatchQueueTest, DestructionDrainsQueuedWorkAndJoins) {
  std::atomic<int> ran{0};
  {
    auto queue = DispatchQueue::serial("com.qmx.test.drain");
    for (int i = 0; i < 50; ++i) queue->async([&] { ++ran; });
  }
  EXPECT_EQ(ran, 50);
}

TEST(DispatchQueueTest, DestructionOnTheMainThreadServesHandOversFromDrainingWork) {
  std::vector<int> delivered;
  {
    auto queue = DispatchQueue::serial("com.qmx.test.drain.main");
    for (int i = 0; i < 5; ++i) {
      queue->async([&delivered, i] { DispatchQueue::main()->sync([&delivered, i] { delivered.push_back(i); }); });
    }
  }  // joins on the main thread while the queue still hands events to it
  EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(DispatchQueueTest, LastReferenceDroppedOnTheQueueItselfDoesNotHang) {
  std::atomic<bool> ran{false};
  {
    auto queue = DispatchQueue::serial("com.qmx.test.self");
    queue->async([&ran, keep = queue]() mutable {
      keep.reset();  // may be the last reference: the queue goes on its own thread
      ran = true;
    });
  }
  EXPECT_TRUE(runMainUntil([&] { return ran.load(); }));
}

TEST(DispatchQueueTest, AsyncAfterRunsOnTheQueueWhenTheClockGetsThere) {
  testsupport::ManualClock manual;
  auto queue = DispatchQueue::serial("com.qmx.test.after");
  std::atomic<bool> ran{false};
  bool onQueue = false;
  queue->asyncAfter(2, [&] {
    onQueue = queue->isCurrent();
    ran = true;
  });
  manual.advance(1.9);
  EXPECT_FALSE(ran);
  manual.advance(0.1);
  EXPECT_TRUE(ran);  // advance waits for serial-queue timers
  EXPECT_TRUE(onQueue);
}

// Work offered to a serial queue from another thread runs there at once only while the
// queue has nothing queued or running; it then counts as the queue's work, and what is
// queued meanwhile waits for it.
TEST(DispatchQueueTest, RunNowIfIdleRunsOnTheCallerOnlyWhileTheQueueIsIdle) {
  auto queue = DispatchQueue::serial("com.qmx.test.inline");
  std::vector<std::string> order;  // written on one thread at a time: inline work, then the queue
  std::thread::id inlineThread;
  std::thread::id queuedThread;
  bool current = false;
  std::atomic<bool> queuedRan{false};
  EXPECT_TRUE(queue->runNowIfIdle([&] {
    inlineThread = std::this_thread::get_id();
    current = queue->isCurrent() && DispatchQueue::current() == queue;
    queue->async([&] {
      order.push_back("queued meanwhile");
      queuedThread = std::this_thread::get_id();
      queuedRan = true;
    });
    order.push_back("inline");
  }));
  EXPECT_EQ(inlineThread, std::this_thread::get_id());
  EXPECT_TRUE(current);
  queue->sync([] {});
  EXPECT_EQ(order, (std::vector<std::string>{"inline", "queued meanwhile"}));
  EXPECT_NE(queuedThread, std::this_thread::get_id());

  // Busy with queued work: declined, not run.
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  queue->async([&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return open; });
  });
  bool ran = false;
  EXPECT_FALSE(queue->runNowIfIdle([&] { ran = true; }));
  {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
  queue->sync([] {});
  EXPECT_FALSE(ran);
  EXPECT_FALSE(DispatchQueue::global()->runNowIfIdle([&] { ran = true; }));
  EXPECT_FALSE(DispatchQueue::main()->runNowIfIdle([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

// Offers from one thread race work queued from another, on two cores as on a phone: the
// queue's work never overlaps, and every job queued while an offer held the queue still
// runs without any later work to wake the queue's thread.
TEST(DispatchQueueTest, OffersRacingQueuedWorkNeverOverlapAndLoseNothing) {
  TwoCores cores;
  auto queue = DispatchQueue::serial("com.qmx.test.race");
  constexpr int kRounds = 3000;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> queuedRan{0};
  int offersRun = 0;  // counted inside the queue's work
  const auto work = [&] {
    if (inside.fetch_add(1) != 0) overlapped = true;
    inside.fetch_sub(1);
  };
  auto offering = std::async(std::launch::async, [&] {
    int taken = 0;
    for (int i = 0; i < kRounds; ++i) {
      if (queue->runNowIfIdle([&] {
            work();
            ++offersRun;
          })) {
        ++taken;
      }
    }
    return taken;
  });
  auto queueing = std::async(std::launch::async, [&] {
    for (int i = 0; i < kRounds; ++i) {
      queue->async([&] {
        work();
        ++queuedRan;
      });
    }
  });
  ASSERT_EQ(queueing.wait_for(std::chrono::seconds(static_cast<int>(kWatchdog))), std::future_status::ready);
  ASSERT_EQ(offering.wait_for(std::chrono::seconds(static_cast<int>(kWatchdog))), std::future_status::ready);
  const int taken = offering.get();
  // Nothing is queued after this: the last jobs run only if the end of an offer woke the
  // thread that waited for it.
  EXPECT_TRUE(runMainUntil([&] { return queuedRan.load() == kRounds; }));
  queue->sync([] {});
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(offersRun, taken);
}

// A hand-over that the queue's work does not wait for still holds the queue as sync()
// would: the queue's next work starts only once the main thread has run it, and inside it
// the main thread may hand work to the queue synchronously without a deadlock.
TEST(DispatchQueueTest, HandOverToMainAndHoldKeepsTheQueueWaitingUntilTheMainThreadRanIt) {
  auto queue = DispatchQueue::serial("com.qmx.test.hold");
  std::mutex m;
  std::vector<std::string> order;
  auto note = [&](std::string what) {
    std::lock_guard lock(m);
    order.push_back(std::move(what));
  };
  std::atomic<bool> queuedRan{false};
  bool onMain = false;
  bool innerOnMain = false;
  // Offered from a plain thread, as the network thread does; it must come back without the
  // main thread having run anything.
  auto offered = std::async(std::launch::async, [&] {
    return queue->runNowIfIdle([&] {
      queue->async([&] {
        note("queued work");
        queuedRan = true;
      });
      queue->handOverToMainAndHold([&] {
        note("main");
        onMain = RunLoop::isMainThread();
        queue->sync([&] {
          note("sync onto the held queue");
          innerOnMain = RunLoop::isMainThread();
        });
      });
      note("rest of the work");
    });
  });
  ASSERT_EQ(offered.wait_for(std::chrono::seconds(static_cast<int>(kWatchdog))), std::future_status::ready);
  EXPECT_TRUE(offered.get());
  EXPECT_TRUE(runMainUntil([&] { return queuedRan.load(); }));
  EXPECT_EQ(order, (std::vector<std::string>{"rest of the work", "main", "sync onto the held queue", "queued work"}));
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(innerOnMain);
}

// Work queued while the queue's work runs inline elsewhere, or while the queue waits for a
// hand-over to the main thread, leaves the queue's thread asleep; the end of what held the
// queue must wake it, whether the thread was already waiting or starts with that work.
TEST(DispatchQueueTest, WorkQueuedWhileTheQueueIsHeldRunsOnceItIsFree) {
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "thread already waiting" : "thread not started yet");
    auto queue = DispatchQueue::serial("com.qmx.test.held");
    if (started) {
      queue->sync([] {});
      ASSERT_TRUE(testsupport::waitUntilIdle(queue));
    }
    std::atomic<int> ran{0};
    auto offered = std::async(std::launch::async, [&] {
      return queue->runNowIfIdle([&] {
        queue->async([&] { ++ran; });
        queue->handOverToMainAndHold([&] { queue->async([&] { ++ran; }); });
      });
    });
    ASSERT_EQ(offered.wait_for(std::chrono::seconds(static_cast<int>(kWatchdog))), std::future_status::ready);
    EXPECT_TRUE(offered.get());
    EXPECT_TRUE(runMainUntil([&] { return ran.load() == 2; }));
  }
}

// Hand-overs nobody waits for keep their place among the synchronous ones, also while the
// main thread serves only hand-overs (waiting for a queue); plain work waits for the loop.
TEST(DispatchQueueTest, HandOverWithoutWaitingKeepsItsPlaceAmongHandOvers) {
  auto queue = DispatchQueue::serial("com.qmx.test.nowait");
  std::vector<std::string> order;  // main thread only
  DispatchQueue::main()->async([&] { order.push_back("plain work"); });
  queue->sync([&] {
    RunLoop::main().handOverWithoutWaiting([&] { order.push_back("first"); });
    DispatchQueue::main()->sync([&] { order.push_back("second"); });
    RunLoop::main().handOverWithoutWaiting([&] { order.push_back("third"); });
    DispatchQueue::main()->sync([&] { order.push_back("fourth"); });
  });
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  RunLoop::main().runPending();
  EXPECT_EQ(order.back(), "plain work");
}

}  // namespace
}  // namespace platform
