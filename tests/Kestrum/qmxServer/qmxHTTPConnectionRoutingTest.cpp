// Routing of the local HTTP connections, driven through a real local server on loopback
// with simulated broker servers behind the channels, and, for what a page cannot reach
// directly (the request counter), through the routing operation of a detached connection.
#include "Kestrum/qmxServer/qmxHTTPConnection.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPConfig.h"
#include "Kestrum/qmxServer/qmxHTTPData.h"
#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHttpFileDownload.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"
#include "Kestrum/qmxSocket/qmxNetStatus.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/FileUtil.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Text.h"
#include "platform/net/AsyncSocket.h"
#include "platform/security/Base64.h"
#include "tests/support/BrokerRoad.h"
#include "tests/support/LocalHttpClient.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebSiteFiles.h"
#include "tools/broker-sim/BrokerServer.h"
#include "tools/broker-sim/FileService.h"

namespace {

using nlohmann::json;
using platform::Dictionary;
using platform::Value;

using PageReply = testsupport::LocalHttpClient::Reply;

// Exceptions are switched off, so a body that is no JSON gives a discarded value, for which
// is_object() is false, instead of throwing out of the test.
json objectOf(const PageReply& reply) { return json::parse(reply.body, nullptr, false); }

// Sends the request on a fresh connection from a helper thread; nothing when no reply came.
std::future<std::optional<PageReply>> sendAsync(uint16_t port, std::string request, bool head) {
  // The request is moved into the task, so it does not depend on the caller's string. A future
  // from std::async also waits in its destructor, so letting one go unread still blocks until the
  // task ends.
  return std::async(std::launch::async, [port, request = std::move(request), head] {
    testsupport::LocalHttpClient client(port);
    // The head flag goes to the reader because a HEAD reply may announce a length without sending
    // a body.
    return client.send(request) ? client.readReply(head) : std::nullopt;
  });
}

// Every field value of a request whose name is some letter case of `name`.
std::vector<std::string> fieldsNamed(const brokersim::ReceivedRequest& request, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& field : request.fields) {
    if (platform::equalsIgnoringCase(field.name, name)) values.push_back(field.value);
  }
  // Repeated fields keep their order, and a name that does not occur gives an empty list.
  return values;
}

// Puts two simulated brokers behind the address lists, of kind 2 for trading and kind 4 for news,
// and sends page requests to the local server's port. Tests tell the route of a request by which
// of the two recorded it.
class qmxHTTPConnectionRoutingTest : public testsupport::BrokerRoad {
 protected:
  void SetUp() override {
    BrokerRoad::SetUp();
    // The routes below read back what they store: nothing saved earlier may answer too.
    qmxHTTPData::freeShareInstance();
    trading_ = brokersim::BrokerServer::start(brokerConfig(2));
    news_ = brokersim::BrokerServer::start(brokerConfig(4));
    // A fatal check, since both pointers are dereferenced just below.
    ASSERT_TRUE(trading_ && news_);
    auto lists = QMXServerListDeal::initShareClass();
    lists->SetAddressInfo(2, address(*trading_));
    lists->SetAddressInfo(4, address(*news_));
    // The addresses are entered before the local server is asked for, so they are in place by the
    // time a page can send its first request.
    port_ = qmxlocalHTTPServer::getShareInstance(2)->port();
    ASSERT_NE(port_, 0);
    // A Set-Cookie value carries attributes after the first ";", and a client sends back just the
    // name and value in front of it.
    cookie_ = platform::split(qmxRequestSigner::setCookieValue(), ";")[0];
  }

  void TearDown() override {
    qmxHTTPData::freeShareInstance();
    // These globals are changed by some of the tests below and would otherwise carry over to the
    // next one.
    g_bEncodeHttp = true;
    g_nSkinType = 0;
    BrokerRoad::TearDown();
  }

  static brokersim::BrokerConfig brokerConfig(int kind) {
    brokersim::BrokerConfig config;
    config.kind = kind;
    return config;
  }

  std::string requestText(const std::string& method, const std::string& target, const std::string& body) const {
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\nCookie: " + cookie_ + "\r\n";
    // The length is announced for a POST alone, and also when the body is empty, so the server
    // knows it need not wait for more.
    if (method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return request + "\r\n" + body;
  }

  // A page request with the page cookie; the main queue is served while it waits, since
  // server answers reach the connection there.
  PageReply page(const std::string& method, const std::string& target, const std::string& body = "") {
    // The socket work has to run on another thread. If this thread blocked on the reply, the main
    // queue would stand still and a broker's answer could not reach the connection.
    auto reply = sendAsync(port_, requestText(method, target, body), method == "HEAD");
    // Waiting for zero seconds just asks whether the reply is there, so the main queue keeps being
    // served between the checks.
    serveUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0, 12);
    // A request without a reply becomes an empty one, so the caller's checks on status or body
    // fail instead of reading a missing value.
    return reply.get().value_or(PageReply());
  }

