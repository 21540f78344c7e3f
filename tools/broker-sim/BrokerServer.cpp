/*
 * Runs one simulated server on a thread of its own, which drives the io_context, accepts loopback
 * connections and hands them to BrokerConnection objects. Calls from other threads take two ways:
 * scripts, faults and records go straight to the shared BrokerState, while steps that touch the
 * listener or the connections are posted to the network thread. start sets up the Impl before the
 * thread exists, so it needs no lock. The end comes through Impl::shutdown, from stop() or from
 * the watch timer once the lifetime or the idle limit is used up.
 */
#include "tools/broker-sim/BrokerServer.h"

#include <utility>  // Boost 1.74's Asio under C++20 needs it first

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "tools/broker-sim/BrokerConnection.h"
#include "tools/broker-sim/BrokerFormat.h"
#include "tools/broker-sim/BrokerState.h"

namespace brokersim {

using boost::asio::ip::tcp;

namespace {
// Limits are looked at only this often, so a server can outlast one by about 100 ms.
constexpr std::chrono::milliseconds kWatchPeriod{100};
constexpr std::chrono::milliseconds kAcceptRetry{20};
constexpr std::chrono::milliseconds kSetRefusalWait{5'000};
constexpr std::chrono::milliseconds kLongestLimit{std::chrono::hours(24)};

// Zero or negative limits become 1 ms and 48 hours become 24, so neither value can switch a limit
// off.
std::chrono::milliseconds boundedLimit(std::chrono::milliseconds value) {
  return std::clamp(value, std::chrono::milliseconds(1), kLongestLimit);
}
}  // namespace

// The accept and timer handlers hold weak pointers: io is a member, so a shared_ptr in its queue
// would keep the Impl alive in a cycle.
struct BrokerServer::Impl : std::enable_shared_from_this<Impl> {
  // Declared first so it goes last: the sockets and timers below belong to it.
  boost::asio::io_context io{1};
  tcp::acceptor acceptor{io};
  boost::asio::steady_timer watch{io};
  boost::asio::steady_timer acceptRetry{io};
  std::shared_ptr<BrokerState> state;
  std::map<uint64_t, std::shared_ptr<BrokerConnection>> connections;  // network thread only
  uint64_t lastId = 0;                                                // network thread only
  Refusal refusal = Refusal::None;                                    // network thread only
  uint16_t port = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::milliseconds lifetime{0};
  std::chrono::milliseconds idleLimit{0};
  std::atomic<bool> running{true};
  std::mutex stopMutex;
  std::thread thread;

