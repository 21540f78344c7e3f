/*
 * Runs a handler on a dispatch queue at deadlines that the shared Clock watches. setTimer() books
 * the first deadline, and each firing of a repeating timer books the next before the handler runs.
 * The changing state sits in a State under one mutex; Clock callbacks and queued blocks hold it
 * weakly, so they do nothing once it is gone. Handlers are taken out under the mutex and started
 * after its release, so they may call back into the timer.
 */
#include "platform/core/DispatchTimer.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace platform {

struct DispatchTimer::State : std::enable_shared_from_this<State> {
  std::mutex mutex;
  std::shared_ptr<DispatchQueue> queue;
  std::function<void()> handler;
  std::function<void()> cancelHandler;
  double interval = 0;
  bool repeats = true;
  bool cancelled = false;
  int suspendCount = 1;        // created suspended
  bool missedWhileSuspended = false;
  Clock::TimePoint deadline{};
  Clock::TimerId timerId = 0;
  uint64_t generation = 0;     // bumped by every setTimer(); stale firings are ignored

  // Caller holds `mutex`.
  void scheduleLocked() {
    std::weak_ptr<State> weak = shared_from_this();
    timerId = Clock::shared().schedule(
        deadline, queue,
        [weak, gen = generation] {
          if (auto self = weak.lock()) self->fire(gen);
        },
        [weak] {
          if (auto self = weak.lock()) self->cancel();
        });
  }

  // The timer stops for good: what the event handler captured goes now, the cancel handler
  // runs on the queue.
  void cancel() {
    std::function<void()> onCancel;
    std::function<void()> dropped;  // destroyed without the lock: it may own this timer
    {
      std::lock_guard lock(mutex);
      if (cancelled) return;
      cancelled = true;
      Clock::shared().cancel(std::exchange(timerId, 0));
      onCancel = std::move(cancelHandler);
      dropped = std::move(handler);
      handler = nullptr;
    }
    if (onCancel) queue->async(std::move(onCancel));
  }

  // Runs on the timer's queue.
  void fire(uint64_t gen) {
    std::function<void()> run;
    {
      std::lock_guard lock(mutex);
      // A firing may already be on its way when the timer is re-armed: one booked with generation
      // 1 that arrives after setTimer() made it 2 ends here.
      if (cancelled || gen != generation) return;
      if (repeats) {
        // Counts from the old deadline, not from now, so a late run does not shift the ones after
        // it.
        deadline = Clock::shared().nextRepeat(deadline, interval);
        scheduleLocked();
      } else {
        timerId = 0;
      }
      // The next deadline is already booked, so the schedule goes on during suspension; three
      // missed firings set the same flag and give one run.
      if (suspendCount > 0) {
        missedWhileSuspended = true;
        return;
      }
      // Copied, not moved: a repeating timer needs it again.
      run = handler;
    }
    if (run) run();
  }

  // Posted by resume(); suspend() or cancel() may come before the block runs, so both are checked
  // again.
  void fireMissed() {
    std::function<void()> run;
    {
      std::lock_guard lock(mutex);
      if (cancelled || suspendCount > 0) return;
      run = handler;
    }
    if (run) run();
  }
};

std::shared_ptr<DispatchTimer> DispatchTimer::create(std::shared_ptr<DispatchQueue> queue) {
  return std::shared_ptr<DispatchTimer>(new DispatchTimer(queue ? std::move(queue) : DispatchQueue::main()));
}

DispatchTimer::DispatchTimer(std::shared_ptr<DispatchQueue> queue)
    : queue_(std::move(queue)), s_(std::make_shared<State>()) {
  s_->queue = queue_;
}

DispatchTimer::~DispatchTimer() {
  std::lock_guard lock(s_->mutex);
  // A firing that has already locked its weak pointer sees this flag and returns.
  s_->cancelled = true;
  Clock::shared().cancel(s_->timerId);
}

void DispatchTimer::setTimer(double intervalSeconds, bool repeats) {
  std::lock_guard lock(s_->mutex);
  if (s_->cancelled) return;
  Clock::shared().cancel(s_->timerId);
  ++s_->generation;
  s_->interval = repeats ? std::max(intervalSeconds, Clock::kMinRepeatInterval) : std::max(intervalSeconds, 0.0);
  s_->repeats = repeats;
  s_->missedWhileSuspended = false;
  s_->deadline = Clock::shared().after(s_->interval);
  s_->scheduleLocked();
}

void DispatchTimer::setEventHandler(std::function<void()> handler) {
  std::lock_guard lock(s_->mutex);
  s_->handler = std::move(handler);
}

void DispatchTimer::setCancelHandler(std::function<void()> handler) {
  std::lock_guard lock(s_->mutex);
  s_->cancelHandler = std::move(handler);
}

void DispatchTimer::resume() {
  std::lock_guard lock(s_->mutex);
  if (s_->cancelled || s_->suspendCount == 0) return;
  // With a count of 2, the first resume() only lowers it to 1; the second reaches 0 and posts a
  // missed run.
  if (--s_->suspendCount > 0 || !s_->missedWhileSuspended) return;
  s_->missedWhileSuspended = false;
  std::weak_ptr<State> weak = s_;
  queue_->async([weak] {
    if (auto self = weak.lock()) self->fireMissed();
  });
}

void DispatchTimer::suspend() {
  std::lock_guard lock(s_->mutex);
  if (!s_->cancelled) ++s_->suspendCount;
}

void DispatchTimer::cancel() { s_->cancel(); }

bool DispatchTimer::isCancelled() const {
  std::lock_guard lock(s_->mutex);
  return s_->cancelled;
}

bool DispatchTimer::isSuspended() const {
  std::lock_guard lock(s_->mutex);
  return s_->suspendCount > 0;
}

}  // namespace platform
