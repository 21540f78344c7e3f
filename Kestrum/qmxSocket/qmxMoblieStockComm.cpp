/*
 * Keeps one channel per session key in a process-wide registry and runs each channel's traffic. A
 * request gets its head fields and goes to the channel's data socket, which is created and
 * connected on first need. The socket reports back through OnCommNotify, where answers are parsed
 * and fanned out to the registered observers, while failures and connects stop and start the
 * refresh timer. Socket, timer and observer list are guarded by the channel's mutex, and calls
 * into observers are made without it. bCanSend_ marks a channel in use: freeSocketComm clears it
 * and the next send sets it again.
 */
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"

#include <algorithm>
#include <map>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxKeyChain.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxSocketEventRecord.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/DispatchTimer.h"
#include "platform/core/Numbers.h"

namespace {

using Registry = std::map<std::string, std::shared_ptr<qmxMoblieStockComm>>;

std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}
// Null until the first getShareInstance; never freed, so channels still registered at exit
// are not torn down after the services their destructors reach.
Registry*& registry() {
  static Registry* map = nullptr;
  return map;
}

// Both values are shared by all channels. The indicator is a flag and not a count: an answer on
// one channel turns it off even while another still waits.
std::atomic<bool> g_activityIndicator{false};
std::atomic<int> g_badgeNumber{0};

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

// Every registered channel, taken under the registry lock; the callers work without it so
// a channel's own calls (which may reach the registry) never wait on it.
std::vector<std::shared_ptr<qmxMoblieStockComm>> registeredChannels() {
  std::lock_guard lock(registryMutex());
  std::vector<std::shared_ptr<qmxMoblieStockComm>> channels;
  if (registry()) {
    for (const auto& [key, channel] : *registry()) channels.push_back(channel);
  }
  return channels;
}

// Whether `item` stands in the '|'-separated `list` as a whole entry, looked up in place:
// every answer is checked against the host's list before its requester hears of it.
bool isListed(std::string_view list, std::string_view item) {
  // With the list "41048|41046|", the item "4104" is found at 0 and at 6, but the characters after
  // it are '8' and '6', so neither hit counts. "41046" is found at 6 with a '|' on both sides and
  // does.
  for (size_t at = list.find(item); at != std::string_view::npos; at = list.find(item, at + 1)) {
    const size_t end = at + item.size();
    if ((at == 0 || list[at - 1] == '|') && (end == list.size() || list[end] == '|')) return true;
  }
  return false;
}

// The host's '|'-separated list of actions whose answers clear the push badge.
const std::string& badgeClearingActions() {
  thread_local qmxAppSysKept<std::string> kept;
  return kept.get([] { return qmxAppSysValueWithDefault("qmxapp_pushbadgeclearaction", "41048|41046|"); });
}

}  // namespace

// ---- registry ----

std::shared_ptr<qmxMoblieStockComm> qmxMoblieStockComm::getShareInstance(int kind) {
  const std::string key = qmxSessionKey(kind);
  // Lookup and creation share one lock, so two threads asking for the same key get the same
  // channel. The mutex is not recursive: nothing called from here on may reach the registry.
  std::lock_guard lock(registryMutex());
  auto& map = registry();
  if (!map) map = new Registry();
  auto found = map->find(key);
  // The channel keeps the kind it was created with, even if this caller's kind differs and only
  // maps to the same key.
  if (found != map->end()) return found->second;
  if (map->empty()) {
    // The answer parser's log upload reaches the channels through this provider, registered
    // with the first channel and unregistered when the last goes (see freeAllCommInstance).
    qmxRequestSink::setShareProvider(
        [](int k) -> std::shared_ptr<qmxRequestSink> { return qmxMoblieStockComm::getShareInstance(k); });
  }
  auto channel = create();
  // The kind is set before the channel enters the map, so no other thread can find one without it.
  channel->setTranstype(kind);
  map->emplace(key, channel);
  return channel;
}

