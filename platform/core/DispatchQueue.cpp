#include "platform/core/DispatchQueue.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/RunLoop.h"

namespace platform {

namespace {

// The global pool grows while every thread is busy, up to this many threads, so a task
// that waits for another never starves it.
constexpr size_t kMaxGlobalThreads = 64;

// The chain of queues the calling thread works for, outermost first: a queue's own work
// has just that queue; a synchronous hand-over adds its target to the caller's chain.
// The main queue is the tag below; serial and global queues are their Worker.
using Chain = std::vector<const void*>;
thread_local Chain t_chain;
const char kMainTag = 0;
const void* mainId() { return &kMainTag; }

Chain callerChain() {
  if (t_chain.empty() && RunLoop::isMainThread()) return Chain{mainId()};
  return t_chain;
}

// The queue the calling thread works for, as callerChain().back() without copying the chain;
// nullptr for none.
const void* chainTop() {
  if (!t_chain.empty()) return t_chain.back();
  return RunLoop::isMainThread() ? mainId() : nullptr;
}

// callerChain() with `id` added, made in one allocation.
Chain callerChainWith(const void* id) {
  Chain chain;
  chain.reserve(t_chain.size() + 2);
  if (t_chain.empty() && RunLoop::isMainThread()) {
    chain.push_back(mainId());
  } else {
    chain.assign(t_chain.begin(), t_chain.end());
  }
  chain.push_back(id);
  return chain;
}

bool chainHolds(const Chain& chain, const void* id) { return std::find(chain.begin(), chain.end(), id) != chain.end(); }

// Runs `fn` with `chain` as the thread's chain, then puts the old one back.
void runWithChain(Chain chain, const std::function<void()>& fn) {
  std::swap(t_chain, chain);
  fn();
  std::swap(t_chain, chain);
}

struct SyncWait {
  std::mutex mutex;
  std::condition_variable cv;
  std::atomic<bool> done{false};
};

}  // namespace

// The work list and threads of a serial queue (one thread) or of the global queue (a pool).
struct DispatchQueue::Worker : std::enable_shared_from_this<Worker> {
  struct Job {
    std::function<void()> fn;
    Chain chain;                       // the chain the job runs under (ends with this worker)
    std::shared_ptr<SyncWait> wait;    // set for synchronous hand-overs
  };

  std::string label;
  size_t maxThreads = 1;
  std::weak_ptr<DispatchQueue> owner;

  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Job> jobs;
  std::vector<std::thread> threads;
  std::vector<std::thread::id> threadIds;
  size_t idle = 0;
  size_t running = 0;  // threads that have not ended yet
  bool stopping = false;
  // Serial queues: work is running (on the worker thread or inline on another thread), and
  // hand-overs to the main thread that the queue waits for without a thread blocking.
  // runNowIfIdle() claims `busy` without the mutex, so a serial worker claims it too (see
  // tryStartLocked), and `blockers` tells it, without the mutex, what else stands in its way.
  std::atomic<bool> busy{false};
  size_t holds = 0;
  // Under the mutex, kept equal to jobs.size() + holds + (stopping ? 1 : 0).
  std::atomic<size_t> blockers{0};

  // A serial queue's worker may take the next job.
  bool mayStartLocked() const { return !jobs.empty() && !busy && holds == 0; }
  // The same, claiming the queue when it may.
  bool tryStartLocked() {
    bool idleNow = false;
    return !jobs.empty() && holds == 0 && busy.compare_exchange_strong(idleNow, true);
  }

  void push(Job job) {
    Clock::shared().beginActivity();  // queued work keeps a manual-time wait from jumping
    std::lock_guard lock(mutex);
    jobs.push_back(std::move(job));
    // Counted before `busy` is read below, as runNowIfIdle() clears `busy` before it reads
    // this: one of the two sees the other, so a job queued meanwhile is never left waiting.
    ++blockers;
    // Each idle thread takes one job; more jobs than that need another thread.
    if (jobs.size() > idle && threads.size() < maxThreads) {
      ++running;
      threads.emplace_back([self = shared_from_this()] { self->threadMain(); });
      threadIds.push_back(threads.back().get_id());
    } else if (maxThreads > 1 || mayStartLocked()) {
      cv.notify_one();
    }
    // Otherwise a serial queue's work runs inline elsewhere or waits for a hand-over: its
    // thread could only wake to sleep again, and the end of that work wakes it (resumeLocked).
  }

