// The data socket end to end on loopback: against the simulated broker (TCP and HTTP POST)
// and, for answers no broker would send, a raw loopback server. Timers run on the manual
// clock; waits below are for network I/O only, never for a timer.

#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxNetStatus.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WireGlobals.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using namespace std::chrono_literals;
using brokersim::BrokerConfig;
using brokersim::BrokerServer;
using brokersim::ReceivedRequest;
using brokersim::ScriptedAnswer;
using platform::Dictionary;
using platform::Value;

constexpr int kJY = 2;

// Serves the main queue until `done` holds, for at most `limit` of real time. The clock
// does not move: this waits for loopback traffic, never for a timer. The limit only ends a
// hung wait: under the sanitizers on a loaded machine an answer of 100 KB inflated and
// handed over can take seconds.
template <class Done>
bool pumpUntil(Done done, std::chrono::milliseconds limit = 30000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    platform::RunLoop::main().runPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
}

struct SeenEvent {
  int64_t code = 0;
  int64_t status = 0;
  uint64_t total = 0;
  uint64_t transmitted = 0;
  std::vector<uint8_t> data;
  bool onMainThread = false;
  bool fromSender = false;
};

// What the channel does with the socket's events, reduced to recording them; it sends the
// heartbeat request as the channel does.
class FakeChannel : public qmxSocketDataDelegate {
 public:
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override {
    const qmxSocketEventRecord* record = qmxSocketEventRecord::fromAddress(lParam);
    SeenEvent seen;
    seen.code = static_cast<int64_t>(wParam);
    seen.status = record->status;
    seen.total = record->total;
    seen.transmitted = record->transmitted;
    seen.data.assign(record->data.begin(), record->data.end());
    seen.onMainThread = platform::RunLoop::isMainThread();
    seen.fromSender = record->sender == socket.lock().get() && record->event == seen.code;
    {
      std::lock_guard lock(mutex_);
      events_.push_back(seen);
    }
    if (onEvent) onEvent(*record);
    return 0;
  }

  std::optional<uintptr_t> OnRequestOnline() override {
    ++heartbeats;
    if (beforeHeartbeat) beforeHeartbeat();
    if (const auto s = socket.lock()) {
      Dictionary request;
      request.set("Action", Value("46"));
      s->onSendData("", "", request);
    }
    return 1;
  }

  bool wantsWriteReports() const override { return takesWriteReports; }

  std::vector<SeenEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<SeenEvent> events(int64_t code) const {
    std::vector<SeenEvent> out;
    for (const auto& e : events())
      if (e.code == code) out.push_back(e);
    return out;
  }
  size_t count(int64_t code) const { return events(code).size(); }

  std::weak_ptr<qmxGCDDataSocket> socket;
  std::function<void(const qmxSocketEventRecord&)> onEvent;  // main thread, inside the event
  std::function<void()> beforeHeartbeat;                      // socket's queue, before the heartbeat
  std::atomic<int> heartbeats{0};
  bool takesWriteReports = true;  // read when the socket takes this channel as its delegate

 private:
  mutable std::mutex mutex_;
  std::vector<SeenEvent> events_;
};

// An answer record as the socket delivers it (2013): clear part, then field pairs.
struct Answer {
  uint16_t action = 0;
  std::string key;
  std::map<std::string, std::string> fields;
};

std::optional<Answer> readRecord(const std::vector<uint8_t>& r) {
  if (r.size() < 12) return std::nullopt;
  Answer a;
  a.action = qmxGetLE16(r.data());
  size_t at = 4;
  const size_t keyBytes = qmxGetLE16(r.data() + at);
  at += 2;
  if (r.size() < at + keyBytes + 6) return std::nullopt;
  a.key.assign(r.begin() + static_cast<ptrdiff_t>(at), r.begin() + static_cast<ptrdiff_t>(at + keyBytes));
  at += keyBytes;
  at += 2 + qmxGetLE16(r.data() + at) + 4;
  while (at + 6 <= r.size()) {
    const size_t k = qmxGetLE16(r.data() + at);
    if (at + 2 + k + 4 > r.size()) return std::nullopt;
    std::string name(r.begin() + static_cast<ptrdiff_t>(at + 2), r.begin() + static_cast<ptrdiff_t>(at + 2 + k));
    const size_t v = qmxGetLE32(r.data() + at + 2 + k);
    at += 2 + k + 4;
    if (at + v > r.size()) return std::nullopt;
    a.fields[name].assign(r.begin() + static_cast<ptrdiff_t>(at), r.begin() + static_cast<ptrdiff_t>(at + v));
    at += v;
  }
  return a;
}

template <class Change>
brokersim::Faults testsupportFaults(Change change) {
  brokersim::Faults faults;
  change(faults);
  return faults;
}

Dictionary request(const std::string& action, const std::string& key, bool reSend = false) {
  Dictionary d;
  d.set("Action", Value(action));
  d.set("ReqNo", Value(key));
  d.set("UserName", Value("alice"));
  if (reSend) d.set("qmxIphoneReSend", Value("1"));
  return d;
}