  testsupport::LocalServerEnvironment servers_{app_};
  std::unique_ptr<brokersim::BrokerServer> trading_;
  std::unique_ptr<brokersim::BrokerServer> news_;
  uint16_t port_ = 0;
  std::string cookie_;
};

TEST_F(qmxHTTPConnectionRoutingTest, EachRouteAnswersThePage) {
  struct Case {
    const char* why;
    const char* method;
    const char* target;
    const char* body;
    int wantStatus;
    json want;  // a JSON object: its keys must be in the reply with these values; else the body
    bool exact = true;
  };
  // In order: later rows read what earlier rows stored.
  const Case cases[] = {
      {"local value echoes the page's empty text", "GET", "/ReqLocal?mobilecode=", "", 200, {{"MOBILECODE", ""}}},
      {"softtodo without the host hook fails but stores", "POST", "/reqsofttodo?a=1", "b=2", 200, {{"ERRORNO", "-1"}}},
      {"stored values are answered upper-cased", "GET", "/reqlocal?a=&B=", "", 200, {{"A", "1"}, {"B", "2"}}},
      {"savemap takes the query and the raw body", "POST", "/reqsavemap?m=1", "n=%41", 200, {{"ERRORNO", "1"}}},
      {"readmap answers every saved key", "GET", "/reqreadmap", "", 200, {{"M", "1"}, {"N", "%41"}}},
      {"savefile", "POST", "/reqsavefile?name=notes/x.txt", "hello", 200, {{"ERRORNO", "1"}}},
      {"readfile gives the saved bytes", "GET", "/reqreadfile?name=notes/x.txt", "", 200, "hello"},
      {"readfile of a missing file is empty, never 404", "GET", "/reqreadfile?name=none.txt", "", 200, ""},
      {"loadfile without path or url", "GET", "/reqloadfile?x=1", "", 200, {{"ERRORNO", "-1"}}},
      {"signature without the host hook", "GET", "/reqsignature?a=", "", 200, {{"ERRORNO", "-1"}}},
      {"forwarded request answered by the server", "POST", "/reqxml?Action=1004", "Code=600000", 200,
       {{"ERRORNO", "0"}, {"ACTION", "1004"}}, false},
      {"forwarded request without Action", "POST", "/reqxml?Code=1", "", 200,
       {{"ERRORNO", "-100"}, {"ERRORMESSAGE", "Action功能号不能为空!!"}}},
  };
  // The rows build on each other. The softtodo row answers -1 but stores a=1 from the query and
  // b=2 from the body, and the next row gets them back as A and B. The savemap row keeps "%41"
  // from the body undecoded, and the readmap row finds it under N.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const PageReply reply = page(c.method, c.target, c.body);
    EXPECT_EQ(reply.status(), c.wantStatus);
    if (c.want.is_object()) {
      const json got = objectOf(reply);
      ASSERT_TRUE(got.is_object()) << reply.body;
      // An exact row allows no further keys. The forwarded row is not exact, because the broker's
      // answer may bring fields of its own along.
      if (c.exact) {
        EXPECT_EQ(got, c.want);
      }
      // A key that is missing reads as JSON null, which differs from the expected text, and the
      // failure names the key.
      for (const auto& [key, value] : c.want.items()) EXPECT_EQ(got.value(key, json()), value) << key;
      EXPECT_EQ(reply.field("content-type"), "application/json;charset=utf-8");
      EXPECT_EQ(reply.field("cache-control"), "no-cache");
    } else if (c.want.is_string()) {
      EXPECT_EQ(reply.body, c.want.get<std::string>());
      // File contents go out under a wildcard type, unlike the JSON answers of the other routes.
      EXPECT_EQ(reply.field("content-type"), "*/*;charset=utf-8");
    }
  }
}

TEST_F(qmxHTTPConnectionRoutingTest, HostHooksDecideSofttodoAndSignature) {
  auto& registry = platform::MethodRegistry::shared();
  // Both methods are registered under the class name and not on an instance, so the shared data
  // object has them whichever instance is current.
  registry.addMethod(qmxHTTPData::staticClassName(), "setlocalValueExten:",
                     [](platform::Object&, const std::any&, const std::any&) { return std::any(Value("ok")); });
  registry.addMethod(qmxHTTPData::staticClassName(), "qmxHttpGetSignatureData:",
                     [](platform::Object&, const std::any& values, const std::any&) {
                       Dictionary signature;
                       // The description of the received values is packed into the signature,
                       // which makes the hook's input visible in the page's reply.
                       signature.set("SIGN", Value("s:" + platform::anyValue(values).description()));
                       return std::any(Value(signature));
                     });
  // This has to come first: it stores a=1, and the signature request then sends an empty a for the
  // stored value to fill.
  EXPECT_EQ(objectOf(page("POST", "/reqsofttodo?a=1", "")), (json{{"ERRORNO", "1"}}));
  const json signature = objectOf(page("GET", "/reqsignature?a="));
  // The registry is shared by the whole process. Removing the methods before the fatal check below
  // means that a failure there cannot leave them registered for other tests.
  registry.removeMethod(qmxHTTPData::staticClassName(), "setlocalValueExten:");
  registry.removeMethod(qmxHTTPData::staticClassName(), "qmxHttpGetSignatureData:");
  // The hook saw the answered keys: the value /reqsofttodo stored.
  ASSERT_TRUE(signature.contains("SIGN")) << signature.dump();
  EXPECT_NE(signature["SIGN"].get<std::string>().find("A = 1"), std::string::npos) << signature.dump();
}

