#include "Kestrum/qmxServer/qmxHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPConnection.h"
#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/FileUtil.h"
#include "platform/core/AppFolders.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "tests/support/BrokerRoad.h"
#include "tests/support/LocalHttpClient.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WebSiteFiles.h"
#include "tests/support/WireGlobals.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using testsupport::LocalHttpClient;

// A listening socket on 127.0.0.1 that holds a port for the test.
class PortHolder {
 public:
  PortHolder() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port_ = ntohs(addr.sin_port);
    }
  }
  ~PortHolder() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

class qmxHTTPServerTest : public ::testing::Test {
 protected:
  // Serves the main queue until `done` holds, at most ten seconds of real time: loopback
  // traffic runs in real time while the clock stands still.
  static bool runUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      platform::RunLoop::main().runPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  testsupport::TempAppBundle app_;
  testsupport::WireGlobals wire_;
  testsupport::ManualClock clock_;
  testsupport::LocalServerEnvironment servers_{app_};
};

TEST_F(qmxHTTPServerTest, MD5IsTheUpperCaseDigestOfTheTextUpToANul) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case kCases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {std::string("abc\0def", 7), "900150983CD24FB0D6963F7D28E17F72"},
      {"中", "AED1DFBC31703955E64806B799B67645"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.digest);
    EXPECT_EQ(qmxHTTPServer::MD5(c.text), c.digest);
  }
}

TEST_F(qmxHTTPServerTest, ListensOnThePortBasePlusTheSessionKindAndKeepsItsPort) {
  PortHolder holder;
  ASSERT_NE(holder.port(), 0);
  const uint16_t wanted = holder.port();
  servers_.setServerEntries({{"qmxserver_httpPortBase", std::to_string(wanted - 2)}});

  auto server = qmxHTTPServer::create(2);
  std::string error;
  EXPECT_FALSE(server->start(&error)) << "the port is taken";
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(server->isRunning());
  EXPECT_EQ(server->port(), 0);

  holder.release();
  ASSERT_TRUE(server->start());
  EXPECT_TRUE(server->isRunning());
  EXPECT_EQ(server->port(), wanted);
  EXPECT_EQ(server->listeningPort(), wanted);

  server->stop();
  EXPECT_FALSE(server->isRunning());
  EXPECT_EQ(server->listeningPort(), 0);
  EXPECT_EQ(server->port(), wanted) << "kept after a stop";
  ASSERT_TRUE(server->start());
  EXPECT_EQ(server->listeningPort(), wanted);
}

TEST_F(qmxHTTPServerTest, StopClosesTheConnectionsUnlessTheyAreKept) {
  auto server = qmxHTTPServer::create(2);
  ASSERT_TRUE(server->start());
  LocalHttpClient kept(server->port());
  ASSERT_TRUE(runUntil([&] { return server->numberOfHTTPConnections() == 1; }));
  server->stop(/*keepExistingConnections=*/true);
  EXPECT_FALSE(kept.closedByPeer(std::chrono::milliseconds(100)));
  EXPECT_EQ(server->numberOfHTTPConnections(), 1u);

  server->stop();
  EXPECT_TRUE(kept.closedByPeer());
  EXPECT_EQ(server->numberOfHTTPConnections(), 0u);
}

class AnswerCounter : public platform::Object, public qmxSocketDataDelegate {
 public:
  uintptr_t OnCommNotify(uintptr_t /*wParam*/, uintptr_t /*lParam*/) override {
    ++answers;
    return 0;
  }
  std::atomic<int> answers{0};
};

// The cached files "/web/a.htm" and "/web/b.htm" of session 2, listed with their checksums.
class qmxHTTPServerChecksumSyncTest : public qmxHTTPServerTest {
 protected:
  void SetUp() override {
    fileA_ = testsupport::writeWebSiteFile("web/a.htm.d", "aaaa1234");
    fileB_ = testsupport::writeWebSiteFile("web/b.htm.d", "bbbb1234");
    ASSERT_FALSE(fileA_.empty());
    ASSERT_FALSE(fileB_.empty());
    ASSERT_TRUE(qmxHTTPFile::shareqmxHTTPFile()->mergeCrcList(
        platform::Dictionary{{"/web/a.htm.d", platform::Value("11")}, {"/web/b.htm.d", platform::Value("22")}}, 2));
  }