// Records "QMXNotifi_OnGetServerAddPort" and the clock time of its post; may first react to
// it as the server list and the channel do (next server, reconnect), so that a test which
// sees the record also sees the reaction.
class FailoverProbe {
 public:
  explicit FailoverProbe(std::function<void()> react = {}) : react_(std::move(react)) {
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        std::string(QMXServerListDeal::kGetServerAddPort), nullptr, [this](const platform::Notification& n) {
          if (react_) react_();
          std::lock_guard lock(mutex_);
          objects_.push_back(n.object.asString() ? *n.object.asString() : std::string());
          times_.push_back(platform::Clock::shared().now());
        });
  }
  ~FailoverProbe() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }

  std::vector<std::string> objects() const {
    std::lock_guard lock(mutex_);
    return objects_;
  }
  std::vector<platform::Clock::TimePoint> times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  std::function<void()> react_;
  platform::NotificationCenter::Token token_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> objects_;
  std::vector<platform::Clock::TimePoint> times_;
};

// A listening socket on 127.0.0.1 that hands out raw connections.
class RawServer {
 public:
  RawServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
  }
  ~RawServer() {
    for (int c : clients_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }

  // The next connection, or -1 when none has come yet. Never blocks.
  int accept() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return -1;
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c >= 0) clients_.push_back(c);
    return c;
  }
  static void send(int fd, const std::vector<uint8_t>& bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Reads and discards what arrived; true once the peer has closed. Never blocks.
  static bool closed(int fd) {
    uint8_t buffer[512];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return true;
      if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> clients_;
};

class qmxGCDDataSocketTest : public ::testing::Test {
 protected:
  qmxGCDDataSocketTest() {
    config_.answers[100] = ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"Token", "T-100"}});
    ScriptedAnswer compressed = ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"GRID0", std::string(3000, 'q')}});
    compressed.compress = true;
    config_.answers[101] = compressed;
  }

  void TearDown() override {
    endCase();
    platform::RunLoop::main().runPending();
    g_nConnectType = connectType_;
  }

  // Ends one case of a table: socket, server and channel go; the next case starts afresh.
  void endCase() {
    if (socket_) {
      socket_->freeDataSocket();
      socket_.reset();
    }
    server_.reset();
    channel_ = std::make_shared<FakeChannel>();
  }

  BrokerServer& startServer() {
    server_ = BrokerServer::start(config_);
    EXPECT_TRUE(server_);
    return *server_;
  }

  std::shared_ptr<qmxGCDDataSocket> makeSocket(uint16_t port, int kind = kJY) {
    socket_ = qmxGCDDataSocket::create(channel_);
    socket_->setTransType(kind);
    socket_->setHost("127.0.0.1", port);
    channel_->socket = socket_;
    return socket_;
  }

  // Connects and waits until the link is up and its first heartbeat written: the heartbeat
  // timer is armed by then, in the same step on the socket's queue.
  void connectAndSettle(qmxGCDDataSocket& socket) {
    ASSERT_TRUE(socket.onConnect());
    ASSERT_TRUE(pumpUntil([&] {
      return channel_->count(qmxSocketEventRecord::kEventConnected) >= 1 &&
             channel_->count(qmxSocketEventRecord::kEventWritten) >= 1;
    }));
  }

  // Lost its link and waits to connect again.
  static bool retryPending(const qmxGCDDataSocket& socket) {
    return socket.isDisConnected() && socket.sessionflag() == qmxGCDDataSocket::kStateConnecting;
  }

  // Requests recorded on the server (waits for at least `count`).
  std::vector<ReceivedRequest> requestsAfter(size_t count) {
    // The main queue is served meanwhile: the socket hands each write over to it.
    EXPECT_TRUE(pumpUntil([&] { return server_->requests().size() >= count; })) << "expected " << count << " requests";
    return server_->requests();
  }

  testsupport::ManualClock clock_;
  testsupport::WireGlobals wire_;
  intptr_t connectType_ = g_nConnectType.load();
  BrokerConfig config_;
  std::unique_ptr<BrokerServer> server_;
  std::shared_ptr<FakeChannel> channel_ = std::make_shared<FakeChannel>();
  std::shared_ptr<qmxGCDDataSocket> socket_;
};