TEST_F(qmxHTTPConnectionRoutingTest, AForwardedRequestGoesToTheChannelOfItsLinkType) {
  struct Case {
    const char* why;
    const char* target;
    const char* body;
    int wantKind;
    std::vector<std::pair<std::string, std::string>> wantFields;
  };
  const Case cases[] = {
      {"query link type 1: trading", "/reqxml?Action=1004&ReqLinkType=1", "", 2, {{"ReqLinkType", "1"}}},
      {"no link type anywhere: the default 1", "/reqxml?Action=1004", "", 2, {{"qmxreqfrom", "ios.webview"}}},
      {"body link type when the query has none", "/reqxml?Action=1004", "ReqLinkType=2", 4, {}},
      {"binary without link type: news, and 2 is sent", "/reqbinary?Action=1004", "", 4, {{"ReqLinkType", "2"}}},
      {"binary never takes the body's link type", "/reqbinary?Action=1004", "ReqLinkType=1", 4, {}},
      {"the body wins over the query", "/reqxml?Action=1004&Code=1", "Code=2", 2, {{"Code", "2"}}},
      {"a page's own Reqno in any case is replaced", "/reqxml?Action=1004&Reqno=a&REQNO=b", "reqno=c", 2, {}},
  };
  // Link type 1 leads to the trading broker and 2 to the news broker. With "/reqxml" a type in the
  // body counts when the query has none, while "/reqbinary" goes to news even if the body says 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Both logs are emptied for each row, so the counts below belong to this request alone.
    trading_->clearRequests();
    news_->clearRequests();
    const PageReply reply = page("POST", c.target, c.body);
    // Only an answer matched by its key reaches the page.
    EXPECT_EQ(objectOf(reply).value("ERRORNO", json()), "0") << reply.body;
    auto& to = c.wantKind == 2 ? trading_ : news_;
    auto& other = c.wantKind == 2 ? news_ : trading_;
    ASSERT_EQ(to->requests(1004).size(), 1u);
    // The other broker is checked as well, since a request sent to both would otherwise pass.
    EXPECT_TRUE(other->requests(1004).empty());
    const brokersim::ReceivedRequest sent = to->requests(1004)[0];
    for (const auto& [name, value] : c.wantFields) EXPECT_EQ(sent.field(name), value) << name;
    // The key is the connection's own: its first request on this connection.
    EXPECT_EQ(qmxGetReqno(sent.requestKey), 1);
    // The key holds a second part besides the request number, and it must be set for an answer to
    // find its way back to this connection.
    EXPECT_NE(qmxGetIphoneKey(sent.requestKey), 0);
    // The page may send the field in several spellings, in query and body. Whatever is left of
    // them at the broker must hold the connection's own key, otherwise the answer would be matched
    // to the wrong request.
    for (const std::string& value : fieldsNamed(sent, "reqno")) EXPECT_EQ(value, sent.requestKey);
  }
}

TEST_F(qmxHTTPConnectionRoutingTest, ASilentServerGivesThePageTheTimeOutError) {
  brokersim::ScriptedAnswer silent;
  silent.silent = true;
  trading_->setAnswer(1004, silent);
  // The request is sent without page(), because the test must act while the reply is still
  // outstanding.
  auto reply = sendAsync(port_, requestText("POST", "/reqxml?Action=1004", ""), false);
  // The clock may move once the broker has the request. Moved earlier, the time could pass before
  // the request began to wait, and the time-out would not come when expected.
  ASSERT_TRUE(serveUntil([&] { return !trading_->requests(1004).empty(); }));
  clock_.advance(29);
  // The clock is the test's own, so this short real wait is there to give a reply that comes too
  // early the chance to show itself.
  EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // One more step makes 30, which is the limit at which the page gets its error.
  clock_.advance(1);
  serveUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0, 12);
  const std::optional<PageReply> got = reply.get();
  ASSERT_TRUE(got);
  // The message is empty here, unlike the other -100 answer, which tells that the Action is
  // missing.
  EXPECT_EQ(objectOf(*got), (json{{"ERRORNO", "-100"}, {"ERRORMESSAGE", ""}}));
}

