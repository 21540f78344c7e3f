#include "platform/net/AsyncSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/RunLoop.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QueueIdle.h"

namespace platform {
namespace {

// Generous real-time bound for loopback I/O; a passing test never waits this long.
constexpr auto kWait = std::chrono::seconds(20);

enum class Kind { Connect, Accept, Read, Write, Disconnect };

struct Event {
  Kind kind = Kind::Connect;
  std::string host;  // Connect
  uint16_t port = 0;  // Connect
  Data data;  // Read
  int64_t tag = 0;  // Read, Write
  size_t length = 0;  // Write
  SocketError error = SocketError::None;  // Disconnect
  std::shared_ptr<AsyncSocket> accepted;  // Accept
  bool onMainThread = false;
};

// Events of one or more delegates, in arrival order, with a wait for a condition on them.
class Log {
 public:
  using Events = std::vector<Event>;

  // Notifies under the lock: a waiter that sees the event may drop the log at once, and
  // must not do so while this call still uses it.
  void add(Event e) {
    e.onMainThread = RunLoop::isMainThread();
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
    cv_.notify_all();
  }

  // Forgets the events so far. The log itself stays: a delegate's queue may be adding to it.
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

  bool waitFor(const std::function<bool(const Events&)>& pred) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kWait, [&] { return pred(events_); });
  }

  bool waitForCount(Kind kind, size_t n) {
    return waitFor([&](const Events& events) { return count(events, kind) >= n; });
  }

  bool waitForBytes(size_t n) {
    return waitFor([&](const Events& events) { return bytes(events).size() >= n; });
  }

  // As waitForBytes, counting without joining: cheap for many pieces.
  bool waitForByteCount(size_t n) {
    return waitFor([&](const Events& events) {
      size_t total = 0;
      for (const Event& e : events) total += e.kind == Kind::Read ? e.data.size() : 0;
      return total >= n;
    });
  }

  Events snapshot() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  static size_t count(const Events& events, Kind kind) {
    size_t n = 0;
    for (const Event& e : events) n += e.kind == kind ? 1 : 0;
    return n;
  }

  static std::string bytes(const Events& events) {
    std::string all;
    for (const Event& e : events) {
      if (e.kind == Kind::Read) all.append(e.data.begin(), e.data.end());
    }
    return all;
  }

  size_t count(Kind kind) const { return count(snapshot(), kind); }
  std::string bytes() const { return bytes(snapshot()); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  Events events_;
};

class Recorder : public AsyncSocketDelegate {
 public:
  explicit Recorder(std::shared_ptr<Log> log = std::make_shared<Log>()) : log(std::move(log)) {}

  // Fixed for the recorder's life: its queue reads it while the test thread does.
  const std::shared_ptr<Log> log;
  bool keepReading = false;  // reads again after connecting and after every read
  bool echo = false;         // writes back whatever it reads