TEST_F(qmxGCDDataSocketTest, ConnectsAndSendsTheHeartbeatFirst) {
  struct Case {
    const char* why;
    int newHeartBeat;
  };
  for (const Case& c : {Case{"short heartbeat", 1}, Case{"full heartbeat packet", 0}}) {
    SCOPED_TRACE(c.why);
    g_newHeartBeat = c.newHeartBeat;
    config_.answerHeartbeats = false;
    startServer();
    auto socket = makeSocket(server_->port());

    ASSERT_TRUE(socket->onConnect());
    EXPECT_EQ(socket->sessionflag(), qmxGCDDataSocket::kStateConnecting);
    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventConnected) == 1; }));
    const auto records = requestsAfter(1);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].action, kqmxActionHeartbeat);
    EXPECT_EQ(records[0].connection, 1u);
    if (c.newHeartBeat == 1) {
      EXPECT_TRUE(records[0].shortHeartbeat);
      EXPECT_EQ(records[0].raw, std::vector<uint8_t>({0xDD, 0x07, 0x02, 0x00, 0x00, 0x00, 0x2E, 0x00}));
    } else {
      EXPECT_FALSE(records[0].shortHeartbeat);
      // No fields: the body is the 10-byte frame of an empty body, and it opens.
      EXPECT_EQ(records[0].body, brokersim::BodyStatus::Opened);
      EXPECT_TRUE(records[0].fields.empty());
    }
    EXPECT_EQ(channel_->heartbeats.load(), 1);
    // The heartbeat's write is reported under the first send tag.
    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventWritten) == 1; }));
    EXPECT_EQ(channel_->events(qmxSocketEventRecord::kEventWritten)[0].transmitted, 2u);
    const SeenEvent connected = channel_->events(qmxSocketEventRecord::kEventConnected)[0];
    EXPECT_TRUE(connected.onMainThread);
    EXPECT_TRUE(connected.fromSender);
    EXPECT_EQ(connected.status, 0);

    endCase();
  }
}

TEST_F(qmxGCDDataSocketTest, DeliversQueuedRequestsAnswersOnTheMainThread) {
  startServer();
  auto socket = makeSocket(server_->port());
  ASSERT_TRUE(socket->onConnect());
  // Sent while connecting: queued by the transport, written once connected.
  Dictionary plain = request("100", "k-100");
  Dictionary compressed = request("101", "k-101");
  const int64_t tag = socket->onSendData("", "", plain);
  EXPECT_GT(tag, 0);
  EXPECT_GT(socket->onSendData("", "", compressed), tag);

  ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventAnswer) == 2; }));
  EXPECT_TRUE(socket->isConnected());
  const auto answers = channel_->events(qmxSocketEventRecord::kEventAnswer);
  for (const SeenEvent& e : answers) {
    EXPECT_TRUE(e.onMainThread);
    EXPECT_TRUE(e.fromSender);
    EXPECT_EQ(e.status, qmxSocketEventRecord::kStatusDataValid);
    EXPECT_EQ(e.total, e.data.size());
    EXPECT_EQ(e.transmitted, e.data.size());
  }
  const auto first = readRecord(answers[0].data);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->action, 100);
  EXPECT_EQ(first->key, "k-100");
  EXPECT_EQ(first->fields.at("Token"), "T-100");
  const auto second = readRecord(answers[1].data);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->key, "k-101");
  EXPECT_EQ(second->fields.at("GRID0"), std::string(3000, 'q'));  // inflated

  // The write of the first request is reported with its tag and length; connected came first.
  const auto events = channel_->events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].code, qmxSocketEventRecord::kEventConnected);
  bool sawWrite = false;
  for (const SeenEvent& e : channel_->events(qmxSocketEventRecord::kEventWritten))
    if (static_cast<int64_t>(e.transmitted) == tag) sawWrite = e.total > 0 && e.data.empty();
  EXPECT_TRUE(sawWrite);
  // Heartbeat answers are never delivered.
  for (const SeenEvent& e : answers) EXPECT_NE(readRecord(e.data)->action, kqmxActionHeartbeat);
}

TEST_F(qmxGCDDataSocketTest, HeartbeatEverySixtySecondsAndReconnectsAfterTwoMinutesWithoutData) {
  config_.answerHeartbeats = false;  // nothing ever arrives
  startServer();
  auto socket = makeSocket(server_->port());
  connectAndSettle(*socket);
  EXPECT_EQ(channel_->heartbeats.load(), 1);  // first at connect

  clock_.advance(59.9);
  EXPECT_EQ(channel_->heartbeats.load(), 1);
  clock_.advance(0.1);
  EXPECT_EQ(channel_->heartbeats.load(), 2);
  clock_.advance(60);  // 120 s without data: not yet more than 120
  EXPECT_EQ(channel_->heartbeats.load(), 3);
  platform::RunLoop::main().runPending();
  EXPECT_EQ(requestsAfter(3).back().connection, 1u);

  clock_.advance(60);  // 180 s: the check after this heartbeat reconnects
  EXPECT_EQ(channel_->heartbeats.load(), 4);
  // Up again, with its first heartbeat written (and so its timer armed).
  ASSERT_TRUE(pumpUntil([&] {
    const auto events = channel_->events();
    int connected = 0;
    for (const SeenEvent& e : events) {
      if (e.code == qmxSocketEventRecord::kEventConnected) ++connected;
      if (connected == 2 && e.code == qmxSocketEventRecord::kEventWritten) return true;
    }
    return false;
  }));
  const auto onSecondLink = [](const auto& record) { return record.connection == 2; };
  ASSERT_TRUE(pumpUntil([&] {
    const auto records = server_->requests();
    return std::any_of(records.begin(), records.end(), onSecondLink);
  }));
  // Same server, heartbeat first again. (The heartbeat that found the link dead may be
  // dropped with it, unsent.)
  const auto records = server_->requests();
  EXPECT_EQ(std::find_if(records.begin(), records.end(), onSecondLink)->action, kqmxActionHeartbeat);
  EXPECT_GE(records.size(), 4u);
  EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventFailed), 0u);  // the channel hears nothing

  // The new connection keeps the same cadence.
  clock_.advance(60);
  EXPECT_EQ(channel_->heartbeats.load(), 6);
}

