/*
 * Drives the per-kind channels against simulated brokers on loopback. A test usually starts a
 * broker, stores its address as the kind's current server, takes the shared channel, registers an
 * Observer and sends; serveUntil then runs until the Observer has recognised its answer by the key
 * in it. The address has to be stored before the channel connects. Channels, the server list and
 * the g_ settings outlive a single loop turn, so tests that loop over cases free or reset what the
 * next case must not inherit.
 */
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxKeyChain.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxRequestSink.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "tests/support/BrokerRoad.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using platform::Dictionary;
using platform::NotificationCenter;
using platform::Value;

// An observer that records what its channel hands it and recognises its own answers.
class Observer : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(Observer, platform::Object)

  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) override {
    auto* answer = reinterpret_cast<qmxNewMSParse*>(wParam);
    answers++;
    // An answer is handed to the channel's other observers too, so ownership is decided by the
    // key: this object's id together with a number it has sent. Two observers that both use
    // request 7 therefore stay apart.
    for (int reqno : sent) {
      if (answer->IsIphoneKey(static_cast<int64_t>(objectId()), reqno)) own.push_back(reqno);
    }
    // Runs last, so the callback sees counters that already include this answer; a callback acting
    // on the first answer can test for answers == 1.
    if (onAnswer) onAnswer(*this);
    return 0;
  }
  uintptr_t OnRequestData(uintptr_t wParam, uintptr_t /*lParam*/) override {
    ticks++;
    tickKind = static_cast<int>(wParam);
    return 0;
  }
  uintptr_t OnNotify(uintptr_t /*wParam*/, uintptr_t /*lParam*/) override {
    failures++;
    return 0;
  }

  // Sends a request keyed with this observer and the request number.
  int64_t send(qmxMoblieStockComm& channel, int reqno, std::string_view action = "1004") {
    // Recorded before the send and whatever its result, so the number is already known when
    // OnCommNotify looks for it.
    sent.push_back(reqno);
    Dictionary request;
    request.set("ReqNo", Value(qmxKeyReqno(this, reqno)));
    return channel.onSendDataAction(action, request);
  }

  std::vector<int> sent;
  std::vector<int> own;
  int answers = 0;
  std::atomic<int> ticks{0};
  std::atomic<int> tickKind{0};
  std::atomic<int> failures{0};
  std::function<void(Observer&)> onAnswer;
};

// The road fixture's clock, tables and globals; channels and the store are freed after each test.
class qmxMoblieStockCommTest : public testsupport::BrokerRoad {
 protected:
  // Callers assert on the result before using it, since a broker that fails to start comes back as
  // null. A broker started with NotListening still has an address to point a channel at, but
  // connections to it are refused.
  static std::unique_ptr<brokersim::BrokerServer> startBroker(int kind,
                                                              brokersim::Refusal refusal = brokersim::Refusal::None) {
    brokersim::BrokerConfig config;
    config.kind = kind;
    config.refusal = refusal;
    return brokersim::BrokerServer::start(config);
  }

  // The kind's current server is the broker.
  static void pointAt(int kind, const brokersim::BrokerServer& server) {
    QMXServerListDeal::initShareClass()->SetAddressInfo(kind, address(server));
  }

  // The kind's shared channel, pointed at the server, with the observer registered.
  static std::shared_ptr<qmxMoblieStockComm> channelTo(int kind, const brokersim::BrokerServer& server,
                                                      const std::shared_ptr<Observer>& observer) {
    // The address goes in first because the first send opens the connection to whatever server is
    // current for the kind.
    pointAt(kind, server);
    auto channel = qmxMoblieStockComm::getShareInstance(kind);
    channel->addObj(observer);
    return channel;
  }
};

