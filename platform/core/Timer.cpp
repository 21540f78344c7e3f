#include "platform/core/Timer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/DispatchQueue.h"

namespace platform {

namespace {

// Delayed calls by the object they were made for, so cancelPerforms() can find them.
struct PerformRegistry {
  std::mutex mutex;
  std::multimap<const void*, std::weak_ptr<Timer>> byTarget;

  void forget(const void* target, const Timer* timer) {
    std::lock_guard lock(mutex);
    auto [first, last] = byTarget.equal_range(target);
    for (auto it = first; it != last;) {
      auto strong = it->second.lock();
      it = (!strong || strong.get() == timer) ? byTarget.erase(it) : std::next(it);
    }
  }
};

PerformRegistry& performs() {
  static PerformRegistry* registry = new PerformRegistry;
  return *registry;
}

}  // namespace

struct Timer::State {
  std::mutex mutex;
  Timer* timer = nullptr;
  Handler handler;
  bool valid = true;
  double interval = 0;
  bool repeats = false;
  const void* target = nullptr;
  Clock::TimePoint fireDate{};
  Clock::TimerId timerId = 0;

  // Caller holds `mutex`. The clock's entry holds the timer: the run loop keeps a
  // scheduled timer alive, and a timer whose entry is dropped goes with it.
  void scheduleLocked(std::shared_ptr<Timer> self) {
    std::weak_ptr<Timer> weak = self;
    timerId = Clock::shared().schedule(
        fireDate, DispatchQueue::main(), [self = std::move(self)] { self->s_->fire(self); },
        [weak] {
          if (auto timer = weak.lock()) timer->invalidate();
        });
  }

  // Runs on the main thread.
  void fire(const std::shared_ptr<Timer>& self) {
    Handler run;
    {
      std::lock_guard lock(mutex);
      if (!valid) return;
      run = handler;
      if (repeats) {
        fireDate = Clock::shared().nextRepeat(fireDate, interval);
        scheduleLocked(self);
      } else {
        valid = false;
        timerId = 0;
      }
    }
    if (!repeats && target) performs().forget(target, timer);
    if (run) run(*self);
  }

  static Handler wrap(std::function<void()> fn) {
    return [fn = std::move(fn)](Timer&) {
      if (fn) fn();
    };
  }

  static std::shared_ptr<Timer> start(double interval, bool repeats, Handler fn, const void* target) {
    std::shared_ptr<Timer> timer(new Timer(interval, repeats));
    State& s = *timer->s_;
    if (target) {
      // Registered before it is scheduled, so a call already due cannot fire unregistered.
      s.target = target;
      std::lock_guard lock(performs().mutex);
      performs().byTarget.emplace(target, timer);
    }
    std::lock_guard lock(s.mutex);
    s.handler = std::move(fn);
    s.fireDate = Clock::shared().after(timer->interval_);
    s.scheduleLocked(timer);
    return timer;
  }
};

Timer::Timer(double interval, bool repeats)
    : interval_(repeats ? std::max(interval, Clock::kMinRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      s_(std::make_shared<State>()) {
  s_->timer = this;
  s_->interval = interval_;
  s_->repeats = repeats_;
}

// Nothing to cancel: a pending clock entry holds the timer, so it is gone by now.
Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Handler fn) {
  return State::start(interval, repeats, std::move(fn), nullptr);
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void()> fn) {
  return State::start(interval, repeats, State::wrap(std::move(fn)), nullptr);
}

std::shared_ptr<Timer> Timer::performAfter(double delay, std::function<void()> fn, const void* target) {
  return State::start(delay, false, State::wrap(std::move(fn)), target);
}

void Timer::cancelPerforms(const void* target) {
  if (!target) return;
  std::vector<std::shared_ptr<Timer>> toCancel;
  {
    std::lock_guard lock(performs().mutex);
    auto [first, last] = performs().byTarget.equal_range(target);
    for (auto it = first; it != last; ++it) {
      if (auto t = it->second.lock()) toCancel.push_back(std::move(t));
    }
    performs().byTarget.erase(first, last);
  }
  for (auto& t : toCancel) t->invalidate();
}

void Timer::invalidate() {
  Clock::TimerId pending = 0;
  Handler dropped;  // what the handler captured goes now, without the lock
  {
    std::lock_guard lock(s_->mutex);
    if (!s_->valid) return;
    s_->valid = false;
    pending = std::exchange(s_->timerId, 0);
    dropped = std::move(s_->handler);
    s_->handler = nullptr;
  }
  // Outside the lock: dropping the entry releases its reference to this timer.
  Clock::shared().cancel(pending);
  if (s_->target) performs().forget(s_->target, this);
}

bool Timer::isValid() const {
  std::lock_guard lock(s_->mutex);
  return s_->valid;
}

Clock::TimePoint Timer::fireDate() const {
  std::lock_guard lock(s_->mutex);
  return s_->fireDate;
}

}  // namespace platform
