#pragma once
// RunLoop: the main queue, a run loop that the host runs on its main thread.
//
// The main thread is the thread that started the process (the one that ran the
// library's static initialisation, i.e. the thread of main()), unless a host or test
// moves it with claimCurrentThread(). Only the main thread runs the loop.
//
// Work is served whenever the main thread is inside run(), runUntil() (at any nesting
// depth) or runPending(): asynchronous work in FIFO order, synchronous hand-overs from
// other threads, and the main queue's timers (which the clock posts here in real time).
// While the main thread itself waits for a queue (DispatchQueue::sync(), or Clock::advance()
// firing a queue's timer) it keeps serving synchronous hand-overs, though not asynchronous
// work, so a queue that hands something to the main thread while the main thread waits for
// that queue (main -> queue -> main, or a socket event during a read of the socket's state)
// never deadlocks. Such a hand-over may run before asynchronous work queued earlier.
//
// Manual time: a runUntil() that finds nothing to run, while no queue has work and no
// Clock::Activity is held, jumps the clock to the next due timer or to its own deadline,
// whichever comes first. If other threads stay busy for more than two seconds of real
// time without handing anything to the main loop, it jumps anyway, so a test never hangs.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/core/Clock.h"

namespace platform {

class RunLoop {
 public:
  static RunLoop& main();
  // Convenience: is the caller on the main thread?
  static bool isMainThread();

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Makes the calling thread the main thread (hosts that run their loop elsewhere, tests).
  void claimCurrentThread();
  bool isCurrentThread() const;

  // Queues `fn` (FIFO). Any thread.
  void async(std::function<void()> fn);
  // Runs `fn` on the main thread and returns when it has run: inline when already on the
  // main thread, else blocks until the main thread serves it (also from a nested wait).
  void sync(std::function<void()> fn);

  // Main thread only (elsewhere they return at once without running anything).
  // Runs the loop until the clock reaches `deadline`; false (the deadline passed).
  bool runUntil(Clock::TimePoint deadline);
  // Runs the loop until `done()` holds (checked before and after every piece of work) or
  // the clock reaches `deadline`; returns done().
  bool runUntil(Clock::TimePoint deadline, const std::function<bool()>& done);
  // runUntil(now + seconds).
  bool runFor(double seconds);
  bool runFor(double seconds, const std::function<bool()>& done);
  // Runs until stop() is called (from any thread or from work on the loop); stop() ends
  // the innermost run().
  void run();
  void stop();
  // Runs the work queued so far (and work it queues in turn, until the queue is empty)
  // without waiting and without moving the clock; returns the number of items run.
  size_t runPending();

  // Items waiting to run (tests).
  size_t pendingCount() const;

  // Internal, for DispatchQueue: called on the main thread while it waits for a queue;
  // serves synchronous hand-overs until `finished()` holds.
  void waitServingHandOvers(const std::function<bool()>& finished);
  // Internal: wakes a main thread blocked in waitServingHandOvers (or the loop).
  void wake();
  // Internal, for DispatchQueue: queues `fn` and blocks the calling (non-main) thread until
  // the main thread has run it.
  void handOver(std::function<void()> fn);
  // Internal, for DispatchQueue: queues `fn` as handOver() does, in order with the other
  // hand-overs and served also while the main thread waits for a queue, but returns at once.
  void handOverWithoutWaiting(std::function<void()> fn);

 private:
  struct State;
  RunLoop();
  ~RunLoop();

  bool runLoop(Clock::TimePoint deadline, const std::function<bool()>* done, bool untilStopped);

  std::unique_ptr<State> s_;
};

}  // namespace platform