TEST_F(qmxGCDDataSocketTest, ConnectionAfterALongSilenceIsNotDroppedByItsFirstHeartbeat) {
  config_.answerHeartbeats = false;
  startServer();
  auto socket = makeSocket(server_->port());
  clock_.advance(300);  // created long ago, never any data
  connectAndSettle(*socket);
  platform::RunLoop::main().runPending();  // the heartbeat's check
  clock_.advance(60);
  const auto records = requestsAfter(2);
  EXPECT_EQ(records.back().connection, 1u);
  EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventConnected), 1u);
}

TEST_F(qmxGCDDataSocketTest, RetriesTheSameServerOnceThenAsksForTheNext) {
  startServer();
  FailoverProbe probe;
  auto socket = makeSocket(server_->port());
  ASSERT_TRUE(socket->onConnect());
  ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));  // the heartbeat's answer arrived

  // The server cuts the connection in the middle of an answer; a retry would be refused.
  server_->setRefusal(brokersim::Refusal::CloseAtOnce);
  brokersim::Faults faults;
  faults.closeMidFrame = 3;
  server_->setFaults(faults);
  Dictionary r = request("100", "k-1");
  ASSERT_GT(socket->onSendData("", "", r), 0);
  // The retry is on its way, but not within a second of the attempt that failed.
  ASSERT_TRUE(pumpUntil([&] { return retryPending(*socket); }));
  EXPECT_EQ(server_->stats().connectionsRefused, 0u);

  EXPECT_TRUE(probe.objects().empty());

  // The one retry at the same server; when it fails too, the server list is asked for the
  // next server.
  clock_.advance(1);
  ASSERT_TRUE(pumpUntil([&] { return !probe.objects().empty(); }));
  EXPECT_EQ(probe.objects(), std::vector<std::string>({"2"}));
  EXPECT_EQ(server_->stats().connectionsRefused, 1u);
  EXPECT_EQ(socket->recount(), 0);
  EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventFailed), 0u);
}

TEST_F(qmxGCDDataSocketTest, FailureTriggeredAttemptsAreAtLeastASecondApart) {
  config_.refusal = brokersim::Refusal::NotListening;  // every attempt is refused at once
  startServer();
  const uint16_t port = server_->port();
  auto socket = makeSocket(port);
  std::weak_ptr<qmxGCDDataSocket> weak = socket;
  // As the server list and the channel do: the next server (the same one here), reconnect.
  FailoverProbe probe([weak, port] {
    if (const auto s = weak.lock()) {
      s->setHost("127.0.0.1", port);
      s->onDisReconnect();
    }
  });
  const auto start = clock_.now();
  ASSERT_TRUE(socket->onConnect());
  // The first attempt fails at once and its retry waits a second; from then on each failed
  // attempt asks for the next server, and its attempt waits a second again.
  for (size_t round = 1; round <= 4; ++round) {
    clock_.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return probe.times().size() >= round; })) << "round " << round;
  }
  // Without the clock moving nothing more happens.
  pumpUntil([] { return false; }, 300ms);
  const auto times = probe.times();
  ASSERT_EQ(times.size(), 4u);
  EXPECT_GE(platform::Clock::toSeconds(times[0] - start), 1 - 1e-6);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(platform::Clock::toSeconds(times[i] - times[i - 1]), 1 - 1e-6);
  socket->freeDataSocket();
}

TEST_F(qmxGCDDataSocketTest, KeptPacketReachesTheServerExactlyOnce) {
  enum class When {
    WhileConnecting,  // queued on the connecting link (the link usually wins the race)
    AsLinkComesUp,    // written on the new link just before it is reported, every time
    WithoutLink,      // no link yet: the send starts one, and the packet goes out with it
  };
  struct Case {
    const char* why;
    When when;
  };
  const Case cases[] = {
      {"queued while connecting", When::WhileConnecting},
      {"written as the link comes up", When::AsLinkComesUp},
      {"sent before any connection", When::WithoutLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    startServer();
    auto socket = makeSocket(server_->port());  // retry count 1, as after the channel set the server
    Dictionary order = request("100", "order-1", true);
    std::atomic<int64_t> tag{-1};
    if (c.when == When::AsLinkComesUp) {
      // The heartbeat request comes on the socket's queue in the middle of its connect step.
      channel_->beforeHeartbeat = [&] {
        if (tag < 0) tag = socket->onSendData("", "", order);
      };
    }
    if (c.when != When::WithoutLink) {
      ASSERT_TRUE(socket->onConnect());
    }
    if (c.when != When::AsLinkComesUp) tag = socket->onSendData("", "", order);

    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventAnswer) == 1; }));
    EXPECT_EQ(tag > 0, c.when != When::WithoutLink);  // without a link the send answers 0
    // A later request on the same link: anything written before it has arrived by its answer.
    Dictionary later = request("101", "later");
    ASSERT_GT(socket->onSendData("", "", later), 0);
    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventAnswer) == 2; }));
    EXPECT_EQ(server_->requests(100).size(), 1u);
    EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventConnected), 1u);

    endCase();
  }
}

