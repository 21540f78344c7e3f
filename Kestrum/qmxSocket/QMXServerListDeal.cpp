/*
 * Keeps the server addresses and ports the client may use for each session kind, and the current
 * choice among them. Texts from the host, the configuration or the list file pass the address and
 * port checks first, then land in the lists and in qmxServerInfo_, the table that holds each
 * kind's list, current address and port. SystemDefault loads the file, lets the host's hooks fill
 * in lists and saves again. Methods lock mutex_ and call one another while holding it, so that
 * lock must be recursive; the shared instance has a lock of its own.
 */
#include "Kestrum/qmxSocket/QMXServerListDeal.h"

#include <algorithm>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "Kestrum/base/qmxSession.h"
#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"

using platform::Dictionary;
using platform::Value;

namespace {

constexpr std::string_view kTable = "qmxappserver";
constexpr int kHQKind = 1;
constexpr int kZXKind = 4;
constexpr int kRZKind = 16;
constexpr int kKHKind = 32;
// Kinds are bits of an int: index 30 is the highest a kind can have.
constexpr int kMaxKindIndex = 30;
constexpr size_t kMaxHostLength = 253;
constexpr size_t kMaxPortDigits = 5;
constexpr int kMaxPort = 65535;
// Log lines show at most this much of a refused text.
constexpr size_t kLoggedTextUnits = 80;

std::string configText(std::string_view key, std::string_view defaultValue) {
  return qmxAppStringValue(kTable, key, defaultValue);
}

int configInt(std::string_view key, int defaultValue) { return qmxAppStringInt(kTable, key, defaultValue); }

std::string listFileName() { return configText("qmxfilename", "ipDkDataEx"); }

std::string listVersion() { return configText("qmxver", "1.01.001"); }

bool isUsablePort(int64_t port) { return port >= 1 && port <= kMaxPort; }

// Decimal digits only (no sign, no blanks), 1 to 65535.
std::optional<int> portOfText(std::string_view text) {
  // The length limit comes first and keeps the sum below within int. "8001" builds 8, 80, 800,
  // 8001; "65536" has five digits but fails the range check, and "008001" is refused for its
  // length.
  if (text.empty() || text.size() > kMaxPortDigits) return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (!isUsablePort(port)) return std::nullopt;
  return port;
}

bool isHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// "host" or "host:port". A second ":" or a bracket fails the host or port check, which
// keeps IPv6 literals out: the channel would cut them at their first ":".
bool isServerAddress(std::string_view address) {
  // Without a colon, find gives npos and substr takes the whole text as host. "h:80" splits into
  // "h" and "80"; "h:" leaves an empty port text and is refused, as is "h:1:2", whose port text is
  // "1:2".
  const size_t colon = address.find(':');
  const std::string_view host = address.substr(0, colon);
  if (host.empty() || host.size() > kMaxHostLength || !std::all_of(host.begin(), host.end(), isHostChar)) {
    return false;
  }
  return colon == std::string_view::npos || portOfText(address.substr(colon + 1)).has_value();
}

// A refused text may hold anything; control characters become "?" so that it cannot break the log
// line. The cast keeps UTF-8 bytes from counting as negative, and so being replaced, where char is
// signed.
std::string printable(std::string_view text) {
  std::string out = platform::utf16Prefix(text, kLoggedTextUnits);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

void logRefused(std::string_view what, std::string_view text) {
  if (g_qmxLogLevel & 0x02) qmxConsoleLog(platform::format("%@无效,已忽略:%@", what, printable(text)));
}

bool acceptAddress(std::string_view address) {
  if (isServerAddress(address)) return true;
  logRefused("服务器地址", address);
  return false;
}

// Keeps insertion order and compares exactly, so spellings that differ only in case are two
// entries. The result tells callers whether the list has to be written back.
bool appendUnique(std::vector<std::string>& list, std::string_view item) {
  if (std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.emplace_back(item);
  return true;
}

// Takes out every copy: lists read from the file or set by the host may hold duplicates.
bool removeAll(std::vector<std::string>& list, std::string_view item) {
  return std::erase(list, item) > 0;
}

// The strings of an array value; other elements and other values give nothing.
std::vector<std::string> stringsOf(const Value* value) {
  std::vector<std::string> out;
  if (!value || !value->isArray()) return out;
  for (const Value& element : *value->asArray()) {
    if (const std::string* text = element.asString()) out.push_back(*text);
  }
  return out;
}

Value arrayOf(const std::vector<std::string>& list) {
  platform::Array out;
  out.reserve(list.size());
  for (const std::string& item : list) out.emplace_back(item);
  return Value(std::move(out));
}

std::vector<std::string> acceptedAddresses(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& address : list) {
    if (acceptAddress(address)) out.push_back(address);
  }
  return out;
}

std::vector<std::string> acceptedPorts(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& port : list) {
    if (portOfText(port)) {
      out.push_back(port);
    } else {
      logRefused("端口", port);
    }
  }
  return out;
}

// Groups (or per-session lists): every entry a list of accepted addresses; entries that
// are no list are dropped.
Dictionary acceptedGroups(const Dictionary& groups) {
  Dictionary out;
  for (const auto& [key, value] : groups) {
    if (value.isArray()) out.set(key, arrayOf(acceptedAddresses(stringsOf(&value))));
  }
  return out;
}

// An address table from a file or the host: lists, current addresses and ports are checked
// like every other address and port; other entries are kept as they are.
Dictionary acceptedServerInfo(const Dictionary& info) {
  Dictionary out;
  for (const auto& [key, value] : info) {
    if (platform::hasPrefixIgnoringCase(key, "qmxserver_list_")) {
      if (value.isArray()) out.set(key, arrayOf(acceptedAddresses(stringsOf(&value))));
    } else if (platform::hasPrefixIgnoringCase(key, "qmxserver_add_")) {
      const std::string* address = value.asString();
      // An empty address is let through: it means none is chosen, and GetAddressInfo then looks
      // for one.
      if (address && (address->empty() || acceptAddress(*address))) out.set(key, value);
    } else if (platform::hasPrefixIgnoringCase(key, "qmxserver_port_")) {
      if (value.isString() && portOfText(value.stringOrEmpty())) {
        out.set(key, value);
      } else if (value.isInteger() && isUsablePort(*value.asInteger())) {
        out.set(key, Value(std::to_string(*value.asInteger())));
      } else {
        logRefused("端口", value.description());
      }
    } else {
      out.set(key, value);
    }
  }
  return out;
}

// Recursive because the host hooks run inside initShareClass and may ask for the shared store
// again on the same thread.
std::recursive_mutex& shareMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Guarded by shareMutex(). Never destroyed: a store still held at exit would save its file
// after the strings tables and folders it reads are gone; freeShareClass releases it.
std::shared_ptr<QMXServerListDeal>& g_pServerInfo = *new std::shared_ptr<QMXServerListDeal>();

}  // namespace