TEST_F(qmxMoblieStockCommTest, TheRegistryKeepsOneChannelPerKind) {
  // getInstance is a pure lookup and gives null until one of the getShare calls has made the
  // channel.
  EXPECT_EQ(qmxMoblieStockComm::getInstance(4), nullptr);
  auto news = qmxMoblieStockComm::getSharezxInstance();
  ASSERT_NE(news, nullptr);
  EXPECT_EQ(news->ntranstype(), 4);
  // Making a channel opens no socket; that waits for a send or for onInitGCDDataSocket.
  EXPECT_EQ(news->dataSocket(), nullptr);
  EXPECT_EQ(qmxMoblieStockComm::getShareInstance(4), news);
  EXPECT_EQ(qmxMoblieStockComm::getzxInstance(), news);
  EXPECT_NE(qmxMoblieStockComm::getSharehqInstance(), news);
  qmxMoblieStockComm::freeSharezxInstance();
  EXPECT_EQ(qmxMoblieStockComm::getInstance(4), nullptr);
}

// A log upload reaches the trading channel while channels are registered; once the app lets
// the last one go it finds none again, instead of making a channel that connects on its own.
TEST_F(qmxMoblieStockCommTest, ALogUploadFindsNoChannelOnceEveryChannelIsFreed) {
  for (bool freeAll : {true, false}) {
    SCOPED_TRACE(freeAll ? "all freed at once" : "the last freed by its kind");
    EXPECT_EQ(qmxRequestSink::getShareSink(2), nullptr);
    auto news = qmxMoblieStockComm::getSharezxInstance();
    // Nothing has asked for kind 2 yet: the sink makes the trading channel here because the news
    // channel is registered. With an empty registry the same call returned null just above.
    auto trading = qmxRequestSink::getShareSink(2);
    EXPECT_EQ(trading, qmxMoblieStockComm::getInstance(2));
    EXPECT_NE(trading, nullptr);
    // Gives up the test's own reference, so that the frees below are not working against a channel
    // the test still holds.
    trading.reset();
    if (freeAll) {
      qmxMoblieStockComm::freeAllCommInstance();
    } else {
      qmxMoblieStockComm::freeShareInstance(2);
      EXPECT_NE(qmxRequestSink::getShareSink(2), nullptr);  // the news channel is still there
      // Needed a second time, because the getShareSink call in the check above made the trading
      // channel again while the news channel was still registered.
      qmxMoblieStockComm::freeShareInstance(2);
      qmxMoblieStockComm::freeSharezxInstance();
    }
    EXPECT_EQ(qmxRequestSink::getShareSink(2), nullptr);
    EXPECT_EQ(qmxMoblieStockComm::getInstance(2), nullptr);
    EXPECT_EQ(qmxNewMSParse::UpLoadLogInfo("after the channels"), 0);
  }
}

TEST_F(qmxMoblieStockCommTest, AnObserverIsListedOnceAtTheEndAndKeptAliveUntilRemoved) {
  auto channel = qmxMoblieStockComm::create();
  auto a = std::make_shared<Observer>();
  auto b = std::make_shared<Observer>();
  std::weak_ptr<Observer> weakA = a;
  channel->addObj(a);
  channel->addObj(b);
  // Adding a known observer moves it to the end instead of listing it twice: a, b, a leaves b, a.
  channel->addObj(a);
  auto list = channel->ayObjList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].get(), b.get());
  EXPECT_EQ(list[1].get(), a.get());
  // The returned list holds references of its own. It and the local pointer must both go before
  // the check can show that the channel alone keeps the observer alive.
  list.clear();
  a.reset();
  EXPECT_FALSE(weakA.expired());
  // The temporary from lock() lives until the end of this statement, so the raw pointer stays
  // valid throughout the removal; the observer dies right after it.
  channel->removeObj(weakA.lock().get());
  EXPECT_TRUE(weakA.expired());
}

TEST_F(qmxMoblieStockCommTest, TwoObserversEachRecogniseTheirOwnAnswer) {
  auto server = startBroker(2);
  ASSERT_NE(server, nullptr);
  auto first = std::make_shared<Observer>();
  auto second = std::make_shared<Observer>();
  auto channel = channelTo(2, *server, first);
  channel->addObj(second);

  // Both use request number 7 on purpose: the requester id is then the one thing that separates
  // the two answers.
  EXPECT_GT(first->send(*channel, 7), 0);
  EXPECT_GT(second->send(*channel, 7), 0);
  ASSERT_TRUE(serveUntil([&] { return !first->own.empty() && !second->own.empty(); }));

  EXPECT_EQ(first->own, std::vector<int>{7});
  EXPECT_EQ(second->own, std::vector<int>{7});
  EXPECT_EQ(server->requests(1004).size(), 2u);
  EXPECT_FALSE(qmxMoblieStockComm::networkActivityIndicatorVisible());
}