// Answers come on the main thread and end their request there; the requests pipelined
// behind them are still served one at a time, in order, each with its own answer.
TEST_F(qmxHTTPConnectionRoutingTest, PipelinedChannelAndLocalCommandsKeepTheirOrder) {
  // Each action has its own mark, so an answer given to the wrong request shows up in the page's
  // reply.
  trading_->setAnswer(1004, brokersim::ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"Mark", "first"}}));
  trading_->setAnswer(1005, brokersim::ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"Mark", "second"}}));
  std::string burst;
  std::vector<json> expected;
  // In each group of four, one request goes out as 1004, one as 1005, and two are answered
  // locally. The 24 requests thus make 12 for the broker and 12 local ones, and local answers
  // stand ready while earlier channel answers are still on their way.
  for (int i = 0; i < 24; ++i) {
    switch (i % 4) {
      case 0:
        burst += requestText("GET", "/reqxml?Action=1004", "");
        expected.push_back({{"MARK", "first"}});
        break;
      case 1:
        burst += requestText("POST", "/reqxml?Action=1005", "Code=1");
        expected.push_back({{"MARK", "second"}});
        break;
      default:
        // Name and value carry the index, so a swapped or repeated local answer does not match:
        // request 2 must give M2 with "2".
        burst += requestText("GET", "/reqlocal?m" + std::to_string(i) + "=" + std::to_string(i), "");
        expected.push_back({{"M" + std::to_string(i), std::to_string(i)}});
        break;
    }
  }
  // The whole burst goes out on one connection before the first reply is read. This runs on a
  // helper thread so that the main queue can be served meanwhile.
  auto replies = std::async(std::launch::async, [this, burst, count = expected.size()] {
    std::vector<PageReply> got;
    testsupport::LocalHttpClient client(port_);
    if (!client.send(burst)) return got;
    while (got.size() < count) {
      auto reply = client.readReply();
      // A missing reply ends the reading, and the size check afterwards reports how many came.
      if (!reply) break;
      got.push_back(std::move(*reply));
    }
    return got;
  });
  ASSERT_TRUE(serveUntil([&] { return replies.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0, 12));
  const std::vector<PageReply> got = replies.get();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].status(), 200);
    const json answer = objectOf(got[i]);
    for (const auto& [key, value] : expected[i].items()) EXPECT_EQ(answer.value(key, json()), value) << got[i].body;
  }
  // Six requests of each action arrived, so none was dropped or sent twice on the way.
  EXPECT_EQ(trading_->requests(1004).size() + trading_->requests(1005).size(), 12u);
}

// Reports whether the network thread is free: a loopback connect made through it completes.
class NetworkProbe : public platform::AsyncSocketDelegate, public std::enable_shared_from_this<NetworkProbe> {
 public:
  static std::shared_ptr<NetworkProbe> create() {
    auto probe = std::make_shared<NetworkProbe>();
    probe->listener_ = platform::AsyncSocket::create();
    // Port 0 lets the system pick a free one, which connectsWithin() then asks the listener for.
    // If listening fails the result is null, so callers must check it.
    if (probe->listener_->acceptOnLoopback(0) != platform::SocketError::None) return nullptr;
    return probe;
  }
  // Never waits for the network thread itself, only for the report (at most `seconds`).
  bool connectsWithin(double seconds) {
    std::future<void> connected;
    {
      // A promise can be fulfilled once, so each attempt gets a new one. The lock is needed
      // because socketDidConnect() uses the same member on another queue, and the future is taken
      // before connecting so that a quick report is not lost.
      std::lock_guard lock(mutex_);
      connected_ = std::promise<void>();
      connected = connected_.get_future();
    }
    // The socket gets a weak pointer to its delegate, and shared_from_this() requires that the
    // probe is owned by a shared_ptr, as create() provides. The local variable keeps the client
    // alive during the wait below.
    auto client = platform::AsyncSocket::create(std::weak_ptr<platform::AsyncSocketDelegate>(shared_from_this()), queue_);
    client->connectToHost("127.0.0.1", listener_->localPort());
    return connected.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
  }
  void socketDidConnect(const std::shared_ptr<platform::AsyncSocket>& /*socket*/, const std::string& /*host*/,
                        uint16_t /*port*/) override {
    std::lock_guard lock(mutex_);
    connected_.set_value();
  }

 private:
  std::shared_ptr<platform::AsyncSocket> listener_;
  // Reports arrive on a queue of the probe's own, so they do not depend on the main queue being
  // served while a test waits.
  std::shared_ptr<platform::DispatchQueue> queue_ = platform::DispatchQueue::serial("probe");
  std::mutex mutex_;
  std::promise<void> connected_;
};

