#include "platform/ui/web/WebFetchPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "platform/ui/web/WebScriptContext.h"
#include "platform/ui/web/WebUrl.h"

namespace platform {

namespace {

// The host limit counts per origin, so the app's own server on another loopback port never
// shares its slots with a foreign one; and own and foreign groups count apart, so foreign
// fetches to a host the app's own pages also use never keep those waiting.
std::string hostKey(const std::string& url, bool own) {
  const std::optional<WebUrl> parsed = WebUrl::parse(url);
  return (own ? "own " : "foreign ") + (parsed ? parsed->origin().serialize() : url);
}

HttpClient::Response failedResponse(HttpClient::Error error, std::string message) {
  HttpClient::Response response;
  response.error = error;
  response.message = std::move(message);
  return response;
}

HttpClient::Response cancelledResponse() {
  return failedResponse(HttpClient::Error::Cancelled, "cancelled");
}

// What a waiting request holds: its text, its body and its place in the queue.
size_t requestBytes(const HttpClient::Request& request) {
  size_t bytes = 256 + request.url.size() + request.body.size();
  for (const auto& [name, value] : request.headers) bytes += 32 + name.size() + value.size();
  return bytes;
}

// On the main queue, always: completions may hold script values, which only the main thread
// may let go of, and a page's scripts wait for an answer also to a cancelled request.
void deliver(std::function<void(HttpClient::Response)> done, HttpClient::Response response) {
  if (done) {
    DispatchQueue::main()->async([done = std::move(done), response = std::move(response)]() mutable {
      done(std::move(response));
    });
  }
}

}  // namespace

struct WebFetchPool::State {
  struct Job {
    std::shared_ptr<Group> group;
    std::string host;
    HttpClient::Request request;
    std::function<void(HttpClient::Response)> done;
    std::shared_ptr<HttpClient::HeldBytes> held;  // the request's bytes, against its budget
  };

  std::mutex mutex;
  std::condition_variable changed;
  size_t threads = 1;
  size_t perHost = 1;
  size_t foreignThreads = 1;  // what groups that are not own may hold together
  size_t perGroup = 0;
  size_t foreignRunning = 0;
  std::deque<Job> jobs;
  std::map<std::string, size_t> hostRunning;
  std::multiset<Group*> running;  // groups of the fetches under way
  bool stopping = false;
  std::vector<std::thread> workers;

  // Drops the waiting jobs of cancelled groups; answers the next job a free thread may take:
  // one whose host has a slot, and that of a foreign group only while foreign ones hold
  // less than their part; an own group's first, then from the group with the fewest
  // fetches under way (the earliest such). Under the lock.
  std::deque<Job>::iterator next() {
    std::vector<std::function<void(HttpClient::Response)>> dropped;
    for (auto it = jobs.begin(); it != jobs.end();) {
      if (it->group->isCancelled()) {
        dropped.push_back(std::move(it->done));
        --it->group->pending_;
        it = jobs.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& done : dropped) deliver(std::move(done), cancelledResponse());
    const bool foreignMayRun = foreignRunning < foreignThreads;
    auto better = [](const Job& a, const Job& b) {
      return a.group->own_ != b.group->own_ ? a.group->own_ : a.group->running_ < b.group->running_;
    };
    auto best = jobs.end();
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
      const auto host = hostRunning.find(it->host);
      if ((host != hostRunning.end() && host->second >= perHost) || (!it->group->own_ && !foreignMayRun)) {
        continue;
      }
      if (best == jobs.end() || better(*it, *best)) {
        best = it;
        if (best->group->own_ && best->group->running_ == 0) {
          break;
        }
      }
    }
    return best;
  }

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      auto it = jobs.end();
      changed.wait(lock, [&] {
        if (stopping) {
          return true;
        }
        it = next();  // before end() is taken: next() may erase
        return it != jobs.end();
      });
      if (stopping) {
        return;
      }
      Job job = std::move(*it);
      jobs.erase(it);
      ++hostRunning[job.host];
      ++job.group->running_;
      foreignRunning += job.group->own_ ? 0 : 1;
      running.insert(job.group.get());
      lock.unlock();

      job.request.cancellation = job.group->cancellation_;
      HttpClient::Response response = HttpClient::perform(job.request);