  bool listen(uint16_t onPort) {
    boost::system::error_code ec;
    // Port 0 lets the system choose; start reads the chosen one back.
    const tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), onPort);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec) {
      boost::system::error_code ignored;
      acceptor.close(ignored);
      return false;
    }
    return true;
  }

  // One accept is pending at a time; the handler starts the next after each connection, or after
  // kAcceptRetry on an error.
  void accept() {
    acceptor.async_accept([weak = weak_from_this()](const boost::system::error_code& ec, tcp::socket socket) {
      auto self = weak.lock();
      // An aborted accept belongs to a listener closed meanwhile (a later one has its own).
      if (!self || !self->running || !self->acceptor.is_open() || ec == boost::asio::error::operation_aborted) return;
      if (ec) {
        // Out of descriptors and the like: try again shortly instead of spinning.
        self->acceptRetry.expires_after(kAcceptRetry);
        self->acceptRetry.async_wait([weak](const boost::system::error_code& waitError) {
          auto again = weak.lock();
          if (!waitError && again && again->running && again->acceptor.is_open()) again->accept();
        });
        return;
      }
      self->onAccepted(std::move(socket));
      self->accept();
    });
  }

  void onAccepted(tcp::socket socket) {
    // The system has completed the handshake by now, so a refused client sees a connection that
    // opens and then closes.
    if (refusal == Refusal::CloseAtOnce || connections.size() >= kMaxConnections) {
      boost::system::error_code ignored;
      socket.close(ignored);
      state->noteConnection(false);
      return;
    }
    state->noteConnection(true);
    const uint64_t id = ++lastId;
    auto connection =
        std::make_shared<BrokerConnection>(std::move(socket), id, state, [weak = weak_from_this()](uint64_t closedId) {
          if (auto self = weak.lock()) self->connections.erase(closedId);
        });
    connections.emplace(id, connection);
    connection->start();
  }

  // Closing the listener leaves open connections alone. Reopening uses the same port, so clients
  // can come back to the address they know; if listen fails, the listener stays closed until a
  // later call.
  void applyRefusal(Refusal next) {
    refusal = next;
    if (next == Refusal::NotListening) {
      boost::system::error_code ignored;
      acceptor.close(ignored);
    } else if (!acceptor.is_open() && running && listen(port)) {
      accept();
    }
  }

  void armWatch() {
    watch.expires_after(kWatchPeriod);
    watch.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
      auto self = weak.lock();
      if (ec || !self || !self->running) return;
      const auto now = std::chrono::steady_clock::now();
      // With an idle limit of 1,000 ms and the last traffic at 2,000, the first check at or after
      // 3,000 ends the server.
      if (now - self->started >= self->lifetime || now - self->state->lastTraffic() >= self->idleLimit) {
        self->shutdown();
        return;
      }
      self->armWatch();
    });
  }

  // Network thread.
  void shutdown() {
    running = false;
    boost::system::error_code ignored;
    acceptor.close(ignored);
    watch.cancel();
    acceptRetry.cancel();
    // Each close() calls back to erase its entry, which would invalidate the iterator if the loop
    // ran over connections itself.
    auto open = std::move(connections);
    connections.clear();
    for (auto& entry : open) entry.second->close();
    state->wakeAll();
    // Last, because run() returns after this handler and no aborted handler runs any more.
    io.stop();
  }
};

BrokerServer::BrokerServer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

BrokerServer::~BrokerServer() { stop(); }

std::unique_ptr<BrokerServer> BrokerServer::start(BrokerConfig config) {
  if (config.protocol != kProtocol2013 && config.protocol != kProtocol2011) return nullptr;
  std::optional<BrokerKeys> keys = config.keys ? config.keys : BrokerKeys::fromSettings();
  if (!keys || !keys->valid()) return nullptr;
  auto impl = std::make_shared<Impl>();
  impl->state = std::make_shared<BrokerState>(config, *keys);
  impl->lifetime = boundedLimit(config.lifetime);
  impl->idleLimit = boundedLimit(config.idleLimit);
  if (!impl->listen(config.port)) return nullptr;
  boost::system::error_code ec;
  // Read before applyRefusal may close the acceptor, as a NotListening server still needs its port
  // to open later.
  impl->port = impl->acceptor.local_endpoint(ec).port();
  if (ec) return nullptr;
  impl->applyRefusal(config.refusal);
  // The acceptor is already open here, so applyRefusal did not start accepting by itself.
  if (config.refusal != Refusal::NotListening) impl->accept();
  impl->armWatch();
  // The thread borrows the Impl: the server object owns it and joins the thread first.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] {
    try {
      raw->io.run();
    } catch (...) {
      // A failing handler ends the server rather than the process.
    }
    // Repeats what shutdown does, for the case that an exception ended run() without it.
    raw->running = false;
    raw->state->wakeAll();
  });
  return std::unique_ptr<BrokerServer>(new BrokerServer(std::move(impl)));
}

uint16_t BrokerServer::port() const { return impl_->port; }
int BrokerServer::kind() const { return impl_->state->kind(); }
bool BrokerServer::running() const { return impl_->running; }

bool BrokerServer::waitForStop(std::chrono::milliseconds timeout) const { return impl_->state->waitStopped(timeout); }