TEST_F(qmxMoblieStockCommTest, AfterTheSocketsAreFreedTheNextSendMakesANewOne) {
  auto server = startBroker(2);
  ASSERT_NE(server, nullptr);
  auto observer = std::make_shared<Observer>();
  auto channel = channelTo(2, *server, observer);
  observer->send(*channel, 1);
  ASSERT_TRUE(serveUntil([&] { return observer->own.size() == 1; }));
  const auto firstSocket = channel->dataSocket();

  // Takes away the sockets but leaves the channels registered with their observers, which is why
  // the observer gets its second answer below without being added again.
  qmxMoblieStockComm::freeAllInstanceSocket();
  EXPECT_FALSE(channel->bCanSend());
  EXPECT_EQ(channel->dataSocket(), nullptr);
  EXPECT_EQ(qmxMoblieStockComm::getInstance(2), channel);

  // The packet waits for the new connection.
  observer->send(*channel, 2);
  // True as soon as the send returns: the send itself makes the new socket, before any answer has
  // been served.
  EXPECT_TRUE(channel->bCanSend());
  EXPECT_NE(channel->dataSocket(), firstSocket);
  ASSERT_TRUE(serveUntil([&] { return observer->own.size() == 2; }));
  EXPECT_EQ(observer->own, (std::vector<int>{1, 2}));
}

TEST_F(qmxMoblieStockCommTest, TheHeaderHooksSeeEveryRequestButTheHeartbeat) {
  struct Case {
    const char* why;
    int kind;
    const char* action;
    bool wantHead;
    bool wantJYHead;
  };
  const Case cases[] = {
      {"quotes request: common header only", 1, "1004", true, false},
      {"trading request: both headers", 2, "1004", true, true},
      {"heartbeat: no header", 2, "46", false, false},
  };
  // The hooks are looked up by the channel's class name and get the request dictionary as their
  // first argument. They write straight into it, so the test can read from its own request which
  // of them ran.
  auto& registry = platform::MethodRegistry::shared();
  registry.addMethod(qmxMoblieStockComm::staticClassName(), std::string(qmxMoblieStockComm::kAddCommHeadHook),
                     [](platform::Object&, const std::any& a, const std::any&) {
                       if (auto* dict = platform::anyDictionary(a)) dict->set("Head", Value("h"));
                       return std::any();
                     });
  registry.addMethod(qmxMoblieStockComm::staticClassName(), std::string(qmxMoblieStockComm::kAddCommJYHeadHook),
                     [](platform::Object&, const std::any& a, const std::any&) {
                       if (auto* dict = platform::anyDictionary(a)) dict->set("JYHead", Value("j"));
                       return std::any();
                     });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto server = startBroker(c.kind);
    ASSERT_NE(server, nullptr);
    pointAt(c.kind, *server);
    auto channel = qmxMoblieStockComm::getShareInstance(c.kind);
    Dictionary request;
    // The channel works on the caller's dictionary, not on a copy, and also stores the action
    // there, even for the heartbeat that gets no headers.
    channel->onSendDataAction(c.action, request);
    EXPECT_EQ(request.find("Head") != nullptr, c.wantHead);
    EXPECT_EQ(request.find("JYHead") != nullptr, c.wantJYHead);
    ASSERT_NE(request.find("Action"), nullptr);
    EXPECT_EQ(request["Action"].description(), c.action);
    // Kind 2 comes up twice, each time with a new broker, so the channel must not survive into the
    // next case.
    qmxMoblieStockComm::freeShareInstance(c.kind);
  }
  // The registry is shared by the whole process; hooks left behind would add headers to the
  // requests of later tests.
  registry.removeMethod(qmxMoblieStockComm::staticClassName(), qmxMoblieStockComm::kAddCommHeadHook);
  registry.removeMethod(qmxMoblieStockComm::staticClassName(), qmxMoblieStockComm::kAddCommJYHeadHook);
}

