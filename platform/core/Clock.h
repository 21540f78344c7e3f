#pragma once
// Clock: the one process-wide clock that every timer, delay, time-out and animation
// reads. Real (monotonic) time by default; tests switch it to manual time and move it
// with advance(), so no test sleeps for a timer.
//
// Timers. Every timer of the platform (DispatchTimer, Timer, DispatchQueue::asyncAfter)
// is an entry here: a deadline, a target queue and a function.
// - Real time: one clock thread waits for the earliest deadline and hands the function
//   to its queue asynchronously (the main queue's functions run in the main run loop).
// - Manual time: nothing fires by itself. advance()/advanceTo() fire every entry that
//   falls due within the span, in deadline order (ties in scheduling order); while an
//   entry runs, now() equals its deadline. An entry scheduled by a handler that falls
//   due within the span fires in the same call. Where each handler runs:
//     * main queue: on the main thread. Called on the main thread (the normal case in
//       tests), advance runs it inline; called elsewhere, it hands it over to the main
//       thread synchronously (the main thread must then be running its loop).
//     * serial queue: on that queue's thread; advance waits until it has finished. While
//       it waits on the main thread, it still serves synchronous hand-overs to the main
//       queue, so a handler doing main().sync() never deadlocks. Asynchronous work the
//       handler posts runs later, as usual.
//     * global queue: inline on the advancing thread, marked as running on the global
//       queue (as a synchronous hand-over to the global queue does).
//   advance() is meant to be called from one thread at a time (normally the main thread);
//   it may nest (a handler that runs a modal wait), and time never goes back. An entry
//   that is already due when scheduled outside advance() goes to its queue at once.
//
// Wall time (seconds since 1970: timestamps, request keys, the envelope window) follows
// the system clock in real time and manual time in manual time; tests may set it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class DispatchQueue;

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;
  // Identifies a scheduled entry; 0 is never used.
  using TimerId = uint64_t;

  // Keeps a runUntil() in manual time from jumping the clock while real work that will
  // produce something for the main loop is in flight (a connect or a request on
  // loopback). Work queued or running on serial and global queues counts by itself.
  class Activity {
   public:
    Activity();
    ~Activity();
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;
  };

  static Clock& shared();

  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  // Monotonic now (manual now in manual time).
  TimePoint now() const;
  // now() + seconds (negative seconds count as 0).
  TimePoint after(double seconds) const;
  static Duration seconds(double s);
  static double toSeconds(Duration d);

  // Shortest interval of a repeating timer; a shorter one would keep advance() busy for ever.
  static constexpr double kMinRepeatInterval = 0.0001;
  // The deadline after `previous` of a timer repeating every `interval` seconds: one interval
  // on, or, when that has already passed (real time falling behind), the first one still
  // ahead, skipping the firings missed.
  TimePoint nextRepeat(TimePoint previous, double interval) const;

  // Seconds since 1970-01-01 00:00 UTC.
  double wallNow() const;
  // Makes wallNow() read `secondsSince1970` now; it then moves on with the clock.
  void setWallTime(double secondsSince1970);
  // Back to the system clock for wall time (real time only; manual time keeps its own).
  void resetWallTime();

  // Switches to manual time; now() stays where it is, wall time too unless given.
  // Pending entries keep their remaining time.
  void useManualTime(std::optional<double> wallSecondsSince1970 = std::nullopt);
  // Back to real time; pending entries keep their remaining time.
  void useRealTime();
  bool isManual() const;

  // Manual time only (ignored in real time): moves now() forward, firing due entries as
  // described above. A non-positive span still fires entries that are already due.
  void advance(Duration d);
  void advance(double seconds) { advance(Clock::seconds(seconds)); }
  void advanceTo(TimePoint t);

  // Schedules `fn` to run on `queue` (null = the main queue) at `deadline`. `onDiscard`
  // runs instead when discardAll() drops the entry, so its owner can end for good (a
  // timer whose handler holds its owner would otherwise keep both alive).
  TimerId schedule(TimePoint deadline, std::shared_ptr<DispatchQueue> queue, std::function<void()> fn,
                   std::function<void()> onDiscard = nullptr);
  // Removes a pending entry; false when it already fired or never existed. An entry that
  // was already handed to its queue is not recalled: its owner checks its own state.
  bool cancel(TimerId id);
  // Earliest pending deadline.
  std::optional<TimePoint> nextDeadline() const;
  size_t pendingCount() const;
  // Drops every pending entry, running each one's onDiscard on the calling thread (tests,
  // between cases: the timers a test leaves behind count as cancelled).
  void discardAll();

  // Internal, for DispatchQueue: marks the calling thread as running queue work that is
  // counted as busy, so waitUntil() can uncount it while it waits.
  class QueueWork {
   public:
    QueueWork();
    ~QueueWork();
    QueueWork(const QueueWork&) = delete;
    QueueWork& operator=(const QueueWork&) = delete;
  };

  // True while queues have work or an Activity is held.
  bool isBusy() const;
  void beginActivity();
  void endActivity();

  // Blocks the calling thread until pred() holds (checked under `lock`) or the clock
  // reaches `deadline`; returns pred(). The condition is signalled on `cv` as usual.
  // In manual time the clock is polled, and the thread does not count as busy while it
  // waits, so the main loop may advance the clock past the deadline.
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                 const std::function<bool()>& pred);

 private:
  struct State;
  Clock();
  ~Clock();

  std::unique_ptr<State> s_;
};

}  // namespace platform
