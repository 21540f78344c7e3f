#include "platform/core/Clock.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/core/DispatchQueue.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Queue work the calling thread is running, counted in Clock's busy total.
thread_local int t_queueWork = 0;

double systemWallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Entry {
  std::shared_ptr<DispatchQueue> queue;  // null: the main queue
  std::function<void()> fn;
  std::function<void()> onDiscard;
};

// Where an entry runs when it fires.
std::shared_ptr<DispatchQueue> targetOf(const Entry& e) { return e.queue ? e.queue : DispatchQueue::main(); }

}  // namespace

struct Clock::State {
  mutable std::mutex mutex;
  std::condition_variable timerCv;  // wakes the clock thread
  bool threadStarted = false;       // the real-time firing thread starts with the first entry

  // Written under `mutex`; read without it too, so real time (every socket event, every
  // request) reads the system clocks without taking the lock. The manual fields below are
  // only ever read under the lock.
  std::atomic<bool> manual{false};
  TimePoint manualNow{};
  TimePoint manualBase{};           // manual time at which wall time was last set
  double manualWallBase = 0;        // wall time at manualBase
  std::atomic<double> wallAdjust{0};  // real time: added to the system clock

  // Ordered by (deadline, id): ids grow, so ties keep scheduling order.
  std::map<std::pair<TimePoint, TimerId>, Entry> entries;
  std::unordered_map<TimerId, TimePoint> deadlines;
  TimerId nextId = 1;
  int advancing = 0;                // nested advance() calls in progress

  std::atomic<int> busy{0};

  TimePoint nowLocked() const { return manual ? manualNow : SteadyClock::now(); }

  // Shifts every pending deadline by `by`, when the time base changes.
  void rebase(Duration by) {
    std::map<std::pair<TimePoint, TimerId>, Entry> moved;
    for (auto& [key, entry] : entries) {
      moved.emplace(std::make_pair(key.first + by, key.second), std::move(entry));
      deadlines[key.second] = key.first + by;
    }
    entries = std::move(moved);
  }

  void clockThreadMain() {
    pthread_setname_np(pthread_self(), "com.qmx.clock");
    std::unique_lock lock(mutex);
    for (;;) {
      if (manual || entries.empty()) {
        timerCv.wait(lock);
        continue;
      }
      auto first = entries.begin();
      TimePoint deadline = first->first.first;
      if (deadline > SteadyClock::now()) {
        timerCv.wait_until(lock, deadline);
        continue;
      }
      {
        Entry entry = std::move(first->second);
        deadlines.erase(first->first.second);
        entries.erase(first);
        lock.unlock();
        targetOf(entry)->async(std::move(entry.fn));
      }  // the entry (and perhaps the last reference to its queue) goes without the lock
      lock.lock();
    }
  }
};

Clock& Clock::shared() {
  // Never destroyed: queues and timers may still use it during static destruction.
  static Clock* clock = new Clock;
  return *clock;
}

Clock::Clock() : s_(std::make_unique<State>()) {}

Clock::~Clock() = default;

Clock::TimePoint Clock::now() const {
  if (!s_->manual.load(std::memory_order_acquire)) return SteadyClock::now();
  std::lock_guard lock(s_->mutex);
  return s_->nowLocked();
}

Clock::TimePoint Clock::after(double seconds) const { return now() + Clock::seconds(seconds); }

