// The road of one request under server faults, end to end on loopback: a trading channel,
// the server list and two simulated trading servers, the first of which misbehaves and then
// stops listening. A request marked for resending ("qmxIphoneReSend") must cost nothing: it
// reaches the next server exactly once and its requester gets the answer. Timers run on the
// manual clock; waits are for loopback traffic only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "platform/core/RunLoop.h"
#include "tests/support/BrokerRoad.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using brokersim::BrokerConfig;
using brokersim::BrokerServer;
using brokersim::Faults;

constexpr uint16_t kOrder = 100;  // the marked request
constexpr uint16_t kProbe = 101;  // a later, unmarked one

class qmxFaultRoadTest : public testsupport::BrokerRoad {
 protected:
  // The trading kind's list is the faulty server, then the good one; the channel is up on
  // the faulty one with its first heartbeat recorded there.
  void openOn(const BrokerServer& faulty, const BrokerServer& good) {
    configure({{"qmxserver_list_1", address(faulty) + "&" + address(good)}});
    QMXServerListDeal::getShareClass()->SetAddressInfo(2, address(faulty));
    channel_ = qmxMoblieStockComm::getShareInstance(2);
    channel_->addObj(observer_);
    channel_->onInitGCDDataSocket();
    ASSERT_TRUE(serveUntil([&] { return !faulty.requests(46).empty(); }));
  }

  // Requests of one action recorded by a server once a later probe was answered: anything
  // written before the probe has arrived by then.
  static size_t recorded(const BrokerServer& server, uint16_t action) { return server.requests(action).size(); }

  std::shared_ptr<testsupport::RoadObserver> observer_ = std::make_shared<testsupport::RoadObserver>();
  std::shared_ptr<qmxMoblieStockComm> channel_;
};

TEST_F(qmxFaultRoadTest, AMarkedRequestOutlivesAServerThatFailsIt) {
  enum class Recovery {
    LinkDrops,  // the fault ends the link at once
    DeadCheck,  // nothing arrives any more: the heartbeat's check ends the link after 120 s
    None,       // the answer arrives whole; nothing to recover from
  };
  struct Case {
    const char* why;
    Faults faults;
    bool answerHeartbeats;
    Recovery recovery;
  };
  using testsupport::faultsWith;
  const Case cases[] = {
      {"closes mid-frame", faultsWith([](Faults& f) { f.closeMidFrame = 3; }), true, Recovery::LinkDrops},
      {"corrupts the check bytes", faultsWith([](Faults& f) { f.corruptCheckByte = 1; }), true, Recovery::LinkDrops},
      {"goes silent past the dead check", faultsWith([](Faults& f) { f.neverAnswer = true; }), false,
       Recovery::DeadCheck},
      {"dribbles one byte per write", faultsWith([](Faults& f) {
         f.oneBytePerWrite = true;
         f.writeGap = std::chrono::milliseconds(1);
       }),
       true, Recovery::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BrokerConfig faultyConfig;
    faultyConfig.faults = c.faults;
    faultyConfig.answerHeartbeats = c.answerHeartbeats;
    auto faulty = BrokerServer::start(faultyConfig);
    auto good = BrokerServer::start(BrokerConfig{});
    ASSERT_TRUE(faulty && good);
    observer_ = std::make_shared<testsupport::RoadObserver>();
    openOn(*faulty, *good);

    EXPECT_GT(observer_->send(*channel_, 1, std::to_string(kOrder), true), 0);
    ASSERT_TRUE(serveUntil([&] { return recorded(*faulty, kOrder) == 1; }));
    // From now on the faulty server takes no new connection: a retry there fails and the
    // server list moves the channel on.
    faulty->setRefusal(brokersim::Refusal::NotListening);

    if (c.recovery == Recovery::DeadCheck) {
      for (int minute = 1; minute <= 3; ++minute) {
        clock_.advance(60);
        platform::RunLoop::main().runPending();  // the heartbeat's check runs on the main queue
      }
    }
    // Recovering moves the clock (retry spacing, the next server); an answer that only
    // dribbles in must not see it move, or a slow machine would make the dribble a stall.
    const double clockStep = c.recovery == Recovery::None ? 0 : 0.05;
    // Real time is generous: on a loaded machine the recovery's few steps can take seconds.
    ASSERT_TRUE(serveUntil([&] { return observer_->own.size() == 1; }, clockStep, 30));
    EXPECT_GT(observer_->send(*channel_, 2, std::to_string(kProbe)), 0);
    ASSERT_TRUE(serveUntil([&] { return observer_->own.size() == 2; }, clockStep, 30));

    EXPECT_EQ(observer_->own, (std::vector<int>{1, 2}));
    const bool movedOn = c.recovery != Recovery::None;
    EXPECT_EQ(recorded(*faulty, kOrder), 1u);
    EXPECT_EQ(recorded(*good, kOrder), movedOn ? 1u : 0u);
    EXPECT_EQ(recorded(movedOn ? *good : *faulty, kProbe), 1u);
    EXPECT_EQ(QMXServerListDeal::getShareClass()->GetAddressInfo(2), address(movedOn ? *good : *faulty));
    EXPECT_EQ(observer_->failures, 0) << "the channel hears of no failure";

    qmxMoblieStockComm::freeAllCommInstance();
    QMXServerListDeal::freeShareClass();
  }
}

TEST_F(qmxFaultRoadTest, AMarkedRequestSentWhileTheLinkIsDownGoesOutOnceOnTheNextLink) {
  BrokerConfig faultyConfig;
  faultyConfig.faults.closeMidFrame = 3;
  auto faulty = BrokerServer::start(faultyConfig);
  auto good = BrokerServer::start(BrokerConfig{});
  ASSERT_TRUE(faulty && good);
  openOn(*faulty, *good);

  // An unmarked request loses the link; its retry waits a second of clock time.
  EXPECT_GT(observer_->send(*channel_, 1, std::to_string(kProbe)), 0);
  const auto socket = channel_->dataSocket();
  ASSERT_TRUE(serveUntil([&] {
    return socket->isDisConnected() && socket->sessionflag() == qmxGCDDataSocket::kStateConnecting;
  }));
  faulty->setRefusal(brokersim::Refusal::NotListening);

  // Without a link the send hands nothing on, but the request is kept for the next link:
  // the retry there is refused, and the server list moves the channel to the good server.
  EXPECT_EQ(observer_->send(*channel_, 2, std::to_string(kOrder), true), 0);
  ASSERT_TRUE(serveUntil([&] { return observer_->own.size() == 1; }, 0.05));
  EXPECT_GT(observer_->send(*channel_, 3, std::to_string(kProbe)), 0);
  ASSERT_TRUE(serveUntil([&] { return observer_->own.size() == 2; }, 0.05));

  EXPECT_EQ(observer_->own, (std::vector<int>{2, 3}));
  EXPECT_EQ(recorded(*good, kOrder), 1u);
  EXPECT_EQ(recorded(*faulty, kOrder), 0u);
}

}  // namespace