TEST_F(qmxMoblieStockCommTest, ObserversGetARefreshTickEveryInterval) {
  struct Case {
    const char* why;
    int nRequestTimer;
    int wantTicksIn30s;
  };
  // Each case covers 30 seconds of manual time. Interval 5 ticks at 5, 10 and so on up to 30, six
  // times; interval 10 ticks at 10, 20 and 30, three times.
  const Case cases[] = {
      {"interval equal to the base", 5, 6},
      {"interval 0 suppresses ticks", 0, 0},
      {"interval twice the base", 10, 3},
  };
  auto server = startBroker(1);
  ASSERT_NE(server, nullptr);
  auto observer = std::make_shared<Observer>();
  auto channel = channelTo(1, *server, observer);
  // Its answer comes after the connected event, which starts the refresh timer.
  EXPECT_GT(observer->send(*channel, 1), 0);
  ASSERT_TRUE(serveUntil([&] { return !observer->own.empty(); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A change of the interval restarts the timer from now.
    qmxTechSetting::getInstance()->setNRequestTimer(c.nRequestTimer);
    // Cleared after the interval is set, so that the count holds just this case's ticks.
    observer->ticks = 0;
    for (int i = 0; i < 6; ++i) clock_.advance(5);
    EXPECT_EQ(observer->ticks.load(), c.wantTicksIn30s);
  }
  EXPECT_EQ(observer->tickKind.load(), 1);
}

TEST_F(qmxMoblieStockCommTest, ARefusedFirstServerMovesTheChannelToTheNext) {
  auto refusing = startBroker(2, brokersim::Refusal::NotListening);
  auto good = startBroker(2);
  ASSERT_NE(refusing, nullptr);
  ASSERT_NE(good, nullptr);
  // Servers of a list are joined with '&' and tried in order, so the refusing one has to stand
  // first. The entry numbered 1 belongs to kind 2.
  app_.writeStringsTable("qmxappserver", {{"qmxserver_list_1", address(*refusing) + "&" + address(*good)}});
  auto store = QMXServerListDeal::initShareClass();
  store->SetAddressInfo(2, address(*refusing));
  // Both logs must exist before the connection attempt. They catch the two halves of the exchange:
  // the channel asks for another server for kind 2, and the store replies for the same kind once
  // it has moved on.
  testsupport::NotificationLog asked(QMXServerListDeal::kGetServerAddPort);
  testsupport::NotificationLog answered(QMXServerListDeal::kSetServerAddPort);
  auto channel = qmxMoblieStockComm::getShareInstance(2);
  auto observer = std::make_shared<Observer>();
  channel->addObj(observer);

  channel->onInitGCDDataSocket();
  // The heartbeat on the next server; the loop moves the clock over the retry spacing.
  ASSERT_TRUE(serveUntil([&] { return !good->requests().empty(); }, 0.05));
  EXPECT_EQ(asked.objects(), std::vector<std::string>{"2"});
  EXPECT_EQ(answered.objects(), std::vector<std::string>{"2"});
  EXPECT_EQ(store->GetAddressInfo(2), address(*good));
  // Observers hear nothing of the refusal, since another server was left to try.
  EXPECT_EQ(observer->failures.load(), 0);

  EXPECT_GT(observer->send(*channel, 3), 0);
  ASSERT_TRUE(serveUntil([&] { return !observer->own.empty(); }));
  EXPECT_EQ(observer->own, std::vector<int>{3});
}

TEST_F(qmxMoblieStockCommTest, AServerSwitchMovesTheChannelToTheNewAddress) {
  auto before = startBroker(2);
  auto after = startBroker(2);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  auto observer = std::make_shared<Observer>();
  auto channel = channelTo(2, *before, observer);
  EXPECT_GT(observer->send(*channel, 1), 0);
  ASSERT_TRUE(serveUntil([&] { return observer->own.size() >= 1; }));

  auto store = QMXServerListDeal::initShareClass();
  store->SetAddressInfo(2, address(*after));
  // Storing the address is one step and announcing it another: this call is what makes the
  // connected channel move over.
  store->SetServerOK(QMXServerListDeal::kAllChannels);
  // Waits for the first request on the new server, so that request 2 can't still leave on the old
  // connection.
  ASSERT_TRUE(serveUntil([&] { return !after->requests().empty(); }, 0.05));

  EXPECT_GT(observer->send(*channel, 2), 0);
  ASSERT_TRUE(serveUntil([&] { return observer->own.size() >= 2; }));
  EXPECT_EQ(observer->own, (std::vector<int>{1, 2}));
  // One request on each side shows that request 1 was not sent again after the move.
  EXPECT_EQ(before->requests(1004).size(), 1u);
  EXPECT_EQ(after->requests(1004).size(), 1u);
}

TEST_F(qmxMoblieStockCommTest, AnObserverRemovingItselfDuringDeliveryDoesNotMakeTheNextMissTheAnswer) {
  auto server = startBroker(2);
  ASSERT_NE(server, nullptr);
  auto leaving = std::make_shared<Observer>();
  auto staying = std::make_shared<Observer>();
  auto channel = channelTo(2, *server, leaving);
  channel->addObj(staying);
  // The channel keeps its observers alive, so a strong pointer to the channel in an observer's
  // callback would form a cycle and neither would be freed.
  leaving->onAnswer = [weak = std::weak_ptr<qmxMoblieStockComm>(channel)](Observer& self) {
    if (auto strong = weak.lock()) strong->removeObj(&self);
  };

  // The leaving observer stands first in the list, which is the order that matters: dropping it
  // while the list is being walked must not shift the staying one out of reach.
  EXPECT_GT(staying->send(*channel, 1), 0);
  ASSERT_TRUE(serveUntil([&] { return staying->own.size() >= 1; }));
  EXPECT_EQ(leaving->answers, 1);
  EXPECT_EQ(staying->own, std::vector<int>{1});
  const int leavingSaw = leaving->answers;

  EXPECT_GT(staying->send(*channel, 2), 0);
  ASSERT_TRUE(serveUntil([&] { return staying->own.size() >= 2; }));
  EXPECT_EQ(leaving->answers, leavingSaw);
}

TEST_F(qmxMoblieStockCommTest, AnObserverRemovedDuringDeliveryByAnotherIsNotCalled) {
  struct Case {
    const char* why;
    int remover;                 // which of the three removes, on the first answer
    int removed;                 // whom
    std::vector<int> wantFirst;  // answers each observer saw of the first request
    std::vector<int> wantBoth;   // and after the second
  };
  // Delivery follows the order 0, 1, 2. When 1 removes 2, the first answer has reached 0 and 1 but
  // no longer gets to 2, giving {1, 1, 0}. When 2 removes 0, that one was already called, so the
  // first answer still counts {1, 1, 1} and just the second passes it by, {1, 2, 2}.
  const Case cases[] = {
      {"a later one", 0, 2, {1, 1, 0}, {2, 2, 0}},
      {"the next one", 1, 2, {1, 1, 0}, {2, 2, 0}},
      {"an earlier one: already called", 2, 0, {1, 1, 1}, {1, 2, 2}},
      {"itself", 1, 1, {1, 1, 1}, {2, 1, 2}},
  };
  auto server = startBroker(2);
  ASSERT_NE(server, nullptr);
  int reqno = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::shared_ptr<Observer>> observers;
    for (int i = 0; i < 3; ++i) observers.push_back(std::make_shared<Observer>());
    auto channel = channelTo(2, *server, observers[0]);
    channel->addObj(observers[1]);
    channel->addObj(observers[2]);
    // A raw pointer is enough, as the vector above keeps all three observers alive until the case
    // ends.
    Observer* removed = observers[static_cast<size_t>(c.removed)].get();
    observers[static_cast<size_t>(c.remover)]->onAnswer = [&, weak = std::weak_ptr<qmxMoblieStockComm>(channel)](Observer& self) {
      if (self.answers != 1) return;  // on the first answer only
      if (auto strong = weak.lock()) strong->removeObj(removed);
    };
    const auto seen = [&] {
      std::vector<int> answers;
      for (const auto& observer : observers) answers.push_back(observer->answers);
      return answers;
    };
    // The asker has to stay registered, or its second answer would never be recognised and the
    // wait would fail. Observer 0 asks unless it is the one removed; then 1 does.
    Observer& asker = *observers[c.removed == 0 ? 1 : 0];
    EXPECT_GT(asker.send(*channel, ++reqno), 0);
    ASSERT_TRUE(serveUntil([&] { return asker.own.size() >= 1; }));
    EXPECT_EQ(seen(), c.wantFirst);
    EXPECT_GT(asker.send(*channel, ++reqno), 0);
    ASSERT_TRUE(serveUntil([&] { return asker.own.size() >= 2; }));
    EXPECT_EQ(seen(), c.wantBoth);
    // The channel is shared by the cases. An observer left in it would go on receiving answers,
    // with a callback that refers to locals of a finished case.
    for (const auto& observer : observers) channel->removeObj(observer.get());
  }
}

TEST_F(qmxMoblieStockCommTest, AServerSwitchReconnectsTheChannelsOfTheKindsNamed) {
  struct Case {
    const char* kinds;
    std::vector<int> wantReconnected;
  };
  // The text of the notification selects the kinds: "3" reaches 1 and 2 but leaves 4 connected as
  // it was.
  const Case cases[] = {
      {"62", {1, 2, 4}},
      {"1", {1}},
      {"3", {1, 2}},
  };
  const int kinds[] = {1, 2, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds);
    std::map<int, std::unique_ptr<brokersim::BrokerServer>> servers;
    auto observer = std::make_shared<Observer>();
    int reqno = 0;
    for (int kind : kinds) {
      servers[kind] = startBroker(kind);
      ASSERT_NE(servers[kind], nullptr);
      pointAt(kind, *servers[kind]);
      auto channel = qmxMoblieStockComm::getShareInstance(kind);
      channel->addObj(observer);
      // One observer serves all three channels, so the request numbers run on as 1, 2, 3 and the
      // wait below can simply count three own answers.
      EXPECT_GT(observer->send(*channel, ++reqno), 0);
    }
    ASSERT_TRUE(serveUntil([&] { return observer->own.size() == 3; }));

    // Posted directly, without the store, so the addresses stay the same and a channel that
    // reconnects returns to its own broker, where it shows up as a connection numbered above 1.
    NotificationCenter::defaultCenter().post(std::string(QMXServerListDeal::kSetServerAddPort), nullptr,
                                             Value(c.kinds));
    // A reconnected channel greets its server with a heartbeat on a second connection.
    auto reconnected = [&](int kind) {
      for (const auto& request : servers[kind]->requests()) {
        if (request.connection > 1) return true;
      }
      return false;
    };
    // Waiting for the wanted kinds comes first; only then does it mean something that the others
    // still have a single connection.
    ASSERT_TRUE(serveUntil(
        [&] { return std::all_of(c.wantReconnected.begin(), c.wantReconnected.end(), reconnected); }, 0.05));
    for (int kind : kinds) {
      const bool want = std::find(c.wantReconnected.begin(), c.wantReconnected.end(), kind) != c.wantReconnected.end();
      EXPECT_EQ(reconnected(kind), want) << "kind " << kind;
    }
    // Frees the channels while their brokers are still running; the brokers go at the end of this
    // turn.
    qmxMoblieStockComm::freeAllCommInstance();
  }
}