  std::unique_ptr<brokersim::BrokerServer> startBroker(bool wrongKey) {
    brokersim::BrokerConfig config;
    config.kind = 2;
    brokersim::ScriptedAnswer answer = brokersim::ScriptedAnswer::withFields({{"Grid", "/web/a.htm.d|0|\r\n"}});
    answer.wrongRequestKey = wrongKey;
    config.answers[3010] = answer;
    auto broker = brokersim::BrokerServer::start(config);
    if (broker) QMXServerListDeal::initShareClass()->SetAddressInfo(2, "127.0.0.1:" + std::to_string(broker->port()));
    return broker;
  }

  std::string fileA_;
  std::string fileB_;
};

TEST_F(qmxHTTPServerChecksumSyncTest, TheServersListIsCheckedAndTheNamedFilesDeleted) {
  auto broker = startBroker(/*wrongKey=*/false);
  ASSERT_NE(broker, nullptr);
  auto server = qmxHTTPServer::create(2);

  ASSERT_TRUE(runUntil([&] { return !platform::FileUtil::exists(fileA_); }));
  const auto requests = broker->requests(3010);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].field("grid").value_or(""), "/web/a.htm.d|11|\r\n/web/b.htm.d|22|\r\n");
  EXPECT_EQ(qmxGetIphoneKey(requests[0].requestKey), static_cast<int64_t>(server->objectId()));
  EXPECT_EQ(qmxGetReqno(requests[0].requestKey), 2) << "numbered with the session kind";
  EXPECT_TRUE(platform::FileUtil::exists(fileB_));
  ASSERT_TRUE(qmxHTTPFile::shareqmxHTTPFile()->waitUntilIdle(std::chrono::seconds(5)));
  EXPECT_EQ(qmxHTTPFile::shareqmxHTTPFile()->getInitCrclist(2), "/web/b.htm.d|22|\r\n");
}

TEST_F(qmxHTTPServerChecksumSyncTest, AnAnswerForAnotherRequestDeletesNothing) {
  auto broker = startBroker(/*wrongKey=*/true);
  ASSERT_NE(broker, nullptr);
  auto server = qmxHTTPServer::create(2);
  auto counter = std::make_shared<AnswerCounter>();
  qmxMoblieStockComm::getInstance(2)->addObj(counter);  // after the server: it hears the answer second
  ASSERT_TRUE(runUntil([&] { return counter->answers > 0; }));
  ASSERT_TRUE(qmxHTTPFile::shareqmxHTTPFile()->waitUntilIdle(std::chrono::seconds(5)));
  EXPECT_TRUE(platform::FileUtil::exists(fileA_));
  EXPECT_TRUE(platform::FileUtil::exists(fileB_));
}

TEST_F(qmxHTTPServerTest, AnEmptyChecksumListSendsNothing) {
  brokersim::BrokerConfig config;
  auto broker = brokersim::BrokerServer::start(config);
  ASSERT_NE(broker, nullptr);
  QMXServerListDeal::initShareClass()->SetAddressInfo(2, "127.0.0.1:" + std::to_string(broker->port()));
  auto server = qmxHTTPServer::create(2);
  EXPECT_EQ(qmxMoblieStockComm::getInstance(2)->dataSocket(), nullptr) << "no request, so no connection";
  EXPECT_TRUE(broker->requests().empty());
}

// ---- a local process that holds connections ----

// Opens `count` connections to the server from a thread of its own and keeps them: idle,
// dribbling a request head that never ends (and opening a new connection when one is
// closed), or opening a new connection the moment one is closed. Runs until destroyed, and
// makes at most kMaxOpens connections.
class ConnectionHog {
 public:
  enum class Mode { Idle, Dribble, Reconnect };
  static constexpr size_t kMaxOpens = 200000;

  ConnectionHog(uint16_t port, Mode mode, size_t count) : port_(port), mode_(mode), fds_(count, -1) {
    thread_ = std::thread([this] { run(); });
  }
  ~ConnectionHog() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  ConnectionHog(const ConnectionHog&) = delete;
  ConnectionHog& operator=(const ConnectionHog&) = delete;

  size_t opened() const { return opened_.load(); }
  size_t closedByServer() const { return closedByServer_.load(); }

