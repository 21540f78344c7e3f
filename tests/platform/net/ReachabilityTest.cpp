/*
 * Checks that a monitor reports what its provider returns, and that a started monitor posts each
 * change of status once, through the main run loop. The fixture feeds every monitor from one
 * status field and collects the sender of each notification. A test changes the field, tells
 * Reachability to look again, and drains the main loop before it reads the senders.
 */
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace platform {
namespace {

using Status = Reachability::NetworkStatus;

class ReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reachability::setProvider([this] { return status.load(); });
    token_ = NotificationCenter::defaultCenter().addObserver(
        Reachability::kChangedNotification, nullptr, [this](const Notification& n) { senders.push_back(n.sender); });
  }
  // The observer goes first, so the change that may come from swapping the provider reaches no
  // senders list. The provider must go too, since it captures this fixture, and the final drain
  // keeps queued work out of the next test.
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(token_);
    Reachability::setProvider(nullptr);
    RunLoop::main().runPending();
  }

  // Changes what the system reports and delivers what the change posts.
  void become(Status next) {
    status = next;
    Reachability::statusMayHaveChanged();
    RunLoop::main().runPending();
  }

  std::atomic<Status> status{Status::ReachableViaWiFi};
  std::vector<const void*> senders;  // of each change notification, main thread only

 private:
  NotificationCenter::Token token_ = 0;
};

TEST_F(ReachabilityTest, ReportsTheStatusOfItsSource) {
  auto monitor = Reachability::reachabilityForInternetConnection();
  for (Status s : {Status::ReachableViaWWAN, Status::NotReachable, Status::ReachableViaWiFi}) {
    SCOPED_TRACE(static_cast<int>(s));
    status = s;
    EXPECT_EQ(monitor->currentReachabilityStatus(), s);
    EXPECT_EQ(monitor->isReachable(), s != Status::NotReachable);
  }
}

TEST_F(ReachabilityTest, StartedMonitorPostsEachChangeOnceOnTheMainQueue) {
  auto monitor = Reachability::reachabilityForInternetConnection();
  // If a monitor that was never started posted as well, the comparison below would find a second
  // sender.
  auto idle = Reachability::reachabilityForInternetConnection();  // never started
  ASSERT_TRUE(monitor->startNotifier());

  become(Status::ReachableViaWiFi);  // unchanged
  EXPECT_TRUE(senders.empty());
  become(Status::NotReachable);
  become(Status::NotReachable);
  EXPECT_EQ(senders, std::vector<const void*>{monitor.get()});

  // Replacing the source is a change too.
  Reachability::setProvider([] { return Status::ReachableViaWWAN; });
  RunLoop::main().runPending();
  EXPECT_EQ(senders.size(), 2u);

  monitor->stopNotifier();
  // The source now falls from ReachableViaWWAN back to the field's NotReachable. That is a real
  // change, yet the count must stay at 2 after the stop.
  Reachability::setProvider([this] { return status.load(); });
  RunLoop::main().runPending();
  EXPECT_EQ(senders.size(), 2u);
}

TEST_F(ReachabilityTest, ChangeQueuedBeforeStopIsNotPosted) {
  auto monitor = Reachability::reachabilityForInternetConnection();
  ASSERT_TRUE(monitor->startNotifier());
  // The loop is not drained until after the stop, so the change is still waiting when the monitor
  // ends.
  status = Status::NotReachable;
  Reachability::statusMayHaveChanged();
  monitor->stopNotifier();
  RunLoop::main().runPending();
  EXPECT_TRUE(senders.empty());
}

}  // namespace
}  // namespace platform
