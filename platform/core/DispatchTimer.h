#pragma once
// DispatchTimer: a timer source on a dispatch queue, read from the shared Clock.
//
// Created suspended. setTimer() arms it: the first firing falls one interval after the
// call, later ones every interval after the previous deadline (a repeating timer that
// falls behind in real time skips the firings it missed). Firings that fall due while the
// timer is suspended are merged into one that runs when it is resumed. The event handler
// runs on the timer's queue.
//
// cancel(): the timer stops for good. Once cancel() has returned, the event handler does
// not start again (a run that had already started on another thread may still be
// finishing). The cancel handler runs once, on the queue, after any event handler that had
// already been queued. Destroying the timer stops it without running the cancel handler.

#include <functional>
#include <memory>

#include "platform/core/DispatchQueue.h"

namespace platform {

class DispatchTimer : public std::enable_shared_from_this<DispatchTimer> {
 public:
  // A suspended, unarmed timer on `queue` (null = the main queue).
  static std::shared_ptr<DispatchTimer> create(std::shared_ptr<DispatchQueue> queue);

  DispatchTimer(const DispatchTimer&) = delete;
  DispatchTimer& operator=(const DispatchTimer&) = delete;
  ~DispatchTimer();

  // Arms (or re-arms) the timer; replaces any earlier schedule. Intervals below 100
  // microseconds count as 100 microseconds for repeating timers.
  void setTimer(double intervalSeconds, bool repeats = true);
  void setEventHandler(std::function<void()> handler);
  void setCancelHandler(std::function<void()> handler);

  // Suspension is counted: every suspend() needs a resume(). Extra resumes are ignored.
  void resume();
  void suspend();
  void cancel();

  bool isCancelled() const;
  bool isSuspended() const;
  const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

 private:
  struct State;
  explicit DispatchTimer(std::shared_ptr<DispatchQueue> queue);

  std::shared_ptr<DispatchQueue> queue_;
  std::shared_ptr<State> s_;  // shared with scheduled firings, which hold it weakly
};

}  // namespace platform