TEST_F(qmxMoblieStockCommTest, TheAnswerTraceMasksSecrets) {
  brokersim::BrokerConfig config;
  config.answers[1004] = brokersim::ScriptedAnswer::withFields({{"Token", "tok-secret"}, {"Name", "visible"}});
  auto server = brokersim::BrokerServer::start(config);
  ASSERT_NE(server, nullptr);
  auto observer = std::make_shared<Observer>();
  auto channel = channelTo(2, *server, observer);
  // The trace appears at this log level, which must be raised before the request goes out.
  g_qmxLogLevel = 8;
  testing::internal::CaptureStderr();
  EXPECT_GT(observer->send(*channel, 1), 0);
  // The result is stored, not asserted at once: a failed assertion would leave the test here, with
  // stderr still captured and the log level still raised.
  const bool answered = serveUntil([&] { return !observer->own.empty(); });
  const std::string console = testing::internal::GetCapturedStderr();
  g_qmxLogLevel = 0;
  ASSERT_TRUE(answered);
  // The heading and the visible field prove that the trace was written. Without them, the missing
  // token could just mean that nothing was logged.
  EXPECT_NE(console.find("接收数据如下:"), std::string::npos);
  EXPECT_NE(console.find("visible"), std::string::npos);
  EXPECT_NE(console.find("******"), std::string::npos);
  EXPECT_EQ(console.find("tok-secret"), std::string::npos);
}

