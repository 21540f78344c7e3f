/*
 * Drives the simulated broker over real loopback sockets and checks both the bytes that come back
 * and what the server recorded. A test edits config_ first, then calls start(), connects a
 * RawClient to the port the server reports, sends requests sealed with the request keys and
 * decodes replies with the answer keys. Once a server runs, its behaviour is changed through its
 * setters. Where possible, a missing answer is shown by the next frame belonging to a later
 * request, which needs no waiting. One test works on BrokerState directly, without a socket.
 */
#include "tools/broker-sim/BrokerServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/core/Text.h"
#include "tests/support/BrokerRoad.h"
#include "tests/support/TempAppBundle.h"
#include "tests/tools/broker-sim/BrokerTestWire.h"
#include "tools/broker-sim/BrokerState.h"

namespace brokersim {
namespace {

using namespace std::chrono_literals;
using brokertest::bytes;

// An upper bound for things that should happen; the waits end as soon as the data is there. Tests
// that expect silence pass a much shorter timeout, since they always sit it out.
constexpr auto kWait = 5000ms;

// A blocking TCP client of the tests' own, with every read bounded by a deadline.
class RawClient {
 public:
  // A failed connect does not fail the test. It leaves fd_ at -1, which makes send() and fill() do
  // nothing, and keeps the error for the refusal tests to look at.
  explicit RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      // Saved before close(), which may overwrite errno.
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The destructor closes fd_, so a copy would close the same descriptor twice.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  int connectError() const { return error_; }
  size_t reads() const { return reads_; }

  // Loops because the kernel may take only part of the data. An error just ends the sending, and
  // the test notices through the answer that does not come. MSG_NOSIGNAL matters when the server
  // has already closed: without it the write could raise SIGPIPE and end the whole test program.
  void send(std::span<const uint8_t> data) {
    size_t done = 0;
    while (fd_ >= 0 && done < data.size()) {
      const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void send(std::string_view text) { send(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())); }

  // Exactly n bytes, or nothing on end of stream or when the deadline passes.
  std::optional<std::vector<uint8_t>> read(size_t n, std::chrono::milliseconds timeout = kWait) {
    // One deadline covers all the fills, so a server that trickles single bytes cannot stretch the
    // wait. When it passes, the bytes received so far stay in pending_ for a later read.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pending_.size() < n) {
      if (!fill(deadline)) return std::nullopt;
    }
    std::vector<uint8_t> out(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(n));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(n));
    return out;
  }

  // One frame with a 2-byte marker: marker, length and body.
  std::optional<std::vector<uint8_t>> readFrame(std::chrono::milliseconds timeout = kWait) {
    // The head is 2 marker bytes and a 4-byte length at offset 2 that counts the body alone. A
    // body length of 100 thus means a frame of 106 bytes. Head and body each get the full timeout.
    auto head = read(6, timeout);
    if (!head) return std::nullopt;
    auto body = read(brokertest::get32(head->data() + 2), timeout);
    if (!body) return std::nullopt;
    head->insert(head->end(), body->begin(), body->end());
    return head;
  }

  // Everything up to the end of the stream; the flag says whether the end came in time.
  std::pair<std::vector<uint8_t>, bool> readToEnd(std::chrono::milliseconds timeout = kWait) {
    // fill() returns false both at the end of the stream and at the deadline, and ended_ tells the
    // two apart. Bytes that came before a timeout are returned as well.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (fill(deadline)) {
    }
    return {std::exchange(pending_, {}), ended_};
  }

  // One HTTP response: status line, headers and the Content-Length body.
  struct Response {
    std::string head;
    std::vector<uint8_t> body;
  };
  std::optional<Response> readResponse() {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    const std::string end = "\r\n\r\n";
    size_t at;
    // Searches the whole buffer again after each fill, because the blank line that ends the head
    // may be split across two reads.
    while ((at = std::string(pending_.begin(), pending_.end()).find(end)) == std::string::npos)
      if (!fill(deadline)) return std::nullopt;
    Response r;
    r.head.assign(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(at + end.size()));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(at + end.size()));
    const size_t length = platform::findIgnoringCase(r.head, "Content-Length: ");
    if (length == std::string::npos) return std::nullopt;
    // 16 is the length of "Content-Length: ", and stoul stops at the carriage return after the
    // digits. Part of the body may already be in pending_, and read() uses that first.
    auto body = read(std::stoul(r.head.substr(length + 16)));
    if (!body) return std::nullopt;
    r.body = *body;
    return r;
  }

 private:
  // Waits for data until the deadline and makes at most one recv. False means that nothing was
  // added to pending_. Less than a whole millisecond left counts as a passed deadline, so poll is
  // not called with a zero or negative timeout; a negative one would wait forever.
  bool fill(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || ended_) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    uint8_t buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // A receive error, such as a reset by the server, counts as the end of the stream just like an
    // orderly close.
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    // Counts successful recv calls, not the server's writes: TCP may join several writes into one
    // read, so tests can only demand a minimum.
    ++reads_;
    pending_.insert(pending_.end(), buffer, buffer + n);
    return true;
  }

  int fd_ = -1;
  int error_ = 0;
  // Stays set once the stream has ended, so later fills return at once.
  bool ended_ = false;
  size_t reads_ = 0;
  // Bytes received but not yet handed out. One recv can bring the end of one frame and the start
  // of the next, so all the read functions take from the front of this buffer and leave the rest.
  std::vector<uint8_t> pending_;
};