  void socketDidConnect(const std::shared_ptr<AsyncSocket>& socket, const std::string& host, uint16_t port) override {
    Event e;
    e.kind = Kind::Connect;
    e.host = host;
    e.port = port;
    log->add(std::move(e));
    if (keepReading) socket->readData();
  }
  void socketDidAcceptNewSocket(const std::shared_ptr<AsyncSocket>&, std::shared_ptr<AsyncSocket> newSocket) override {
    Event e;
    e.kind = Kind::Accept;
    e.accepted = std::move(newSocket);
    log->add(std::move(e));
  }
  void socketDidReadData(const std::shared_ptr<AsyncSocket>& socket, const Data& data, int64_t tag) override {
    Event e;
    e.kind = Kind::Read;
    e.data = data;
    e.tag = tag;
    log->add(std::move(e));
    if (echo) socket->writeData(data);
    if (keepReading) socket->readData();
  }
  void socketDidWriteData(const std::shared_ptr<AsyncSocket>&, size_t length, int64_t tag) override {
    Event e;
    e.kind = Kind::Write;
    e.length = length;
    e.tag = tag;
    log->add(std::move(e));
  }
  void socketDidDisconnect(const std::shared_ptr<AsyncSocket>&, SocketError error) override {
    Event e;
    e.kind = Kind::Disconnect;
    e.error = error;
    log->add(std::move(e));
  }
};

Data bytesOf(std::string_view text) { return Data(text.begin(), text.end()); }

std::vector<SocketError> disconnectErrors(const Log::Events& events) {
  std::vector<SocketError> errors;
  for (const Event& e : events) {
    if (e.kind == Kind::Disconnect) errors.push_back(e.error);
  }
  return errors;
}

// A raw listener on 127.0.0.1 that never accepts and never sends. Its connections get a
// small receive buffer, so a large write to one of them stalls. With `fullBacklog` its
// backlog is 0 and one connection already waits in it: Linux then drops the SYNs of
// further clients, so their connects neither succeed nor fail.
class SilentListener {
 public:
  explicit SilentListener(bool fullBacklog) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) != 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, fullBacklog ? 0 : 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    if (fullBacklog) {
      fillerFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
      if (fillerFd_ < 0 || ::connect(fillerFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() {
    if (fillerFd_ >= 0) ::close(fillerFd_);
    if (listenFd_ >= 0) ::close(listenFd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  uint16_t port() const { return port_; }  // 0 when it could not be set up

 private:
  int listenFd_ = -1;
  int fillerFd_ = -1;
  uint16_t port_ = 0;
};

// Holds a serial queue until opened (at the latest when it goes out of scope).
class Gate {
 public:
  explicit Gate(const std::shared_ptr<DispatchQueue>& queue) {
    queue->async([state = state_] {
      std::unique_lock lock(state->mutex);
      state->cv.wait(lock, [&] { return state->open; });
    });
  }
  ~Gate() { open(); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  void open() {
    {
      std::lock_guard lock(state_->mutex);
      state_->open = true;
    }
    state_->cv.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class AsyncSocketTest : public ::testing::Test {
 protected:
  // Declared first so they outlive the sockets and delegates that use them.
  std::shared_ptr<DispatchQueue> clientQueue = DispatchQueue::serial("test.asyncsocket.client");
  std::shared_ptr<DispatchQueue> serverQueue = DispatchQueue::serial("test.asyncsocket.server");

  std::shared_ptr<Recorder> listenerDelegate = std::make_shared<Recorder>();
  std::shared_ptr<Recorder> peerDelegate = std::make_shared<Recorder>();
  std::shared_ptr<Recorder> clientDelegate = std::make_shared<Recorder>();
  std::shared_ptr<AsyncSocket> server;
  std::shared_ptr<AsyncSocket> peer;  // the server's side of the connection
  std::shared_ptr<AsyncSocket> client;
  uint16_t port = 0;

  void startServer() {
    server = AsyncSocket::create(listenerDelegate, serverQueue);
    ASSERT_EQ(server->acceptOnLoopback(0), SocketError::None);
    port = server->localPort();
    ASSERT_NE(port, 0);
  }

  // Forgets the connection of an earlier round: new delegates for both ends, no peer.
  void startRound() {
    clientDelegate = std::make_shared<Recorder>();
    peerDelegate = std::make_shared<Recorder>();
    peer.reset();
    listenerDelegate->log->clear();  // no accept is pending between rounds
  }

  // Takes the first connection accepted this round as `peer`, with `peerDelegate` on the
  // server queue.
  void acceptPeer(bool keepReading) {
    ASSERT_TRUE(listenerDelegate->log->waitForCount(Kind::Accept, 1));
    for (const Event& e : listenerDelegate->log->snapshot()) {
      if (e.kind == Kind::Accept && !peer) peer = e.accepted;
    }
    ASSERT_TRUE(peer);
    peerDelegate->keepReading = keepReading;
    peer->setDelegate(peerDelegate, serverQueue);
    if (keepReading) peer->readData();
  }

  void connectClient(const std::string& host = "127.0.0.1", bool keepReading = true) {
    clientDelegate->keepReading = keepReading;
    client = AsyncSocket::create(clientDelegate, clientQueue);
    ASSERT_EQ(client->connectToHost(host, port, 20), SocketError::None);
    ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Connect, 1));
  }

  void connectPair(bool peerReads = true) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(connectClient());
    ASSERT_NO_FATAL_FAILURE(acceptPeer(peerReads));
  }

  // Waits until every callback already queued on both delegate queues has run.
  void drainQueues() {
    clientQueue->sync([] {});
    serverQueue->sync([] {});
  }
};

TEST_F(AsyncSocketTest, ExchangesBytesInBothDirections) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    startRound();
    ASSERT_NO_FATAL_FAILURE(connectClient(host));
    ASSERT_NO_FATAL_FAILURE(acceptPeer(true));

    Event connected = clientDelegate->log->snapshot().front();
    EXPECT_EQ(connected.host, "127.0.0.1");
    EXPECT_EQ(connected.port, port);
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->connectedHost(), "127.0.0.1");
    EXPECT_EQ(client->connectedPort(), port);
    EXPECT_EQ(peer->connectedHost(), "127.0.0.1");
    EXPECT_EQ(peer->connectedPort(), client->localPort());
    EXPECT_EQ(peer->localPort(), port);

    client->writeData(bytesOf("hello"), 20, 7);
    ASSERT_TRUE(peerDelegate->log->waitForBytes(5));
    EXPECT_EQ(peerDelegate->log->bytes(), "hello");
    ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Write, 1));
    Log::Events events = clientDelegate->log->snapshot();
    EXPECT_EQ(events.back().length, 5u);
    EXPECT_EQ(events.back().tag, 7);

    peer->writeData(bytesOf("world"), -1, 9);
    ASSERT_TRUE(clientDelegate->log->waitForBytes(5));
    EXPECT_EQ(clientDelegate->log->bytes(), "world");
    ASSERT_TRUE(peerDelegate->log->waitForCount(Kind::Write, 1));
    EXPECT_EQ(peerDelegate->log->snapshot().back().tag, 9);
    client->disconnect();
  }
}