TEST_F(qmxMoblieStockCommTest, ALoginRefreshHeartbeatThatFailsReportsTheLoginFailure) {
  brokersim::BrokerConfig config;
  brokersim::ScriptedAnswer refused;
  refused.errorNo = qmxMoblieStockComm::kLoginFailErrorNo;
  refused.errorMessage = "login expired";
  config.answers[20401] = refused;
  auto server = brokersim::BrokerServer::start(config);
  ASSERT_NE(server, nullptr);
  // Replaces the usual heartbeat action 46, and has to be set before connecting because the
  // heartbeat goes out on connection. The log volume set next travels in it as "7".
  g_nsOnLineAction = "20401";
  g_nLogVolume = 7;
  testsupport::NotificationLog loginFail(qmxMoblieStockComm::kCheckUserLoginFail);
  auto observer = std::make_shared<Observer>();
  auto channel = channelTo(2, *server, observer);

  // No request is sent by the test: opening the connection is enough to bring the heartbeat and,
  // with it, the refusal.
  channel->onInitGCDDataSocket();
  ASSERT_TRUE(serveUntil([&] { return !loginFail.objects().empty(); }));
  EXPECT_EQ(loginFail.objects(), std::vector<std::string>{"login expired"});
  // The failure resets the volume from 7 to -1.
  EXPECT_EQ(g_nLogVolume.load(), -1);
  EXPECT_EQ(qmxKeyChain::load("com.qmx.logmobile"), Value(""));
  EXPECT_GE(observer->answers, 1);  // the observers still get the answer
  auto heartbeats = server->requests(20401);
  ASSERT_EQ(heartbeats.size(), 1u);
  const brokersim::Fields want = {{"LogVolume", "7"}, {"StartPos", "0"},   {"MaxCount", "0"}, {"AccountIndex", "9"},
                                  {"Direction", "0"}, {"DeviceType", "1"}, {"Lead", "1"}};
  EXPECT_EQ(heartbeats[0].fields, want);
  EXPECT_TRUE(server->requests(46).empty());
  // These settings are global, so the ordinary heartbeat and volume are put back for the tests
  // that follow.
  g_nsOnLineAction = "46";
  g_nLogVolume = -1;
}