// ---- creation and the shared store ----

QMXServerListDeal::QMXServerListDeal()
    : nSessionMaxIndex_(qmxSessionMaxIndex()),
      nJHActive_(configInt(qmxServerActiveKey(kJHKind), 0)),
      nqmxPort_(configInt("qmxserver_port", kDefaultPort)) {
  // From here on nqmxPort_ can serve as the last fallback of effectivePort without another check.
  if (!isUsablePort(nqmxPort_)) nqmxPort_ = kDefaultPort;
}

QMXServerListDeal::~QMXServerListDeal() {
  if (observer_) platform::NotificationCenter::defaultCenter().removeObserver(observer_);
  if (initFinishObserver_) platform::NotificationCenter::defaultCenter().removeObserver(initFinishObserver_);
  endsendTimer();
  Lock lock(mutex_);
  saveList();
}

// Gives a store that listens for address and port notifications but has loaded nothing yet;
// initShareClass follows with SystemDefault. The observer is added here because it needs the
// owning shared_ptr, which a constructor does not have.
std::shared_ptr<QMXServerListDeal> QMXServerListDeal::create() {
  std::shared_ptr<QMXServerListDeal> store(new QMXServerListDeal());
  // Tied to the store: a freed store is never called.
  store->observer_ = platform::NotificationCenter::defaultCenter().addObserver<QMXServerListDeal>(
      store, std::string(kGetServerAddPort), nullptr,
      [](QMXServerListDeal& self, const platform::Notification& notification) { self.onChangeHostPort(notification); });
  return store;
}

// The lock is held until SystemDefault is done, so another thread gets a store that already has
// its defaults.
std::shared_ptr<QMXServerListDeal> QMXServerListDeal::initShareClass() {
  std::lock_guard lock(shareMutex());
  if (!g_pServerInfo) {
    // Published before the host hooks run, so a hook that asks for the shared store on
    // this thread gets this one instead of making another.
    g_pServerInfo = create();
    g_pServerInfo->SystemDefault();
  }
  return g_pServerInfo;
}

std::shared_ptr<QMXServerListDeal> QMXServerListDeal::getShareClass() { return initShareClass(); }