Clock::Duration Clock::seconds(double s) {
  if (!(s > 0)) return Duration::zero();
  // Beyond a few centuries a deadline means "never"; keep the arithmetic in range.
  s = std::min(s, 1e10);
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

Clock::TimePoint Clock::nextRepeat(TimePoint previous, double interval) const {
  Duration step = seconds(std::max(interval, kMinRepeatInterval));
  TimePoint next = previous + step;
  TimePoint current = now();
  if (next <= current) next += step * ((current - next) / step + 1);
  return next;
}

double Clock::toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

double Clock::wallNow() const {
  if (!s_->manual.load(std::memory_order_acquire)) return systemWallNow() + s_->wallAdjust.load();
  std::lock_guard lock(s_->mutex);
  if (s_->manual) return s_->manualWallBase + toSeconds(s_->manualNow - s_->manualBase);
  return systemWallNow() + s_->wallAdjust;
}

void Clock::setWallTime(double secondsSince1970) {
  std::lock_guard lock(s_->mutex);
  if (s_->manual) {
    s_->manualBase = s_->manualNow;
    s_->manualWallBase = secondsSince1970;
  } else {
    s_->wallAdjust = secondsSince1970 - systemWallNow();
  }
}

void Clock::resetWallTime() {
  std::lock_guard lock(s_->mutex);
  s_->wallAdjust = 0;
}

void Clock::useManualTime(std::optional<double> wallSecondsSince1970) {
  std::lock_guard lock(s_->mutex);
  double wall = wallSecondsSince1970 ? *wallSecondsSince1970
                                     : (s_->manual ? s_->manualWallBase + toSeconds(s_->manualNow - s_->manualBase)
                                                   : systemWallNow() + s_->wallAdjust);
  if (!s_->manual) {
    s_->manual = true;
    s_->manualNow = SteadyClock::now();
  }
  s_->manualBase = s_->manualNow;
  s_->manualWallBase = wall;
  s_->timerCv.notify_all();
}

void Clock::useRealTime() {
  std::lock_guard lock(s_->mutex);
  if (!s_->manual) return;
  TimePoint real = SteadyClock::now();
  s_->rebase(real - s_->manualNow);
  s_->manual = false;
  s_->timerCv.notify_all();
}

bool Clock::isManual() const { return s_->manual.load(std::memory_order_acquire); }

void Clock::advance(Duration d) {
  TimePoint target;
  {
    std::lock_guard lock(s_->mutex);
    if (!s_->manual) return;
    target = s_->manualNow + std::max(d, Duration::zero());
  }
  advanceTo(target);
}

void Clock::advanceTo(TimePoint target) {
  std::unique_lock lock(s_->mutex);
  if (!s_->manual) return;
  ++s_->advancing;
  for (;;) {
    auto first = s_->entries.begin();
    if (!s_->manual || first == s_->entries.end() || first->first.first > target) break;
    s_->manualNow = std::max(s_->manualNow, first->first.first);
    {
      Entry entry = std::move(first->second);
      s_->deadlines.erase(first->first.second);
      s_->entries.erase(first);
      lock.unlock();
      // A synchronous hand-over: inline for the main queue on the main thread, on the
      // queue's thread (serving the main queue's hand-overs meanwhile) for a serial queue.
      targetOf(entry)->sync(std::move(entry.fn));
    }
    lock.lock();
  }
  if (s_->manual) s_->manualNow = std::max(s_->manualNow, target);
  --s_->advancing;
}

Clock::TimerId Clock::schedule(TimePoint deadline, std::shared_ptr<DispatchQueue> queue, std::function<void()> fn,
                               std::function<void()> onDiscard) {
  if (!fn) return 0;
  std::unique_lock lock(s_->mutex);
  // In manual time an entry already due is handed to its queue at once, as the clock
  // thread would; inside advance() it waits for advance's loop, which keeps deadline order.
  if (s_->manual && s_->advancing == 0 && deadline <= s_->manualNow) {
    lock.unlock();
    Entry entry{std::move(queue), std::move(fn), nullptr};
    targetOf(entry)->async(std::move(entry.fn));
    return 0;
  }
  TimerId id = s_->nextId++;
  bool first = s_->entries.empty() || deadline < s_->entries.begin()->first.first;
  s_->entries.emplace(std::make_pair(deadline, id), Entry{std::move(queue), std::move(fn), std::move(onDiscard)});
  s_->deadlines.emplace(id, deadline);
  if (!s_->threadStarted) {
    s_->threadStarted = true;
    std::thread([state = s_.get()] { state->clockThreadMain(); }).detach();
  } else if (first) {
    s_->timerCv.notify_all();
  }
  return id;
}

bool Clock::cancel(TimerId id) {
  if (id == 0) return false;
  Entry dropped;  // destroyed after the lock is released: it may own queues and timers
  std::lock_guard lock(s_->mutex);
  auto it = s_->deadlines.find(id);
  if (it == s_->deadlines.end()) return false;
  auto entry = s_->entries.find(std::make_pair(it->second, id));
  if (entry != s_->entries.end()) {
    dropped = std::move(entry->second);
    s_->entries.erase(entry);
  }
  s_->deadlines.erase(it);
  return true;
}

std::optional<Clock::TimePoint> Clock::nextDeadline() const {
  std::lock_guard lock(s_->mutex);
  if (s_->entries.empty()) return std::nullopt;
  return s_->entries.begin()->first.first;
}

size_t Clock::pendingCount() const {
  std::lock_guard lock(s_->mutex);
  return s_->entries.size();
}

void Clock::discardAll() {
  std::map<std::pair<TimePoint, TimerId>, Entry> dropped;
  {
    std::lock_guard lock(s_->mutex);
    dropped.swap(s_->entries);
    s_->deadlines.clear();
  }
  // Outside the lock: an owner ending may cancel or schedule other entries.
  for (auto& [key, entry] : dropped) {
    if (entry.onDiscard) entry.onDiscard();
  }
}

bool Clock::isBusy() const { return s_->busy.load() > 0; }

void Clock::beginActivity() { ++s_->busy; }

void Clock::endActivity() { --s_->busy; }

Clock::Activity::Activity() { Clock::shared().beginActivity(); }

Clock::Activity::~Activity() { Clock::shared().endActivity(); }

Clock::QueueWork::QueueWork() { ++t_queueWork; }

Clock::QueueWork::~QueueWork() { --t_queueWork; }

bool Clock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                      const std::function<bool()>& pred) {
  if (!isManual()) return cv.wait_until(lock, deadline, pred);
  // The clock moves only when the main loop or a test advances it, so poll it; the
  // waiting queue work no longer counts as busy, letting a modal wait jump ahead.
  bool uncounted = t_queueWork > 0;
  if (uncounted) endActivity();
  while (!pred() && now() < deadline) cv.wait_for(lock, std::chrono::milliseconds(2));
  if (uncounted) beginActivity();
  return pred();
}

}  // namespace platform
