#pragma once
// Reports the system's own notifications in the transcript as they are posted: connection
// failures ("QMX_OnInitFinish"), failover ("QMXNotifi_OnGetServerAddPort" and
// "QMXNotifi_OnSetServerAddPort"), update information ("qmxUpdate_notification"), page
// requests ("QMXNotifi_OnFinishLoad"), login failure, push badge, documents and
// reachability changes. Notifications are delivered on the posting thread (the data
// sockets' queues, timers, the main thread); the counters are read by the main thread.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"

class qmxDemoNotifications {
 public:
  qmxDemoNotifications();
  ~qmxDemoNotifications();
  qmxDemoNotifications(const qmxDemoNotifications&) = delete;
  qmxDemoNotifications& operator=(const qmxDemoNotifications&) = delete;

  // Reports of one name may be silenced while the demo prints that step itself.
  void setQuietPageLoads(bool quiet) { quietPageLoads_ = quiet; }
  // Who sends the page requests reported from now on (the demo itself, or the page's own
  // script in the web view), so the reports tell them apart.
  void setPageRequestSource(std::string source) {
    std::lock_guard lock(sourceMutex_);
    pageRequestSource_ = std::move(source);
  }

  // Connection failures posted for a kind ("QMXSysOnConnectFail_<kind>").
  int connectFailures(int kind) const;
  // Servers given up by data sockets of a kind ("QMXNotifi_OnGetServerAddPort").
  int failovers(int kind) const;
  // The addresses of those servers, each once, in the order they were first given up.
  std::vector<std::string> serversGivenUp(int kind) const;

 private:
  void observe(const char* name, platform::NotificationCenter::Handler handler);
  void onInitFinish(const platform::Notification& notification);
  void onGetServerAddPort(const platform::Notification& notification);
  void onSetServerAddPort(const platform::Notification& notification);
  void onUpdate(const platform::Notification& notification);
  void onFinishLoad(const platform::Notification& notification);

  static constexpr int kKinds = 64;
  std::vector<platform::NotificationCenter::Token> tokens_;
  std::atomic<int> connectFailures_[kKinds] = {};
  std::atomic<int> failovers_[kKinds] = {};
  mutable std::mutex givenUpMutex_;
  std::vector<std::string> givenUp_[kKinds];
  std::atomic<bool> quietPageLoads_{false};
  mutable std::mutex sourceMutex_;
  std::string pageRequestSource_;
};