void QMXServerListDeal::freeShareClass() {
  std::shared_ptr<QMXServerListDeal> released;
  {
    std::lock_guard lock(shareMutex());
    released.swap(g_pServerInfo);
  }
  // The load-balancing channel keeps its observer alive: a released store still running an
  // exchange would go on retrying for nobody.
  if (released && released->bJHLoop()) released->OnJHFinish();
  // Dropped outside the lock: the store saves its file as it goes.
}

// Loads the file, then asks the host through the hooks. Each need is read under the lock, which is
// released before the hook runs; the next need is read only afterwards, because a hook may have
// changed the lists.
void QMXServerListDeal::SystemDefault() {
  SaveAndLoadServerList(false);
  bool needAddresses = false;
  bool needPorts = false;
  bool needJH = false;
  {
    Lock lock(mutex_);
    needAddresses = ayAddList_.empty();
    // SetAllAddress gets a copy because it takes a view and SetAddressInfo may append to
    // ayAddList_, which could move the strings.
    if (!needAddresses && !bForce_) SetAllAddress(std::string(ayAddList_.front()));
  }
  if (needAddresses) invokeHook("setSysConfigServerAdd");
  {
    Lock lock(mutex_);
    needPorts = ayPortList_.empty() || !bForce_;
  }
  if (needPorts) invokeHook("setSysConfigServerPort");
  {
    Lock lock(mutex_);
    needJH = ayJHAddList_.empty();
  }
  if (needJH) invokeHook("setSysConfigJHServerAdd");
  SaveAndLoadServerList(true);
}

void QMXServerListDeal::invokeHook(std::string_view hook) {
  // Runs unlocked: the host fills the lists through this interface, maybe from other threads.
  qmxperformSelector(this, hook);
}

// ---- keys and small helpers ----

std::string QMXServerListDeal::qmxServerListKey(int kind) {
  return platform::format("qmxserver_list_%d", qmxIndexOfSession(kind));
}

std::string QMXServerListDeal::qmxServerActiveKey(int kind) {
  return platform::format("qmxserver_%d", qmxIndexOfSession(kind));
}

std::string QMXServerListDeal::qmxServerPortKey(int kind) {
  return platform::format("qmxserver_port_%d", qmxIndexOfSession(kind));
}

std::string QMXServerListDeal::qmxServerAddKey(int kind) {
  return platform::format("qmxserver_add_%d", qmxIndexOfSession(kind));
}

std::string QMXServerListDeal::GetKeyString(int n) { return platform::format("SERVER_%d", n); }

// Kinds are single bits in index order: with nSessionMaxIndex_ 3 they are 1, 2 and 4, less kJHKind
// when withJH is false. The cap keeps the shift out of the sign bit, and a maximum of 0 or less
// gives no kinds.
std::vector<int> QMXServerListDeal::kindsInUse(bool withJH) const {
  std::vector<int> kinds;
  const int count = std::min(nSessionMaxIndex_, kMaxKindIndex + 1);
  for (int index = 0; index < count; ++index) {
    const int kind = 1 << index;
    if (kind != kJHKind || withJH) kinds.push_back(kind);
  }
  return kinds;
}

bool QMXServerListDeal::isKindActive(int kind) const { return configInt(qmxServerActiveKey(kind), 1) >= 1; }

// Nothing means that no list is stored, which differs from a stored empty list: SetServerList
// replaces a single session's list only when there is one.
std::optional<std::vector<std::string>> QMXServerListDeal::kindList(int kind) const {
  const Value* list = qmxObjectForKey(qmxServerInfo_, qmxServerListKey(kind));
  if (!list || !list->isArray()) return std::nullopt;
  return stringsOf(list);
}

void QMXServerListDeal::setKindList(int kind, const std::vector<std::string>& list) {
  qmxServerInfo_.set(qmxServerListKey(kind), arrayOf(list));
}

std::string QMXServerListDeal::storedAddress(int kind) const {
  const Value* address = qmxObjectForKey(qmxServerInfo_, qmxServerAddKey(kind));
  return address ? address->stringOrEmpty() : std::string();
}

// 0 stands for no usable port, which lets effectivePort test the result directly. The range check
// runs on the 64-bit value, before the cast could cut a large number down to a valid-looking one.
int QMXServerListDeal::storedPort(int kind) const {
  const Value* port = qmxObjectForKey(qmxServerInfo_, qmxServerPortKey(kind));
  const int64_t value = port ? port->longLongValue() : 0;
  return isUsablePort(value) ? static_cast<int>(value) : 0;
}

void QMXServerListDeal::storePort(int kind, int port) {
  qmxServerInfo_.set(qmxServerPortKey(kind), Value(std::to_string(port)));
}

