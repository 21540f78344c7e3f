/*
 * Reads the network status from a replaceable source and tells started monitors when it changes. A
 * re-check copies the live monitors out of a weak registry, reads the status once, and queues a
 * main-thread notification for each monitor whose stored status differs. One mutex guards the
 * source and the registry, another each monitor's own state; the two are never held together.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace platform {

namespace {

std::mutex registryMutex;
std::shared_ptr<const Reachability::Provider> provider;  // null: the network interfaces
std::vector<std::weak_ptr<Reachability>> started;        // monitors with notifications on

Reachability::NetworkStatus readStatus() {
  std::shared_ptr<const Reachability::Provider> source;
  {
    std::lock_guard lock(registryMutex);
    source = provider;
  }
  return source ? (*source)() : Reachability::interfaceStatus();
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  return std::shared_ptr<Reachability>(new Reachability());
}

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const { return readStatus(); }

bool Reachability::startNotifier() {
  // The baseline is stored before notifying_ is set, so a first start does not count as a change.
  updateStatus(readStatus());
  {
    std::lock_guard lock(mutex_);
    // A repeated start leaves here, before a second registry entry is added.
    if (notifying_) return true;
    notifying_ = true;
  }
  std::lock_guard lock(registryMutex);
  started.push_back(weak_from_this());
  return true;
}

void Reachability::stopNotifier() {
  {
    std::lock_guard lock(mutex_);
    notifying_ = false;
  }
  std::lock_guard lock(registryMutex);
  // Entries whose monitor is already gone are dropped in the same pass.
  std::erase_if(started, [this](const std::weak_ptr<Reachability>& w) {
    auto monitor = w.lock();
    return !monitor || monitor.get() == this;
  });
}

// The status is stored even while notifications are off, but the result is true only when they are
// on too.
bool Reachability::updateStatus(NetworkStatus status) {
  std::lock_guard lock(mutex_);
  bool changed = status != lastStatus_;
  lastStatus_ = status;
  return changed && notifying_;
}

void Reachability::setProvider(Provider p) {
  std::shared_ptr<const Provider> next = p ? std::make_shared<const Provider>(std::move(p)) : nullptr;
  {
    std::lock_guard lock(registryMutex);
    provider.swap(next);
  }
  // Called after the lock's scope has ended, because the re-check takes registryMutex again and
  // that mutex is not recursive.
  statusMayHaveChanged();
}

void Reachability::statusMayHaveChanged() {
  // Strong references keep the monitors alive once the registry is unlocked.
  std::vector<std::shared_ptr<Reachability>> monitors;
  {
    std::lock_guard lock(registryMutex);
    std::erase_if(started, [](const std::weak_ptr<Reachability>& w) { return w.expired(); });
    for (const auto& w : started) {
      if (auto monitor = w.lock()) monitors.push_back(std::move(monitor));
    }
  }
  // One reading serves all monitors, so they are compared against the same status.
  NetworkStatus status = readStatus();
  for (const auto& monitor : monitors) {
    if (!monitor->updateStatus(status)) continue;
    // Observers expect the change on the main thread, as the system delivers it.
    RunLoop::main().async([weak = std::weak_ptr<Reachability>(monitor)] {
      // The queued block holds only a weak reference, so a monitor released in the meantime is not
      // posted for.
      auto self = weak.lock();
      if (!self) return;
      {
        std::lock_guard lock(self->mutex_);
        // stopNotifier() may have run between queueing and this point; the lock ends before the
        // post, so an observer can stop the monitor from its handler.
        if (!self->notifying_) return;
      }
      NotificationCenter::defaultCenter().post(kChangedNotification, self.get());
    });
  }
}

Reachability::NetworkStatus Reachability::interfaceStatus() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkStatus::NotReachable;
  bool reachable = false;
  for (ifaddrs* entry = list; entry != nullptr && !reachable; entry = entry->ifa_next) {
    // getifaddrs() may list an interface without an address, and reading its family would
    // dereference null.
    if (entry->ifa_addr == nullptr) continue;
    int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = entry->ifa_flags;
    // One matching entry ends the loop: an interface that is up but not running, or loopback, does
    // not count.
    reachable = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return reachable ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
}

}  // namespace platform