TEST_F(AsyncSocketTest, DeliversOnTheMainQueueWhenNoQueueIsGiven) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  client = AsyncSocket::create(clientDelegate);
  ASSERT_EQ(client->connectToHost("127.0.0.1", port, 20), SocketError::None);
  EXPECT_TRUE(RunLoop::main().runUntil(Clock::shared().after(20),
                                       [&] { return clientDelegate->log->count(Kind::Connect) == 1; }));
  Log::Events events = clientDelegate->log->snapshot();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events.front().onMainThread);
}

TEST_F(AsyncSocketTest, SendsWritesAndServesReadsIssuedWhileConnecting) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  client = AsyncSocket::create(clientDelegate, clientQueue);
  ASSERT_EQ(client->connectToHost("localhost", port, 20), SocketError::None);
  client->readData(-1, 42);
  client->writeData(bytesOf("one "), -1, 1);
  client->writeData(bytesOf("two "), -1, 2);
  client->writeData(bytesOf("three"), -1, 3);
  ASSERT_NO_FATAL_FAILURE(acceptPeer(true));

  ASSERT_TRUE(peerDelegate->log->waitForBytes(13));
  EXPECT_EQ(peerDelegate->log->bytes(), "one two three");
  ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Write, 3));
  peer->writeData(bytesOf("x"));
  ASSERT_TRUE(clientDelegate->log->waitForBytes(1));

  std::vector<int64_t> writeTags;
  Log::Events events = clientDelegate->log->snapshot();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, Kind::Connect);
  for (const Event& e : events) {
    if (e.kind == Kind::Write) writeTags.push_back(e.tag);
    if (e.kind == Kind::Read) {
      EXPECT_EQ(e.tag, 42);
    }
  }
  EXPECT_EQ(writeTags, (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(AsyncSocketTest, ConnectToClosedPortFailsOnceAndTheSocketCanConnectAgain) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  uint16_t closedPort = port;
  server->disconnect();
  ASSERT_TRUE(listenerDelegate->log->waitForCount(Kind::Disconnect, 1));
  listenerDelegate->log->clear();

  client = AsyncSocket::create(clientDelegate, clientQueue);
  ASSERT_EQ(client->connectToHost("127.0.0.1", closedPort, 20), SocketError::None);
  ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Disconnect, 1));
  client->disconnect();  // already closed: nothing more to report
  drainQueues();
  Log::Events events = clientDelegate->log->snapshot();
  EXPECT_EQ(disconnectErrors(events), std::vector<SocketError>{SocketError::ConnectFailed});
  EXPECT_EQ(Log::count(events, Kind::Connect), 0u);
  EXPECT_TRUE(client->isDisconnected());

  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_EQ(client->connectToHost("127.0.0.1", port, 20), SocketError::None);
  EXPECT_TRUE(clientDelegate->log->waitForCount(Kind::Connect, 1));
}