// Takes the first usable port of: the kind's own, the JY kind's, the configured one, nqmxPort_. If
// the kind has none and JY holds 9000, the answer is 9000 even when the configuration names
// another port for the kind.
int QMXServerListDeal::effectivePort(int kind) const {
  if (int port = storedPort(kind)) return port;
  if (int port = storedPort(kJYKind)) return port;
  const int port = configInt(qmxServerPortKey(kind), nqmxPort_);
  return isUsablePort(port) ? port : nqmxPort_;
}

std::string* QMXServerListDeal::addressMember(int kind) {
  switch (kind) {
    case kHQKind: return &strHQAdd_;
    case kJYKind: return &strJYAdd_;
    case kZXKind: return &strZXAdd_;
    case kJHKind: return &strJHAdd_;
    case kRZKind: return &strRZAdd_;
    case kKHKind: return &strKHAdd_;
    default: return nullptr;
  }
}

// ---- current address and port ----

std::string QMXServerListDeal::GetAddressInfo(int kind) {
  // A kind below 1 names no server.
  if (kind < 1) return {};
  Lock lock(mutex_);
  std::string address = storedAddress(kind);
  // Limits the search to one try per list entry and at least one, so a list that yields no address
  // ends the loop. With three entries GetNextAddress runs at most three times, then the empty text
  // is returned.
  const size_t tries = std::max<size_t>(1, kindList(kind).value_or(std::vector<std::string>()).size());
  for (size_t attempt = 0; attempt < tries && address.empty(); ++attempt) {
    GetNextAddress(kind, false);
    address = storedAddress(kind);
  }
  return address;
}

void QMXServerListDeal::SetAddressInfo(int kind, std::string_view address) { SetAddressInfo(kind, address, true); }

void QMXServerListDeal::SetAddressInfo(int kind, std::string_view address, bool add) {
  if (address.empty() || kind < 1) return;
  if (kind == kJHKind) {
    SetJHAddress(address);
    return;
  }
  if (!acceptAddress(address)) return;
  Lock lock(mutex_);
  appendUnique(ayAddList_, address);
  std::string current(address);
  if (auto list = kindList(kind); list && !list->empty()) {
    // Without add, a kind that has its own list keeps its own address: with the list "a", "b" and
    // "b" current, SetAllAddress("c") leaves "b", while a kind without a list takes "c". In both
    // cases "c" has already joined ayAddList_.
    if (!add) {
      current = GetAddressInfo(kind);
      if (current.empty()) return;
    } else if (appendUnique(*list, address)) {
      setKindList(kind, *list);
    }
  }
  qmxServerInfo_.set(qmxServerAddKey(kind), Value(current));
  if (std::string* member = addressMember(kind)) *member = current;
}

void QMXServerListDeal::SetServerInfo(int kind, std::string_view address, int port) {
  Lock lock(mutex_);
  SetAddressInfo(kind, address);
  SetPortInfo(kind, port);
}

int QMXServerListDeal::GetPortInfo(int kind) {
  Lock lock(mutex_);
  if (kind < 1) return nqmxPort_;
  const int port = effectivePort(kind);
  // Stores the answer, so reading has a lasting effect: a port taken from JY or the configuration
  // becomes the kind's own and no longer follows later changes there.
  SetPortInfo(kind, port);
  return port;
}

// A positive kind stores one port, a negative one stores it for the kinds in use except kJHKind,
// and 0 does nothing. For kJHKind an unusable port is ignored; for the others it is replaced, so
// SetPortInfo(4, 0) with JY at 9000 stores 9000 for kind 4.
void QMXServerListDeal::SetPortInfo(int kind, int port) {
  if (kind == 0) return;
  Lock lock(mutex_);
  if (kind == kJHKind) {
    if (isUsablePort(port)) storePort(kJHKind, port);
    return;
  }
  if (!isUsablePort(port)) {
    // Does not loop back here: effectivePort yields a usable port, so the nested SetPortInfo skips
    // this branch.
    port = GetPortInfo(kJYKind);
    if (!isUsablePort(port)) port = nqmxPort_;
  }
  appendUnique(ayPortList_, std::to_string(port));
  if (kind > 0) {
    storePort(kind, port);
    return;
  }
  for (int each : kindsInUse(false)) storePort(each, port);
}

void QMXServerListDeal::SetAllAddress(std::string_view address) {
  Lock lock(mutex_);
  for (int kind : kindsInUse(false)) SetAddressInfo(kind, address, false);
}

void QMXServerListDeal::SetAllPort(int port) {
  Lock lock(mutex_);
  for (int kind : kindsInUse(false)) SetPortInfo(kind, port);
}