// A channel that does nothing with write reports is spared them; everything else reaches
// it as before, and a keyless kept packet is still let go once written, so a new link does
// not carry it a second time.
TEST_F(qmxGCDDataSocketTest, WriteReportsReachOnlyAChannelThatTakesThem) {
  for (const bool takes : {true, false}) {
    SCOPED_TRACE(takes ? "takes write reports" : "takes none");
    channel_->takesWriteReports = takes;
    startServer();
    auto socket = makeSocket(server_->port());
    ASSERT_TRUE(socket->onConnect());
    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventConnected) == 1; }));
    Dictionary keyless = request("100", "", true);
    keyless.erase("ReqNo");
    ASSERT_GT(socket->onSendData("", "", keyless), 0);
    Dictionary plain = request("101", "k-101");
    ASSERT_GT(socket->onSendData("", "", plain), 0);
    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventAnswer) == 2; }));
    const auto answers = channel_->events(qmxSocketEventRecord::kEventAnswer);
    EXPECT_EQ(readRecord(answers[0].data)->action, 100);
    EXPECT_EQ(readRecord(answers[1].data)->key, "k-101");

    // A new link: the kept packet went with its write and is not sent again.
    ASSERT_TRUE(socket->onDisReconnect());
    ASSERT_TRUE(pumpUntil([&] { return retryPending(*socket); }));
    clock_.advance(qmxGCDDataSocket::kFailureRetrySpacing);
    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventConnected) == 2; }));
    Dictionary later = request("101", "k-later");
    ASSERT_GT(socket->onSendData("", "", later), 0);
    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventAnswer) == 3; }));
    EXPECT_EQ(server_->requests(100).size(), 1u);

    if (takes) {
      // Heartbeats and requests of both links: every write was reported.
      EXPECT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventWritten) >= 5; }));
    } else {
      platform::RunLoop::main().runPending();
      EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventWritten), 0u);
    }
    endCase();
  }
}

TEST_F(qmxGCDDataSocketTest, AnswerCapsDropTheConnectionThroughTheFailurePath) {
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"frame length over the cap", {0xDD, 0x07, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"plain length over the cap",
       {0xDD, 0x07, 0x10, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2,
        3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RawServer raw;
    ASSERT_NE(raw.port(), 0);
    auto socket = makeSocket(raw.port());
    ASSERT_TRUE(socket->onConnect());
    int first = -1;
    ASSERT_TRUE(pumpUntil([&] { return (first = raw.accept()) >= 0; }));
    RawServer::send(first, c.bytes);
    EXPECT_TRUE(pumpUntil([&] { return RawServer::closed(first); }));  // the socket hung up
    ASSERT_TRUE(pumpUntil([&] { return retryPending(*socket); }));

    clock_.advance(1);  // and retries the same server, as for any lost connection
    EXPECT_TRUE(pumpUntil([&] { return raw.accept() >= 0; }));
    // Up again, its first heartbeat packed: nothing of the socket's is still under way when
    // the case (or the program) ends.
    EXPECT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventConnected) == 2; }));
    EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventAnswer), 0u);

    endCase();
  }
}

// An open frame must make progress: a peer that stops inside one, or dribbles it below the
// floor (1 KiB/s over 60 s), loses the link at the first check, 60 s after the frame opened,
// through the usual failure path (the socket connects again). Heartbeats go unanswered, so
// nothing but the frame arrives; the dead check alone would wait until 180 s.
TEST_F(qmxGCDDataSocketTest, AFrameThatStopsOrDribblesLosesTheLinkAtItsFirstCheck) {
  struct Case {
    const char* why;
    brokersim::Faults faults;
    bool dribble;  // one byte per second of clock time, else nothing after the first bytes
  };
  const Case cases[] = {
      {"announces 64 MiB - 1, sends its answer, stops",
       testsupportFaults([](brokersim::Faults& f) { f.announceBodyBytes = 64u * 1024 * 1024 - 1; }), false},
      {"dribbles one byte a second", testsupportFaults([](brokersim::Faults& f) { f.pacedPieceBytes = 1; }), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    config_.answerHeartbeats = false;
    config_.faults = c.faults;
    startServer();
    auto socket = makeSocket(server_->port());
    connectAndSettle(*socket);
    Dictionary answered = request("100", "4096=1=0=0=0=1.5");
    ASSERT_GT(socket->onSendData("", "", answered), 0);
    if (c.dribble) server_->allowPieces(1);
    // The frame is open (its first bytes taken in; 64 MiB reserved for the first case).
    ASSERT_TRUE(pumpUntil([&] { return socket->receivedBytes() > 0; }, 30s));

    const auto secondLink = [&] {
      for (const ReceivedRequest& r : server_->requests())
        if (r.connection == 2) return true;
      return false;
    };
    for (int second = 1; second < 60; ++second) {
      if (c.dribble) {
        const uint64_t before = socket->receivedBytes();
        server_->allowPieces(1);
        ASSERT_TRUE(pumpUntil([&] { return socket->receivedBytes() > before; }, 30s));
      }
      clock_.advance(1);
      ASSERT_FALSE(socket->isDisConnected()) << "lost after " << second << " s";
    }
    clock_.advance(1);  // 60 s since the frame opened
    EXPECT_TRUE(pumpUntil([&] { return secondLink(); }, 30s)) << "the socket did not connect again";
    EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventAnswer), 0u);
    endCase();
  }
}