TEST_F(AsyncSocketTest, RefusesToStartWhatCannotStart) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  struct Case {
    const char* why;
    std::string host;
    uint16_t port;
    SocketError want;
  };
  const Case kCases[] = {
      {"empty host", "", 80, SocketError::InvalidArgument},
      {"port 0", "127.0.0.1", 0, SocketError::InvalidArgument},
  };
  client = AsyncSocket::create(clientDelegate, clientQueue);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(client->connectToHost(c.host, c.port), c.want);
    EXPECT_TRUE(client->isDisconnected());
  }
  EXPECT_EQ(server->acceptOnLoopback(0), SocketError::AlreadyOpen);
  EXPECT_EQ(server->connectToHost("127.0.0.1", port), SocketError::AlreadyOpen);
  ASSERT_EQ(client->connectToHost("127.0.0.1", port, 20), SocketError::None);
  EXPECT_EQ(client->connectToHost("127.0.0.1", port, 20), SocketError::AlreadyOpen);
  EXPECT_EQ(client->acceptOnLoopback(0), SocketError::AlreadyOpen);
  ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Connect, 1));
  drainQueues();
  EXPECT_EQ(clientDelegate->log->snapshot().size(), 1u);
  EXPECT_EQ(listenerDelegate->log->count(Kind::Disconnect), 0u);
}

TEST_F(AsyncSocketTest, ConnectTimesOutOnTheClock) {
  SilentListener silent(true);
  ASSERT_NE(silent.port(), 0);
  testsupport::ManualClock clock;
  client = AsyncSocket::create(clientDelegate, clientQueue);
  ASSERT_EQ(client->connectToHost("127.0.0.1", silent.port(), 6), SocketError::None);

  clock.advance(5.9);
  drainQueues();
  if (clientDelegate->log->count(Kind::Connect) > 0) {
    GTEST_SKIP() << "the kernel took a connection beyond the backlog";
  }
  EXPECT_EQ(clientDelegate->log->count(Kind::Disconnect), 0u);
  EXPECT_FALSE(client->isDisconnected());

  clock.advance(0.2);
  ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Disconnect, 1));
  clock.advance(10);
  drainQueues();
  EXPECT_EQ(disconnectErrors(clientDelegate->log->snapshot()), std::vector<SocketError>{SocketError::ConnectTimeout});
  EXPECT_TRUE(client->isDisconnected());
}

TEST_F(AsyncSocketTest, ConnectTimeOutEndsWithTheConnect) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  testsupport::ManualClock clock;
  ASSERT_NO_FATAL_FAILURE(connectClient());  // time-out 20 s
  clock.advance(60);
  drainQueues();
  EXPECT_EQ(clientDelegate->log->count(Kind::Disconnect), 0u);
  EXPECT_TRUE(client->isConnected());
}

TEST_F(AsyncSocketTest, ReadAndWriteTimeOutOnTheClock) {
  struct Case {
    const char* why;
    bool write;
    SocketError want;
  };
  const Case kCases[] = {
      {"a read nothing answers", false, SocketError::ReadTimeout},
      // Far more than the send buffer and the peer's small receive buffer hold.
      {"a write nobody takes", true, SocketError::WriteTimeout},
  };
  SilentListener silent(false);
  ASSERT_NE(silent.port(), 0);
  port = silent.port();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    startRound();
    ASSERT_NO_FATAL_FAILURE(connectClient("127.0.0.1", false));
    testsupport::ManualClock clock;
    if (c.write) {
      client->writeData(Data(64 * 1024 * 1024, 'w'), 5, 1);
    } else {
      client->readData(5, 1);
    }
    clock.advance(4.9);
    drainQueues();
    EXPECT_EQ(clientDelegate->log->count(Kind::Disconnect), 0u);
    clock.advance(0.2);
    ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Disconnect, 1));
    drainQueues();
    Log::Events events = clientDelegate->log->snapshot();
    EXPECT_EQ(disconnectErrors(events), std::vector<SocketError>{c.want});
    EXPECT_EQ(Log::count(events, Kind::Write) + Log::count(events, Kind::Read), 0u);
  }
}