 private:
  int open() {
    if (opened_ >= kMaxOpens) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (fd >= 0) ::close(fd);
      return -1;
    }
    ++opened_;
    return fd;
  }

  void run() {
    // A head with no end: the request line, then one header line that goes on for ever.
    const std::string head = "GET /web/index.htm HTTP/1.1\r\nX-Slow: ";
    std::vector<size_t> sent(fds_.size(), 0);
    for (int& fd : fds_) fd = open();
    for (unsigned tick = 0; !stop_; ++tick) {
      std::vector<pollfd> polled;
      for (int fd : fds_) polled.push_back(pollfd{fd, POLLIN, 0});
      ::poll(polled.data(), polled.size(), 2);
      for (size_t i = 0; i < fds_.size(); ++i) {
        if (fds_[i] < 0) {
          if (mode_ != Mode::Idle) fds_[i] = open();
          continue;
        }
        if (polled[i].revents != 0) {
          char byte;
          const ssize_t n = ::recv(fds_[i], &byte, 1, MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            ::close(fds_[i]);
            ++closedByServer_;
            fds_[i] = mode_ == Mode::Idle ? -1 : open();
            sent[i] = 0;
            continue;
          }
        }
        if (mode_ == Mode::Dribble && tick % 10 == 0) {
          const char next = sent[i] < head.size() ? head[sent[i]] : 'a';
          if (::send(fds_[i], &next, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++sent[i];
        }
      }
    }
  }

  const uint16_t port_;
  const Mode mode_;
  std::vector<int> fds_;  // the hog's thread only, until it ends
  std::atomic<bool> stop_{false};
  std::atomic<size_t> opened_{0};
  std::atomic<size_t> closedByServer_{0};
  std::thread thread_;
};

using PageReply = LocalHttpClient::Reply;

// Holds a serial queue with work that waits until released (at the latest when destroyed).
class QueueHold {
 public:
  explicit QueueHold(const std::shared_ptr<platform::DispatchQueue>& queue)
      : released_(release_.get_future().share()), holding_(std::make_shared<std::atomic<bool>>(false)) {
    queue->async([holding = holding_, released = released_] {
      *holding = true;
      released.wait();
    });
  }
  ~QueueHold() { release(); }
  QueueHold(const QueueHold&) = delete;
  QueueHold& operator=(const QueueHold&) = delete;

  bool holding() const { return holding_->load(); }
  void release() {
    if (!done_) release_.set_value();
    done_ = true;
  }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_;
  std::shared_ptr<std::atomic<bool>> holding_;
  bool done_ = false;
};

// The local server of the trading kind with a simulated trading server behind it, on the
// manual clock: pages load from the web-file cache and commands reach the broker.
class qmxHTTPServerLockoutTest : public testsupport::BrokerRoad {
 protected:
  void SetUp() override {
    BrokerRoad::SetUp();
    brokersim::BrokerConfig config;
    config.kind = 2;
    broker_ = brokersim::BrokerServer::start(config);
    ASSERT_NE(broker_, nullptr);
    QMXServerListDeal::initShareClass()->SetAddressInfo(2, address(*broker_));
    ASSERT_FALSE(testsupport::writeWebSiteFile("web/index.htm.d", "page1234").empty());
    server_ = qmxlocalHTTPServer::getShareInstance(2);
    port_ = server_->port();
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    g_qmxLogLevel = savedLogLevel_;
    server_.reset();
    BrokerRoad::TearDown();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string pageLoad() const {
    return "GET " + qmxRequestSigner::signLocalUrl("/web/index.htm") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  }
  std::string command(const std::string& cookie, int action = 1004) const {
    return "POST /reqxml?Action=" + std::to_string(action) + " HTTP/1.1\r\nHost: " + host() + "\r\nCookie: " +
           cookie + "\r\nContent-Length: 0\r\n\r\n";
  }
  static std::string cookieOf(const PageReply& reply) {
    const std::string setCookie = reply.field("Set-Cookie");
    return setCookie.substr(0, setCookie.find(';'));
  }

  struct Visit {
    std::optional<PageReply> page;
    std::optional<PageReply> command;
  };
  // What a page does when it opens: its signed load, then a command with the cookie it got,
  // each sent as soon as its connection is open, from a helper thread while the main queue
  // is served (answers reach the connection there).
  Visit visit() {
    auto done = std::async(std::launch::async, [this] {
      Visit result;
      LocalHttpClient load(port_);
      if (!load.send(pageLoad())) return result;
      result.page = load.readReply();
      if (!result.page) return result;
      LocalHttpClient client(port_);
      if (!client.send(command(cookieOf(*result.page)))) return result;
      result.command = client.readReply();
      return result;
    });
    serveUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0, 30);
    return done.get();
  }

  // The page cookie, from a signed load on a connection of its own that is then closed.
  std::string pageCookie() {
    LocalHttpClient client(port_);
    client.send(pageLoad());
    auto reply = client.readReply();
    return reply ? cookieOf(*reply) : std::string();
  }

  std::string logText() const {
    return platform::FileUtil::readTextFile(
               platform::FileUtil::join(platform::AppFolders::home(), "qmxLog/qmxLog.file"), 1 << 20)
        .value_or("");
  }

  int savedLogLevel_ = g_qmxLogLevel.load();
  testsupport::LocalServerEnvironment servers_{app_};
  std::unique_ptr<brokersim::BrokerServer> broker_;
  std::shared_ptr<qmxlocalHTTPServer> server_;
  uint16_t port_ = 0;
};

TEST_F(qmxHTTPServerLockoutTest, ANewcomerClosesTheConnectionThatWaitedLongest) {
  brokersim::ScriptedAnswer silent;
  silent.silent = true;
  broker_->setAnswer(1004, silent);
  std::vector<std::unique_ptr<LocalHttpClient>> clients;
  for (size_t i = 0; i < qmxHTTPServer::kMaxConnections; ++i) {
    clients.push_back(std::make_unique<LocalHttpClient>(port_));
    ASSERT_TRUE(clients.back()->connected());
    // Accepted one after the other, so they begin to wait in this order.
    ASSERT_TRUE(serveUntil([&] { return server_->numberOfHTTPConnections() == i + 1; }));
  }
  // 1 sends half a request head; 3 has a request answered, so it waited least; 2 is being
  // served (its server never answers) and must outlive every newcomer.
  ASSERT_TRUE(clients[1]->send("GET /web/index.htm HTTP/1.1\r\nHo"));
  ASSERT_TRUE(clients[3]->send(pageLoad()));
  auto loaded = clients[3]->readReply();
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->status(), 200);
  ASSERT_TRUE(clients[2]->send(command(cookieOf(*loaded))));
  ASSERT_TRUE(serveUntil([&] { return broker_->requests(1004).size() == 1; }));

  const size_t kClosedInTurn[] = {0, 1, 4, 5};
  std::vector<std::unique_ptr<LocalHttpClient>> newcomers;
  for (size_t index : kClosedInTurn) {
    SCOPED_TRACE(index);
    newcomers.push_back(std::make_unique<LocalHttpClient>(port_));
    EXPECT_TRUE(clients[index]->closedByPeer());
    ASSERT_TRUE(newcomers.back()->send(pageLoad()));
    auto reply = newcomers.back()->readReply();
    ASSERT_TRUE(reply) << "the newcomer is served";
    EXPECT_EQ(reply->status(), 200);
    EXPECT_EQ(server_->numberOfHTTPConnections(), qmxHTTPServer::kMaxConnections);
  }
  for (size_t index : {2u, 3u, 6u}) {
    EXPECT_FALSE(clients[index]->closedByPeer(std::chrono::milliseconds(50))) << index;
  }
  // The request being served ends with its time-out, as any does.
  clock_.advance(30);
  auto ended = clients[2]->readReply();
  ASSERT_TRUE(ended);
  EXPECT_EQ(nlohmann::json::parse(ended->body, nullptr, false).value("ERRORNO", ""), "-100");
}