// Holds the configuration that each test adjusts before starting its server. GoogleTest builds a
// new fixture for every test, so changes to config_ do not leak from one to another.
class BrokerServerTest : public ::testing::Test {
 protected:
  // value() throws if the default settings yield no keys, so no test body runs with unusable ones.
  // The GRID0 text has bars and a line break in it to show that such characters survive the field
  // encoding.
  BrokerServerTest() : keys_(BrokerKeys::fromSettings().value()) {
    config_.answers[100] = ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"Token", "T-100"}, {"GRID0", "a|b|\r\nc|"}});
  }

  std::unique_ptr<BrokerServer> start() {
    auto server = BrokerServer::start(config_);
    // EXPECT, because the ASSERT macros return without a value and so cannot be used in a function
    // that returns one.
    EXPECT_TRUE(server);
    return server;
  }

  std::vector<uint8_t> request(uint16_t action, std::string_view key, std::string_view block = "",
                               const Fields& fields = {{"UserName", "alice"}}) const {
    return brokertest::request2013(action, key, block, fields, keys_.requests);
  }

  // Empty if no whole frame comes in time. A frame with a wrong check byte still gives an answer,
  // with checksVerify false and no fields, so tests can look at the damage.
  std::optional<brokertest::Answer> answerOn(RawClient& client) const {
    auto frame = client.readFrame();
    if (!frame) return std::nullopt;
    return brokertest::readAnswer(*frame, keys_.answers);
  }

  // Declared first: the keys below are read from its default settings, whatever an earlier
  // test of the program left in the strings-table cache.
  testsupport::TempAppBundle app_;
  BrokerKeys keys_;
  BrokerConfig config_;
};

TEST_F(BrokerServerTest, AnswersHeartbeatsOnlyWhenAskedTo) {
  for (bool answerHeartbeats : {true, false}) {
    SCOPED_TRACE(answerHeartbeats);
    config_.answerHeartbeats = answerHeartbeats;
    auto server = start();
    RawClient client(server->port());
    client.send(brokertest::kShortHeartbeat);
    // Sent without waiting for the heartbeat's answer, so the order of the frames that come back
    // tells whether there was one.
    client.send(request(100, "1=1=0=0=0=1.000"));
    auto first = answerOn(client);
    ASSERT_TRUE(first);
    if (answerHeartbeats) {
      // A heartbeat's answer has action 46 and neither key nor block. It has to be read off before
      // the scripted answer can be seen.
      EXPECT_EQ(first->action, 46);
      EXPECT_TRUE(first->key.empty());
      EXPECT_TRUE(first->block.empty());
      EXPECT_TRUE(first->checksVerify);
      first = answerOn(client);
      ASSERT_TRUE(first);
    }
    // Silence is shown by the next frame being the scripted answer.
    EXPECT_EQ(first->action, 100);
  }
}

TEST_F(BrokerServerTest, AnswersFromTheScriptEchoingTheKey) {
  ScriptedAnswer loginFailed = ScriptedAnswer::withFields({{"Token", ""}});
  loginFailed.errorNo = -202008;
  loginFailed.errorMessage = "登录失效";
  config_.answers[20401] = loginFailed;
  auto server = start();
  RawClient client(server->port());

  // The key must come back character for character, including a first number too large for 32
  // bits, a fraction and extra parts after it.
  const std::string key = "140737488355328=7=3=1=0=43200.125=page=2";
  client.send(request(100, key));
  auto answer = answerOn(client);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->action, 100);
  EXPECT_EQ(answer->key, key);
  // Zero marks a body that was not compressed. Compressed answers carry the length before
  // compression here.
  EXPECT_EQ(answer->plainLength, 0u);
  EXPECT_TRUE(answer->checksVerify);
  ASSERT_TRUE(answer->fields);
  const Fields want{{"ErrorNo", "0"}, {"Token", "T-100"}, {"GRID0", "a|b|\r\nc|"}};
  EXPECT_EQ(*answer->fields, want);

  client.send(request(20401, "9=2=0=0=0=1.000", "", {{"LogVolume", "-1"}, {"StartPos", "0"}}));
  answer = answerOn(client);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->action, 20401);
  ASSERT_TRUE(answer->fields);
  // errorNo and errorMessage are written as fields ahead of the scripted ones, so Token comes
  // third although it is the only field in the script.
  const Fields failed{{"ErrorNo", "-202008"}, {"ErrorMessage", "登录失效"}, {"Token", ""}};
  EXPECT_EQ(*answer->fields, failed);

  // An action the script does not name gets the default answer.
  client.send(request(3010, "9=3=0=0=0=1.000"));
  answer = answerOn(client);
  ASSERT_TRUE(answer && answer->fields);
  EXPECT_EQ(answer->action, 3010);
  EXPECT_EQ(*answer->fields, Fields({{"ErrorNo", "0"}}));
}