TEST_F(AsyncSocketTest, DisconnectIsReportedOnceOnBothSides) {
  struct Case {
    const char* why;
    bool clientCloses;
  };
  const Case kCases[] = {{"the client closes", true}, {"the server closes", false}};
  ASSERT_NO_FATAL_FAILURE(startServer());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    startRound();
    ASSERT_NO_FATAL_FAILURE(connectClient());
    ASSERT_NO_FATAL_FAILURE(acceptPeer(true));
    std::shared_ptr<AsyncSocket> closer = c.clientCloses ? client : peer;
    std::shared_ptr<AsyncSocket> other = c.clientCloses ? peer : client;
    Recorder& closerDelegate = c.clientCloses ? *clientDelegate : *peerDelegate;
    Recorder& otherDelegate = c.clientCloses ? *peerDelegate : *clientDelegate;

    closer->disconnect();
    EXPECT_TRUE(closer->isDisconnected());
    EXPECT_EQ(closer->connectedHost(), "");
    EXPECT_EQ(closer->connectedPort(), 0);
    ASSERT_TRUE(closerDelegate.log->waitForCount(Kind::Disconnect, 1));
    ASSERT_TRUE(otherDelegate.log->waitForCount(Kind::Disconnect, 1));
    closer->disconnect();
    other->disconnect();
    drainQueues();
    EXPECT_EQ(disconnectErrors(closerDelegate.log->snapshot()), std::vector<SocketError>{SocketError::None});
    EXPECT_EQ(disconnectErrors(otherDelegate.log->snapshot()), std::vector<SocketError>{SocketError::ClosedByPeer});
    EXPECT_TRUE(other->isDisconnected());
  }
}

TEST_F(AsyncSocketTest, MakesNoCallbackOnceDisconnectedOrDetached) {
  enum class Action { ClearDelegate, DestroyDelegate, DestroySocket, Disconnect };
  struct Case {
    const char* why;
    Action action;
    std::vector<SocketError> wantDisconnects;
  };
  const Case kCases[] = {
      {"delegate cleared", Action::ClearDelegate, {}},
      {"delegate destroyed", Action::DestroyDelegate, {}},
      {"socket destroyed", Action::DestroySocket, {}},
      // The peer's close was already queued; the owner's disconnect drops the read queued
      // before it, but the connection's one disconnect report still arrives.
      {"owner disconnects", Action::Disconnect, {SocketError::ClosedByPeer}},
  };
  ASSERT_NO_FATAL_FAILURE(startServer());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    startRound();
    std::shared_ptr<Log> log = clientDelegate->log;
    ASSERT_NO_FATAL_FAILURE(connectClient("127.0.0.1", false));
    ASSERT_NO_FATAL_FAILURE(acceptPeer(false));
    client->readData();  // takes the data
    client->readData();  // meets the close

    // Hold the client's delegate queue so that the read and the close queue up behind it.
    Gate gate(clientQueue);
    size_t before = log->snapshot().size();
    peer->writeData(bytesOf("late"));
    ASSERT_TRUE(peerDelegate->log->waitForCount(Kind::Write, 1));
    peer->disconnect();
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!client->isDisconnected() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    ASSERT_TRUE(client->isDisconnected());

    switch (c.action) {
      case Action::ClearDelegate: client->setDelegate({}, nullptr); break;
      case Action::DestroyDelegate: clientDelegate.reset(); break;
      case Action::DestroySocket: client.reset(); break;
      case Action::Disconnect: client->disconnect(); break;
    }
    gate.open();
    drainQueues();
    Log::Events events = log->snapshot();
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(Log::count(events, Kind::Read), 0u);
    EXPECT_EQ(disconnectErrors(events), c.wantDisconnects);
  }
}

TEST_F(AsyncSocketTest, ListeningOnATakenPortFails) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  auto second = AsyncSocket::create(listenerDelegate, serverQueue);
  EXPECT_EQ(second->acceptOnLoopback(port), SocketError::AddressInUse);
  EXPECT_TRUE(second->isDisconnected());
  EXPECT_EQ(second->localPort(), 0);
  ASSERT_EQ(second->acceptOnLoopback(0), SocketError::None);
  EXPECT_NE(second->localPort(), port);
  drainQueues();
  EXPECT_EQ(listenerDelegate->log->snapshot().size(), 0u);
}