TEST_F(qmxMoblieStockCommTest, OnlyWholeBadgeClearingActionsClearTheBadge) {
  struct Case {
    const char* why;
    const char* list;  // the host's setting; nullptr: none
    const char* action;
    int wantPosts;
    int wantBadge;
  };
  // Order matters, as each case starts from the setting the one before it left. An action has to
  // equal a whole entry: 4104 and 1046 are both parts of 41046 and clear nothing. A match gives
  // one post and badge 0; otherwise the badge stays at 5.
  const Case cases[] = {
      {"listed action", nullptr, "41046", 1, 0},
      {"first listed action", nullptr, "41048", 1, 0},
      {"a prefix of a listed action", nullptr, "4104", 0, 5},
      {"a suffix of a listed action", nullptr, "1046", 0, 5},
      {"the host's own list", "20273|777", "777", 1, 0},
      {"the default list no longer counts", "20273|777", "41046", 0, 5},
      {"the host's list changed", "888|", "777", 0, 5},
      {"the host's list changed, its new entry", "888|", "888", 1, 0},
      {"the setting removed: the default again", nullptr, "41048", 1, 0},
  };
  auto server = startBroker(2);
  ASSERT_NE(server, nullptr);
  auto observer = std::make_shared<Observer>();
  auto channel = channelTo(2, *server, observer);
  int reqno = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The table is rewritten for each case; an empty one takes the previous case's setting away,
    // which brings the default list back.
    app_.writeStringsTable("qmxappsys", c.list ? testsupport::TempAppBundle::Entries{{"qmxapp_pushbadgeclearaction", c.list}}
                                               : testsupport::TempAppBundle::Entries{});
    qmxMoblieStockComm::setApplicationIconBadgeNumber(5);
    // Made anew for each case, so its count starts at zero.
    testsupport::NotificationLog pushes(qmxMoblieStockComm::kGetPushMessage);
    EXPECT_GT(observer->send(*channel, ++reqno, c.action), 0);
    // Each case sends one request, so the running number is also the number of own answers due:
    // the third case waits for three.
    ASSERT_TRUE(serveUntil([&] { return observer->own.size() >= static_cast<size_t>(reqno); }));
    EXPECT_EQ(static_cast<int>(pushes.objects().size()), c.wantPosts);
    EXPECT_EQ(qmxMoblieStockComm::applicationIconBadgeNumber(), c.wantBadge);
  }
  qmxMoblieStockComm::setApplicationIconBadgeNumber(0);
}

