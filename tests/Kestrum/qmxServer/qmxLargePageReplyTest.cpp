// A page's reply to an answer of several MiB, made and sent in chunks as the socket takes them:
// the bytes are those of the one-pass text with its exact length, the connection serves the
// next request after it, and a client that goes away half-way leaves the server serving and
// the answer let go, as does one that stops reading once its write times out. Real local server
// and simulated broker on loopback, on the test's clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/qmxServer/qmxHTTPConnection.h"
#include "Kestrum/qmxServer/qmxHTTPSendData.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Text.h"
#include "tests/support/LocalHttpClient.h"
#include "tests/support/PageRoad.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using PageReply = testsupport::LocalHttpClient::Reply;

constexpr uint16_t kLargeAction = 1004;
constexpr uint16_t kSmallAction = 1006;  // the broker's default answer

// Rows as a list answer has them, with every kind of byte the text escapes or keeps.
std::string gridOf(size_t bytes) {
  std::string out;
  for (unsigned row = 0; out.size() < bytes; ++row) {
    out += "60" + std::to_string(1000 + row % 4000) + "|\xe9\x93\xb6\xe8\xa1\x8c\"" + std::to_string(row % 977) +
           "\"|\\|" + (row % 7 == 0 ? "\x01" : "") + "\xf0\x9f\x98\x80|" + std::to_string(row * 31 % 100000) + "|\r\n";
  }
  return out;
}

// A client that reads the first bytes of a long reply and then goes away (abortively, with the
// rest unread), or reads whole replies.
struct PageClient {
  explicit PageClient(uint16_t port, bool smallWindow = true) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A small window: the reply cannot all be taken by the system while nobody reads.
    const int window = 64 * 1024;
    if (smallWindow) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~PageClient() { goAway(); }
  bool send(const std::string& bytes) const {
    return connected && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until `bytes` came; false when the connection ended first (`ended`) or the reply
  // stalled for kStall.
  bool readAtLeast(size_t bytes) {
    char buffer[16 * 1024];
    while (received < bytes) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kStall).count())) <= 0) return false;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ended = true;
        return false;
      }
      received += static_cast<size_t>(n);
      kept.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // The next whole reply (head, then Content-Length bytes of body); nothing when the
  // connection ended or stalled first.
  std::optional<PageReply> readReply() {
    size_t end;
    while ((end = kept.find("\r\n\r\n")) == std::string::npos) {
      if (!readAtLeast(received + 1)) return std::nullopt;
    }
    PageReply reply;
    const auto lines = platform::split(kept.substr(0, end), "\r\n");
    reply.statusLine = lines.front();
    for (size_t i = 1; i < lines.size(); ++i) {
      const size_t colon = lines[i].find(':');
      if (colon != std::string::npos)
        reply.fields.emplace_back(lines[i].substr(0, colon), platform::trimWhitespace(lines[i].substr(colon + 1)));
    }
    const size_t length = static_cast<size_t>(std::atoll(reply.field("Content-Length").c_str()));
    while (kept.size() < end + 4 + length) {
      if (!readAtLeast(received + 1)) return std::nullopt;
    }
    reply.body = kept.substr(end + 4, length);
    kept.erase(0, end + 4 + length);
    return reply;
  }
  void goAway() {
    if (fd < 0) return;
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
    fd = -1;
  }
  // A reply of several MiB is made and sent as the socket takes it, under the sanitizers on a
  // busy machine slowly: the client waits while bytes keep coming, and gives up only when
  // none came for this long (the server's own time-outs run on the test's clock).
  static constexpr std::chrono::seconds kStall{60};
  int fd = -1;
  bool connected = false;
  size_t received = 0;
  bool ended = false;
  std::string kept;  // bytes received and not yet taken as a reply
};

class qmxLargePageReplyTest : public testsupport::PageRoad {
 protected:
  void SetUp() override {
    PageRoad::SetUp();
    if (HasFatalFailure()) return;
    // Every answer as the channel made it: its one-pass text (what the page must get, byte
    // for byte) and a watch on its life.
    platform::MethodRegistry::shared().addMethod(
        qmxNewMSParse::staticClassName(), std::string(qmxNewMSParse::kStatisticsHook),
        [this](platform::Object& self, const std::any&, const std::any&) {
          auto& answer = static_cast<qmxNewMSParse&>(self);
          std::lock_guard lock(mutex_);
          oneAnswer_[answer.GetAction()] = answer.GetJsonText(qmxHTTPSendData::maxPageReplyBytes()).value_or("");
          answers_.push_back(self.weak_from_this());
          lastOf_[answer.GetAction()] = self.weak_from_this();
          return std::any();
        });
  }

  void TearDown() override {
    platform::MethodRegistry::shared().removeMethod(qmxNewMSParse::staticClassName(), qmxNewMSParse::kStatisticsHook);
    PageRoad::TearDown();
  }

  std::string request(uint16_t action) const {
    return "POST /reqxml?Action=" + std::to_string(action) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
           "\r\nCookie: " + cookie_ + "\r\nContent-Length: 0\r\n\r\n";
  }