TEST_F(BrokerServerTest, AnswersActionsFromCodeBuiltOnTheRequest) {
  // An echo with a running number kept in the builder: the same object serves every request.
  config_.answerFrom[700] = [calls = 0](const ReceivedRequest& asked) mutable {
    ScriptedAnswer answer;
    answer.errorNo = 0;
    answer.fields = {{"Echo", asked.field("Name").value_or("?")}, {"Call", std::to_string(++calls)},
                     {"Key", asked.requestKey}};
    return answer;
  };
  // The builder wins over a scripted answer of its action.
  config_.answers[700] = ScriptedAnswer::withFields({{"Scripted", "1"}});
  // The exception must stay inside the server: the connection has to survive it, because the next
  // request uses the same one.
  config_.answerFrom[701] = [](const ReceivedRequest&) -> ScriptedAnswer { throw std::runtime_error("broken"); };
  config_.answerFrom[702] = [](const ReceivedRequest& asked) {
    ScriptedAnswer answer;
    answer.errorNo = -1;
    answer.errorMessage = "拒绝 " + asked.field("Name").value_or("");
    answer.fields = {{"Big", std::string(3000, 'x')}};
    // 3000 equal characters shrink well, so the sealed body is certain to be shorter than
    // plainLength.
    answer.compress = true;
    return answer;
  };
  auto server = start();
  RawClient client(server->port());

  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    const std::string key = "5=" + std::to_string(call) + "=0=0=0=1.000";
    client.send(request(700, key, "", {{"Name", "甲" + std::to_string(call)}}));
    auto answer = answerOn(client);
    ASSERT_TRUE(answer && answer->fields);
    EXPECT_EQ(answer->key, key);
    // The first round gives Echo "甲1" and Call "1", the second "甲2" and "2". The counter would
    // stay at 1 if the server copied the builder afresh for each request.
    EXPECT_EQ(*answer->fields, Fields({{"ErrorNo", "0"}, {"Echo", "甲" + std::to_string(call)},
                                       {"Call", std::to_string(call)}, {"Key", key}}));
  }

  // A builder that throws leaves its request unanswered: the next frame is the next answer.
  client.send(request(701, "5=3=0=0=0=1.000"));
  client.send(request(702, "5=4=0=0=0=1.000", "", {{"Name", "乙"}}));
  auto answer = answerOn(client);
  ASSERT_TRUE(answer && answer->fields);
  EXPECT_EQ(answer->action, 702);
  EXPECT_GT(answer->plainLength, answer->sealed.size());
  ASSERT_EQ(answer->fields->size(), 3u);
  EXPECT_EQ(answer->fields->at(0), Field({"ErrorNo", "-1"}));
  EXPECT_EQ(answer->fields->at(1), Field({"ErrorMessage", "拒绝 乙"}));
  // A request is recorded even when building its answer fails.
  EXPECT_EQ(server->requests(701).size(), 1u);

  // The last setter of an action decides how it is answered.
  server->setAnswer(700, ScriptedAnswer::withFields({{"Scripted", "2"}}));
  client.send(request(700, "5=5=0=0=0=1.000"));
  answer = answerOn(client);
  ASSERT_TRUE(answer && answer->fields);
  EXPECT_EQ(*answer->fields, Fields({{"Scripted", "2"}}));
  server->setAnswerFrom(700, [](const ReceivedRequest&) { return ScriptedAnswer::withFields({{"Built", "3"}}); });
  client.send(request(700, "5=6=0=0=0=1.000"));
  answer = answerOn(client);
  ASSERT_TRUE(answer && answer->fields);
  EXPECT_EQ(*answer->fields, Fields({{"Built", "3"}}));
  // Removed: the default answer again.
  server->removeAnswer(700);
  client.send(request(700, "5=7=0=0=0=1.000"));
  answer = answerOn(client);
  ASSERT_TRUE(answer && answer->fields);
  EXPECT_EQ(*answer->fields, Fields({{"ErrorNo", "0"}}));
}