  void threadMain() {
    // Thread names help when reading a debugger or a crash report (15 characters at most).
    pthread_setname_np(pthread_self(), label.substr(0, 15).c_str());
    const bool serial = maxThreads == 1;
    std::unique_lock lock(mutex);
    for (;;) {
      if (jobs.empty()) {
        if (stopping) {  // drained
          --running;
          lock.unlock();
          RunLoop::main().wake();  // the main thread may be waiting for us in shutDown()
          return;
        }
        ++idle;
        cv.wait(lock, [&] { return !jobs.empty() || stopping; });
        --idle;
        continue;
      }
      if (serial && !tryStartLocked()) {
        // Work running inline elsewhere, or a hand-over the queue waits for: the job waits.
        ++idle;
        cv.wait(lock, [&] { return mayStartLocked(); });
        --idle;
        continue;
      }
      Job job = std::move(jobs.front());
      jobs.pop_front();
      --blockers;
      busy = true;
      lock.unlock();
      {
        Clock::QueueWork counted;
        runWithChain(std::move(job.chain), job.fn);
      }
      job.fn = nullptr;  // captured state goes before the waiter is released
      if (job.wait) {
        {
          std::lock_guard waitLock(job.wait->mutex);
          job.wait->done = true;
          job.wait->cv.notify_all();
        }
        RunLoop::main().wake();  // the waiter may be the main thread serving hand-overs
      }
      Clock::shared().endActivity();
      lock.lock();
      busy = false;
    }
  }

  // Serial queues: the end of inline work or of a hold; the worker goes on with what waits.
  void resumeLocked() {
    if (mayStartLocked()) cv.notify_all();
  }

  void release() {
    std::lock_guard lock(mutex);
    --holds;
    --blockers;
    resumeLocked();
  }

  bool isWorkerThread() {
    std::lock_guard lock(mutex);
    return std::find(threadIds.begin(), threadIds.end(), std::this_thread::get_id()) != threadIds.end();
  }

  // Drains and ends the threads; joins them unless that would wait for the caller itself.
  void shutDown() {
    std::vector<std::thread> toEnd;
    {
      std::lock_guard lock(mutex);
      if (!stopping) ++blockers;
      stopping = true;
      cv.notify_all();
      toEnd.swap(threads);
    }
    bool mustDetach = chainHolds(t_chain, this) ||
                      std::any_of(toEnd.begin(), toEnd.end(),
                                  [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
    if (!mustDetach && RunLoop::isMainThread()) {
      // Draining work may still hand something to the main thread; serve it meanwhile.
      RunLoop::main().waitServingHandOvers([this] {
        std::lock_guard lock(mutex);
        return running == 0;
      });
    }
    for (std::thread& t : toEnd) {
      if (mustDetach) {
        t.detach();
      } else {
        t.join();
      }
    }
  }
};

DispatchQueue::DispatchQueue(Kind kind, std::string label) : kind_(kind), label_(std::move(label)) {
  if (kind_ == Kind::Main) return;
  worker_ = std::make_shared<Worker>();
  worker_->label = label_;
  worker_->maxThreads = kind_ == Kind::Global ? kMaxGlobalThreads : 1;
}

DispatchQueue::~DispatchQueue() {
  if (worker_) worker_->shutDown();
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
  std::shared_ptr<DispatchQueue> queue(new DispatchQueue(Kind::Serial, std::move(label)));
  queue->worker_->owner = queue;
  return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  // Never destroyed, like the run loop it stands for.
  static auto* queue = new std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Main, "main"));
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
  static auto* queue = [] {
    auto* q = new std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Global, "com.qmx.global"));
    (*q)->worker_->owner = *q;
    return q;
  }();
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
  const void* top = chainTop();
  if (!top) return nullptr;
  if (top == mainId()) return main();
  return static_cast<const Worker*>(top)->owner.lock();
}