      lock.lock();
      if (--hostRunning[job.host] == 0) {
        hostRunning.erase(job.host);
      }
      --job.group->running_;
      --job.group->pending_;
      foreignRunning -= job.group->own_ ? 0 : 1;
      running.erase(running.find(job.group.get()));
      // No one else is woken: what this fetch's end lets run (one host slot, one foreign
      // one: one job at most) this thread takes itself as it goes round again.
      lock.unlock();
      deliver(std::move(job.done), job.group->isCancelled() ? cancelledResponse() : std::move(response));
      job = Job();  // the group and the request go before the next wait
      lock.lock();
    }
  }
};

void WebFetchPool::Group::cancel() {
  cancellation_->cancel();
  std::shared_ptr<State> pool;
  {
    std::lock_guard lock(poolMutex_);
    pool = pool_.lock();
  }
  if (!pool) {
    return;
  }
  std::vector<std::function<void(HttpClient::Response)>> dropped;
  {
    std::lock_guard lock(pool->mutex);
    for (auto it = pool->jobs.begin(); it != pool->jobs.end();) {
      if (it->group.get() == this) {
        dropped.push_back(std::move(it->done));
        --pending_;
        it = pool->jobs.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& done : dropped) deliver(std::move(done), cancelledResponse());
}

WebFetchPool& WebFetchPool::shared() {
  // Never destroyed: its threads may be inside a transfer when the process ends.
  static WebFetchPool* pool = [] {
    const WebEngineOptions options = WebEngine::options();
    return new WebFetchPool(options.fetchThreads, options.fetchPerHost, options.fetchOwnThreads, options.fetchPerPage);
  }();
  return *pool;
}

WebFetchPool::WebFetchPool(size_t threads, size_t perHost, size_t ownThreads, size_t perGroup)
    : state_(std::make_shared<State>()) {
  state_->threads = std::max<size_t>(threads, 1);
  state_->perHost = std::max<size_t>(perHost, 1);
  // Foreign pages keep at least one thread, however many are kept for the app's own.
  state_->foreignThreads = std::max<size_t>(state_->threads - std::min(ownThreads, state_->threads), 1);
  state_->perGroup = perGroup;
}

WebFetchPool::~WebFetchPool() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    for (Group* group : state_->running) group->cancellation_->cancel();
    for (auto& job : state_->jobs) deliver(std::move(job.done), cancelledResponse());
    state_->jobs.clear();
    workers.swap(state_->workers);
  }
  state_->changed.notify_all();
  for (auto& worker : workers) worker.join();
}

void WebFetchPool::fetch(const std::shared_ptr<Group>& group, HttpClient::Request request,
                         std::function<void(HttpClient::Response)> done) {
  if (!group || group->isCancelled()) {
    deliver(std::move(done), cancelledResponse());
    return;
  }
  {
    std::lock_guard lock(group->poolMutex_);
    if (group->pool_.expired()) {
      group->pool_ = state_;
    }
  }
  std::shared_ptr<HttpClient::HeldBytes> held;
  if (request.budget) {
    held = std::make_shared<HttpClient::HeldBytes>(request.budget);
    if (!held->resize(requestBytes(request))) {
      deliver(std::move(done), failedResponse(HttpClient::Error::BodyTooLarge, "the page holds too much to send this"));
      return;
    }
  }
  std::string host = hostKey(request.url, group->own_);
  {
    std::lock_guard lock(state_->mutex);
    if (state_->perGroup != 0 && group->pending_ >= state_->perGroup) {
      deliver(std::move(done), failedResponse(HttpClient::Error::Transfer, "the page has too many fetches waiting"));
      return;
    }
    ++group->pending_;
    state_->jobs.push_back({group, std::move(host), std::move(request), std::move(done), std::move(held)});
    // Threads start as work first needs them, up to the bound.
    if (state_->workers.size() < state_->threads && state_->workers.size() < state_->jobs.size() + state_->running.size()) {
      state_->workers.emplace_back([state = state_] { state->work(); });
    }
  }
  // One job more needs one thread more: waking every idle one only has them queue for the
  // lock to find nothing new (a page that starts a thousand fetches in a row).
  state_->changed.notify_one();
}

size_t WebFetchPool::running() const {
  std::lock_guard lock(state_->mutex);
  return state_->running.size();
}

size_t WebFetchPool::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->jobs.size();
}

}  // namespace platform
