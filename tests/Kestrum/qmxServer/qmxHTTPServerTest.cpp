#include "Kestrum/qmxServer/qmxHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "platform/core/FileUtil.h"
#include "platform/core/RunLoop.h"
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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

TEST_F(qmxHTTPServerTest, TwentyConnectionsAtATimeAndTheTwentyFirstIsClosed) {
  auto server = qmxHTTPServer::create(2);
  ASSERT_TRUE(server->start());
  std::vector<std::unique_ptr<LocalHttpClient>> clients;
  for (size_t i = 0; i < qmxHTTPServer::kMaxConnections; ++i) {
    clients.push_back(std::make_unique<LocalHttpClient>(server->port()));
    ASSERT_TRUE(clients.back()->connected());
  }
  ASSERT_TRUE(runUntil([&] { return server->numberOfHTTPConnections() == 20; }));

  LocalHttpClient extra(server->port());
  ASSERT_TRUE(extra.connected());
  EXPECT_TRUE(extra.closedByPeer());
  EXPECT_EQ(server->numberOfHTTPConnections(), 20u);

  clients.front()->close();
  ASSERT_TRUE(runUntil([&] { return server->numberOfHTTPConnections() == 19; }));
  LocalHttpClient again(server->port());
  ASSERT_TRUE(runUntil([&] { return server->numberOfHTTPConnections() == 20; }));
  EXPECT_FALSE(again.closedByPeer(std::chrono::milliseconds(100)));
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

}  // namespace
