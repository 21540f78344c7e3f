// Failover of the server-list store: a data socket that gave up on its server asks for the
// next address of its kind, the store makes it current and tells the channels to reconnect.
// Apart from the lists themselves (QMXServerListDeal.cpp) because it is the store's one
// conversation with the sockets, by notification, and its only use of chance.
#include "Kestrum/qmxSocket/QMXServerListDeal.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "Kestrum/base/qmxAppStrings.h"
#include "platform/core/Clock.h"

using platform::Value;

namespace {

constexpr std::string_view kTable = "qmxappserver";  // the store's settings

std::string configText(std::string_view key, std::string_view defaultValue) {
  return qmxAppStringValue(kTable, key, defaultValue);
}

// The process's generator for random failover, seeded at its first use with the time in
// whole seconds.
uint32_t randomDraw() {
  static std::mutex mutex;
  static std::mt19937 generator;
  static bool seeded = false;
  std::lock_guard lock(mutex);
  if (!seeded) {
    generator.seed(static_cast<uint32_t>(platform::Clock::shared().wallNow()));
    seeded = true;
  }
  return static_cast<uint32_t>(generator());
}

}  // namespace

// ---- failover ----

void QMXServerListDeal::onChangeHostPort(const platform::Notification& notification) {
  if (notification.name != kGetServerAddPort) return;
  const int kind = notification.object.intValue();
  GetNextAddress(kind, false);
  // The channels reconnect even when nothing changed: the same server gets another try.
  SetServerOK(kind);
}

bool QMXServerListDeal::GetNextAddress(int kind, bool bRand) {
  Lock lock(mutex_);
  int chosenKind = 0;
  for (int each : kindsInUse(true)) {
    if (kind & each) {
      chosenKind = each;
      break;
    }
  }
  if (chosenKind == 0) return false;

  std::vector<std::string> list = kindList(chosenKind).value_or(std::vector<std::string>());
  if (list.empty()) {
    if (chosenKind == kJHKind) {
      list = ayJHAddList_;
    } else {
      if (ayAddList_.empty()) SetLocList(configText("qmxserver_list", ""));
      list = ayAddList_;
    }
  }
  if (list.empty()) return false;

  const auto at = std::find(list.begin(), list.end(), storedAddress(chosenKind));
  const bool known = at != list.end();
  const size_t current = static_cast<size_t>(at - list.begin());
  size_t next = 0;
  if (!bRand) {
    next = known ? (current + 1) % list.size() : 0;
  } else if (known && list.size() > 1) {
    // A random switch never lands on the server that just failed.
    next = (current + 1 + randomDraw() % (list.size() - 1)) % list.size();
  } else {
    next = randomDraw() % list.size();
  }
  SetAddressInfo(chosenKind, std::string(list[next]));
  return true;
}

bool QMXServerListDeal::SetServerOK(int kind) {
  platform::NotificationCenter::defaultCenter().post(std::string(kSetServerAddPort), this,
                                                     Value(std::to_string(kind)));
  return true;
}