TEST_F(qmxHTTPServerLockoutTest, OnlyWhenEveryConnectionIsServingIsTheNewcomerClosed) {
  const std::string cookie = pageCookie();
  ASSERT_FALSE(cookie.empty());
  ASSERT_TRUE(serveUntil([&] { return server_->numberOfHTTPConnections() == 0; }));
  brokersim::ScriptedAnswer silent;
  silent.silent = true;
  broker_->setAnswer(1004, silent);
  std::vector<std::unique_ptr<LocalHttpClient>> clients;
  for (size_t i = 0; i < qmxHTTPServer::kMaxConnections; ++i) {
    clients.push_back(std::make_unique<LocalHttpClient>(port_));
    ASSERT_TRUE(clients.back()->send(command(cookie)));
  }
  ASSERT_TRUE(serveUntil([&] { return broker_->requests(1004).size() == qmxHTTPServer::kMaxConnections; }));

  // Refusals are logged once a second at most, with the number since the last line.
  g_qmxLogLevel = g_qmxLogLevel.load() | 0x01;
  for (int i = 0; i < 3; ++i) {
    LocalHttpClient refused(port_);
    EXPECT_TRUE(refused.closedByPeer());
  }
  EXPECT_EQ(platform::split(logText(), "超出最大连接数").size(), 2u) << logText();
  EXPECT_TRUE(platform::contains(logText(), "超出最大连接数 (1)")) << logText();
  clock_.advance(1);
  {
    LocalHttpClient refused(port_);
    EXPECT_TRUE(refused.closedByPeer());
  }
  EXPECT_TRUE(platform::contains(logText(), "超出最大连接数 (3)")) << logText();
  for (const auto& client : clients) EXPECT_FALSE(client->closedByPeer(std::chrono::milliseconds(10)));

  // Once their requests end (the time-out answers them), they wait and a newcomer gets in.
  clock_.advance(30);
  for (const auto& client : clients) {
    auto reply = client->readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(nlohmann::json::parse(reply->body, nullptr, false).value("ERRORNO", ""), "-100");
  }
  // A connection counts as waiting once the server has seen its reply written, which may
  // come a moment after the client read it: a refused newcomer tries again.
  std::optional<PageReply> reply;
  for (int attempt = 0; attempt < 100 && !reply; ++attempt) {
    LocalHttpClient newcomer(port_);
    if (newcomer.send(pageLoad())) reply = newcomer.readReply();
  }
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status(), 200);
}

