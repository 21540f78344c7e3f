/*
 * Drives channels against brokers on loopback from one test thread. A test calls configure to
 * write the server table, sends through RoadObserver, and then waits in serveUntil, which runs the
 * main queue so that queued work gets done. NotificationLog stores posts under a mutex and hands
 * out copies. SetUp and TearDown bracket each test, because the globals and shared instances they
 * touch outlive the fixture.
 */
#include "tests/support/BrokerRoad.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/RunLoop.h"
#include "tools/broker-sim/BrokerServer.h"

namespace testsupport {

uintptr_t RoadObserver::OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  auto* answer = reinterpret_cast<qmxNewMSParse*>(wParam);
  ++answers;
  // A request number sent twice sits in sent_ twice, so one matching answer adds it to own twice.
  for (int reqno : sent_) {
    if (answer->IsIphoneKey(static_cast<int64_t>(objectId()), reqno)) own.push_back(reqno);
  }
  return 0;
}

uintptr_t RoadObserver::OnNotify(uintptr_t /*wParam*/, uintptr_t /*lParam*/) {
  ++failures;
  return 0;
}

int64_t RoadObserver::send(qmxMoblieStockComm& channel, int reqno, std::string_view action, bool reSend) {
  sent_.push_back(reqno);
  platform::Dictionary request;
  request.set("ReqNo", platform::Value(qmxKeyReqno(this, reqno)));
  if (reSend) request.set("qmxIphoneReSend", platform::Value("1"));
  return channel.onSendDataAction(action, request);
}

NotificationLog::NotificationLog(std::string_view name) {
  token_ = platform::NotificationCenter::defaultCenter().addObserver(
      std::string(name), nullptr, [this](const platform::Notification& n) {
        // Value and time are stored under one lock, so the same index in both vectors belongs to
        // the same post.
        std::lock_guard lock(mutex_);
        values_.push_back(n.object);
        times_.push_back(platform::Clock::shared().now());
      });
}

NotificationLog::~NotificationLog() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }

std::vector<std::string> NotificationLog::objects() const {
  std::vector<std::string> out;
  // values() returns a copy, so description() runs without the mutex held.
  for (const platform::Value& value : values()) out.push_back(value.description());
  return out;
}

std::vector<platform::Value> NotificationLog::values() const {
  std::lock_guard lock(mutex_);
  return values_;
}

std::vector<platform::Clock::TimePoint> NotificationLog::times() const {
  std::lock_guard lock(mutex_);
  return times_;
}

void BrokerRoad::SetUp() {
  g_nTime = 5;
  g_nsOnLineAction = "46";
  g_nsJhAction = "2";
  g_nsUpVersion = "";
  qmxTechSetting::getInstance()->setNRequestTimer(5);
}

void BrokerRoad::TearDown() {
  qmxMoblieStockComm::freeAllCommInstance();
  QMXServerListDeal::freeShareClass();
  // Work still queued on the main loop runs here instead of during the next test.
  platform::RunLoop::main().runPending();
  qmxTechSetting::getInstance()->setNRequestTimer(5);
  g_nsJhAction = "2";
}

void BrokerRoad::configure(const TempAppBundle::Entries& entries) {
  app_.writeStringsTable("qmxappserver", entries);
  std::error_code ignored;
  // The error_code overload keeps a missing file from throwing.
  std::filesystem::remove(app_.documents() + "/ipDkDataEx.plist", ignored);
}

std::string BrokerRoad::address(const brokersim::BrokerServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

// The limit is real time from steady_clock, while clockStep moves the manual clock. With clockStep
// 0.5, each unsuccessful pass sleeps 5 ms and then advances the manual clock by 0.5. With seconds
// at 0 the loop body is skipped and done is not asked.
bool BrokerRoad::serveUntil(const std::function<bool()>& done, double clockStep, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    platform::RunLoop::main().runPending();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (clockStep > 0) clock_.advance(clockStep);
  }
  return false;
}

}  // namespace testsupport