std::string QMXServerListDeal::GetNextServerAddress(int kind, bool bRand) {
  Lock lock(mutex_);
  if (bForce_) return {};
  GetNextAddress(kind, bRand);
  return GetAddressInfo(kind);
}

// Reads the table and copies the result into the member, because the table can change without it,
// as when loadList replaces qmxServerInfo_.
std::string QMXServerListDeal::mirrorAddress(int kind) {
  Lock lock(mutex_);
  std::string address = GetAddressInfo(kind);
  if (std::string* member = addressMember(kind)) *member = address;
  return address;
}

void QMXServerListDeal::SetHQAddress(std::string_view address) { SetAddressInfo(kHQKind, address); }
std::string QMXServerListDeal::GetHQAddress() { return mirrorAddress(kHQKind); }
void QMXServerListDeal::SetJYAddress(std::string_view address) { SetAddressInfo(kJYKind, address); }
std::string QMXServerListDeal::GetJYAddress() { return mirrorAddress(kJYKind); }
void QMXServerListDeal::SetZXAddress(std::string_view address) { SetAddressInfo(kZXKind, address); }
std::string QMXServerListDeal::GetZXAddress() { return mirrorAddress(kZXKind); }
void QMXServerListDeal::SetRZAddress(std::string_view address) { SetAddressInfo(kRZKind, address); }
std::string QMXServerListDeal::GetRZAddress() { return mirrorAddress(kRZKind); }
void QMXServerListDeal::SetKHAddress(std::string_view address) { SetAddressInfo(kKHKind, address); }
std::string QMXServerListDeal::GetKHAddress() { return mirrorAddress(kKHKind); }
std::string QMXServerListDeal::GetJHAddress() { return mirrorAddress(kJHKind); }

// Sets member, list and table together and saves at once, while SetAddressInfo leaves the saving
// to its callers. The address is checked before the lock is taken, so a refused one changes
// nothing.
void QMXServerListDeal::SetJHAddress(std::string_view address) {
  if (address.empty() || !acceptAddress(address)) return;
  Lock lock(mutex_);
  strJHAdd_ = address;
  appendUnique(ayJHAddList_, address);
  qmxServerInfo_.set(qmxServerAddKey(kJHKind), Value(address));
  saveList();
}

void QMXServerListDeal::SetHQPort(int port) {
  Lock lock(mutex_);
  // 8001 is the host's marker for "the port it keeps in nJYPort".
  SetPortInfo(kHQKind, port == 8001 ? nJYPort_ : port);
}

int QMXServerListDeal::GetHQPort() { return GetPortInfo(kHQKind); }
void QMXServerListDeal::SetJYPort(int port) { SetPortInfo(kJYKind, port); }
int QMXServerListDeal::GetJyPort() { return GetPortInfo(kJYKind); }
void QMXServerListDeal::SetZXPort(int port) { SetPortInfo(kZXKind, port); }
int QMXServerListDeal::GetZXPort() { return GetPortInfo(kZXKind); }
void QMXServerListDeal::SetRZPort(int port) { SetPortInfo(kRZKind, port); }
int QMXServerListDeal::GetRZPort() { return GetPortInfo(kRZKind); }
void QMXServerListDeal::SetKHPort(int port) { SetPortInfo(kKHKind, port); }
int QMXServerListDeal::GetKHPort() { return GetPortInfo(kKHKind); }
void QMXServerListDeal::SetJHPort(int port) { SetPortInfo(kJHKind, port); }
int QMXServerListDeal::GetJHPort() { return GetPortInfo(kJHKind); }

// ---- lists ----

void QMXServerListDeal::SetServerList(std::string_view serverList) { SetServerList(serverList, {}, -1); }

void QMXServerListDeal::SetLocList(std::string_view locList) { SetServerList({}, locList, -1); }

void QMXServerListDeal::SetServerList(std::string_view serverList, std::string_view locList) {
  SetServerList(serverList, locList, -1);
}