// A request that reaches the connection on the network thread is sent from there only when
// the send cannot wait; through a proxy (it waits for the exchange's answer) or with a
// host's header hook (it may do anything) the send leaves the network thread free.
TEST_F(qmxHTTPConnectionRoutingTest, ASendThatMayWaitLeavesTheNetworkThreadFree) {
  auto probe = NetworkProbe::create();
  ASSERT_TRUE(probe);
  auto channel = qmxMoblieStockComm::getShareInstance(2);
  // The link is brought up beforehand. Otherwise the first request would also have to wait for the
  // connection, and it would not show how a send behaves on a ready link.
  channel->onInitGCDDataSocket();
  ASSERT_TRUE(serveUntil([&] { return channel->dataSocket() && channel->dataSocket()->isConnected(); }));
  // A set-up link, no proxy, no hook: the page's request goes to the broker and back.
  ASSERT_EQ(objectOf(page("POST", "/reqxml?Action=1004")).value("ERRORNO", json()), "0");

  // A destructor does the restoring because a failed ASSERT leaves the test at once, and the
  // connect type and the hook would otherwise stay changed for the tests that follow.
  struct Restore {
    intptr_t connectType = g_nConnectType.load();
    ~Restore() {
      g_nConnectType = connectType;
      platform::MethodRegistry::shared().removeMethod(qmxMoblieStockComm::staticClassName(),
                                                      qmxMoblieStockComm::kAddCommHeadHook);
    }
  } restore;

  {
    SCOPED_TRACE("a host's header hook");
    // Atomic, since the hook may run on another thread than the one that reads these values after
    // the reply.
    std::atomic<int> hookRuns{0};
    std::atomic<bool> networkFree{false};
    platform::MethodRegistry::shared().addMethod(
        qmxMoblieStockComm::staticClassName(), std::string(qmxMoblieStockComm::kAddCommHeadHook),
        [&](platform::Object&, const std::any&, const std::any&) {
          // The hook holds up the send until the probe has connected. Were it running on the
          // network thread, that connect could not complete and the result would be false after 5
          // seconds. Later runs skip the probe.
          if (hookRuns++ == 0) networkFree = probe->connectsWithin(5);
          return std::any();
        });
    const PageReply reply = page("POST", "/reqxml?Action=1004");
    EXPECT_EQ(objectOf(reply).value("ERRORNO", json()), "0") << reply.body;
    // If the hook had not run, networkFree would be false for that reason alone, and this check
    // tells the two cases apart.
    EXPECT_GE(hookRuns.load(), 1);
    EXPECT_TRUE(networkFree.load());
    platform::MethodRegistry::shared().removeMethod(qmxMoblieStockComm::staticClassName(),
                                                    qmxMoblieStockComm::kAddCommHeadHook);
  }
  {
    SCOPED_TRACE("through a proxy");
    g_nConnectType = kqmxConnectHttp;
    // One exchange answered: every later send waits for its own answer to start.
    ASSERT_EQ(objectOf(page("POST", "/reqxml?Action=1004")).value("ERRORNO", json()), "0");
    // This server stands in for the proxy: it takes the exchange and leaves it without an answer,
    // which keeps the sender waiting as long as the test needs.
    auto silent = std::make_unique<testsupport::LoopbackHttpServer>([](const auto&) {
      testsupport::LoopbackHttpServer::Response response;
      response.action = testsupport::LoopbackHttpServer::Response::Action::NeverAnswer;
      return response;
    });
    ASSERT_NE(silent->port(), 0);
    // The channel's existing socket is pointed at the silent server, so the next exchange goes
    // there and not to the one that just answered.
    channel->dataSocket()->setHost("127.0.0.1", silent->port());
    auto reply = sendAsync(port_, requestText("POST", "/reqxml?Action=1004", ""), false);
    // Once the request has arrived at the silent server, the send is waiting for its answer, and
    // that is the moment at which the network thread must be free.
    ASSERT_TRUE(serveUntil([&] { return !silent->requests().empty(); }));
    EXPECT_TRUE(probe->connectsWithin(5));
    // The exchange fails; the page's request then ends with its time-out.
    silent.reset();
    ASSERT_TRUE(serveUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 1, 12));
    const std::optional<PageReply> got = reply.get();
    ASSERT_TRUE(got);
    // The page is still answered, with the same error number as after a silent broker.
    EXPECT_EQ(objectOf(*got).value("ERRORNO", json()), "-100") << got->body;
  }
}