TEST_F(qmxGCDDataSocketTest, AnAnswerArrivingAtOneHundredKiBPerSecondArrivesWhole) {
  constexpr size_t kPiece = 100 * 1024;
  config_.answerHeartbeats = false;
  config_.answers[102] = ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"Data", std::string(6500 * 1024, 'x')}});
  config_.faults.pacedPieceBytes = kPiece;
  startServer();
  auto socket = makeSocket(server_->port());
  connectAndSettle(*socket);
  Dictionary large = request("102", "4096=2=0=0=0=1.5");
  ASSERT_GT(socket->onSendData("", "", large), 0);

  // One piece per second of clock time, each read before the clock moves on. The waits are
  // long: taking in 6.5 MB under the sanitizers on a loaded machine takes seconds.
  int seconds = 0;
  while (channel_->count(qmxSocketEventRecord::kEventAnswer) == 0 && seconds < 100) {
    const uint64_t before = socket->receivedBytes();
    server_->allowPieces(1);
    ASSERT_TRUE(pumpUntil(
        [&] {
          return socket->receivedBytes() - before >= kPiece || channel_->count(qmxSocketEventRecord::kEventAnswer) > 0;
        },
        60s));
    clock_.advance(1);
    ++seconds;
  }
  EXPECT_GT(seconds, 60) << "the answer must outlast the first check";
  ASSERT_EQ(channel_->count(qmxSocketEventRecord::kEventAnswer), 1u);
  const auto answer = readRecord(channel_->events(qmxSocketEventRecord::kEventAnswer)[0].data);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->fields.at("Data").size(), 6500u * 1024);
  for (const ReceivedRequest& r : server_->requests()) EXPECT_EQ(r.connection, 1u);
  EXPECT_FALSE(socket->isDisConnected());
}

// Answers reach the channel whichever way they were taken in (small single-frame reads on
// the network thread, others on the socket's queue): each after the report of its request's
// write, in the order the server sent them, whole, on the main thread.
TEST_F(qmxGCDDataSocketTest, AnswersKeepTheirPlaceAmongTheEventsWhateverPathTheyTake) {
  ScriptedAnswer large = ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"GRID0", std::string(100000, 'r')}});
  large.compress = true;  // a small frame whose answer inflates past what the network thread takes
  config_.answers[102] = large;
  ScriptedAnswer twoFrames = ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"Token", "T-103"}});
  twoFrames.unsolicited.push_back({103, "pushed", {{"Note", "unasked"}}, false});
  config_.answers[103] = twoFrames;
  startServer();
  auto socket = makeSocket(server_->port());
  connectAndSettle(*socket);

  struct Case {
    const char* action;
    std::string wantField;
    std::string wantValue;
  };
  const Case kCases[] = {
      {"100", "Token", "T-100"},
      {"101", "GRID0", std::string(3000, 'q')},
      {"102", "GRID0", std::string(100000, 'r')},
      {"103", "Token", "T-103"},
      {"100", "Token", "T-100"},
  };
  // One at a time: each answer arrives while the socket is otherwise idle.
  for (int round = 0; round < 3; ++round) {
    for (size_t n = 0; n < std::size(kCases); ++n) {
      const Case& c = kCases[n];
      const std::string key = "k-" + std::to_string(round) + "-" + std::to_string(n) + "-" + c.action;
      SCOPED_TRACE(key);
      const size_t before = channel_->events().size();
      Dictionary r = request(c.action, key);
      const int64_t tag = socket->onSendData("", "", r);
      ASSERT_GT(tag, 0);
      ASSERT_TRUE(pumpUntil([&] {
        for (const SeenEvent& e : channel_->events(qmxSocketEventRecord::kEventAnswer))
          if (readRecord(e.data) && readRecord(e.data)->key == key) return true;
        return false;
      }));
      const auto events = channel_->events();
      std::vector<std::string> seen;
      for (size_t i = before; i < events.size(); ++i) {
        const SeenEvent& e = events[i];
        EXPECT_TRUE(e.onMainThread);
        if (e.code == qmxSocketEventRecord::kEventWritten && static_cast<int64_t>(e.transmitted) == tag)
          seen.push_back("written");
        if (e.code != qmxSocketEventRecord::kEventAnswer) continue;
        const auto answer = readRecord(e.data);
        ASSERT_TRUE(answer);
        seen.push_back(answer->key);
        if (answer->key == key) {
          EXPECT_EQ(answer->fields.at(c.wantField), c.wantValue);
        }
      }
      std::vector<std::string> want = {"written"};
      if (std::string(c.action) == "103") want.push_back("pushed");
      want.push_back(key);
      EXPECT_EQ(seen, want);
    }
  }

  // All at once: answers may share reads; they still come in the order sent.
  std::vector<std::string> sentKeys;
  const size_t before = channel_->count(qmxSocketEventRecord::kEventAnswer);
  for (int i = 0; i < 20; ++i) {
    const Case& c = kCases[i % std::size(kCases)];
    sentKeys.push_back("burst-" + std::to_string(i));
    Dictionary r = request(c.action, sentKeys.back());
    ASSERT_GT(socket->onSendData("", "", r), 0);
  }
  ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventAnswer) >= before + 20 + 4; }));
  std::vector<std::string> gotKeys;
  const auto answers = channel_->events(qmxSocketEventRecord::kEventAnswer);
  for (size_t i = before; i < answers.size(); ++i) {
    const auto answer = readRecord(answers[i].data);
    ASSERT_TRUE(answer);
    if (answer->key != "pushed") gotKeys.push_back(answer->key);
  }
  EXPECT_EQ(gotKeys, sentKeys);
}

