#pragma once
// Timer: a one-shot or repeating timer of the main run loop, and delayed calls on it.
// Handlers run on the main thread; they read the shared Clock.
//
// The run loop keeps a scheduled timer alive until it is invalidated (or, for a one-shot
// timer, until it has fired), so callers may drop the returned pointer. Once invalidate()
// has returned, the handler does not start again. A repeating timer's next deadline is one
// interval after the previous deadline; in real time firings it fell behind on are skipped.

#include <functional>
#include <memory>

#include "platform/core/Clock.h"

namespace platform {

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Handler = std::function<void(Timer&)>;

  // Schedules a timer that first fires `interval` seconds from now (repeating intervals
  // below 100 microseconds count as 100 microseconds).
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Handler fn);
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::function<void()> fn);

  // Runs `fn` on the main loop once `delay` seconds have passed. `target` (optional) groups
  // delayed calls so cancelPerforms() can drop them, like a call made on behalf of an object
  // that goes away. The returned timer can be invalidated on its own.
  static std::shared_ptr<Timer> performAfter(double delay, std::function<void()> fn, const void* target = nullptr);
  // Invalidates every pending delayed call made for `target` (null: does nothing).
  static void cancelPerforms(const void* target);

  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  void invalidate();
  bool isValid() const;
  bool repeats() const { return repeats_; }
  double interval() const { return interval_; }
  // Next deadline (meaningless once invalid).
  Clock::TimePoint fireDate() const;

 private:
  struct State;
  Timer(double interval, bool repeats);

  double interval_ = 0;
  bool repeats_ = false;
  std::shared_ptr<State> s_;
};

}  // namespace platform