TEST_F(qmxHTTPServerLockoutTest, PagesOpenWhileALocalProcessHoldsTwentyFiveConnections) {
  struct Case {
    const char* why;
    ConnectionHog::Mode mode;
  };
  const Case kCases[] = {
      {"idle", ConnectionHog::Mode::Idle},
      {"dribbling a head", ConnectionHog::Mode::Dribble},
      {"reconnecting at once", ConnectionHog::Mode::Reconnect},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ConnectionHog hog(port_, c.mode, 25);
    ASSERT_TRUE(serveUntil([&] {
      return hog.opened() >= 25 && server_->numberOfHTTPConnections() == qmxHTTPServer::kMaxConnections;
    }));
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(round);
      const Visit opened = visit();
      ASSERT_TRUE(opened.page);
      EXPECT_EQ(opened.page->status(), 200);
      EXPECT_FALSE(cookieOf(*opened.page).empty());
      ASSERT_TRUE(opened.command);
      EXPECT_EQ(nlohmann::json::parse(opened.command->body, nullptr, false).value("ERRORNO", ""), "0")
          << opened.command->body;
      EXPECT_LE(server_->numberOfHTTPConnections(), qmxHTTPServer::kMaxConnections);
      // Heads that trickle, and connections that sit idle, run out of time meanwhile; the
      // process opens new ones (all at once) and holds the server full again.
      const size_t closed = hog.closedByServer();
      clock_.advance(round % 2 == 0 ? qmxHTTPServer::kDefaultHeadTimeoutSeconds + 1
                                    : qmxHTTPConnection::kIdleTimeoutSeconds + 1);
      if (c.mode == ConnectionHog::Mode::Idle) continue;
      ASSERT_TRUE(serveUntil([&] {
        return hog.closedByServer() > closed &&
               server_->numberOfHTTPConnections() == qmxHTTPServer::kMaxConnections;
      }));
    }
    EXPECT_GT(hog.closedByServer(), 0u);
  }
}

// A page's request whose bytes have reached the server is never closed for a newcomer,
// however many come while it is being taken in. The connection queue is held while a
// process reopens its connections at once, so every other connection is opened, and closed,
// after the page's: the page's is the one that has waited longest when its request is
// looked at. Its head carries the fields a page may send, so looking at it takes a while.
TEST_F(qmxHTTPServerLockoutTest, ARequestThatHasArrivedIsNeverClosedForANewcomer) {
  ConnectionHog hog(port_, ConnectionHog::Mode::Reconnect, 25);
  ASSERT_TRUE(serveUntil([&] {
    return hog.opened() >= 25 && server_->numberOfHTTPConnections() == qmxHTTPServer::kMaxConnections;
  }));
  std::string fields;
  for (int i = 0; i < 100; ++i) fields += "X-Page-Field-" + std::to_string(i) + ": " + std::string(120, 'v') + "\r\n";
  std::string load = pageLoad();
  load.insert(load.size() - 2, fields);
  // Enough reopened connections that every one opened before the page's has been closed
  // since: those in the system's queue, those the server holds, and as many again.
  const size_t kPassedOver = 25 + 2 * qmxHTTPServer::kMaxConnections + 25;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    QueueHold hold(server_->connectionQueue());
    ASSERT_TRUE(serveUntil([&] { return hold.holding(); }));
    LocalHttpClient page(port_);
    ASSERT_TRUE(page.send(load));
    const size_t opened = hog.opened();
    ASSERT_TRUE(serveUntil([&] { return hog.opened() >= opened + kPassedOver; }, 0, 30));
    hold.release();
    auto reply = page.readReply();
    ASSERT_TRUE(reply) << "the page's request was closed unanswered";
    EXPECT_EQ(reply->status(), 200);
    EXPECT_FALSE(cookieOf(*reply).empty());
  }
}

}  // namespace