bool DispatchQueue::runNowIfIdle(const std::function<void()>& fn) {
  if (!fn || kind_ != Kind::Serial) return false;
  // Claimed without the mutex: this runs for every read taken inline on the network thread.
  Worker& worker = *worker_;
  if (worker.blockers.load() != 0) return false;
  bool idleNow = false;
  if (!worker.busy.compare_exchange_strong(idleNow, true)) return false;
  if (worker.blockers.load() != 0) {
    // A job or a hold came between the two looks: it goes first, as under the mutex.
    worker.busy = false;
    std::lock_guard lock(worker.mutex);
    worker.resumeLocked();
    return false;
  }
  // The queue goes on top of the caller's chain in place: this runs for every read taken
  // inline on the network thread, and a chain of its own would cost an allocation each time.
  struct ChainTop {
    size_t depth = t_chain.size();
    ~ChainTop() { t_chain.resize(depth); }
  } top;
  if (t_chain.empty() && RunLoop::isMainThread()) t_chain.push_back(mainId());
  t_chain.push_back(worker_.get());
  Clock::shared().beginActivity();
  {
    Clock::QueueWork counted;
    fn();
  }
  Clock::shared().endActivity();
  t_chain.resize(top.depth);
  // Cleared before `blockers` is read (see push): work queued meanwhile wakes the worker.
  worker.busy = false;
  if (worker.blockers.load() != 0) {
    std::lock_guard lock(worker.mutex);
    worker.resumeLocked();
  }
  return true;
}

void DispatchQueue::handOverToMainAndHold(std::function<void()> fn) {
  if (!fn) return;
  if (kind_ != Kind::Serial || RunLoop::isMainThread()) {
    main()->sync(std::move(fn));
    return;
  }
  Chain inner = callerChainWith(mainId());
  {
    std::lock_guard lock(worker_->mutex);
    ++worker_->holds;
    ++worker_->blockers;
  }
  RunLoop::main().handOverWithoutWaiting([inner = std::move(inner), fn = std::move(fn), worker = worker_]() mutable {
    runWithChain(std::move(inner), fn);
    fn = nullptr;  // captured state goes before the queue goes on, as after sync()
    worker->release();
  });
}

bool DispatchQueue::isCurrent() const {
  const void* top = chainTop();
  if (!top) return false;
  if (kind_ == Kind::Main) return top == mainId() && RunLoop::isMainThread();
  return top == worker_.get();
}

void DispatchQueue::async(std::function<void()> fn) {
  if (!fn) return;
  if (kind_ == Kind::Main) {
    RunLoop::main().async(std::move(fn));
    return;
  }
  worker_->push(Worker::Job{std::move(fn), Chain{worker_.get()}, nullptr});
}

void DispatchQueue::sync(std::function<void()> fn) {
  if (!fn) return;
  Chain chain = callerChain();
  const void* id = kind_ == Kind::Main ? mainId() : worker_.get();
  Chain inner = chain;
  inner.push_back(id);

  if (kind_ == Kind::Main) {
    if (RunLoop::isMainThread()) {
      runWithChain(std::move(inner), fn);
    } else {
      RunLoop::main().handOver([inner = std::move(inner), fn = std::move(fn)] { runWithChain(inner, fn); });
    }
    return;
  }
  // The global queue runs synchronous work on the caller, never waiting for a pool
  // thread; a serial queue already waiting up the chain (or running us) would never get to it.
  if (kind_ == Kind::Global || chainHolds(chain, id)) {
    runWithChain(std::move(inner), fn);
    return;
  }
  auto wait = std::make_shared<SyncWait>();
  worker_->push(Worker::Job{std::move(fn), std::move(inner), wait});
  if (RunLoop::isMainThread()) {
    RunLoop::main().waitServingHandOvers([&] { return wait->done.load(); });
  } else {
    std::unique_lock lock(wait->mutex);
    wait->cv.wait(lock, [&] { return wait->done.load(); });
  }
}

void DispatchQueue::asyncAfter(double seconds, std::function<void()> fn) {
  if (!fn) return;
  Clock& clock = Clock::shared();
  clock.schedule(clock.after(seconds), shared_from_this(), std::move(fn));
}

}  // namespace platform
