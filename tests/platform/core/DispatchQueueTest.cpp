#include "platform/core/DispatchQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/RunLoop.h"
#include "tests/support/ManualClock.h"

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

}  // namespace
}  // namespace platform