std::shared_ptr<qmxMoblieStockComm> qmxMoblieStockComm::getInstance(int kind) {
  const std::string key = qmxSessionKey(kind);
  std::lock_guard lock(registryMutex());
  if (!registry()) return nullptr;
  auto found = registry()->find(key);
  return found == registry()->end() ? nullptr : found->second;
}

void qmxMoblieStockComm::freeShareInstance(int kind) {
  // getInstance takes the registry lock itself, so it has to run before the lock below. The socket
  // is shut down outside that lock too.
  auto channel = getInstance(kind);
  if (channel) channel->freeSocketComm();
  std::shared_ptr<qmxMoblieStockComm> released;  // let go after the lock
  std::lock_guard lock(registryMutex());
  if (!registry()) return;
  auto found = registry()->find(qmxSessionKey(kind));
  if (found == registry()->end()) return;
  released = std::move(found->second);
  registry()->erase(found);
  if (registry()->empty()) qmxRequestSink::setShareProvider(nullptr);
}

void qmxMoblieStockComm::freeAllCommInstance() {
  for (const auto& channel : registeredChannels()) channel->freeSocketComm();
  // Declared outside the locked block so that the last references, and with them the channels'
  // destructors, go after the lock is released. The emptied map stays allocated, and the next
  // getShareInstance registers the provider again because it finds the map empty.
  Registry released;
  {
    std::lock_guard lock(registryMutex());
    if (registry()) released.swap(*registry());
    // As before the first channel: a log upload now finds no channel rather than making one
    // that connects on its own, long after the app let every channel go.
    qmxRequestSink::setShareProvider(nullptr);
  }
}

// Closes the sockets but leaves the channels registered with their observers, so getAllInstance or
// a send can open them again.
void qmxMoblieStockComm::freeAllInstanceSocket() {
  for (const auto& channel : registeredChannels()) channel->freeSocketComm();
}

// Returns nothing despite its name: it opens a socket on each registered channel that has none and
// marks the channel as in use.
void qmxMoblieStockComm::getAllInstance() {
  for (const auto& channel : registeredChannels()) {
    // Compared as a whole value, not as a bit: kind 8 is skipped, kind 9 would not be.
    if (channel->ntranstype() == 8) continue;
    channel->onInitGCDDataSocket();
  }
}

// ---- life ----

std::shared_ptr<qmxMoblieStockComm> qmxMoblieStockComm::create() {
  // Two steps, because init needs a shared pointer to the channel, and that exists only once
  // construction is over and an owner holds it.
  std::shared_ptr<qmxMoblieStockComm> channel(new qmxMoblieStockComm());
  channel->init();
  return channel;
}

void qmxMoblieStockComm::init() {
  auto self = sharedAs<qmxMoblieStockComm>();
  platform::NotificationCenter::defaultCenter().addObserver<qmxMoblieStockComm>(
      self, std::string(QMXServerListDeal::kSetServerAddPort), nullptr,
      [](qmxMoblieStockComm& channel, const platform::Notification& n) { channel.onChangeHostPort(n); });
  // Weak, so that this observer does not keep the channel alive; a change arriving after its end
  // is ignored.
  std::weak_ptr<qmxMoblieStockComm> weak = self;
  requestTimerToken_ = qmxTechSetting::getInstance()->addRequestTimerObserver([weak](int32_t, int32_t) {
    if (auto channel = weak.lock()) channel->onRequestTimerChanged();
  });
}

