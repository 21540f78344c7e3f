#pragma once
// DispatchQueue: serial queues (each with one worker thread of its own, started on first
// use), the global queue (a small pool that grows when every thread is busy) and the main
// queue (the main run loop, RunLoop::main()).
//
// Synchronous hand-overs never deadlock:
// - sync() onto the queue the caller is running on runs inline;
// - sync() onto a queue that is waiting further up the caller's chain of synchronous
//   hand-overs (A -> B -> A) runs inline too, marked as running on that queue;
// - the main thread, while it waits in sync() for a queue, keeps serving synchronous
//   hand-overs to the main queue (main -> A -> main), so main-thread work still runs on
//   the main thread;
// - sync() onto the global queue runs inline on the caller, so it never waits for a pool
//   thread.
// Work run inline by these rules may interleave with the work it waits on, exactly as the
// nested call would on the calling thread; ordinary asynchronous work keeps FIFO order.
// Two unrelated threads that take two serial queues in opposite orders (A -> B while
// B -> A) still deadlock, as two locks taken in opposite orders do: keep one order.
//
// Destruction of a serial queue drains it: work already queued runs, then the worker
// thread ends and is joined (detached instead when the last reference goes on the worker
// itself or on a chain waiting for it). Destroyed on the main thread, it serves the main
// queue's synchronous hand-overs while it waits for the drain. Pending timers and
// asyncAfter() work hold their queue, so it lives until they are done.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Clock.h"

namespace platform {

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { Main, Serial, Global };

  // A new serial queue; its thread starts with its first work.
  static std::shared_ptr<DispatchQueue> serial(std::string label);
  // The main queue (wraps RunLoop::main()); always the same object.
  static std::shared_ptr<DispatchQueue> main();
  // The global queue of default priority; always the same object.
  static std::shared_ptr<DispatchQueue> global();
  // The queue the caller is running on (innermost, after inline hand-overs); the main queue
  // on the main thread outside any queue work; null on other threads.
  static std::shared_ptr<DispatchQueue> current();

  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;
  ~DispatchQueue();

  Kind kind() const { return kind_; }
  const std::string& label() const { return label_; }

  // Queues `fn`; serial and main queues run their work one at a time in FIFO order.
  void async(std::function<void()> fn);
  // Runs `fn` on this queue and returns when it has run (see the rules above).
  void sync(std::function<void()> fn);
  // Queues `fn` once the clock has moved `seconds` on (negative counts as 0).
  void asyncAfter(double seconds, std::function<void()> fn);
  // Serial queues: when the queue has no work queued or running and waits for no hand-over,
  // runs `fn` at once on the calling thread as this queue's work (isCurrent() holds inside;
  // work queued meanwhile waits for it) and returns true; false, without running it,
  // otherwise. For short work that never blocks, offered by a thread that must not wait.
  bool runNowIfIdle(const std::function<void()>& fn);
  // Called from this serial queue's work: hands `fn` to the main thread as sync() does (in
  // order with the other hand-overs, served also while the main thread waits for a queue,
  // run as if this queue waited for it) but returns at once. The queue starts no further
  // work until the main thread has run `fn`, so for everything else it is a synchronous
  // hand-over; the rest of the calling work must leave alone what `fn` touches. On the main
  // thread, or on another kind of queue, it is sync().
  void handOverToMainAndHold(std::function<void()> fn);
  // Is the caller running on this queue (innermost)? For the main queue: on the main
  // thread and not inside another queue's inline work.
  bool isCurrent() const;

 private:
  struct Worker;
  DispatchQueue(Kind kind, std::string label);

  Kind kind_ = Kind::Serial;
  std::string label_;
  std::shared_ptr<Worker> worker_;  // serial and global queues; shared with their threads
};

}  // namespace platform
