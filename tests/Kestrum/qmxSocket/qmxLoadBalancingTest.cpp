// The load-balancing bootstrap end to end on loopback: simulated balancers hand out the
// addresses of other simulated servers, and the channels opened afterwards talk to those.
// Timers run on the manual clock; waits are for loopback traffic only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "platform/core/Clock.h"
#include "tests/support/BrokerRoad.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using brokersim::BalancerAnswer;
using brokersim::BrokerConfig;
using brokersim::BrokerServer;
using brokersim::Faults;
using platform::Clock;
using testing::ElementsAre;

class qmxLoadBalancingTest : public testsupport::BrokerRoad {
 protected:
  static std::unique_ptr<BrokerServer> start(int kind) {
    BrokerConfig config;
    config.kind = kind;
    auto server = BrokerServer::start(config);
    EXPECT_TRUE(server);
    return server;
  }

  static std::unique_ptr<BrokerServer> startBalancer(const BalancerAnswer& answer, const Faults& faults = {}) {
    BrokerConfig config;
    config.kind = 8;
    config.balancer = answer;
    config.faults = faults;
    auto server = BrokerServer::start(config);
    EXPECT_TRUE(server);
    return server;
  }

  // Runs the waiting form; the clock seconds it took, or -1 when it never completed.
  double balance(const std::string& balancers, testsupport::TempAppBundle::Entries entries) {
    entries.emplace_back("qmxserver_3", "1");
    entries.emplace_back("qmxserver_list_3", balancers);
    configure(entries);
    auto store = QMXServerListDeal::getShareClass();
    const Clock::TimePoint start = clock_.now();
    bool completed = false;
    store->onSendJHAction([&] { completed = true; });
    return completed ? Clock::toSeconds(clock_.now() - start) : -1;
  }

  // One request of `observer` on the kind's channel, answered.
  bool askOn(int kind, int reqno) {
    auto channel = qmxMoblieStockComm::getShareInstance(kind);
    channel->addObj(observer_);
    if (observer_->send(*channel, reqno, "1004") <= 0) return false;
    return serveUntil([&] {
      return std::find(observer_->own.begin(), observer_->own.end(), reqno) != observer_->own.end();
    });
  }

  std::shared_ptr<testsupport::RoadObserver> observer_ = std::make_shared<testsupport::RoadObserver>();
};

TEST_F(qmxLoadBalancingTest, TheChannelsTalkToTheServersTheBalancerNames) {
  auto oldTrading = start(2);
  auto newTrading = start(2);
  auto newQuotes = start(1);
  BalancerAnswer answer;
  answer.serverJY = address(*newTrading);
  answer.serverHQ = address(*newQuotes);
  auto balancer = startBalancer(answer);
  balancer->setBalancer([&] {
    BalancerAnswer withItself = answer;
    withItself.serverMr = address(*balancer);
    return withItself;
  }());

  const double took = balance(address(*balancer), {{"qmxserver_list_1", address(*oldTrading)},
                                                   {"qmxserver_list_0", "10.9.9.9:7000"}});
  EXPECT_GE(took, 0);
  EXPECT_LT(took, 1);
  auto store = QMXServerListDeal::getShareClass();
  EXPECT_EQ(store->GetAddressInfo(2), address(*newTrading));
  EXPECT_EQ(store->GetAddressInfo(1), address(*newQuotes));
  EXPECT_THAT(store->ayJHAddList(), ElementsAre(address(*balancer)));

  ASSERT_TRUE(askOn(2, 1));
  ASSERT_TRUE(askOn(1, 2));
  EXPECT_EQ(newTrading->requests(1004).size(), 1u);
  EXPECT_EQ(newQuotes->requests(1004).size(), 1u);
  EXPECT_TRUE(oldTrading->requests().empty());
  EXPECT_EQ(balancer->requests(2).size(), 1u);
  EXPECT_TRUE(balancer->requests(46).empty()) << "no heartbeat on the load-balancing link";
}

TEST_F(qmxLoadBalancingTest, AFaultyBalancerGivesWayToTheNext) {
  struct Case {
    const char* why;
    Faults faults;
    double wantSeconds;  // until the good balancer's answer ended the exchange
  };
  const Case cases[] = {
      // The failed link brings the next attempt, a second after the first. (Closed before
      // any byte of the answer: once bytes arrived, a manual clock may jump ahead before
      // the close arrives too.)
      {"closes instead of answering", testsupport::faultsWith([](Faults& f) { f.closeMidFrame = 0; }), 1},
      // An unreadable answer is dropped; the retry timer moves on.
      {"corrupts the check bytes", testsupport::faultsWith([](Faults& f) { f.corruptCheckByte = 0; }), 6},
      {"never answers", testsupport::faultsWith([](Faults& f) { f.neverAnswer = true; }), 6},
  };
  auto trading = start(2);
  BalancerAnswer answer;
  answer.serverJY = address(*trading);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto faulty = startBalancer(answer, c.faults);
    auto good = startBalancer(answer);
    const double took = balance(address(*faulty) + "&" + address(*good), {{"qmxserver_list_1", "10.9.9.9:7000"}});
    EXPECT_GE(took, c.wantSeconds);
    EXPECT_LT(took, c.wantSeconds + 0.1);
    EXPECT_EQ(faulty->requests(2).size(), 1u);
    EXPECT_EQ(good->requests(2).size(), 1u);
    EXPECT_EQ(QMXServerListDeal::getShareClass()->GetAddressInfo(2), address(*trading));
    ASSERT_TRUE(askOn(2, 1));
    qmxMoblieStockComm::freeAllCommInstance();
    QMXServerListDeal::freeShareClass();
    observer_ = std::make_shared<testsupport::RoadObserver>();
  }
}

}  // namespace