TEST_F(qmxHTTPConnectionRoutingTest, ADocumentAnswerIsStoredUnderTheLastPartOfItsName) {
  struct Case {
    const char* why;
    const char* fileName;  // URL-encoded
    bool refused;
    const char* wantFile;
  };
  const Case cases[] = {
      {"backslash path", "C%3A%5Cdocs%5Creport.pdf", false, "查看资讯report.pdf"},
      {"climbing slashes", "..%2F..%2Fevil.pdf", false, "查看资讯evil.pdf"},
      {"both separators", "a%5C..%5Cb%2F..%2Fc.pdf", false, "查看资讯c.pdf"},
      {"a negative error number", "x.pdf", true, nullptr},
  };
  // Backslash and slash both count as separators once the name is decoded:
  // "a%5C..%5Cb%2F..%2Fc.pdf" becomes a\..\b/../c.pdf, of which c.pdf remains. The stored name is
  // that last part behind a fixed prefix.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    brokersim::ScriptedAnswer answer;
    answer.errorNo = c.refused ? -5 : 0;
    answer.errorMessage = c.refused ? "no document" : "";
    // The document travels as Base64 in the Grid field, and the file on disk must hold the decoded
    // text.
    answer.fields = {{"Grid", platform::Base64::encode(std::string_view("%PDF-1.4 body"))}};
    trading_->setAnswer(20106, answer);
    // The log is made before the request, so that the notification sent while answering is not
    // missed.
    testsupport::NotificationLog opened("QMXNotifi_OpenDocument");
    const PageReply reply = page("POST", std::string("/reqxml?Action=20106&FILENAME=") + c.fileName);
    if (c.refused) {
      // The broker's -5 reaches the page as -1, with the message passed on unchanged. No document
      // is announced in that case.
      EXPECT_EQ(objectOf(reply), (json{{"ERRORNO", "-1"}, {"ERRORMESSAGE", "no document"}}));
      EXPECT_TRUE(opened.objects().empty());
      continue;
    }
    EXPECT_EQ(objectOf(reply), (json{{"ERRORNO", "1"}}));
    const std::string path = platform::FileUtil::join(testsupport::webSiteFolder(), c.wantFile);
    EXPECT_EQ(platform::FileUtil::readTextFile(path, 1024), "%PDF-1.4 body");
    // The notification carries the full path of the stored file, and it must come exactly once.
    EXPECT_EQ(opened.objects(), std::vector<std::string>{path});
  }
  // The second row's name would have climbed to the cache folder, so this looks for the file there
  // as well.
  EXPECT_FALSE(platform::FileUtil::exists(platform::FileUtil::join(qmxHttpPrivate::qmxHttpCacheFolder(), "evil.pdf")));
}

TEST_F(qmxHTTPConnectionRoutingTest, SavedFilesGoThroughTheFileCipher) {
  for (const bool encode : {true, false}) {
    SCOPED_TRACE(encode);
    // The flag applies to saving and reading alike, so it stays the same for the whole pass. The
    // second pass writes over the a.dat of the first.
    g_bEncodeHttp = encode;
    EXPECT_EQ(objectOf(page("POST", "/reqsavefile?name=a.dat", "hello")), (json{{"ERRORNO", "1"}}));
    // The file is read straight from disk, because the route would undo the ciphering and hide
    // what was stored.
    const auto stored = platform::FileUtil::readFile(qmxHttpPrivate::qmxHttpfilepath("a.dat"), 1024);
    ASSERT_TRUE(stored);
    const std::string plain = "hello";
    const platform::Data ciphered = qmxEncryptData(platform::Data(plain.begin(), plain.end()));
    EXPECT_EQ(*stored, encode ? ciphered : platform::Data(plain.begin(), plain.end()));
    // Reading through the route gives the plain text in both passes, whichever form lies on disk.
    EXPECT_EQ(page("GET", "/reqreadfile?name=a.dat").body, "hello");
    // Without a body: an empty file when ciphering, a failure when not.
    EXPECT_EQ(objectOf(page("GET", "/reqsavefile?name=b.dat")), (json{{"ERRORNO", encode ? "1" : "-1"}}));
  }
}

TEST_F(qmxHTTPConnectionRoutingTest, FileCommandsStayInsideTheWebRoot) {
  // The cache folder is the parent of the web root, so a path with one "../" would reach the files
  // placed here.
  const std::string cache = qmxHttpPrivate::qmxHttpCacheFolder();
  ASSERT_TRUE(platform::FileUtil::createPrivateFolder(testsupport::webSiteFolder()));
  ASSERT_TRUE(platform::FileUtil::writeAtomically(platform::FileUtil::join(cache, "secret.txt"), std::string_view("TOPSECRET")));
  // The load route looks for a stored name with ".d" added, as the docs/a.txt row shows, so the
  // bait has to exist under both names for reading and loading to be tested.
  ASSERT_TRUE(platform::FileUtil::writeAtomically(platform::FileUtil::join(cache, "secret.txt.d"), std::string_view("TOPSECRET")));
  struct Case {
    const char* why;
    const char* method;
    const char* target;
    int wantStatus;
    json want;  // the JSON reply; a string: the body
  };
  const Case cases[] = {
      {"read: climbing", "GET", "/reqreadfile?name=../secret.txt", 200, ""},
      {"read: absolute", "GET", "/reqreadfile?name=%2Fetc%2Fpasswd", 200, ""},
      {"read: backslash climbing", "GET", "/reqreadfile?name=..%5Csecret.txt", 200, ""},
      {"read: NUL", "GET", "/reqreadfile?name=secret.txt%00.png", 200, ""},
      {"save: climbing", "POST", "/reqsavefile?name=../evil.txt", 200, {{"ERRORNO", "-1"}}},
      // A leading "/" names the web root, as it does for web paths.
      {"save: absolute lands in the root", "POST", "/reqsavefile?name=%2Ftmp%2Fqmx-evil.txt", 200, {{"ERRORNO", "1"}}},
      {"load: climbing path", "GET", "/reqloadfile?path=../secret.txt", 404, nullptr},
      {"load: absolute path", "GET", "/reqloadfile?path=%2F..%2Fsecret.txt", 404, nullptr},
      {"load: a file URL", "GET", "/reqloadfile?url=file%3A%2F%2F%2Fetc%2Fpasswd", 404, nullptr},
      {"load: a stored file inside the root, as it lies", "GET", "/reqloadfile?path=%2Fdocs%2Fa.txt", 200, "PLAIN"},
  };
  // Written before the loop for the last row, which proves that loading works at all and that the
  // 404 answers above it come from the paths.
  ASSERT_FALSE(testsupport::writeWebSiteFile("docs/a.txt.d", "PLAIN").empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const PageReply reply = page(c.method, c.target, "x");
    EXPECT_EQ(reply.status(), c.wantStatus);
    // Whatever the status, the contents of the bait must not appear in the reply. This holds also
    // for the rows that expect null and so compare no body.
    EXPECT_EQ(reply.body.find("TOPSECRET"), std::string::npos);
    if (c.want.is_object()) {
      EXPECT_EQ(objectOf(reply), c.want);
    } else if (c.want.is_string()) {
      EXPECT_EQ(reply.body, c.want.get<std::string>());
    }
  }
  // The replies alone do not prove where something was written, so the disk is checked too. The
  // name "/tmp/qmx-evil.txt" ends up as tmp/qmx-evil.txt below the web root, not in the system's
  // folder.
  EXPECT_FALSE(platform::FileUtil::exists(platform::FileUtil::join(cache, "evil.txt")));
  EXPECT_FALSE(platform::FileUtil::exists("/tmp/qmx-evil.txt"));
  EXPECT_TRUE(platform::FileUtil::exists(qmxHttpPrivate::qmxHttpfilepath("tmp/qmx-evil.txt")));
}