TEST_F(BrokerServerTest, RecordsEveryRequestExactlyOnce) {
  auto server = start();
  RawClient client(server->port());
  const std::vector<uint8_t> first = request(100, "1=1=0=0=0=1.000", "", {{"A", "1"}, {"B", "2"}});
  const std::vector<uint8_t> second = request(200, "1=2=0=0=0=1.000");
  client.send(first);
  client.send(second);
  // No answer is read in this test, so this wait is what ensures that both requests have been
  // recorded before the list is fetched.
  ASSERT_TRUE(server->waitForRequests(2, kWait));
  const auto records = server->requests();
  ASSERT_EQ(records.size(), 2u);
  // Sequence and connection numbers start at one.
  EXPECT_EQ(records[0].sequence, 1u);
  EXPECT_EQ(records[0].connection, 1u);
  EXPECT_EQ(records[0].transport, Transport::Tcp);
  EXPECT_EQ(records[0].action, 100);
  EXPECT_EQ(records[0].fields, Fields({{"A", "1"}, {"B", "2"}}));
  // raw holds the frame exactly as it was sent, still sealed, next to the decoded fields.
  EXPECT_EQ(records[0].raw, first);
  EXPECT_EQ(records[1].sequence, 2u);
  EXPECT_EQ(records[1].requestKey, "1=2=0=0=0=1.000");
  EXPECT_EQ(records[1].raw, second);
  EXPECT_EQ(server->requests(200).size(), 1u);
  server->clearRequests();
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(BrokerServerTest, HandsOutPassThroughBlocksAndChecksThem) {
  // Each answer to a request hands out the prefix with a running number: PT1, PT2, PT3. The client
  // is expected to send back the latest one with its next request.
  config_.passThrough = PassThrough{bytes("PT"), true};
  auto server = start();
  RawClient client(server->port());

  client.send(request(100, "k=1"));
  auto answer = answerOn(client);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->block, bytes("PT1"));
  // A heartbeat does not use up a number, which is why the next block is PT2 and not PT3.
  client.send(brokertest::kShortHeartbeat);
  answer = answerOn(client);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->block.empty()) << "a heartbeat answer hands out no block";
  client.send(request(100, "k=2", "PT1"));
  answer = answerOn(client);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->block, bytes("PT2"));
  // PT1 is out of date here, as PT2 was handed out last. The request is answered all the same; the
  // mismatch shows only in the record.
  client.send(request(100, "k=3", "PT1"));
  ASSERT_TRUE(answerOn(client));
  EXPECT_EQ(server->lastHandedOutPassThrough(), bytes("PT3"));

  const auto records = server->requests();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_TRUE(records[0].passThroughAsExpected());
  EXPECT_TRUE(records[1].passThroughAsExpected()) << "short heartbeats carry none";
  EXPECT_TRUE(records[2].passThroughAsExpected());
  EXPECT_FALSE(records[3].passThroughAsExpected());
  // The expectation is fixed when the request arrives, so it stays PT2 although this request's own
  // answer handed out PT3.
  EXPECT_EQ(records[3].expectedPassThrough, bytes("PT2"));
}

TEST_F(BrokerServerTest, WritesUnsolicitedFramesWrongKeysAndCompressedBodies) {
  ScriptedAnswer odd = ScriptedAnswer::withFields({{"GRID0", std::string(3000, 'g')}});
  odd.compress = true;
  odd.wrongRequestKey = true;
  UnsolicitedFrame push;
  push.action = 41046;
  push.fields = {{"Msg", "hello"}};
  odd.unsolicited = {push};
  config_.answers[500] = odd;
  auto server = start();
  RawClient client(server->port());

  client.send(request(500, "77=5=0=0=0=10.000"));
  // Unsolicited frames of an answer are written before the answer itself, and with an empty key
  // because they belong to no request.
  auto unsolicited = answerOn(client);
  ASSERT_TRUE(unsolicited && unsolicited->fields);
  EXPECT_EQ(unsolicited->action, 41046);
  EXPECT_TRUE(unsolicited->key.empty());
  EXPECT_EQ(*unsolicited->fields, Fields({{"Msg", "hello"}}));
  auto answer = answerOn(client);
  ASSERT_TRUE(answer && answer->fields);
  EXPECT_EQ(answer->action, 500);
  // The wrong key differs from the request's in its second number only, 6 instead of 5, so it is
  // still well formed but matches no request sent.
  EXPECT_EQ(answer->key, "77=6=0=0=0=10.000");
  EXPECT_GT(answer->plainLength, answer->sealed.size());
  EXPECT_EQ(answer->fields->at(0).value.size(), 3000u);

  // A push to every open connection.
  server->sendUnsolicited(push);
  auto pushed = answerOn(client);
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->action, 41046);
}

TEST_F(BrokerServerTest, DelaysAnswersOnARealTimeTimer) {
  config_.answers[100].delay = 150ms;
  auto server = start();
  RawClient client(server->port());
  // Taken before sending, so the measured time covers the whole delay. Only the lower bound is
  // checked, since a busy machine may add to it.
  const auto sent = std::chrono::steady_clock::now();
  client.send(request(100, "k=1"));
  ASSERT_TRUE(answerOn(client));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 150ms);
}

