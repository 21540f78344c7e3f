/*
 * Turns posted notifications into transcript lines and keeps per-kind counts of failed connections
 * and failovers. The constructor registers the handlers and stores their tokens; the destructor
 * uses those tokens to unregister them. Handlers run on the posting thread while other threads
 * read the results, so the counters are atomic and the address lists and the request source have a
 * mutex of their own. The object has to exist before the server list does, because the failover
 * handler reads the address that the list is about to replace.
 */
#include "demo/qmxDemoNotifications.h"

#include <algorithm>

#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "demo/qmxDemoKindName.h"
#include "demo/qmxDemoTranscript.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/net/Reachability.h"

namespace {

// The kinds named by a bit set, with their current addresses.
std::string kindsWithAddresses(int bits) {
  // Tested before the loop, so this value is reported as one phrase and not bit by bit.
  if (bits == QMXServerListDeal::kAllChannels) return "every channel but load balancing";
  std::string text;
  const auto store = QMXServerListDeal::getShareClass();
  // Walks the bits 1, 2, 4, 8, 16 and 32. For 3 the text names quotes and trading, each with its
  // address, joined by a comma.
  for (int kind = 1; kind < 64; kind <<= 1) {
    if (!(bits & kind)) continue;
    if (!text.empty()) text += ", ";
    text += qmxDemoKindName(kind) + " -> " + store->GetAddressInfo(kind);
  }
  // The text is empty when none of those six bits is set: 64, for example, gives "kinds 64".
  return text.empty() ? platform::format("kinds %d", bits) : text;
}

// Gives empty text both when the value is not a dictionary and when the key is missing, so callers
// can print the result without checking.
std::string dictionaryText(const platform::Value& value, const char* key) {
  if (const platform::Dictionary* dict = value.asDictionary()) {
    if (const platform::Value* entry = dict->find(key)) return entry->stringOrEmpty();
  }
  return {};
}

}  // namespace

qmxDemoNotifications::qmxDemoNotifications() {
  observe("QMX_OnInitFinish", [this](const platform::Notification& n) { onInitFinish(n); });
  observe("QMXNotifi_OnGetServerAddPort", [this](const platform::Notification& n) { onGetServerAddPort(n); });
  observe("QMXNotifi_OnSetServerAddPort", [this](const platform::Notification& n) { onSetServerAddPort(n); });
  observe("qmxUpdate_notification", [this](const platform::Notification& n) { onUpdate(n); });
  observe("QMXNotifi_OnFinishLoad", [this](const platform::Notification& n) { onFinishLoad(n); });
  observe("QMXNotifi_CheckUserLoginFail", [](const platform::Notification& n) {
    qmxDemoTranscript::shared().line("login failed", n.object.description());
  });
  observe("qmxGetPushMessage",
          [](const platform::Notification&) { qmxDemoTranscript::shared().line("push badge", "cleared by an answer"); });
  observe("QMXNotifi_OpenDocument", [](const platform::Notification& n) {
    qmxDemoTranscript::shared().line("document", "saved for opening: " + n.object.description());
  });
  observe(platform::Reachability::kChangedNotification, [](const platform::Notification& n) {
    // Without a monitor as sender the line reads "not reachable any more".
    const auto* monitor = n.senderAs<platform::Reachability>();
    qmxDemoTranscript::shared().line(
        "network", monitor && monitor->isReachable() ? "reachable again" : "not reachable any more");
  });
}