// While the channel handles an answer the socket's queue waits for it, as for a synchronous
// hand-over: a heartbeat that falls due meanwhile (the channel moving the clock) runs at once
// as the queue's work, and nothing hangs.
TEST_F(qmxGCDDataSocketTest, TheQueueWaitsForTheChannelToHandleAnAnswer) {
  startServer();
  auto socket = makeSocket(server_->port());
  connectAndSettle(*socket);
  bool heartbeatOnMain = false;
  channel_->beforeHeartbeat = [&] { heartbeatOnMain = platform::RunLoop::isMainThread(); };
  int heartbeatsInside = -1;
  channel_->onEvent = [&](const qmxSocketEventRecord& record) {
    if (record.event != qmxSocketEventRecord::kEventAnswer || heartbeatsInside >= 0) return;
    const int before = channel_->heartbeats.load();
    clock_.advance(qmxGCDDataSocket::kOnlineInterval);
    heartbeatsInside = channel_->heartbeats.load() - before;
  };
  Dictionary r = request("100", "k-held");
  ASSERT_GT(socket->onSendData("", "", r), 0);
  ASSERT_TRUE(pumpUntil([&] { return heartbeatsInside >= 0; }));
  EXPECT_EQ(heartbeatsInside, 1);
  EXPECT_TRUE(heartbeatOnMain);
}

TEST_F(qmxGCDDataSocketTest, IsConnectedAnswersWhileTheMainThreadHandlesAnEvent) {
  startServer();
  auto socket = makeSocket(server_->port());
  std::optional<bool> answered;
  channel_->onEvent = [&](const qmxSocketEventRecord& record) {
    if (record.event != qmxSocketEventRecord::kEventAnswer || answered) return;
    // The socket's queue waits for this step; another thread asks meanwhile.
    auto result = std::make_shared<std::promise<bool>>();
    std::thread([socket, result] { result->set_value(socket->isConnected()); }).detach();
    auto future = result->get_future();
    if (future.wait_for(5s) == std::future_status::ready) answered = future.get();
  };
  ASSERT_TRUE(socket->onConnect());
  Dictionary r = request("100", "k-1");
  ASSERT_GT(socket->onSendData("", "", r), 0);
  ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventAnswer) >= 1; }));
  ASSERT_TRUE(answered.has_value()) << "isConnected blocked";
  EXPECT_TRUE(*answered);
}