// Repeated calls, the destructor's included, find the thread joined and return. If the watch has
// ended the server already, the posted step never runs and the join returns at once. Call it off
// the network thread, as a thread cannot join itself.
void BrokerServer::stop() {
  std::lock_guard lock(impl_->stopMutex);
  if (!impl_->thread.joinable()) return;
  Impl* raw = impl_.get();
  boost::asio::post(impl_->io, [raw] { raw->shutdown(); });
  impl_->thread.join();
}

void BrokerServer::setAnswer(uint16_t action, ScriptedAnswer answer) {
  impl_->state->setAnswer(action, std::move(answer));
}
void BrokerServer::setAnswerFrom(uint16_t action, AnswerBuilder builder) {
  impl_->state->setAnswerFrom(action, std::move(builder));
}
void BrokerServer::removeAnswer(uint16_t action) { impl_->state->removeAnswer(action); }
void BrokerServer::setDefaultAnswer(std::optional<ScriptedAnswer> answer) {
  impl_->state->setDefaultAnswer(std::move(answer));
}
void BrokerServer::setAnswerHeartbeats(bool answer) { impl_->state->setAnswerHeartbeats(answer); }
void BrokerServer::setPassThrough(PassThrough passThrough) { impl_->state->setPassThrough(std::move(passThrough)); }
void BrokerServer::setFaults(Faults faults) { impl_->state->setFaults(std::move(faults)); }
void BrokerServer::setBalancer(std::optional<BalancerAnswer> balancer) {
  impl_->state->setBalancer(std::move(balancer));
}

// Normally returns once the network thread has applied the change. The promise is shared so that
// the step can still fulfil it after a wait that timed out.
void BrokerServer::setRefusal(Refusal refusal) {
  Impl* raw = impl_.get();
  auto applied = std::make_shared<std::promise<void>>();
  std::future<void> done = applied->get_future();
  boost::asio::post(impl_->io, [raw, refusal, applied] {
    raw->applyRefusal(refusal);
    applied->set_value();
  });
  // Bounded: a server that stops meanwhile never runs the step.
  if (running()) done.wait_for(kSetRefusalWait);
}

void BrokerServer::sendUnsolicited(const UnsolicitedFrame& frame) {
  Impl* raw = impl_.get();
  boost::asio::post(impl_->io, [raw, frame] {
    // Planned anew for each connection; push turns it down on those that speak HTTP.
    for (auto& entry : raw->connections) entry.second->push(raw->state->planUnsolicited(frame));
  });
}

std::vector<ReceivedRequest> BrokerServer::requests() const { return impl_->state->requests(); }

std::vector<ReceivedRequest> BrokerServer::requests(uint16_t action) const {
  std::vector<ReceivedRequest> all = impl_->state->requests();
  std::erase_if(all, [action](const ReceivedRequest& r) { return r.action != action; });
  return all;
}

void BrokerServer::clearRequests() { impl_->state->clearRequests(); }

bool BrokerServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  return impl_->state->waitForRecorded(count, timeout);
}

void BrokerServer::allowPieces(size_t pieces) {
  // The allowance grows before the connections are resumed; the other way round a waiting one
  // could find none and wait on.
  impl_->state->allowPieces(pieces);
  Impl* raw = impl_.get();
  boost::asio::post(impl_->io, [raw] {
    for (auto& entry : raw->connections) entry.second->resumePaced();
  });
}

bool BrokerServer::waitUntil(const std::function<bool(const std::vector<ReceivedRequest>&)>& predicate,
                             std::chrono::milliseconds timeout) const {
  return impl_->state->waitUntil(predicate, timeout);
}

std::vector<uint8_t> BrokerServer::lastHandedOutPassThrough() const { return impl_->state->lastHandedOut(); }

BrokerServer::Stats BrokerServer::stats() const {
  const BrokerState& s = *impl_->state;
  // The counters are read one after another, so with traffic running they need not belong to one
  // instant.
  return Stats{s.connectionsServed(), s.connectionsRefused(), s.discardedBytes(), s.droppedRecords()};
}

}  // namespace brokersim