  void answerWithGrid(size_t bytes, bool compress) {
    brokersim::ScriptedAnswer answer = brokersim::ScriptedAnswer::withFields({{"Count", "9"}, {"Grid0", gridOf(bytes)}});
    answer.errorNo = 0;
    answer.compress = compress;
    trading_->setAnswer(kLargeAction, answer);
  }

  std::string oneAnswer(int action) {
    std::lock_guard lock(mutex_);
    return oneAnswer_[action];
  }
  bool everyAnswerGone() {
    std::lock_guard lock(mutex_);
    for (const auto& answer : answers_) {
      if (!answer.expired()) return false;
    }
    return true;
  }
  bool isHeld(int action) {
    std::lock_guard lock(mutex_);
    return !lastOf_[action].expired();
  }

  // Runs `client` on a thread of its own while the main queue is served, until it is done.
  template <class Client>
  auto whileServing(Client client) -> decltype(client()) {
    auto done = std::async(std::launch::async, std::move(client));
    const bool finished =
        serveUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0, 300);
    EXPECT_TRUE(finished) << "the client did not finish";
    return done.get();
  }

  std::mutex mutex_;
  std::map<int, std::string> oneAnswer_;
  std::vector<std::weak_ptr<platform::Object>> answers_;
  std::map<int, std::weak_ptr<platform::Object>> lastOf_;  // the latest answer of each action
};

TEST_F(qmxLargePageReplyTest, ALargeReplyIsTheOnePassTextAndTheNextRequestFollowsIt) {
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    answerWithGrid(6u << 20, compress);
    // Both requests at once: the second is read and served only after the first reply.
    const auto replies = whileServing([&] {
      PageClient client(port_, false);
      std::vector<std::optional<PageReply>> got;
      if (!client.send(request(kLargeAction) + request(kSmallAction))) return got;
      got.push_back(client.readReply());
      got.push_back(client.readReply());
      return got;
    });
    ASSERT_EQ(replies.size(), 2u);
    ASSERT_TRUE(replies[0] && replies[1]);
    const std::string want = oneAnswer(kLargeAction);
    ASSERT_GT(want.size(), qmxHTTPConnection::kStreamedReplyBytes * 8) << "long enough to go in chunks";
    EXPECT_EQ(replies[0]->status(), 200);
    EXPECT_EQ(replies[0]->field("Content-Length"), std::to_string(want.size()));
    EXPECT_EQ(replies[0]->field("Content-Type"), qmxHTTPSendData::kJsonContentType);
    EXPECT_TRUE(replies[0]->body == want) << "the bytes of the one-pass text";
    EXPECT_EQ(replies[1]->body, oneAnswer(kSmallAction));
    EXPECT_NE(replies[1]->body.find("\"ERRORNO\":\"0\""), std::string::npos) << replies[1]->body;
    EXPECT_TRUE(serveUntil([&] { return everyAnswerGone(); })) << "the answers are let go once sent";
  }
}


// A client that stops half-way, by going away or by no longer reading: the reply ends there
// (the write time-out, on the test's clock, ends the second), the answer is let go, and the
// server goes on serving.
TEST_F(qmxLargePageReplyTest, AClientThatStopsHalfWayLeavesTheServerServing) {
  // Far more text than the system's buffers hold, so the reply is still being made when the
  // client stops.
  app_.writeStringsTable("qmxappsys", {{"qmxapp_maxpagereplybytes", std::to_string(32u << 20)}});
  for (const bool goesAway : {true, false}) {
    SCOPED_TRACE(goesAway ? "the client goes away" : "the client stops reading");
    answerWithGrid(12u << 20, true);
    PageClient reader(port_);
    ASSERT_TRUE(reader.connected);
    ASSERT_TRUE(reader.send(request(kLargeAction)));
    auto reading = std::async(std::launch::async, [&] { return reader.readAtLeast(512 * 1024); });
    ASSERT_TRUE(serveUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                           0, 300));
    ASSERT_TRUE(reading.get()) << "the reply's first bytes came";
    EXPECT_TRUE(isHeld(kLargeAction)) << "the reply is still being made from its answer";
    if (goesAway) {
      reader.goAway();
      EXPECT_TRUE(serveUntil([&] { return !isHeld(kLargeAction); }, 0, 30)) << "the answer is let go with the reply";
    } else {
      EXPECT_TRUE(serveUntil([&] { return !isHeld(kLargeAction); }, 1, 30))
          << "the write times out and the answer is let go";
      reader.readAtLeast(SIZE_MAX);
      EXPECT_TRUE(reader.ended) << "the server closed the connection";
    }

    // Another client gets a long reply whole.
    answerWithGrid(1u << 20, false);
    const auto reply = whileServing([&] {
      PageClient client(port_, false);
      return client.send(request(kLargeAction)) ? client.readReply() : std::nullopt;
    });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->body == oneAnswer(kLargeAction));
    EXPECT_EQ(reply->field("Content-Length"), std::to_string(reply->body.size()));
  }
}

}  // namespace