TEST_F(AsyncSocketTest, ListensOnLoopbackOnlyAndReleasesThePortWhenClosed) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  // All of 127/8 reaches this host, but only 127.0.0.1 is listened on.
  auto stray = AsyncSocket::create(clientDelegate, clientQueue);
  ASSERT_EQ(stray->connectToHost("127.0.0.2", port, 20), SocketError::None);
  ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Disconnect, 1));
  EXPECT_EQ(disconnectErrors(clientDelegate->log->snapshot()), std::vector<SocketError>{SocketError::ConnectFailed});
  EXPECT_EQ(listenerDelegate->log->count(Kind::Accept), 0u);

  server->disconnect();
  EXPECT_EQ(server->localPort(), 0);
  ASSERT_TRUE(listenerDelegate->log->waitForCount(Kind::Disconnect, 1));
  auto again = AsyncSocket::create(listenerDelegate, serverQueue);
  EXPECT_EQ(again->acceptOnLoopback(port), SocketError::None);
  drainQueues();
  EXPECT_EQ(disconnectErrors(listenerDelegate->log->snapshot()), std::vector<SocketError>{SocketError::None});
}

TEST_F(AsyncSocketTest, ReadsDeliverBoundedPiecesOfEverythingSent) {
  ASSERT_NO_FATAL_FAILURE(connectPair());
  std::string sent;
  for (size_t i = 0; sent.size() < 5 * AsyncSocket::kMaxReadBytes + 123; ++i) sent += std::to_string(i) + ",";
  peer->writeData(bytesOf(sent));
  ASSERT_TRUE(clientDelegate->log->waitForBytes(sent.size()));
  Log::Events events = clientDelegate->log->snapshot();
  EXPECT_EQ(Log::bytes(events), sent);
  for (const Event& e : events) {
    if (e.kind == Kind::Read) {
      EXPECT_GE(e.data.size(), 1u);
      EXPECT_LE(e.data.size(), AsyncSocket::kMaxReadBytes);
    }
  }
}

// A server deciding which connection to drop tells bytes waiting in the system, that no
// read has taken yet, from none.
TEST_F(AsyncSocketTest, BytesNoReadHasTakenAreSeenUntilReadAndNotOnceClosed) {
  ASSERT_NO_FATAL_FAILURE(connectPair(false));
  EXPECT_FALSE(peer->hasUnreadBytes());
  const auto waitUnread = [&] {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (!peer->hasUnreadBytes() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return peer->hasUnreadBytes();
  };
  client->writeData(bytesOf("request"));
  ASSERT_TRUE(waitUnread());
  peer->readData();
  ASSERT_TRUE(peerDelegate->log->waitForBytes(7));
  EXPECT_FALSE(peer->hasUnreadBytes());
  client->writeData(bytesOf("more"));
  ASSERT_TRUE(waitUnread());
  peer->disconnect();
  EXPECT_FALSE(peer->hasUnreadBytes());
}

// A write on an idle connection leaves from the caller's thread; one the socket buffer
// cannot take at once goes on from the network thread, and later writes wait behind it.
// Every byte arrives in order and each write is reported once, whole, under its tag.
TEST_F(AsyncSocketTest, WritesArriveWholeAndInOrderAndAreEachReportedOnce) {
  // The peer reads only once everything is written: the large piece cannot leave at once.
  ASSERT_NO_FATAL_FAILURE(connectPair(false));
  struct Piece {
    const char* why;
    size_t bytes;
  };
  const Piece kPieces[] = {
      {"small, on an idle connection", 5},
      {"more than the socket buffers hold", 2 * 1024 * 1024},
      {"queued behind the large one", 7},
      {"queued as well", 3},
  };
  std::string sent;
  for (size_t i = 0; i < std::size(kPieces); ++i) {
    const std::string piece(kPieces[i].bytes, static_cast<char>('a' + i));
    client->writeData(bytesOf(piece), 20, static_cast<int64_t>(i + 1));
    sent += piece;
  }
  peerDelegate->keepReading = true;
  peer->readData();
  ASSERT_TRUE(peerDelegate->log->waitForByteCount(sent.size()));
  const std::string got = peerDelegate->log->bytes();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes reordered or changed";
  ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Write, std::size(kPieces)));
  drainQueues();
  std::vector<std::pair<int64_t, size_t>> reports;
  for (const Event& e : clientDelegate->log->snapshot())
    if (e.kind == Kind::Write) reports.emplace_back(e.tag, e.length);
  std::vector<std::pair<int64_t, size_t>> want;
  for (size_t i = 0; i < std::size(kPieces); ++i) want.emplace_back(static_cast<int64_t>(i + 1), kPieces[i].bytes);
  EXPECT_EQ(reports, want);
}

