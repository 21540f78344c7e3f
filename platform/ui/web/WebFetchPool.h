#pragma once
// WebFetchPool: the threads that carry out what pages load. A page is outside input: a
// server that accepts and never answers holds a thread for the whole time-out, so pages
// never fetch on the shared background queue, where the channels' time-outs and the web-file
// cache run. Here a page's fetches wait for one of a bounded number of threads, at most a
// few of them for one host (own groups and foreign ones each have that many: foreign
// fetches to the app's own host never keep its pages out), and the threads go round the
// groups that wait, so one page's many fetches do not keep another's waiting behind them
// all. A few threads are kept for the app's own pages (own groups): foreign ones together
// never hold them, so however many hosts a foreign page keeps waiting, the app's own pages
// find a thread.
//
// A group may have a bounded number of fetches waiting or under way; a request's bytes,
// while it waits and runs, are taken from its budget (HttpClient::Request::budget), as its
// answer's body is. A fetch past either completes at once with an error and never goes out.
//
// Fetches belong to a group (a page's document, or a navigation); cancelling the group ends
// those under way at once and drops those still waiting: each completes with Cancelled.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/HttpClient.h"

namespace platform {

class WebFetchPool {
  struct State;

 public:
  class Group {
   public:
    // own: the app's own page's, which may use the threads kept for those.
    explicit Group(bool own = false) : own_(own) {}
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    // Ends the group's fetches under way and drops those waiting; fetches added later are
    // dropped too. Each completes with Cancelled. Any thread.
    void cancel();
    bool isCancelled() const { return cancellation_->isCancelled(); }

   private:
    friend class WebFetchPool;
    friend struct WebFetchPool::State;
    std::shared_ptr<HttpClient::Cancellation> cancellation_ = std::make_shared<HttpClient::Cancellation>();
    std::mutex poolMutex_;
    std::weak_ptr<State> pool_;  // the pool of its first fetch; under poolMutex_
    const bool own_;
    size_t running_ = 0;         // fetches under way; under the pool's lock
    size_t pending_ = 0;         // fetches waiting or under way; under the pool's lock
  };

  // The pool of the process, sized from WebEngine::options() when first used.
  static WebFetchPool& shared();

  // ownThreads of the threads are kept for own groups; a group may have perGroup fetches
  // waiting or under way (0: no bound).
  WebFetchPool(size_t threads, size_t perHost, size_t ownThreads = 0, size_t perGroup = 0);
  WebFetchPool(const WebFetchPool&) = delete;
  WebFetchPool& operator=(const WebFetchPool&) = delete;
  // Cancels what waits and joins the threads (each ends as soon as its fetch does).
  ~WebFetchPool();

  static std::shared_ptr<Group> makeGroup(bool own = false) { return std::make_shared<Group>(own); }

  // Performs the request on one of the pool's threads, then runs done with the response on
  // the main queue (error Cancelled when the group was cancelled by then). The host limit
  // counts per scheme, host and port of the request's URL, own and foreign groups apart.
  // Only one idle thread is woken for it.
  void fetch(const std::shared_ptr<Group>& group, HttpClient::Request request,
             std::function<void(HttpClient::Response)> done);

  // Fetches under way and waiting, for tests that wait until a cancel has taken effect.
  size_t running() const;
  size_t waiting() const;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