TEST_F(qmxGCDDataSocketTest, PostsEachPacketOverHttpWhenAProxyIsOn) {
  struct Case {
    const char* why;
    int kind;
    std::optional<std::string> logintype;
  };
  const Case cases[] = {
      {"exchange link", kJY, std::nullopt},
      {"quotes link of kind 0", 0, "type=0x0020,Option=0x8000,ver=774"},
  };
  g_nConnectType = kqmxConnectHttp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    config_.kind = c.kind;
    startServer();
    auto socket = makeSocket(server_->port(), c.kind);

    ASSERT_TRUE(socket->onConnect());  // ready at once, reported at once
    EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventConnected), 1u);
    Dictionary first = request("100", "h-1");
    EXPECT_GT(socket->onSendData("", "", first), 0);
    ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventAnswer) == 1; }));
    EXPECT_EQ(socket->sessionflag(), qmxGCDDataSocket::kStateNoServer);  // answer done
    EXPECT_TRUE(channel_->events(qmxSocketEventRecord::kEventAnswer)[0].onMainThread);
    EXPECT_EQ(readRecord(channel_->events(qmxSocketEventRecord::kEventAnswer)[0].data)->key, "h-1");

    // Later requests return once their answer has started.
    Dictionary second = request("100", "h-2");
    EXPECT_GT(socket->onSendData("", "", second), 0);
    EXPECT_EQ(channel_->count(qmxSocketEventRecord::kEventAnswer), 2u);

    const auto records = requestsAfter(2);
    ASSERT_EQ(records.size(), 2u);
    const ReceivedRequest& post = records[0];
    EXPECT_EQ(post.transport, brokersim::Transport::HttpPost);
    EXPECT_EQ(post.requestKey, "h-1");
    const std::string url = "http://127.0.0.1:" + std::to_string(server_->port());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Content-Length", std::to_string(post.raw.size())},
        {"Content-Type", "application/octet-stream"},
        {"Accept", "application/octet-stream, */*"},
        {"X-Online-Host", url},
        {"User-Agent", qmxGCDDataSocket::kHttpUserAgent},
        {"Connection", "Keep-Alive"},
        {"Host", url},
    };
    for (const auto& [name, value] : expected) {
      SCOPED_TRACE(name);
      EXPECT_EQ(post.httpHeader(name), value);
    }
    EXPECT_EQ(post.httpHeader("logintype"), c.logintype);
    EXPECT_EQ(channel_->heartbeats.load(), 0);  // no heartbeat in HTTP mode

    endCase();
  }
}

TEST_F(qmxGCDDataSocketTest, ReportsFailuresToTheChannelOnlyForLoadBalancingOrNoNetwork) {
  struct Case {
    const char* why;
    int kind;
    bool noNetwork;
    bool disconnectByOwner;
    bool wantEvent8;
  };
  const Case cases[] = {
      {"load balancing, refused", 8, false, false, true},
      {"trading, no network", kJY, true, false, true},
      {"trading, closed by its owner", kJY, false, true, false},
      {"load balancing, closed by its owner", 8, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    config_.kind = c.kind;
    config_.refusal = c.disconnectByOwner ? brokersim::Refusal::None : brokersim::Refusal::NotListening;
    startServer();
    FailoverProbe probe;
    std::shared_ptr<platform::Reachability> monitor;
    if (c.noNetwork) {
      platform::Reachability::setProvider([] { return platform::Reachability::NetworkStatus::NotReachable; });
      monitor = platform::Reachability::reachabilityForInternetConnection();
      g_qmxreachability = monitor;
    }
    auto socket = makeSocket(server_->port(), c.kind);
    ASSERT_TRUE(socket->onConnect());
    if (c.disconnectByOwner) {
      ASSERT_TRUE(pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventConnected) == 1; }));
      socket->onDisConnect();
      ASSERT_TRUE(pumpUntil([&] { return socket->isDisConnected(); }));
    }
    const bool reported =
        pumpUntil([&] { return channel_->count(qmxSocketEventRecord::kEventFailed) == 1; }, c.wantEvent8 ? 30000ms : 300ms);
    EXPECT_EQ(reported, c.wantEvent8);
    clock_.advance(2);
    platform::RunLoop::main().runPending();
    EXPECT_TRUE(probe.objects().empty());  // no server switch
    EXPECT_TRUE(socket->isDisConnected());  // and no retry

    g_qmxreachability.reset();
    platform::Reachability::setProvider({});
    endCase();
  }
}

TEST_F(qmxGCDDataSocketTest, SendsNothingWithoutConnectionTypeOrServer) {
  startServer();
  {
    SCOPED_TRACE("connection type 0");
    g_nConnectType = kqmxConnectNone;
    auto socket = makeSocket(server_->port());
    EXPECT_FALSE(socket->onConnect());
    Dictionary r = request("100", "k");
    EXPECT_EQ(socket->onSendData("", "", r), 0);
    EXPECT_EQ(socket->sessionflag(), qmxGCDDataSocket::kStateIdle);
    EXPECT_TRUE(socket->isDisConnected());
    g_nConnectType = kqmxConnectSocket;
  }
  {
    SCOPED_TRACE("no server");
    socket_ = qmxGCDDataSocket::create(channel_);
    socket_->setTransType(kJY);
    EXPECT_FALSE(socket_->onConnect());
    EXPECT_EQ(socket_->sessionflag(), qmxGCDDataSocket::kStateNoServer);
    // An empty host and port 0 keep the old server but count as a new one for the retry.
    socket_->setHost("127.0.0.1", 7001);
    socket_ = qmxGCDDataSocket::create("127.0.0.1", 7001, kJY, channel_);
    EXPECT_EQ(socket_->recount(), 0);
    socket_->setHost("", 0);
    EXPECT_EQ(socket_->hostname(), "127.0.0.1");
    EXPECT_EQ(socket_->hostport(), 7001);
    EXPECT_EQ(socket_->recount(), 1);
  }
  EXPECT_FALSE(server_->waitForRequests(1, 100ms));
}

}  // namespace