TEST_F(qmxHTTPConnectionRoutingTest, SkinFilesAreFetchedPerSkinAndNeverCached) {
  app_.writeStringsTable("qmxapphttp", {{std::string(kqmxAllowPlainDownloadKey), "1"}});
  auto service = brokersim::FileService::start({});
  ASSERT_NE(service, nullptr);
  // The service holds the file under /skin02/ alone, so the request for /Skin/ can succeed only if
  // the skin type of 2 has been put into the path.
  service->setFile("/skin02/a.css.d", brokersim::FileService::storedFile("/skin02/a.css", "body{}"));
  // The file service takes the trading broker's place in address list 2, which is where the
  // downloads of this test go.
  QMXServerListDeal::initShareClass()->SetAddressInfo(2, "127.0.0.1:" + std::to_string(service->port()));
  g_nSkinType = 2;

  // A file the service does not have gets the 404 page.
  const PageReply missing = page("GET", "/web/none.htm");
  EXPECT_EQ(missing.status(), 404);
  // The body is checked too, so that the page gets something to show and not just the status.
  EXPECT_NE(missing.body.find("<html>"), std::string::npos);

  const PageReply reply = page("GET", "/Skin/a.css");
  EXPECT_EQ(reply.status(), 200);
  // An age of 0 makes the page's client ask again next time, which matters because the same
  // address gives another file after a change of skin.
  EXPECT_EQ(reply.field("cache-control"), "max-age=0");
  EXPECT_EQ(reply.field("content-encoding"), "gzip");
  EXPECT_FALSE(reply.body.empty());
  // The stored copy is written in the background, and without this wait the checks of the disk
  // could run before it.
  ASSERT_TRUE(qmxHTTPFile::shareqmxHTTPFile()->waitUntilIdle(std::chrono::seconds(5)));
  EXPECT_TRUE(platform::FileUtil::exists(qmxHttpPrivate::qmxHttpfilepathRSA("/skin02/a.css")));
  // The copy lies under the folder of its skin and not under the general name, so another skin
  // cannot be served the wrong file.
  EXPECT_FALSE(platform::FileUtil::exists(qmxHttpPrivate::qmxHttpfilepathRSA("/skin/a.css")));
}

TEST_F(qmxHTTPConnectionRoutingTest, TheBareRootIsServedFromTheCacheOnly) {
  app_.writeStringsTable("qmxapphttp", {{std::string(kqmxAllowPlainDownloadKey), "1"}});
  auto service = brokersim::FileService::start({});
  ASSERT_NE(service, nullptr);
  // With the file service as the list's address, its request log shows whether a page led to a
  // download.
  QMXServerListDeal::initShareClass()->SetAddressInfo(2, "127.0.0.1:" + std::to_string(service->port()));

  const PageReply root = page("GET", "/");
  EXPECT_EQ(root.status(), 404);
  // The 404 alone would not prove it, since a service without the file leads to the same status.
  EXPECT_TRUE(service->requests().empty()) << "a probe of the port never goes to the file service";

  // Folder pages of the application are still fetched.
  EXPECT_EQ(page("GET", "/web/").status(), 404);
  // A folder stands for its index.htm, fetched with ".d" added and below /download. The list holds
  // just this one entry, so the request for "/" has left none.
  EXPECT_EQ(service->requests(), std::vector<std::string>{"/download/web/index.htm.d"});

  // A root page the application installed is served.
  ASSERT_FALSE(testsupport::writeWebSiteFile("index.htm.d", brokersim::FileService::storedFile("/index.htm", "<p>root</p>"))
                   .empty());
  const PageReply installed = page("GET", "/");
  EXPECT_EQ(installed.status(), 200);
  // The count still stands at the one request for /web/, so the installed root page came from
  // disk.
  EXPECT_EQ(service->requests().size(), 1u);
}