qmxDemoNotifications::~qmxDemoNotifications() {
  // Several handlers capture this, so they have to be unregistered before the members they use are
  // destroyed.
  for (const auto token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void qmxDemoNotifications::observe(const char* name, platform::NotificationCenter::Handler handler) {
  tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(name, nullptr, std::move(handler)));
}

// The kind is the array index itself, so 1 to 63 are accepted. Anything else answers 0 and never
// reaches the array.
int qmxDemoNotifications::connectFailures(int kind) const {
  return kind > 0 && kind < kKinds ? connectFailures_[kind].load() : 0;
}

int qmxDemoNotifications::failovers(int kind) const {
  return kind > 0 && kind < kKinds ? failovers_[kind].load() : 0;
}

// Returns a copy made under the lock, so the caller can go through it while a failover on another
// thread appends to the original.
std::vector<std::string> qmxDemoNotifications::serversGivenUp(int kind) const {
  if (kind <= 0 || kind >= kKinds) return {};
  std::lock_guard lock(givenUpMutex_);
  return givenUp_[kind];
}

void qmxDemoNotifications::onInitFinish(const platform::Notification& notification) {
  // "QMXSysOnConnectFail_<kind>" after a failed connection; "QMXSysOnConnectFail-<kind>"
  // when a load-balancing channel connected with no balancing action configured.
  const std::string object = notification.object.stringOrEmpty();
  constexpr std::string_view prefix = "QMXSysOnConnectFail";
  // The prefix has 19 characters, so the separator sits at index 19 and the kind starts at index
  // 20. "QMXSysOnConnectFail_2" has 21 characters and passes. A text of 20 or fewer has no kind
  // after the separator and is reported as a finished start-up; this check also keeps the index
  // and substr below within the text.
  if (!object.starts_with(prefix) || object.size() <= prefix.size() + 1) {
    qmxDemoTranscript::shared().line("start-up", "finished: " + object);
    return;
  }
  const int kind = platform::intValue(std::string_view(object).substr(prefix.size() + 1));
  // Returns before the counter, because in this case the connection was made.
  if (object[prefix.size()] == '-') {
    qmxDemoTranscript::shared().line("start-up",
                                     qmxDemoKindName(kind) + " connected, but no balancing action is configured");
    return;
  }
  // A kind outside 1 to 63 is not counted, but its line is still written.
  if (kind > 0 && kind < kKinds) connectFailures_[kind]++;
  qmxDemoTranscript::shared().line("connect failed", qmxDemoKindName(kind) + " server did not answer the connection");
}

void qmxDemoNotifications::onGetServerAddPort(const platform::Notification& notification) {
  const int kind = platform::intValue(notification.object.stringOrEmpty());
  // Observed from before the server list was made, so this runs ahead of the list's own
  // reaction: the current address is still the one given up.
  const std::string address = QMXServerListDeal::getShareClass()->GetAddressInfo(kind);
  if (kind > 0 && kind < kKinds) {
    {
      std::lock_guard lock(givenUpMutex_);
      std::vector<std::string>& given = givenUp_[kind];
      // An empty address or one already listed is not added, yet the failover is still counted.
      // Losing the same server twice gives two failovers and one address.
      if (!address.empty() && std::find(given.begin(), given.end(), address) == given.end())
        given.push_back(address);
    }
    // Counted after the address is kept: whoever sees the count sees the address too.
    failovers_[kind]++;
  }
  qmxDemoTranscript::shared().line("failover", qmxDemoKindName(kind) + " connection to " + address +
                                                   " lost; asking the server list for the next server");
}

void qmxDemoNotifications::onSetServerAddPort(const platform::Notification& notification) {
  qmxDemoTranscript::shared().line("server switch",
                                   kindsWithAddresses(platform::intValue(notification.object.stringOrEmpty())));
}

void qmxDemoNotifications::onUpdate(const platform::Notification& notification) {
  // An entry that is missing prints as empty text; the line is written all the same.
  const platform::Value& info = notification.object;
  qmxDemoTranscript::shared().line(
      "update notice", platform::format("address %@, sign %@, tips \"%@\"", dictionaryText(info, "UpDateURL"),
                                        dictionaryText(info, "UpDateSign"), dictionaryText(info, "UpDateTips")));
}

void qmxDemoNotifications::onFinishLoad(const platform::Notification& notification) {
  if (quietPageLoads_) return;
  // Any object text other than this one is reported as the end of a request.
  const bool started = notification.object.stringOrEmpty() == "ShowIndicator=1";
  std::string source;
  {
    // The source is copied under the lock and the line is written after the lock is released, so
    // setPageRequestSource does not wait for the transcript.
    std::lock_guard lock(sourceMutex_);
    source = pageRequestSource_;
  }
  const std::string from = source.empty() ? std::string() : "; sent by " + source;
  qmxDemoTranscript::shared().line("page request",
                                   (started ? "handed to its server channel (activity indicator on)"
                                            : "ended (activity indicator off)") + from);
}
