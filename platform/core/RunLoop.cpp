#include "platform/core/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/DispatchQueue.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The thread that ran static initialisation: the process's main thread.
const std::thread::id g_processThread = std::this_thread::get_id();

// Longest the loop sleeps before looking at the clock again (the clock may switch modes),
// and before checking a predicate that other threads may have made true meanwhile.
constexpr auto kMaxSleep = std::chrono::milliseconds(500);
constexpr auto kPredicatePoll = std::chrono::milliseconds(5);
// Manual time: how often an idle loop looks again while other threads are busy, and how
// long it lets them stay busy before it jumps the clock anyway.
constexpr auto kBusyPoll = std::chrono::milliseconds(1);
constexpr auto kBusyGrace = std::chrono::seconds(2);

struct HandOver {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
};

struct Item {
  std::function<void()> fn;
  std::shared_ptr<HandOver> handOver;  // set for synchronous hand-overs that a thread waits for
  bool isHandOver = false;             // served also while the main thread waits for a queue
};

}  // namespace

struct RunLoop::State {
  mutable std::mutex mutex;
  std::condition_variable cv;
  std::deque<Item> items;  // FIFO work and hand-overs
  std::atomic<std::thread::id> thread;
  bool stopRequested = false;

  // Pops the next item, or the first hand-over; caller holds `mutex`.
  bool pop(Item& out, bool handOversOnly) {
    auto it = items.begin();
    if (handOversOnly) it = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.isHandOver; });
    if (it == items.end()) return false;
    out = std::move(*it);
    items.erase(it);
    return true;
  }

  static void run(Item& item) {
    item.fn();
    item.fn = nullptr;  // captured state goes before the waiter is released
    if (item.handOver) {
      std::lock_guard lock(item.handOver->mutex);
      item.handOver->done = true;
      item.handOver->cv.notify_all();
    }
  }
};

RunLoop& RunLoop::main() {
  // Never destroyed: work may be handed over during static destruction.
  static RunLoop* loop = new RunLoop;
  return *loop;
}

bool RunLoop::isMainThread() { return main().isCurrentThread(); }

RunLoop::RunLoop() : s_(std::make_unique<State>()) {
  // Before our static initialisation has run (a call from another file's static
  // initialiser) the calling thread is the one doing it, i.e. the main thread as well.
  std::thread::id id = g_processThread;
  s_->thread = id == std::thread::id() ? std::this_thread::get_id() : id;
}

RunLoop::~RunLoop() = default;

void RunLoop::claimCurrentThread() { s_->thread = std::this_thread::get_id(); }

bool RunLoop::isCurrentThread() const { return s_->thread.load() == std::this_thread::get_id(); }

void RunLoop::async(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(s_->mutex);
  s_->items.push_back(Item{std::move(fn), nullptr, false});
  s_->cv.notify_all();
}

void RunLoop::sync(std::function<void()> fn) {
  if (!fn) return;
  // The main queue's rules (inline on the main thread, chains of hand-overs) live there.
  DispatchQueue::main()->sync(std::move(fn));
}

void RunLoop::handOver(std::function<void()> fn) {
  auto state = std::make_shared<HandOver>();
  {
    std::lock_guard lock(s_->mutex);
    s_->items.push_back(Item{std::move(fn), state, true});
    s_->cv.notify_all();
  }
  std::unique_lock lock(state->mutex);
  state->cv.wait(lock, [&] { return state->done; });
}

void RunLoop::handOverWithoutWaiting(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(s_->mutex);
  s_->items.push_back(Item{std::move(fn), nullptr, true});
  s_->cv.notify_all();
}

void RunLoop::waitServingHandOvers(const std::function<bool()>& finished) {
  std::unique_lock lock(s_->mutex);
  while (!finished()) {
    Item item;
    if (s_->pop(item, true)) {
      lock.unlock();
      State::run(item);
      lock.lock();
      continue;
    }
    s_->cv.wait_for(lock, kMaxSleep);
  }
}

void RunLoop::wake() {
  std::lock_guard lock(s_->mutex);
  s_->cv.notify_all();
}

bool RunLoop::runUntil(Clock::TimePoint deadline) { return runLoop(deadline, nullptr, false); }

bool RunLoop::runUntil(Clock::TimePoint deadline, const std::function<bool()>& done) {
  return runLoop(deadline, done ? &done : nullptr, false);
}

bool RunLoop::runFor(double seconds) { return runUntil(Clock::shared().after(seconds)); }

bool RunLoop::runFor(double seconds, const std::function<bool()>& done) {
  return runUntil(Clock::shared().after(seconds), done);
}

void RunLoop::run() { runLoop(Clock::TimePoint::max(), nullptr, true); }

void RunLoop::stop() {
  std::lock_guard lock(s_->mutex);
  s_->stopRequested = true;
  s_->cv.notify_all();
}

size_t RunLoop::runPending() {
  if (!isCurrentThread()) return 0;
  size_t count = 0;
  for (;;) {
    Item item;
    {
      std::lock_guard lock(s_->mutex);
      if (!s_->pop(item, false)) break;
    }
    State::run(item);
    ++count;
  }
  return count;
}

size_t RunLoop::pendingCount() const {
  std::lock_guard lock(s_->mutex);
  return s_->items.size();
}

bool RunLoop::runLoop(Clock::TimePoint deadline, const std::function<bool()>* done, bool untilStopped) {
  auto isDone = [&] { return done && (*done)(); };
  if (!isCurrentThread()) return isDone();
  Clock& clock = Clock::shared();
  // Manual time: others busy since then. A flag beside a plain time rather than an
  // optional, which GCC's release optimiser takes for read before it is set.
  bool othersBusy = false;
  SteadyClock::time_point busySince{};
  for (;;) {
    if (isDone()) return true;
    if (!untilStopped && clock.now() >= deadline) return false;

    Item item;
    std::unique_lock lock(s_->mutex);
    if (untilStopped && s_->stopRequested) {
      s_->stopRequested = false;
      return isDone();
    }
    if (s_->pop(item, false)) {
      lock.unlock();
      State::run(item);
      othersBusy = false;
      continue;
    }

    if (!clock.isManual()) {
      auto wakeAt = SteadyClock::now() + (done ? Clock::Duration(kPredicatePoll) : Clock::Duration(kMaxSleep));
      if (!untilStopped) wakeAt = std::min(wakeAt, deadline);
      s_->cv.wait_until(lock, wakeAt);
      continue;
    }

    // Manual time with nothing to run: let work in flight on other threads reach the
    // loop first, then jump the clock to the next timer or to our deadline.
    if (clock.isBusy()) {
      auto realNow = SteadyClock::now();
      if (!othersBusy) {
        othersBusy = true;
        busySince = realNow;
      }
      if (realNow - busySince < kBusyGrace) {
        s_->cv.wait_for(lock, kBusyPoll);
        continue;
      }
    }
    othersBusy = false;
    std::optional<Clock::TimePoint> next = clock.nextDeadline();
    if (untilStopped && !next) {
      s_->cv.wait_for(lock, kMaxSleep);  // only new work or stop() can move things on
      continue;
    }
    lock.unlock();
    Clock::TimePoint target = untilStopped ? *next : (next ? std::min(*next, deadline) : deadline);
    clock.advanceTo(target);
  }
}

}  // namespace platform