// The routing operation on a connection without a socket: its replies go nowhere, what it
// does shows in the value store and at the broker.
class qmxHTTPConnectionRoutingDetachedTest : public testsupport::BrokerRoad {
 protected:
  void SetUp() override {
    BrokerRoad::SetUp();
    trading_ = brokersim::BrokerServer::start({});
    ASSERT_NE(trading_, nullptr);
    QMXServerListDeal::initShareClass()->SetAddressInfo(2, address(*trading_));
    // The null socket and the expired server pointer mean that the connection has neither peer nor
    // owner. The broker's address is set before, as forwarded requests still need it.
    connection_ = qmxHTTPConnection::create(nullptr, std::make_shared<qmxHTTPConfig>(std::weak_ptr<qmxHTTPServer>()));
  }
  void TearDown() override {
    // The value store is shared, and the saved pairs of a test would otherwise be found by the
    // next one.
    qmxHTTPData::freeShareInstance();
    BrokerRoad::TearDown();
  }

  std::unique_ptr<brokersim::BrokerServer> trading_;
  std::shared_ptr<qmxHTTPConnection> connection_;
};

TEST_F(qmxHTTPConnectionRoutingDetachedTest, RequestNumbersRunFromOneTo65534) {
  // The cases are an unused counter, the last step before the limit, and the turn back. After
  // 65534 comes 1, so neither 0 nor 65535 is handed out.
  const std::pair<int, int> cases[] = {{0, 1}, {65533, 65534}, {65534, 1}};
  for (const auto& [before, want] : cases) {
    SCOPED_TRACE(before);
    // The log is emptied so that the single request expected below is this row's.
    trading_->clearRequests();
    // The counter is set by hand because reaching the limit through requests would take 65534 of
    // them.
    connection_->_nqmxReq = before;
    connection_->dataFormethod("POST", "/reqxml", "Action=1004", std::nullopt, false, 0);
    // The number is already taken when the call returns, before the broker has answered.
    EXPECT_EQ(connection_->_nqmxReq.load(), want);
    // A new link sends its heartbeat right after the queued request, so the request need
    // not be the last record.
    ASSERT_TRUE(trading_->waitUntil(
        [](const auto& r) { return std::any_of(r.begin(), r.end(), [](const auto& q) { return q.action == 1004; }); },
        std::chrono::seconds(5)));
    // The answer ends the forwarded request (its reply goes nowhere).
    EXPECT_TRUE(serveUntil([] { return qmxMoblieStockComm::getShareInstance(2)->ayObjList().empty(); }));
    const auto sent = trading_->requests(1004);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(qmxGetReqno(sent[0].requestKey), want);
    // The other part of the key is the connection's object id, so number and id together tell
    // which request of which connection an answer belongs to.
    EXPECT_EQ(qmxGetIphoneKey(sent[0].requestKey), static_cast<int64_t>(connection_->objectId()));
  }
}

TEST_F(qmxHTTPConnectionRoutingDetachedTest, WhatARouteLeavesToTheConnection) {
  using Result = qmxHTTPConnection::qmxRouteResult;
  struct Case {
    const char* why;
    const char* path;
    const char* query;
    Result want;
  };
  const Case cases[] = {
      {"absolute-form target routed by its path", "http://127.0.0.1:9/ReqSaveMap", "k=v", Result::kReplied},
      {"absolute-form https target", "HTTPS://localhost/reqsavemap", "j=w", Result::kReplied},
      {"load without path or url: nothing", "/reqloadfile", "", Result::kNothing},
      {"signature without the host hook: nothing", "/reqsignature", "", Result::kNothing},
      {"load of another scheme: no file", "/reqloadfile", "url=ftp%3A%2F%2Fx%2Fy", Result::kNoWebFile},
      {"load of a path outside the root: no file", "/reqloadfile", "path=..%2Fx", Result::kNoWebFile},
  };
  // For a page, kNothing shows as ERRORNO -1 and kNoWebFile as a 404, as the same requests do in
  // the tests through the server. The absolute targets must be routed by their path, whatever the
  // letter case of scheme and path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(connection_->dataFormethod("GET", c.path, c.query, false, 0), c.want);
  }
  // The result kReplied does not tell what was done, so the store is read as well: k=v and j=w are
  // found under the upper-case names K and J.
  EXPECT_EQ(qmxHTTPData::getShareInstance()->getmapValue("K"), "v");
  EXPECT_EQ(qmxHTTPData::getShareInstance()->getmapValue("J"), "w");
}

}  // namespace