qmxMoblieStockComm::~qmxMoblieStockComm() {
  freeSocketComm();
  // Needed as well as freeSocketComm, which returns early on a channel already marked unused and
  // would then leave a timer running that was started since.
  endsendTimer();
  qmxTechSetting::getInstance()->removeRequestTimerObserver(requestTimerToken_);
  platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::shared_ptr<qmxGCDDataSocket> qmxMoblieStockComm::dataSocket() const {
  std::lock_guard lock(mutex_);
  // The caller gets its own reference, so the socket outlives the call even if freeSocketComm
  // detaches it meanwhile.
  return socket_;
}

// ---- observers ----

void qmxMoblieStockComm::addObj(const std::shared_ptr<qmxSocketDataDelegate>& observer) {
  if (!observer) return;
  std::lock_guard lock(mutex_);
  // An observer added twice is listed once, at the end. removals_ is left alone, as the observer
  // is still listed when the lock is released.
  std::erase(ayObjList_, observer);
  ayObjList_.push_back(observer);
}

void qmxMoblieStockComm::removeObj(const qmxSocketDataDelegate* observer) {
  std::vector<std::shared_ptr<qmxSocketDataDelegate>> released;  // released after the lock
  std::lock_guard lock(mutex_);
  for (auto it = ayObjList_.begin(); it != ayObjList_.end();) {
    if (it->get() == observer) {
      released.push_back(std::move(*it));
      it = ayObjList_.erase(it);
    } else {
      ++it;
    }
  }
  // Raised under the same lock as the erase, so a fanOut that copied the old list also holds the
  // old count and notices the change.
  if (!released.empty()) removals_.fetch_add(1, std::memory_order_release);
}

std::vector<std::shared_ptr<qmxSocketDataDelegate>> qmxMoblieStockComm::ayObjList() const {
  std::lock_guard lock(mutex_);
  return ayObjList_;
}

// Calls each observer from a copy of the list without holding the lock, so an observer may add or
// remove others from inside its call. Say A, B and C are copied at count 5 and A removes B, making
// it 6: B is then searched for, not found and skipped, while C is found and called. Observers
// added during the round wait for the next one.
void qmxMoblieStockComm::fanOut(bool whileActive, const std::function<void(qmxSocketDataDelegate&)>& call) {
  std::vector<std::shared_ptr<qmxSocketDataDelegate>> snapshot;
  uint64_t removals = 0;
  {
    std::lock_guard lock(mutex_);
    snapshot = ayObjList_;
    removals = removals_.load(std::memory_order_relaxed);
  }
  for (const auto& observer : snapshot) {
    // With whileActive set, an observer that closes the channel ends the round for those after it.
    if (whileActive && !bCanSend_) return;
    // An observer removed meanwhile (often by the one called before it) is not called; the
    // list is looked at again only once something left it.
    bool listed = removals_.load(std::memory_order_acquire) == removals;
    if (!listed) {
      std::lock_guard lock(mutex_);
      listed = std::find(ayObjList_.begin(), ayObjList_.end(), observer) != ayObjList_.end();
    }
    if (listed) call(*observer);
  }
}

// ---- sending ----

int64_t qmxMoblieStockComm::onSendDataAction(std::string_view action, platform::Dictionary& request) {
  return onSendDataAction(action, request, true);
}

int64_t qmxMoblieStockComm::onSendDataAction(std::string_view action, platform::Dictionary& request,
                                             bool /*bShowProcess*/) {
  // Keeps the channel alive to the end of the call, whatever the hooks or the socket let go of.
  auto self = sharedAs<qmxMoblieStockComm>();
  // Sending also revives a closed channel: a missing socket is created and connected, and
  // bCanSend_ is set again.
  onInitGCDDataSocket();
  setQmxObject(request, platform::Value(std::string(action)), "Action");
  // The request is changed in place, so the caller's dictionary holds the action and head fields
  // afterwards. Heartbeats go out without the head, and kinds with bit 2 get a second hook on top
  // of the first.
  if (action != kHeartbeatAction) {
    qmxCommHead(request);
    qmxperformSelector(this, kAddCommHeadHook, std::any(&request));
    if (ntranstype_ & 2) qmxperformSelector(this, kAddCommJYHeadHook, std::any(&request));
  }
  // Restarts the count towards the next refresh, so any send, a heartbeat included, puts it off by
  // a full interval.
  fTimeCount_ = 1.0;
  auto socket = dataSocket();
  // Another thread may have closed the channel since the socket was ensured above.
  if (!socket) return 0;
  const int64_t result = socket->onSendData("", "", request);
  // Only a send with a nonzero result lights the indicator, and action 46 never does; an answer or
  // a failed connection turns it off.
  if (result != 0 && platform::intValue(action) != 46) g_activityIndicator = true;
  return result;
}

void qmxMoblieStockComm::qmxCommHead(platform::Dictionary& /*request*/) {}

// ---- socket ----

bool qmxMoblieStockComm::ensureSocket() {
  std::lock_guard lock(mutex_);
  // True goes only to the call that made the socket, so of two threads arriving together just one
  // connects it.
  if (socket_) return false;
  auto socket = qmxGCDDataSocket::create();
  socket->setDelegate(std::static_pointer_cast<qmxSocketDataDelegate>(sharedAs<qmxMoblieStockComm>()));
  socket->setTransType(ntranstype_);
  // Stored last, when delegate and kind are set, so other threads never get a half-prepared
  // socket.
  socket_ = std::move(socket);
  return true;
}

bool qmxMoblieStockComm::connectNewSocket() {
  // Outside the lock: a socket that connects at once hands its event back to this channel.
  // Without a usable server onConnect refuses and marks the socket as having none.
  setStockHostPort();
  auto socket = dataSocket();
  return socket && socket->onConnect();
}

void qmxMoblieStockComm::onInitGCDDataSocket() {
  if (ensureSocket()) connectNewSocket();
  bCanSend_ = true;
}

// done runs only if this very call created the socket and onConnect accepted; with a socket
// already present it is not called at all, so callers cannot rely on it as a signal of being
// connected.
void qmxMoblieStockComm::onInitGCDDataSocketWithBlock(const std::function<void()>& done) {
  if (ensureSocket() && connectNewSocket() && done) done();
  bCanSend_ = true;
}

// Passes the listed address to the socket without connecting; false means the socket still has
// whatever address it had before.
bool qmxMoblieStockComm::setStockHostPort() {
  const std::string host = getTransTypeHost();
  const int port = getTransTypePort();
  if (host.empty() || port == 0) {
    if (logBit(8)) {
      qmxConsoleLog("请检查配置文件配置的地址和端口\r\nAdd:" + host + ",Port:" + std::to_string(port) +
                    ",type:" + std::to_string(qmxIndexOfSession(ntranstype_)));
    }
    return false;
  }
  auto socket = dataSocket();
  if (!socket) return false;
  socket->setHost(host, port);
  return true;
}

void qmxMoblieStockComm::setStockHostPort(std::string host, uint32_t nPort) {
  ensureSocket();
  // Each missing part is filled in on its own: an empty host with port 9000 gives the listed host
  // and port 9000.
  if (host.empty()) host = getTransTypeHost();
  if (nPort == 0) nPort = static_cast<uint32_t>(getTransTypePort());
  if (host.empty() || nPort == 0) {
    if (logBit(8)) {
      qmxConsoleLog("请检查配置文件配置的地址和端口\r\nAdd:" + host + ",Port:" + std::to_string(nPort) +
                    ",type:" + std::to_string(qmxIndexOfSession(ntranstype_)));
    }
    return;
  }
  auto socket = dataSocket();
  if (!socket) return;
  socket->setHost(host, static_cast<int>(nPort));
  socket->onConnect();
}

std::string qmxMoblieStockComm::getTransTypeHost() const {
  const std::string address = QMXServerListDeal::initShareClass()->GetAddressInfo(ntranstype_);
  // An address without a colon makes find return npos, and substr then yields the whole text.
  return address.substr(0, address.find(':'));
}

int qmxMoblieStockComm::getTransTypePort() const {
  auto list = QMXServerListDeal::initShareClass();
  const std::string address = list->GetAddressInfo(ntranstype_);
  const auto colon = address.find(':');
  // A port written in the address wins: "h:8002" gives 8002. For "h" or "h:0" the list's separate
  // port is used, and if that is not positive either, kDefaultPort.
  if (colon != std::string::npos) {
    const int port = platform::intValue(std::string_view(address).substr(colon + 1));
    if (port > 0) return port;
  }
  const int port = list->GetPortInfo(ntranstype_);
  return port > 0 ? port : QMXServerListDeal::kDefaultPort;
}

void qmxMoblieStockComm::onChangeHostPort(const platform::Notification& notification) {
  if (notification.name != QMXServerListDeal::kSetServerAddPort) return;
  // The value may arrive as text or as a number; both are read as a mask of channel kinds.
  const auto* text = notification.object.asString();
  const int v = text ? platform::intValue(*text) : notification.object.intValue();
  const int k = ntranstype_;
  // The mask must contain all bits of this channel's kind: 3 reaches kind 2 but not kind 8.
  // kAllChannels also reaches kinds it does not cover bit by bit, unless they have bit 8.
  if ((v & k) != k && !(v == QMXServerListDeal::kAllChannels && (k & 8) == 0)) return;
  auto self = sharedAs<qmxMoblieStockComm>();
  auto socket = dataSocket();
  // A channel without a socket has nothing to redo here, since it reads the address list when it
  // next opens one.
  if (socket && setStockHostPort()) socket->onDisReconnect();
}

void qmxMoblieStockComm::freeSocketComm() {
  // The exchange lets one caller through, so repeated or simultaneous calls free the socket once.
  // From here on OnCommNotify ignores events too.
  if (!bCanSend_.exchange(false)) return;
  endsendTimer();
  std::shared_ptr<qmxGCDDataSocket> socket;
  {
    std::lock_guard lock(mutex_);
    socket = std::move(socket_);
  }
  if (!socket) return;
  // The delegate goes first, so nothing the socket reports while being freed comes back to this
  // channel.
  socket->setDelegate({});
  socket->freeDataSocket();
}

// ---- refresh timer ----

void qmxMoblieStockComm::setupsendTimerWithTime(double seconds) {
  endsendTimer();
  // A negative time only stops the running timer.
  if (seconds < 0) return;
  if (logBit(8)) qmxConsoleLog("setupsendTimerWithTime " + std::to_string(seconds));
  auto timer = platform::DispatchTimer::create(platform::DispatchQueue::global());
  // The channel owns the timer, so a strong reference in its handler would keep both alive for
  // good.
  std::weak_ptr<qmxMoblieStockComm> weak = sharedAs<qmxMoblieStockComm>();
  timer->setEventHandler([weak] {
    if (auto channel = weak.lock()) channel->OnTimer();
  });
  timer->setTimer(seconds, true);
  timer->resume();
  std::lock_guard lock(mutex_);
  sendTimer_ = std::move(timer);
}

void qmxMoblieStockComm::endsendTimer() {
  std::shared_ptr<platform::DispatchTimer> timer;
  {
    std::lock_guard lock(mutex_);
    timer = std::move(sendTimer_);
  }
  // Cancelled from a local copy after the lock is released; a second call finds null and does
  // nothing.
  if (timer) timer->cancel();
}

void qmxMoblieStockComm::OnTimer() {
  const int32_t interval = qmxTechSetting::getInstance()->nRequestTimer();
  // An interval of 0 or less turns refreshing off while the timer goes on ticking, so a later
  // positive interval takes effect without a restart.
  if (interval <= 0) {
    fTimeCount_ = 1.0;
    return;
  }
  // fetch_add returns the old value, hence the second addition. The count starts at 1 to make up
  // for the strict comparison: with g_nTime 1 and an interval of 5, the ticks give 2, 3, 4, 5 and
  // 6, so the fifth one asks the observers to refresh.
  const double count = fTimeCount_.fetch_add(g_nTime.load()) + g_nTime.load();
  if (count <= interval) return;
  fTimeCount_ = 1.0;
  const uintptr_t kind = static_cast<uintptr_t>(ntranstype_.load());
  fanOut(true, [kind](qmxSocketDataDelegate& observer) { observer.OnRequestData(kind, 0); });
}

// OnTimer reads the interval afresh on each tick; the restart is for the tick length, taken from
// g_nTime.
void qmxMoblieStockComm::onRequestTimerChanged() { setupsendTimerWithTime(g_nTime.load()); }

// ---- socket events ----

uintptr_t qmxMoblieStockComm::OnCommNotify(uintptr_t /*wParam*/, uintptr_t lParam) {
  // lParam is the address of the socket's event record, so 0 cannot be followed.
  if (!bCanSend_ || lParam == 0) return 0;
  // An observer called below may release the channel; this reference keeps it until the event is
  // finished.
  auto self = sharedAs<qmxMoblieStockComm>();
  const qmxSocketEventRecord& record = *qmxSocketEventRecord::fromAddress(lParam);
  switch (record.event) {
    case qmxSocketEventRecord::kEventAnswer:
      onAnswerEvent(record, lParam);
      break;
    case qmxSocketEventRecord::kEventFailed:
      onFailEvent(lParam);
      break;
    case qmxSocketEventRecord::kEventConnected:
      onConnectedEvent();
      break;
    case qmxSocketEventRecord::kEventUnreadable:
      // The request it names ends now instead of at its time-out; others ignore it.
      fanOut(false, [lParam](qmxSocketDataDelegate& observer) {
        observer.OnNotify(qmxSocketEventRecord::kEventUnreadable, lParam);
      });
      break;
    default:
      break;
  }
  return 0;
}

void qmxMoblieStockComm::onAnswerEvent(const qmxSocketEventRecord& record, uintptr_t address) {
  if (record.status != qmxSocketEventRecord::kStatusDataValid) return;
  g_activityIndicator = false;
  // An answer without storage has nothing to parse, but it has already turned the indicator off.
  if (record.data.data() == nullptr) return;
  // The parsed answer keeps the record: taken over where the socket offers its storage,
  // copied otherwise, as the record's bytes live only for this call.
  auto answer = std::make_shared<qmxNewMSParse>();
  // The storage is taken only if it is exactly the range the record describes; with any other
  // address or size the described bytes are copied.
  if (record.takeable && record.takeable->data() == record.data.data() && record.takeable->size() == record.data.size())
    answer->setActionAns2013(std::move(*record.takeable));
  else
    answer->setActionAns2013(record.data);
  qmxperformSelector(answer, qmxNewMSParse::kStatisticsHook);
  // Tokens and passwords the answer carries stay out of the console.
  if (logBit(8)) qmxConsoleLog("接收数据如下:" + qmxMaskedAnswerText(answer->dictvalue()) + "\r\n");
  // A refused login refresh resets g_nLogVolume to -1, which the next such request then sends as
  // LogVolume, and overwrites the saved login entry with empty text. The answer still goes on to
  // the observers below.
  if (answer->IsAction(kLoginRefreshAction) && answer->GetErrorNo() == kLoginFailErrorNo) {
    g_nLogVolume = -1;
    qmxKeyChain::save("com.qmx.logmobile", platform::Value(std::string()));
    platform::NotificationCenter::defaultCenter().post(std::string(kCheckUserLoginFail), this,
                                                       platform::Value(answer->GetErrorMessage()));
  }
  const auto action = answer->GetTextByName("Action");
  // The test for empty text matters: in "41048|41046|" an empty item would match at the very end,
  // after the last '|', and clear the badge.
  if (action && !action->empty() &&
      isListed(badgeClearingActions(), *action)) {
    g_badgeNumber = 0;
    platform::NotificationCenter::defaultCenter().post(std::string(kGetPushMessage), this);
  }
  // Observers get a bare address, kept valid by the local shared pointer only until fanOut
  // returns, so it must not be stored.
  const uintptr_t wParam = reinterpret_cast<uintptr_t>(answer.get());
  fanOut(false, [wParam, address](qmxSocketDataDelegate& observer) { observer.OnCommNotify(wParam, address); });
}

void qmxMoblieStockComm::onFailEvent(uintptr_t record) {
  // No refreshes are asked for while disconnected; onConnectedEvent starts the timer again.
  endsendTimer();
  g_activityIndicator = false;
  if (logBit(4)) qmxConsoleLog("服务器连接失败!");
  // The round ends early if an observer closes the channel, but the notification below is posted
  // in any case.
  fanOut(true, [record](qmxSocketDataDelegate& observer) { observer.OnNotify(qmxSocketEventRecord::kEventFailed, record); });
  platform::NotificationCenter::defaultCenter().post(
      std::string(kInitFinish), this,
      platform::Value(std::string(kConnectFail) + "_" + std::to_string(ntranstype_.load())));
}

void qmxMoblieStockComm::onConnectedEvent() {
  // Kinds with bit 8 send one request on connecting and start no refresh timer. With no action
  // configured they report at once, joining text and kind with '-' where onFailEvent uses '_'.
  if (ntranstype_ & 8) {
    const std::string action = g_nsJhAction.get();
    if (!action.empty()) {
      platform::Dictionary request;
      request.set("type", platform::Value(std::string("1")));
      request.set("Version", platform::Value(g_nsUpVersion.get()));
      if (logBit(8)) qmxConsoleLog("均衡服务器 发送请求!");
      onSendDataAction(action, request);
    } else {
      platform::NotificationCenter::defaultCenter().post(
          std::string(kInitFinish), this,
          platform::Value(std::string(kConnectFail) + "-" + std::to_string(ntranstype_.load())));
    }
    return;
  }
  setupsendTimerWithTime(g_nTime.load());
}

std::optional<uintptr_t> qmxMoblieStockComm::OnRequestOnline() {
  auto self = sharedAs<qmxMoblieStockComm>();
  std::string action = g_nsOnLineAction.get();
  if (action.empty()) {
    // The default is written back, so other readers of g_nsOnLineAction see the heartbeat action
    // from then on.
    action = std::string(kHeartbeatAction);
    g_nsOnLineAction = action;
  }
  platform::Dictionary request;
  // The configured action only selects between two requests: 20401 sends the login refresh,
  // anything else the plain heartbeat without head fields.
  if (platform::intValue(action) == 20401) {
    request.set("LogVolume", platform::Value(std::to_string(g_nLogVolume.load())));
    request.set("StartPos", platform::Value(std::string("0")));
    request.set("MaxCount", platform::Value(std::string("0")));
    request.set("AccountIndex", platform::Value(std::string("9")));
    request.set("Direction", platform::Value(std::string("0")));
    request.set("DeviceType", platform::Value(std::string("1")));
    request.set("Lead", platform::Value(std::string("1")));
    onSendDataAction(kLoginRefreshAction, request);
  } else {
    onSendDataAction(kHeartbeatAction, request, false);
  }
  // Reports that the online request was handled, not that it was sent: the results of the sends
  // are not looked at.
  return 1;
}

// ---- application state ----

bool qmxMoblieStockComm::networkActivityIndicatorVisible() { return g_activityIndicator; }
void qmxMoblieStockComm::setNetworkActivityIndicatorVisible(bool visible) { g_activityIndicator = visible; }
int qmxMoblieStockComm::applicationIconBadgeNumber() { return g_badgeNumber; }
void qmxMoblieStockComm::setApplicationIconBadgeNumber(int number) { g_badgeNumber = number; }