// Both texts replace what was stored, and an empty one clears its groups, so the overloads taking
// one text drop the groups of the other. With server text "a&b|c" and local text "b&d" the merged
// list is a, b, c, d: the second b is skipped.
void QMXServerListDeal::SetServerList(std::string_view serverList, std::string_view locList, int nSession) {
  Lock lock(mutex_);
  DealServerList(serverList, &ayList_);
  DealServerList(locList, &ayLocList_);

  // Server groups first, then local groups, each in stored order, then the user's own.
  std::vector<std::string> merged;
  for (const Dictionary* groups : {&ayList_, &ayLocList_}) {
    for (const auto& [key, group] : *groups) {
      for (const std::string& address : stringsOf(&group)) appendUnique(merged, address);
    }
  }
  // AddAddress files user addresses under this same key, so -1 picks up those added with session
  // -1.
  for (const std::string& address : stringsOf(ayUserAddList_.find(qmxSessionKey(nSession)))) {
    appendUnique(merged, address);
  }
  ayAddList_ = std::move(merged);

  // A negative session rewrites the list of the kinds in use except kJHKind; a given session gets
  // the list only if it already had one, and otherwise goes on without its own.
  if (nSession < 0) {
    for (int kind : kindsInUse(false)) setKindList(kind, ayAddList_);
  } else if (kindList(nSession)) {
    setKindList(nSession, ayAddList_);
  }

  if (bForce_ || ayAddList_.empty()) {
    // The current servers stay reachable from the lists.
    for (int kind : kindsInUse(false)) {
      const std::string current = storedAddress(kind);
      if (!current.empty()) AddAddress(current, kind);
    }
  } else if (nSession < 0) {
    SetAllAddress(std::string(ayAddList_.front()));
  } else {
    SetAddressInfo(nSession, std::string(ayAddList_.front()));
  }
  saveList();
}

bool QMXServerListDeal::DealServerList(std::string_view text, Dictionary* dict) {
  if (!dict) return false;
  Lock lock(mutex_);
  // Cleared before the empty check, so an empty text also removes the old groups although the
  // result is false.
  dict->clear();
  if (text.empty()) return false;
  int n = 0;
  // Empty pieces are skipped and take no number: "a&b||c" gives SERVER_0 with a and b, and
  // SERVER_1 with c.
  for (const std::string& group : platform::splitNonEmpty(text, "|")) {
    dict->set(GetKeyString(n++), arrayOf(acceptedAddresses(platform::splitNonEmpty(group, "&"))));
  }
  return true;
}

void QMXServerListDeal::SetQmxJHServer(std::string_view text) {
  Lock lock(mutex_);
  // A text without one acceptable address leaves the old list in place, which is then applied
  // again; the list is replaced as a whole only when there is something to put in.
  const std::vector<std::string> addresses = acceptedAddresses(platform::splitNonEmpty(text, "&"));
  if (!addresses.empty()) {
    ayJHAddList_.clear();
    for (const std::string& address : addresses) appendUnique(ayJHAddList_, address);
  }
  if (ayJHAddList_.empty()) return;
  setKindList(kJHKind, ayJHAddList_);
  SetJHAddress(std::string(ayJHAddList_.front()));
}

// Records the address twice: in the overall list, and under the session's key in ayUserAddList_,
// from where SetServerList puts it back when new groups replace the overall list. Kind lists are
// not touched here; AddAddressInfo does that.
void QMXServerListDeal::AddAddress(std::string_view address, int nSession) {
  if (address.empty() || !acceptAddress(address)) return;
  Lock lock(mutex_);
  appendUnique(ayAddList_, address);
  const std::string key = qmxSessionKey(nSession);
  std::vector<std::string> list = stringsOf(ayUserAddList_.find(key));
  if (appendUnique(list, address)) ayUserAddList_.set(key, arrayOf(list));
}

void QMXServerListDeal::AddAddressInfo(int kind, std::string_view address) {
  if (kind == kJHKind || kind == 0 || address.empty() || !acceptAddress(address)) return;
  Lock lock(mutex_);
  AddAddress(address, kind);
  const std::vector<int> kinds = kind < 0 ? kindsInUse(false) : std::vector<int>{kind};
  for (int each : kinds) {
    auto list = kindList(each);
    if (list && !list->empty() && appendUnique(*list, address)) setKindList(each, *list);
  }
}

bool QMXServerListDeal::RemoveAddressInfo(int kind, std::string_view address) {
  if (kind == kJHKind || kind < 1) return false;
  Lock lock(mutex_);
  const bool current = storedAddress(kind) == address;
  // With forced servers the current address must stay; any other entry may still go.
  if (current && bForce_) return false;
  if (auto list = kindList(kind); list && removeAll(*list, address)) setKindList(kind, *list);
  if (current) GetNextAddress(kind, false);
  return true;
}

bool QMXServerListDeal::RemoveAddress(std::string_view address) {
  if (address.empty()) return false;
  Lock lock(mutex_);
  // Inactive kinds are not asked, so a forced address on one of them cannot hold up the removal.
  std::vector<int> active;
  for (int kind : kindsInUse(false)) {
    if (isKindActive(kind)) active.push_back(kind);
  }
  for (int kind : active) {
    if (!RemoveAddressInfo(kind, address)) return false;
  }
  removeAll(ayAddList_, address);
  // Second pass: the first search for a replacement ran while ayAddList_ still held the address
  // and may have come back to it.
  for (int kind : active) {
    if (storedAddress(kind) == address) GetNextAddress(kind, false);
  }
  return true;
}