TEST_F(BrokerServerTest, CommitsEachFault) {
  struct Case {
    const char* why;
    Faults faults;
  };
  const Case cases[] = {
      {"one byte per write", testsupport::faultsWith([](Faults& f) {
         f.oneBytePerWrite = true;
         // Without a pause between writes, TCP could deliver them in one piece and the client
         // would see no split.
         f.writeGap = 5ms;
       })},
      {"split", testsupport::faultsWith([](Faults& f) {
         // Cuts inside the 6-byte head and again three bytes into the body, giving pieces of 3
         // bytes, 6 bytes and the rest.
         f.splitAt = {3, 9};
         f.writeGap = 30ms;
       })},
      {"garbage", testsupport::faultsWith([](Faults& f) { f.garbageBefore = bytes("JUNK"); })},
      {"corrupt check byte", testsupport::faultsWith([](Faults& f) { f.corruptCheckByte = 1; })},
      {"close mid-frame", testsupport::faultsWith([](Faults& f) { f.closeMidFrame = 10; })},
      {"never answer", testsupport::faultsWith([](Faults& f) {
         f.neverAnswer = true;
         // Only the first faulty answer is held back; the request after it is served normally.
         f.times = 1;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    config_.faults = c.faults;
    auto server = start();
    RawClient client(server->port());
    // Heartbeat answers stay clean whatever the faults.
    client.send(brokertest::kShortHeartbeat);
    // Reading this answer completely also empties the stream, so reads counted after readsBefore
    // belong to the faulty answer.
    auto heartbeat = client.readFrame();
    ASSERT_TRUE(heartbeat);
    ASSERT_TRUE(brokertest::readAnswer(*heartbeat, keys_.answers)->checksVerify);
    const size_t readsBefore = client.reads();
    client.send(request(100, "k=1"));

    if (c.faults.closeMidFrame) {
      auto [got, ended] = client.readToEnd();
      EXPECT_TRUE(ended);
      // Exactly the 10 bytes asked for come before the close: the 6-byte head and 4 bytes of body.
      // 0xDD is the first byte of the marker.
      EXPECT_EQ(got.size(), 10u);
      EXPECT_EQ(got[0], 0xDD);
      continue;
    }
    if (c.faults.neverAnswer) {
      // The first request is held for good; the second is answered (the fault applied once).
      client.send(request(100, "k=2"));
      auto answer = answerOn(client);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->key, "k=2");
      EXPECT_EQ(server->requests(100).size(), 2u);
      continue;
    }
    if (!c.faults.garbageBefore.empty()) {
      // readFrame() does not look for a marker, so the junk must be taken off first or it would be
      // read as the head.
      EXPECT_EQ(client.read(4), bytes("JUNK"));
    }
    auto frame = client.readFrame();
    ASSERT_TRUE(frame);
    auto answer = brokertest::readAnswer(*frame, keys_.answers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->key, "k=1");
    EXPECT_EQ(answer->checksVerify, !c.faults.corruptCheckByte);
    // With a bad check byte the key can still be read, but the fields are withheld.
    EXPECT_EQ(answer->fields.has_value(), !c.faults.corruptCheckByte);
    if (c.faults.oneBytePerWrite || !c.faults.splitAt.empty()) {
      EXPECT_GE(client.reads() - readsBefore, 2u);
    }
  }
}

TEST_F(BrokerServerTest, AnnouncesALongerFrameThanItSends) {
  // One byte less than 64 MiB, or 67108863. Only the announced length is changed, not the number
  // of bytes written.
  config_.faults.announceBodyBytes = 64u * 1024 * 1024 - 1;
  auto server = start();
  RawClient client(server->port());
  client.send(brokertest::kShortHeartbeat);
  ASSERT_TRUE(client.readFrame());  // heartbeat answers stay clean
  client.send(request(100, "k=1"));
  auto head = client.read(6);
  ASSERT_TRUE(head);
  EXPECT_EQ(brokertest::get32(head->data() + 2), 64u * 1024 * 1024 - 1);
  // The answer's own body follows, then nothing more: the frame never ends.
  auto [rest, ended] = client.readToEnd(200ms);
  // The connection must stay open, so that a reader is left waiting for the missing bytes instead
  // of seeing an end of stream.
  EXPECT_FALSE(ended);
  EXPECT_FALSE(rest.empty());
  EXPECT_LT(rest.size(), 1024u);
}

TEST_F(BrokerServerTest, WritesPacedPiecesOnlyAsTheTestAllows) {
  config_.faults.pacedPieceBytes = 5;
  auto server = start();
  RawClient client(server->port());
  client.send(request(100, "k=1"));
  // Makes sure that the request has arrived; otherwise the silence checked next could simply mean
  // that the server had not seen it yet.
  ASSERT_TRUE(server->waitForRequests(1, kWait));
  EXPECT_FALSE(client.read(1, 100ms)) << "nothing before the first piece is allowed";
  server->allowPieces(2);
  // Two pieces of 5 bytes make 10, enough to hold the 6-byte head with the length.
  auto frame = client.read(10);
  ASSERT_TRUE(frame);
  EXPECT_FALSE(client.read(1, 100ms)) << "no more than two pieces";
  server->allowPieces(1000);
  // The whole frame is 6 bytes plus the body length, less the 10 already read. A body of 100 bytes
  // would leave 96.
  auto rest = client.read(6 + brokertest::get32(frame->data() + 2) - frame->size());
  ASSERT_TRUE(rest);
  frame->insert(frame->end(), rest->begin(), rest->end());
  const auto answer = brokertest::readAnswer(*frame, keys_.answers);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->key, "k=1");
  EXPECT_TRUE(answer->checksVerify);
}

TEST_F(BrokerServerTest, KeepsTheLatestRequestsOnly) {
  config_.defaultAnswer = std::nullopt;  // recorded, not answered
  BrokerState state(config_, keys_);
  // Goes 50 past the limit, so the oldest 50 records have to make room.
  const size_t total = BrokerState::kMaxRecords + 50;
  for (size_t i = 0; i < total; ++i) {
    ReceivedRequest request;
    request.action = static_cast<uint16_t>(1000 + i % 7);
    request.body = BodyStatus::Absent;
    state.take(std::move(request));
  }
  const std::vector<ReceivedRequest> kept = state.requests();
  ASSERT_EQ(kept.size(), BrokerState::kMaxRecords);
  // Numbering goes on while old records are dropped: 1 to 50 are gone, and 51 is the oldest one
  // kept.
  EXPECT_EQ(kept.front().sequence, 51u);
  EXPECT_EQ(kept.back().sequence, total);
  EXPECT_EQ(state.droppedRecords(), 50u);
  // The count includes dropped records. Waiting for a total above the limit can therefore still
  // succeed, although fewer records are held.
  EXPECT_EQ(state.recordedRequests(), total);
  EXPECT_TRUE(state.waitForRecorded(total, 0ms));
  EXPECT_FALSE(state.waitForRecorded(total + 1, 0ms));
  state.clearRequests();
  // Clearing resets the count too, so a later wait counts from zero.
  EXPECT_EQ(state.recordedRequests(), 0u);
}

TEST_F(BrokerServerTest, ABalancerAnswersTheBalancingRequestFromItsLists) {
  BalancerAnswer lists;
  lists.serverHQ = loopbackAddresses({7001});
  lists.serverJY = loopbackAddresses({7002, 7003});
  lists.serverMr = "lb:1&lb:2";
  lists.beginDate = "20240102";
  lists.updateAddr = "http://update";
  lists.errorMessage = "tips";
  BalancerAnswer refused;
  // A refusal is sent under an action of its own with the error number alone; the configured
  // address list is left out.
  refused.refuse = true;
  refused.errorNo = -5;
  refused.serverJY = "ignored:1";
  BalancerAnswer failed = lists;
  // A negative error number by itself is no refusal: the lists are still sent, under the usual
  // action.
  failed.errorNo = -1;
  // "ErrorNo" first, then only the texts configured, in their order.
  const auto listFields = [](const char* errorNo) {
    return Fields{{"ErrorNo", errorNo},
                  {"ErrorMessage", "tips"},
                  {"ServerHQ", "127.0.0.1:7001"},
                  {"ServerJY", "127.0.0.1:7002&127.0.0.1:7003"},
                  {"ServerMr", "lb:1&lb:2"},
                  {"BeginDate", "20240102"},
                  {"UpdateAddr", "http://update"}};
  };
  struct Case {
    const char* why;
    BalancerAnswer balancer;
    uint16_t wantAction;
    Fields wantFields;
  };
  const Case cases[] = {
      {"lists", lists, kBalanceAction, listFields("0")},
      {"refused", refused, kBalanceRefusedAction, {{"ErrorNo", "-5"}}},
      {"negative error number", failed, kBalanceAction, listFields("-1")},
  };
  config_.kind = 8;
  // Present in every case to show that the balancer takes precedence over a scripted answer for
  // the same action.
  config_.answers[kBalanceAction] = ScriptedAnswer::withFields({{"Scripted", "1"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    config_.balancer = c.balancer;
    auto server = start();
    RawClient client(server->port());
    client.send(request(kBalanceAction, "", "", {{"type", "1"}, {"Version", "1.0"}}));
    auto answer = answerOn(client);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->action, c.wantAction);
    EXPECT_EQ(answer->fields, c.wantFields);
    // Other actions are served from the script as usual.
    client.send(request(100, "k=1"));
    auto other = answerOn(client);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->action, 100);
    EXPECT_EQ(server->requests(kBalanceAction).size(), 1u);
  }

  // Switched off while running, the script answers action 2 again.
  auto server = start();
  // config_ still holds the balancer of the last case, so the server starts with one and loses it
  // here.
  server->setBalancer(std::nullopt);
  RawClient client(server->port());
  client.send(request(kBalanceAction, ""));
  auto scripted = answerOn(client);
  ASSERT_TRUE(scripted);
  EXPECT_EQ(scripted->fields, Fields({{"Scripted", "1"}}));
}

TEST_F(BrokerServerTest, FaultsApplyAsOftenAsAsked) {
  config_.faults.garbageBefore = bytes("XY");
  config_.faults.times = 1;
  auto server = start();
  RawClient client(server->port());
  client.send(request(100, "k=1"));
  // The junk comes before the first answer only. If it came again, the second readFrame would take
  // its head from the wrong bytes and the key would not match.
  EXPECT_EQ(client.read(2), bytes("XY"));
  ASSERT_TRUE(answerOn(client));
  client.send(request(100, "k=2"));
  auto clean = answerOn(client);
  ASSERT_TRUE(clean);
  EXPECT_EQ(clean->key, "k=2");
}

TEST_F(BrokerServerTest, RefusesConnectionsAsConfigured) {
  // The server object starts and reports a port, but nothing accepts connections there.
  config_.refusal = Refusal::NotListening;
  auto server = start();
  {
    RawClient refused(server->port());
    EXPECT_FALSE(refused.connected());
    EXPECT_EQ(refused.connectError(), ECONNREFUSED);
  }
  // Here connecting succeeds and the close follows, so the client gets an end of stream where the
  // previous case gave it a connect error.
  server->setRefusal(Refusal::CloseAtOnce);
  {
    RawClient closed(server->port());
    ASSERT_TRUE(closed.connected());
    closed.send(brokertest::kShortHeartbeat);
    auto [got, ended] = closed.readToEnd();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(got.empty());
  }
  server->setRefusal(Refusal::None);
  RawClient served(server->port());
  served.send(request(100, "k=1"));
  ASSERT_TRUE(answerOn(served));
  // Only the connection closed at once is counted as refused, since the earlier attempt never
  // reached the server. The heartbeat sent on the closed connection is not recorded either.
  EXPECT_EQ(server->stats().connectionsRefused, 1u);
  EXPECT_EQ(server->stats().connectionsServed, 1u);
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(BrokerServerTest, AnswersHttpPosts) {
  // Switched off so that the heartbeat posted below gets a response without a packet in it.
  config_.answerHeartbeats = false;
  auto server = start();
  RawClient client(server->port());
  const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
  // Sends head and packet separately, so the server has to go by Content-Length to find the end of
  // the body.
  auto post = [&](const std::vector<uint8_t>& packet) {
    client.send("POST / HTTP/1.1\r\nContent-Length: " + std::to_string(packet.size()) +
                "\r\nContent-Type: application/octet-stream\r\nAccept: application/octet-stream, */*\r\n"
                "X-Online-Host: " +
                url +
                "\r\nUser-Agent: Nolia6230i/2.0 (03.25) Profile/MIDP-2.0 "
                "Configuration/CLDC-1.1\r\nConnection: Keep-Alive\r\nHost: " +
                url + "\r\n\r\n");
    client.send(packet);
    return client.readResponse();
  };

  auto response = post(request(100, "h=1"));
  ASSERT_TRUE(response);
  EXPECT_TRUE(platform::hasPrefix(response->head, "HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(platform::containsIgnoringCase(response->head, "Content-Type: application/octet-stream"));
  auto answer = brokertest::readAnswer(response->body, keys_.answers);
  ASSERT_TRUE(answer && answer->fields);
  EXPECT_EQ(answer->key, "h=1");
  EXPECT_TRUE(answer->checksVerify);

  // Kept alive: a second packet on the same connection; an unanswered heartbeat gets an
  // empty body.
  response = post(brokertest::kShortHeartbeat);
  ASSERT_TRUE(response);
  EXPECT_TRUE(platform::hasPrefix(response->head, "HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(response->body.empty());

  const auto records = server->requests();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].transport, Transport::HttpPost);
  EXPECT_EQ(records[0].httpTarget, "/");
  // Headers are looked up without regard to case; this one was sent as X-Online-Host.
  EXPECT_EQ(records[0].httpHeader("x-online-host"), url);
  EXPECT_EQ(records[0].httpHeader("User-Agent"), "Nolia6230i/2.0 (03.25) Profile/MIDP-2.0 Configuration/CLDC-1.1");
  EXPECT_EQ(records[0].connection, records[1].connection);
  EXPECT_TRUE(records[1].shortHeartbeat);

  // Other methods are turned down with a complete response, including a Content-Length, without
  // which readResponse() would return nothing.
  client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  response = client.readResponse();
  ASSERT_TRUE(response);
  EXPECT_TRUE(platform::hasPrefix(response->head, "HTTP/1.1 405 "));
}

TEST_F(BrokerServerTest, CutsHttpAnswersShortToo) {
  config_.faults.closeMidFrame = 10;
  auto server = start();
  RawClient client(server->port());
  const std::vector<uint8_t> packet = request(100, "h=1");
  client.send("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(packet.size()) + "\r\n\r\n");
  client.send(packet);
  auto [got, ended] = client.readToEnd();
  EXPECT_TRUE(ended);
  const std::string text(got.begin(), got.end());
  const size_t bodyStart = text.find("\r\n\r\n");
  ASSERT_NE(bodyStart, std::string::npos);
  EXPECT_TRUE(platform::hasPrefix(text, "HTTP/1.1 200 OK\r\n"));
  // The fault counts bytes of the packet and not of the HTTP head, so the head arrives whole and
  // the body stops after ten bytes.
  EXPECT_EQ(got.size() - (bodyStart + 4), 10u) << "the head announces the whole answer, ten bytes of it come";
}

TEST_F(BrokerServerTest, DoesNotAnswerUnreadableRequests) {
  auto server = start();
  RawClient client(server->port());
  std::vector<uint8_t> damaged = request(100, "bad=1");
  // Flips one bit near the end of the frame. The part with the key stays intact, so the record can
  // still name the request although its body fails the check.
  damaged[damaged.size() - 5] ^= 0x01;
  client.send(damaged);
  client.send(request(100, "good=1"));
  // The first frame to arrive answers the second request, which shows both that the damaged one
  // got no answer and that the connection stayed in step.
  auto answer = answerOn(client);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->key, "good=1");
  const auto records = server->requests();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].body, BodyStatus::CheckFailed);
  EXPECT_EQ(records[0].requestKey, "bad=1");
}

TEST_F(BrokerServerTest, DropsAConnectionThatAnnouncesAnOversizedFrame) {
  auto server = start();
  RawClient client(server->port());
  // Two stray bytes, then a marker and a length that is 2147483647 when read low byte first. The
  // server must close at the announcement instead of waiting for the body.
  client.send(std::vector<uint8_t>{'#', '#', 0xDD, 0x07, 0xFF, 0xFF, 0xFF, 0x7F});
  auto [got, ended] = client.readToEnd();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(got.empty());
  // Only the two '#' before the marker count as discarded.
  EXPECT_EQ(server->stats().discardedBytes, 2u);
}

TEST_F(BrokerServerTest, StopsByItselfWhenIdle) {
  config_.idleLimit = 100ms;
  auto server = start();
  EXPECT_TRUE(server->waitForStop(kWait));
  EXPECT_FALSE(server->running());
  RawClient late(server->port());
  EXPECT_FALSE(late.connected());
  // Stopping a server that has already stopped by itself must be harmless.
  server->stop();
}

TEST_F(BrokerServerTest, SpeaksProtocol2011) {
  config_.kind = 0;
  config_.protocol = 2011;
  auto server = start();
  RawClient client(server->port());
  client.send(brokertest::request2011(100, {""}, keys_.plainRequests));
  // The head in this protocol is 8 bytes: a marker of four characters and a 4-byte length.
  auto head = client.read(8);
  ASSERT_TRUE(head);
  EXPECT_EQ(std::string(head->begin(), head->begin() + 4), "2003");
  auto body = client.read(brokertest::get32(head->data() + 4));
  ASSERT_TRUE(body);
  const std::vector<uint8_t> record = convertPlain(*body, keys_.plainAnswers);
  // The converted record starts with the 2-byte action, and its fields begin at offset 12.
  EXPECT_EQ(brokertest::get16(record.data()), 100u);
  auto fields = brokertest::readFields(std::span(record).subspan(12));
  ASSERT_TRUE(fields);
  // Field 0 is the scripted ErrorNo, so Token is at index 1.
  EXPECT_EQ(fields->at(1), Field({"Token", "T-100"}));
  ASSERT_TRUE(server->waitForRequests(1, kWait));
  // The single empty item sent is recorded as one field with empty name and value, not as an empty
  // list.
  EXPECT_EQ(server->requests()[0].fields, Fields({{"", ""}}));
}

TEST_F(BrokerServerTest, ServesConnectionsInParallel) {
  auto server = start();
  constexpr int kClients = 4;
  constexpr int kEach = 5;
  std::vector<std::thread> threads;
  // Atomic because all the client threads add to it.
  std::atomic<int> matched{0};
  for (int c = 0; c < kClients; ++c) {
    // c is captured by value since the loop changes it while threads run. The rest is captured by
    // reference and stays valid because the threads are joined before the test ends.
    threads.emplace_back([&, c] {
      RawClient client(server->port());
      for (int i = 0; i < kEach; ++i) {
        // Client 2's fourth request has the key "2=3". No two requests share a key, so an answer
        // sent to the wrong connection would not be counted.
        const std::string key = std::to_string(c) + "=" + std::to_string(i);
        client.send(request(100, key));
        auto answer = answerOn(client);
        if (answer && answer->key == key) ++matched;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(matched, kClients * kEach);
  EXPECT_EQ(server->requests().size(), static_cast<size_t>(kClients * kEach));
  EXPECT_EQ(server->stats().connectionsServed, static_cast<uint64_t>(kClients));
}

TEST_F(BrokerServerTest, StartFailsCleanly) {
  // Neither of the two protocols used in these tests, so start() returns nothing.
  config_.protocol = 2012;
  EXPECT_FALSE(BrokerServer::start(config_));
  config_.protocol = 2013;
  BrokerKeys badKeys = keys_;
  // Positions index a 32-digit key, so 32 is the first value outside it. Keys given in the
  // configuration are checked just like those read from the settings.
  badKeys.answers.positions[3] = 32;
  config_.keys = badKeys;
  EXPECT_FALSE(BrokerServer::start(config_)) << "a key position outside the key";
  // Good keys again, so the taken port is the only reason left for the last start to fail. The
  // first server must stay alive to hold it.
  config_.keys = keys_;
  auto first = start();
  config_.port = first->port();
  EXPECT_FALSE(BrokerServer::start(config_)) << "the port is taken";
}

}  // namespace
}  // namespace brokersim
