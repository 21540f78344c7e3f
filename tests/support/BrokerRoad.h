#pragma once
// A fixture for tests that run the channels and the server-list store against simulated
// brokers on loopback, on the manual clock: a throw-away application, the protocol globals,
// an observer that recognises its own answers and a log of notifications. The network runs
// in real time; timers only move when a test moves the clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Object.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WireGlobals.h"
#include "tools/broker-sim/BrokerConfig.h"

class qmxMoblieStockComm;
namespace brokersim {
class BrokerServer;
}

namespace testsupport {

// Faults made by one change of the defaults: faultsWith([](auto& f) { f.closeMidFrame = 3; }).
template <class Change>
brokersim::Faults faultsWith(Change change) {
  brokersim::Faults faults;
  change(faults);
  return faults;
}

// Records what its channel hands it; main thread only.
class RoadObserver : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(RoadObserver, platform::Object)

  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  uintptr_t OnNotify(uintptr_t wParam, uintptr_t lParam) override;

  // Sends `action` keyed with this observer and `reqno` ("ReqNo"), marked for resending
  // ("qmxIphoneReSend") when asked; the send tag.
  int64_t send(qmxMoblieStockComm& channel, int reqno, std::string_view action, bool reSend = false);

  std::vector<int> own;  // request numbers of the answers that were its own, in arrival order
  int answers = 0;       // every answer of the channel
  int failures = 0;      // OnNotify calls

 private:
  std::vector<int> sent_;
};

// The posts of one notification: objects (as text) and the clock time of each.
class NotificationLog {
 public:
  explicit NotificationLog(std::string_view name);
  ~NotificationLog();
  NotificationLog(const NotificationLog&) = delete;
  NotificationLog& operator=(const NotificationLog&) = delete;

  std::vector<std::string> objects() const;
  std::vector<platform::Value> values() const;
  std::vector<platform::Clock::TimePoint> times() const;

 private:
  mutable std::mutex mutex_;
  std::vector<platform::Value> values_;
  std::vector<platform::Clock::TimePoint> times_;
  platform::NotificationCenter::Token token_ = 0;
};

class BrokerRoad : public ::testing::Test {
 protected:
  void SetUp() override;
  // Frees every channel and the store, and puts the globals back.
  void TearDown() override;

  static std::string address(const brokersim::BrokerServer& server);
  // Serves the main queue until `done` holds, for at most `seconds` of real time. The clock
  // stands still unless `clockStep` is given: it then moves that far every few milliseconds.
  bool serveUntil(const std::function<bool()>& done, double clockStep = 0, double seconds = 5);
  // Writes the strings table "qmxappserver" and removes the list file an earlier store
  // saved, so the next store starts from these settings.
  void configure(const TempAppBundle::Entries& entries);

  TempAppBundle app_;
  WireGlobals wire_;
  ManualClock clock_;
};

}  // namespace testsupport