TEST_F(qmxMoblieStockCommTest, TheLoadBalancingChannelAsksForTheBalanceWhenConnected) {
  auto server = startBroker(8);
  ASSERT_NE(server, nullptr);
  g_nsUpVersion = "1.2.3";
  auto observer = std::make_shared<Observer>();
  auto channel = channelTo(8, *server, observer);
  // Connecting alone makes this kind ask for the balance; the test sends nothing itself.
  channel->onInitGCDDataSocket();
  ASSERT_TRUE(serveUntil([&] { return !server->requests(2).empty(); }));
  const brokersim::Fields want = {{"type", "1"}, {"Version", "1.2.3"}};
  EXPECT_EQ(server->requests(2)[0].fields, want);
  EXPECT_TRUE(server->requests(46).empty());  // no heartbeat on this kind
  // No refresh timer either.
  clock_.advance(5);
  EXPECT_EQ(observer->ticks.load(), 0);
  g_nsUpVersion = "";
}

TEST_F(qmxMoblieStockCommTest, TheLoadBalancingChannelReportsWhatStopsIt) {
  struct Case {
    const char* why;
    brokersim::Refusal refusal;
    const char* jhAction;
    std::string wantInitFinish;
    int wantFailures;
  };
  // The two outcomes differ in one character: a hyphen before the 8 when no balancing action is
  // set, an underscore when the connection is refused. Observers are told of a failure just in the
  // second case.
  const Case cases[] = {
      {"no balancing action", brokersim::Refusal::None, "", "QMXSysOnConnectFail-8", 0},
      {"refused connection", brokersim::Refusal::NotListening, "2", "QMXSysOnConnectFail_8", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto server = startBroker(8, c.refusal);
    ASSERT_NE(server, nullptr);
    // Set before the channel connects, since an empty action ends the exchange at that point even
    // though the server accepts.
    g_nsJhAction = c.jhAction;
    testsupport::NotificationLog initFinish(qmxMoblieStockComm::kInitFinish);
    auto observer = std::make_shared<Observer>();
    auto channel = channelTo(8, *server, observer);
    channel->onInitGCDDataSocket();
    ASSERT_TRUE(serveUntil([&] { return !initFinish.objects().empty(); }));
    EXPECT_EQ(initFinish.objects(), std::vector<std::string>{c.wantInitFinish});
    EXPECT_EQ(observer->failures.load(), c.wantFailures);
    // Lets the next case build a channel that connects to its own broker.
    qmxMoblieStockComm::freeSharejhInstance();
  }
  // Puts back the action that the load-balancing channel normally sends on connecting.
  g_nsJhAction = "2";
}

}  // namespace