// A delegate that takes reads on the network thread when its queue is idle.
class InlineReader : public Recorder {
 public:
  bool socketDidReadDataInline(const Data& data, int64_t tag) override {
    std::lock_guard lock(mutex_);
    offered.push_back(std::string(data.begin(), data.end()));
    onQueue = onQueue && queue && queue->isCurrent();
    thread = std::this_thread::get_id();
    if (!take) return false;
    Event e;
    e.kind = Kind::Read;
    e.data = data;
    e.tag = tag;
    log->add(std::move(e));
    return true;
  }
  std::vector<std::string> offers() {
    std::lock_guard lock(mutex_);
    return offered;
  }

  std::shared_ptr<DispatchQueue> queue;
  std::atomic<bool> take{true};
  bool onQueue = true;  // every offer ran as the queue's work
  std::thread::id thread;

 private:
  std::mutex mutex_;
  std::vector<std::string> offered;
};

TEST_F(AsyncSocketTest, ReadsOfferedInlineAreTheQueuesWorkAndOnlyWhileItIsIdle) {
  auto reader = std::make_shared<InlineReader>();
  reader->queue = clientQueue;
  clientDelegate = reader;
  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_NO_FATAL_FAILURE(connectClient("127.0.0.1", false));
  ASSERT_NO_FATAL_FAILURE(acceptPeer(true));
  client->offerReadsInline(true);
  std::thread::id queueThread;
  clientQueue->sync([&] { queueThread = std::this_thread::get_id(); });
  ASSERT_TRUE(testsupport::waitUntilIdle(clientQueue));

  // Taken: no socketDidReadData follows.
  client->readData(-1, 1);
  peer->writeData(bytesOf("abc"));
  ASSERT_TRUE(reader->log->waitForBytes(3));
  EXPECT_EQ(reader->offers(), std::vector<std::string>{"abc"});
  EXPECT_NE(reader->thread, queueThread);

  // Declined: delivered as usual.
  reader->take = false;
  client->readData(-1, 2);
  peer->writeData(bytesOf("def"));
  ASSERT_TRUE(reader->log->waitForBytes(6));
  drainQueues();
  EXPECT_EQ(reader->offers(), (std::vector<std::string>{"abc", "def"}));

  // The queue busy: not offered, delivered once the queue gets to it.
  reader->take = true;
  {
    Gate gate(clientQueue);
    client->readData(-1, 3);
    peer->writeData(bytesOf("ghi"));
    // The read has completed (its bytes are counted) while the queue is still held.
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (client->bytesReceived() < 9 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(client->bytesReceived(), 9u);
  }
  ASSERT_TRUE(reader->log->waitForBytes(9));
  drainQueues();
  EXPECT_EQ(reader->log->bytes(), "abcdefghi");
  EXPECT_EQ(reader->offers().size(), 2u);
  EXPECT_TRUE(reader->onQueue);
  std::vector<int64_t> tags;
  for (const Event& e : reader->log->snapshot())
    if (e.kind == Kind::Read) tags.push_back(e.tag);
  EXPECT_EQ(tags, (std::vector<int64_t>{1, 2, 3}));
}

// Answers each read taken in inline on the socket itself (as a server answering a request
// on the network thread), and reads on.
class InlineEchoer : public Recorder {
 public:
  bool socketDidReadDataInline(const Data& data, int64_t /*tag*/) override {
    auto socket = self.lock();
    if (!socket) return false;
    const bool done = socket->writeDataInline(data, 20, 5);
    sentAtOnce += done ? 1 : 0;
    socket->readData();
    return true;
  }
  std::weak_ptr<AsyncSocket> self;
  std::atomic<int> sentAtOnce{0};
};

TEST_F(AsyncSocketTest, AReadTakenInlineMayAnswerAndReadOnItsOwnSocket) {
  auto echoer = std::make_shared<InlineEchoer>();
  peerDelegate = echoer;
  ASSERT_NO_FATAL_FAILURE(connectPair(false));
  echoer->self = peer;
  peer->offerReadsInline(true);
  peer->readData();
  // One exchange at a time, so each read finds the server's queue idle.
  std::string sent;
  for (const char* piece : {"ping", "pong", "last"}) {
    ASSERT_TRUE(testsupport::waitUntilIdle(serverQueue));
    sent += piece;
    client->writeData(bytesOf(piece));
    ASSERT_TRUE(clientDelegate->log->waitForBytes(sent.size()));
  }
  drainQueues();
  EXPECT_EQ(clientDelegate->log->bytes(), sent);
  // Every answer went out at once: none was reported, none is waited for.
  EXPECT_EQ(echoer->sentAtOnce.load(), 3);
  EXPECT_EQ(echoer->log->count(Kind::Write), 0u);
  EXPECT_EQ(echoer->log->count(Kind::Read), 0u);
}

TEST_F(AsyncSocketTest, AnInlineWriteTheSystemCannotTakeAtOnceIsReportedAsUsual) {
  ASSERT_NO_FATAL_FAILURE(connectPair(false));
  // Far more than the socket buffers hold while the peer does not read.
  const Data big(8 << 20, 'x');
  EXPECT_FALSE(client->writeDataInline(big, 20, 11));
  peerDelegate->keepReading = true;
  peer->readData();
  ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Write, 1));
  const Log::Events events = clientDelegate->log->snapshot();
  EXPECT_EQ(events.back().length, big.size());
  EXPECT_EQ(events.back().tag, 11);
  ASSERT_TRUE(peerDelegate->log->waitForByteCount(big.size()));
  // Closed: nothing is sent, nothing reported.
  client->disconnect();
  EXPECT_FALSE(client->writeDataInline(bytesOf("late"), 20, 12));
}