void QMXServerListDeal::AddPort(int port) {
  if (!isUsablePort(port)) return;
  Lock lock(mutex_);
  const std::string text = std::to_string(port);
  appendUnique(ayPortList_, text);
  appendUnique(ayUserPortList_, text);
}

bool QMXServerListDeal::RemovePort(int port) {
  if (!isUsablePort(port)) return false;
  Lock lock(mutex_);
  for (int kind : kindsInUse(false)) {
    // Tests the port the kind would really get, fallbacks included: a kind with no port of its own
    // that falls back to JY's 9000 blocks the removal of 9000.
    if (isKindActive(kind) && effectivePort(kind) == port) {
      if (g_qmxLogLevel & 0x08) qmxConsoleLog("该端口在使用中!");
      return false;
    }
  }
  const std::string text = std::to_string(port);
  removeAll(ayPortList_, text);
  removeAll(ayUserPortList_, text);
  return true;
}

int QMXServerListDeal::AddressInfoCount(int kind) {
  Lock lock(mutex_);
  if (kind == kJHKind) return static_cast<int>(ayJHAddList_.size());
  if (auto list = kindList(kind); list && !list->empty()) return static_cast<int>(list->size());
  return static_cast<int>(ayAddList_.size());
}

std::vector<std::string> QMXServerListDeal::GetAddressList(int kind) {
  Lock lock(mutex_);
  if (kind == kJHKind) return ayJHAddList_;
  return kindList(kind).value_or(std::vector<std::string>());
}

int QMXServerListDeal::GetListCount() {
  Lock lock(mutex_);
  return static_cast<int>(ayAddList_.size());
}

int QMXServerListDeal::GetPortCount() {
  Lock lock(mutex_);
  return static_cast<int>(ayPortList_.size());
}

// Kept in the user defaults, not in the list file, so it takes no mutex_ here and is not tied to
// the list version.
void QMXServerListDeal::SetJHSysDate(int date) {
  platform::UserDefaults::standard()->set(kJHSysDateKey, Value(date));
}

int QMXServerListDeal::GetJHSysDate() {
  return static_cast<int>(platform::UserDefaults::standard()->integerForKey(kJHSysDateKey));
}

// ---- the list file ----

bool QMXServerListDeal::SaveAndLoadServerList(bool save) {
  Lock lock(mutex_);
  if (save) {
    saveList();
  } else {
    loadList();
  }
  return true;
}

// Uses the saved file only if its version equals the configured one, ignoring case; otherwise
// takes the list named after base and version, such as "ipDkDataEx_1.01.001" with the default
// settings. So a saved file with "1.01.000" is passed over when "1.01.001" is configured, and the
// user's additions in it are not read.
void QMXServerListDeal::loadList() {
  const std::string base = listFileName();
  const std::string version = listVersion();
  std::optional<Dictionary> file;
  if (auto path = GetPathWithListName(base, false)) {
    auto saved = platform::PropertyList::dictionaryFromFile(*path);
    const std::string* savedVersion = saved ? (*saved)["qmxver"].asString() : nullptr;
    if (!version.empty() && savedVersion && platform::equalsIgnoringCase(*savedVersion, version)) file = std::move(saved);
  }
  if (!file) file = GetDictByListName(platform::format("%@_%@", base, version));

  if (file && !file->empty()) {
    const Dictionary& d = *file;
    // A key of the wrong kind leaves its member as it was.
    if (const Value* v = d.find("USERPORT_LIST"); v && v->isArray()) ayUserPortList_ = acceptedPorts(stringsOf(v));
    if (const Value* v = d.find("PORT_LIST"); v && v->isArray()) ayPortList_ = acceptedPorts(stringsOf(v));
    if (const Value* v = d.find("ADD_LIST"); v && v->isArray()) ayAddList_ = acceptedAddresses(stringsOf(v));
    if (const Value* v = d.find("JHADD_LIST"); v && v->isArray()) ayJHAddList_ = acceptedAddresses(stringsOf(v));
    if (const Value* v = d.find("USERADD_LIST"); v && v->isDictionary()) ayUserAddList_ = acceptedGroups(*v->asDictionary());
    if (const Value* v = d.find("SERVER_LIST"); v && v->isDictionary()) ayList_ = acceptedGroups(*v->asDictionary());
    if (const Value* v = d.find("LOC_LIST"); v && v->isDictionary()) ayLocList_ = acceptedGroups(*v->asDictionary());
    if (const Value* v = d.find("AddInfo"); v && v->isDictionary()) qmxServerInfo_ = acceptedServerInfo(*v->asDictionary());
    bForce_ = d["SET_FORCE"].intValue() == 1;
  }

  // Runs last so that configured lists only fill what the file left empty.
  getAppServerInfo();
  for (int kind : kindsInUse(true)) setAppServerInfo(kind);
}

