#pragma once
// Reachability: a monitor of whether the network can be reached, and how.
//
// The status comes from one process-wide source. By default it is the machine's network
// interfaces: any interface that is up and running, other than loopback, with an address,
// counts as a local network (ReachableViaWiFi; a desktop has no mobile data). Hosts and
// tests replace the source with setProvider().
//
// A started monitor posts kChangedNotification (sender: the monitor) on the main queue
// whenever a re-check finds its status changed. Nothing watches the system by itself:
// checks happen when the source is replaced and when statusMayHaveChanged() is called.

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class Reachability : public std::enable_shared_from_this<Reachability> {
 public:
  enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };
  using Provider = std::function<NetworkStatus()>;

  static constexpr const char* kChangedNotification = "kNetworkReachabilityChangedNotification";

  static std::shared_ptr<Reachability> reachabilityForInternetConnection();

  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  NetworkStatus currentReachabilityStatus() const;
  bool isReachable() const { return currentReachabilityStatus() != NetworkStatus::NotReachable; }

  // Starts or stops the change notifications of this monitor. Starting remembers the
  // current status as the one changes are measured against.
  bool startNotifier();
  void stopNotifier();

  // Replaces the status source (empty: the network interfaces) and re-checks.
  static void setProvider(Provider provider);
  // Re-reads the status for every started monitor; each one whose status changed posts
  // kChangedNotification on the main queue. Any thread.
  static void statusMayHaveChanged();
  // The status the network interfaces give.
  static NetworkStatus interfaceStatus();

 private:
  Reachability() = default;

  // Takes the new status; true when it differs from the last one seen.
  bool updateStatus(NetworkStatus status);

  mutable std::mutex mutex_;
  bool notifying_ = false;
  NetworkStatus lastStatus_ = NetworkStatus::NotReachable;  // as seen by the last check
};

}  // namespace platform