// Bytes the caller keeps are sent as they were when handed over: what the system cannot take
// at once is copied, so a buffer changed right after the call changes nothing on the wire.
TEST_F(AsyncSocketTest, AnInlineWriteOfBorrowedBytesSendsThemAsTheyWereWhenHandedOver) {
  ASSERT_NO_FATAL_FAILURE(connectPair(false));
  struct Case {
    const char* name;
    size_t size;
    int64_t tag;
  };
  // A small write the socket takes at once, then one far above what the buffers hold
  // while the peer does not read.
  const Case cases[] = {{"small", 64, 21}, {"large", 8 << 20, 22}};
  std::string expected;
  size_t reported = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data buffer(c.size);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>('a' + (i + c.size) % 26);
    expected.append(buffer.begin(), buffer.end());
    const bool atOnce = client->writeBytesInline(buffer, 20, c.tag);
    std::fill(buffer.begin(), buffer.end(), uint8_t{'#'});
    if (c.size > 64) {
      EXPECT_FALSE(atOnce);
      peerDelegate->keepReading = true;
      peer->readData();
      ASSERT_TRUE(clientDelegate->log->waitForCount(Kind::Write, ++reported));
      EXPECT_EQ(clientDelegate->log->snapshot().back().tag, c.tag);
    } else {
      EXPECT_TRUE(atOnce);
    }
  }
  ASSERT_TRUE(peerDelegate->log->waitForByteCount(expected.size()));
  const std::string got = peerDelegate->log->bytes();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "bytes changed after the call";
  client->disconnect();
  EXPECT_FALSE(client->writeBytesInline(bytesOf("late"), 20, 23));
}

// Loopback traffic in flight keeps a manual-time run loop from jumping the clock to a
// time-out that the answer would have beaten.
TEST_F(AsyncSocketTest, ManualTimeLoopWaitsForLoopbackAnswers) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  testsupport::ManualClock clock;
  RunLoop& loop = RunLoop::main();
  auto mainDelegate = std::make_shared<Recorder>();
  client = AsyncSocket::create(mainDelegate);
  ASSERT_EQ(client->connectToHost("127.0.0.1", port, 5), SocketError::None);
  ASSERT_TRUE(loop.runUntil(clock.now() + Clock::seconds(30), [&] { return mainDelegate->log->count(Kind::Connect) == 1; }));
  peerDelegate->echo = true;
  ASSERT_NO_FATAL_FAILURE(acceptPeer(true));

  std::string sent;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::string ping = "ping" + std::to_string(round);
    sent += ping;
    client->readData(5, round);
    client->writeData(bytesOf(ping), 5, round);
    EXPECT_TRUE(loop.runUntil(clock.now() + Clock::seconds(30),
                              [&] { return mainDelegate->log->bytes().size() >= sent.size(); }));
    EXPECT_EQ(mainDelegate->log->count(Kind::Disconnect), 0u);
  }
  EXPECT_EQ(mainDelegate->log->bytes(), sent);
}

}  // namespace
}  // namespace platform