// The caller must hold mutex_. Empty lists are left out, and loadList then keeps the member as it
// was instead of emptying it; SET_FORCE is always written, so the saved dictionary is never empty.
void QMXServerListDeal::saveList() const {
  Dictionary file;
  file.set("SET_FORCE", Value(bForce_ ? "1" : "0"));
  if (!qmxServerInfo_.empty()) file.set("AddInfo", Value(qmxServerInfo_));
  if (!ayLocList_.empty()) file.set("LOC_LIST", Value(ayLocList_));
  if (!ayList_.empty()) file.set("SERVER_LIST", Value(ayList_));
  if (!ayAddList_.empty()) file.set("ADD_LIST", arrayOf(ayAddList_));
  if (!ayPortList_.empty()) file.set("PORT_LIST", arrayOf(ayPortList_));
  if (!ayUserAddList_.empty()) file.set("USERADD_LIST", Value(ayUserAddList_));
  if (!ayUserPortList_.empty()) file.set("USERPORT_LIST", arrayOf(ayUserPortList_));
  if (!ayJHAddList_.empty()) file.set("JHADD_LIST", arrayOf(ayJHAddList_));
  // Without this entry loadList would not accept the file again.
  if (const std::string version = listVersion(); !version.empty()) file.set("qmxver", Value(version));
  // Written 0600 through the list-file writer: the file tells which servers the user uses.
  if (!SetDictByListName(&file, listFileName()) && (g_qmxLogLevel & 0x02)) qmxConsoleLog("服务器列表保存失败");
}

void QMXServerListDeal::getAppServerInfo() {
  Lock lock(mutex_);
  // nJHActive_ decides which configured source counts: the JH list when it is on, otherwise the
  // general list through SetLocList, which also fills the kinds' lists and saves.
  if (nJHActive_ != 0 && ayJHAddList_.empty()) SetQmxJHServer(configText(qmxServerListKey(kJHKind), ""));
  if (nJHActive_ == 0 && ayAddList_.empty()) SetLocList(configText("qmxserver_list", ""));
}

void QMXServerListDeal::setAppServerInfo(int kind) {
  Lock lock(mutex_);
  if (!isKindActive(kind)) return;
  // A list from the file or the host wins over the configured one.
  if (auto list = kindList(kind); list && !list->empty()) return;
  const std::string text = configText(qmxServerListKey(kind), "");
  if (text.empty()) return;
  setKindList(kind, acceptedAddresses(platform::splitNonEmpty(text, "&")));
}

// ---- properties that check what they store ----

void QMXServerListDeal::setNqmxPort(int port) { write(nqmxPort_, isUsablePort(port) ? port : kDefaultPort); }

// Replaces the whole table; entries that fail the checks are missing afterwards, not kept from the
// old one.
void QMXServerListDeal::setQmxServerInfo(const Dictionary& info) { write(qmxServerInfo_, acceptedServerInfo(info)); }

// An empty address is allowed and clears the member; a refused one leaves the old value.
void QMXServerListDeal::writeAddress(std::string& member, std::string_view address) {
  if (!address.empty() && !acceptAddress(address)) return;
  write(member, std::string(address));
}

void QMXServerListDeal::setAyLocList(const Dictionary& groups) { write(ayLocList_, acceptedGroups(groups)); }
void QMXServerListDeal::setAyList(const Dictionary& groups) { write(ayList_, acceptedGroups(groups)); }
void QMXServerListDeal::setAyAddList(const std::vector<std::string>& addresses) {
  write(ayAddList_, acceptedAddresses(addresses));
}
void QMXServerListDeal::setAyPortList(const std::vector<std::string>& ports) {
  write(ayPortList_, acceptedPorts(ports));
}
void QMXServerListDeal::setAyUserAddList(const Dictionary& lists) { write(ayUserAddList_, acceptedGroups(lists)); }
void QMXServerListDeal::setAyUserPortList(const std::vector<std::string>& ports) {
  write(ayUserPortList_, acceptedPorts(ports));
}
// Hands over the list alone; SetQmxJHServer is the call that also stores the kind's list and
// current address.
void QMXServerListDeal::setAyJHAddList(const std::vector<std::string>& addresses) {
  write(ayJHAddList_, acceptedAddresses(addresses));
}
