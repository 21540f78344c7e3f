// The load-balancing bootstrap of the server-list store.

#include <algorithm>
#include <utility>

#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/DispatchTimer.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"

using platform::Dictionary;
using platform::Value;

namespace {

constexpr int kHQKind = 1;
constexpr int kZXKind = 4;
constexpr int kKHKind = 32;

// Answer fields that stay out of pDict (compared ignoring case).
constexpr std::string_view kNotInPDict[] = {"Server",   "ServerHQ", "ServerJY",  "ServerZX",
                                            "ServerMr", "Action",   "iPhoneKey", "Reqno"};

bool keptOutOfPDict(std::string_view name) {
  return std::any_of(std::begin(kNotInPDict), std::end(kNotInPDict),
                     [name](std::string_view other) { return platform::equalsIgnoringCase(name, other); });
}

// Marks the main thread as being inside a callback of the load-balancing channel.
class CallbackScope {
 public:
  // A counter, not a flag, so nested callbacks stay marked until the outermost one returns. It
  // refers to a member of the store, which must therefore outlive the scope.
  explicit CallbackScope(int& depth) : depth_(depth) { ++depth_; }
  ~CallbackScope() { --depth_; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

// ---- starting and waiting ----

void QMXServerListDeal::onSendJHAction(const std::function<void()>& completion) {
  if (nJHActive() == 0) {
    if (completion) completion();
    return;
  }
  platform::RunLoop& loop = platform::RunLoop::main();
  if (!loop.isCurrentThread()) {
    // Only the main thread can turn the main run loop; the caller waits for it instead.
    std::shared_ptr<QMXServerListDeal> self = sharedAs<QMXServerListDeal>();
    // Capturing the completion by reference works only because sync blocks here until the main
    // thread has finished with it.
    loop.sync([self, &completion] { self->onSendJHAction(completion); });
    return;
  }
  startJH();
  for (;;) {
    {
      Lock lock(mutex_);
      if (!bJHLoop_) break;
      // Every load-balancing address gets two attempts; the one after them ends the wait.
      bJHLoop_ = nJHCount_ <= 2 * nJHMax_;
    }
    // The mutex is free while the loop turns, because timer, failure and answer handlers run in
    // here and other threads need the store too.
    loop.runUntil(platform::Clock::shared().after(kJHWaitStep));
  }
  OnJHFinish();
  if (completion) completion();
}

void QMXServerListDeal::onSendJHActionNotWait() {
  if (nJHActive() == 0) return;
  startJH();
}

// Starting again during a running exchange replaces it: counters restart, the generation moves on
// and the earlier registration goes, since two observers would handle each failure twice. The
// observer is in place before the first attempt, so no early failure is missed.
void QMXServerListDeal::startJH() {
  platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
  platform::NotificationCenter::Token earlier = 0;
  {
    Lock lock(mutex_);
    nJHCount_ = 0;
    nJHMax_ = static_cast<int>(ayJHAddList_.size());
    bJHLoop_ = true;
    ++jhGeneration_;
    jhAttemptAt_.reset();
    jhFailurePending_ = false;
    earlier = std::exchange(initFinishObserver_, 0);
  }
  if (earlier) center.removeObserver(earlier);
  const platform::NotificationCenter::Token token = center.addObserver<QMXServerListDeal>(
      sharedAs<QMXServerListDeal>(), std::string(qmxMoblieStockComm::kInitFinish), nullptr,
      [](QMXServerListDeal& self, const platform::Notification& n) { self.OnFinishAction(n); });
  {
    Lock lock(mutex_);
    initFinishObserver_ = token;
  }
  SendJHActionWithTime(kJHRetryInterval);
}

// ---- attempts ----

void QMXServerListDeal::SendJHActionWithTime(double seconds) {
  endsendTimer();
  // A negative interval therefore only stops the timer. The first attempt below does not wait for
  // the timer's first tick.
  if (seconds < 0 || !bJHLoop()) return;
  SendJHAction();
  // The timer only schedules attempts onto the main queue, where the channel and the
  // store's answer handling live. A host's interval below the failure spacing would retry
  // in a tight loop.
  auto timer = platform::DispatchTimer::create(platform::DispatchQueue::main());
  // The store owns the timer, so a strong reference in its handler would keep both alive forever.
  std::weak_ptr<QMXServerListDeal> weak = sharedAs<QMXServerListDeal>();
  timer->setEventHandler([weak] {
    if (auto self = weak.lock()) self->SendJHAction();
  });
  timer->setTimer(std::max(seconds, kJHFailureSpacing), true);
  timer->resume();
  {
    Lock lock(mutex_);
    // Another thread may have put in a timer since endsendTimer ran. The swap hands that one back,
    // and it is cancelled outside the lock, so two never stay active.
    std::swap(sendTimer_, timer);
  }
  if (timer) timer->cancel();
}

void QMXServerListDeal::SendJHAction() {
  uint64_t generation = 0;
  {
    Lock lock(mutex_);
    if (!bJHLoop_) return;
    // Read under the same lock as the flag, so that a deferred attempt belongs to the exchange
    // that was running at this moment.
    generation = jhGeneration_;
  }
  // An attempt frees the load-balancing channel: never from inside one of its callbacks,
  // and never beside the main thread's use of it.
  if (!platform::RunLoop::isMainThread() || inJHCallback()) {
    deferJH(generation, 0, [](QMXServerListDeal& self) { self.attemptJH(); });
    return;
  }
  attemptJH();
}

void QMXServerListDeal::attemptJH() {
  int count = 0;
  {
    Lock lock(mutex_);
    if (!bJHLoop_) return;
    count = ++nJHCount_;
    jhAttemptAt_ = platform::Clock::shared().now();
  }
  // The first attempt uses the address that is already current. With the list A, B, C and B
  // current, the attempts go to B, C, A, B and so on.
  if (count > 1) GetNextAddress(kJHKind, false);
  qmxMoblieStockComm::freeSharejhInstance();
  std::shared_ptr<qmxMoblieStockComm> channel = qmxMoblieStockComm::getSharejhInstance();
  // The store joins the observers before the connection starts, so that it is there to receive the
  // answer.
  channel->addObj(sharedAs<QMXServerListDeal>());
  channel->onInitGCDDataSocket();
}

void QMXServerListDeal::deferJH(uint64_t generation, double seconds, std::function<void(QMXServerListDeal&)> step) {
  std::weak_ptr<QMXServerListDeal> weak = sharedAs<QMXServerListDeal>();
  platform::DispatchQueue::main()->asyncAfter(seconds, [weak, generation, step = std::move(step)] {
    std::shared_ptr<QMXServerListDeal> self = weak.lock();
    if (!self) return;
    {
      Lock lock(self->mutex_);
      // Both tests are needed. Ending an exchange clears the flag but keeps the generation;
      // starting a new one sets the flag again but raises the generation, so a step from
      // generation 4 is dropped once 5 runs.
      if (self->jhGeneration_ != generation || !self->bJHLoop_) return;
    }
    step(*self);
  });
}

void QMXServerListDeal::OnFinishAction(const platform::Notification& notification) {
  if (notification.name != qmxMoblieStockComm::kInitFinish) return;
  const std::string* text = notification.object.asString();
  const std::string_view prefix = qmxMoblieStockComm::kConnectFail;
  // The size test guarantees one separator character after the prefix; without it substr could
  // start past the end and throw. The kind is tested as a bit, so 10 (2 + 8) counts as well as 8.
  if (!text || !text->starts_with(prefix) || text->size() <= prefix.size()) return;
  // After the prefix comes "_" (failed) or "-" (no balancing action), then the kind.
  const int kind = platform::intValue(std::string_view(*text).substr(prefix.size() + 1));
  if ((kind & kJHKind) == 0) return;
  attemptAfterFailure();
}

void QMXServerListDeal::attemptAfterFailure() {
  uint64_t generation = 0;
  int attempts = 0;
  double wait = 0;
  {
    Lock lock(mutex_);
    if (!bJHLoop_ || jhFailurePending_) return;
    // Further failures are absorbed until the scheduled step runs. If deferJH drops that step,
    // startJH or OnJHFinish has already reset the flag.
    jhFailurePending_ = true;
    generation = jhGeneration_;
    attempts = nJHCount_;
    if (jhAttemptAt_) {
      const double since = platform::Clock::toSeconds(platform::Clock::shared().now() - *jhAttemptAt_);
      // An attempt begun 0.3 s ago gives a wait of 0.7 s; one begun 2.5 s ago gives 0.
      wait = std::max(0.0, kJHFailureSpacing - since);
    }
  }
  deferJH(generation, wait, [attempts](QMXServerListDeal& self) {
    bool superseded = false;
    {
      Lock lock(self.mutex_);
      self.jhFailurePending_ = false;
      // The retry timer made the next attempt meanwhile.
      superseded = self.nJHCount_ != attempts;
    }
    // Going through the timer restarts its interval, so the next timed attempt comes a full 6 s
    // after this one.
    if (!superseded) self.SendJHActionWithTime(kJHRetryInterval);
  });
}

// ---- ending ----

void QMXServerListDeal::OnJHFinish() {
  platform::NotificationCenter::Token token = 0;
  {
    Lock lock(mutex_);
    bJHLoop_ = false;
    jhFailurePending_ = false;
    token = std::exchange(initFinishObserver_, 0);
  }
  if (token) platform::NotificationCenter::defaultCenter().removeObserver(token);
  endsendTimer();
  releaseJHChannel();
}

void QMXServerListDeal::endsendTimer() {
  std::shared_ptr<platform::DispatchTimer> timer;
  {
    Lock lock(mutex_);
    timer = std::move(sendTimer_);
  }
  if (timer) timer->cancel();
}

void QMXServerListDeal::releaseJHChannel() {
  std::shared_ptr<qmxMoblieStockComm> channel = qmxMoblieStockComm::getjhInstance();
  if (!channel) return;
  // Leaving the observer list is safe at any time, also during its fan-out.
  channel->removeObj(this);
  if (platform::RunLoop::isMainThread() && !inJHCallback()) {
    qmxMoblieStockComm::freeSharejhInstance();
    return;
  }
  std::weak_ptr<qmxMoblieStockComm> weak = channel;
  platform::RunLoop::main().async([weak] {
    // A later attempt may have replaced (and freed) it meanwhile.
    std::shared_ptr<qmxMoblieStockComm> still = weak.lock();
    // The identity check keeps a late release from freeing the channel of a newer attempt.
    if (still && qmxMoblieStockComm::getjhInstance() == still) qmxMoblieStockComm::freeSharejhInstance();
  });
}

// The thread test comes first because the counter has no lock and other threads must not read it.
bool QMXServerListDeal::inJHCallback() const { return platform::RunLoop::isMainThread() && jhCallbackDepth_ > 0; }

// ---- the answer ----

uintptr_t QMXServerListDeal::OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  const auto* answer = reinterpret_cast<const qmxNewMSParse*>(wParam);
  if (!answer) return 0;
  // Declared before the scope and so destroyed after it: the store still exists when the counter
  // is lowered, even if handling the answer drops its last other owner.
  std::shared_ptr<QMXServerListDeal> self = sharedAs<QMXServerListDeal>();
  CallbackScope scope(jhCallbackDepth_);
  const int action = answer->GetAction();
  if (action == kJHRefusedAction) {
    OnJHFinish();
    return answer->GetErrorNo() < 0 ? 0 : 1;
  }
  // Other actions leave the exchange running, with its timer and channel untouched.
  if (action != kJHAnswerAction) return 1;
  if (answer->GetErrorNo() < 0) {
    OnJHFinish();
    return 0;
  }
  // The results are stored before the exchange ends, so a completion called afterwards finds them
  // in place.
  takeJHAnswer(*answer);
  OnJHFinish();
  return 1;
}

void QMXServerListDeal::takeJHAnswer(const qmxNewMSParse& answer) {
  const auto text = [&answer](std::string_view name) { return answer.GetByName(name).value_or(std::string()); };
  // Absent and empty fields are treated alike: the present list stays. The lists for single kinds
  // follow this general one, so they have the last word on their kind.
  if (const std::string all = text("Server"); !all.empty()) SetServerList(all);
  const std::pair<std::string_view, int> kindLists[] = {
      {"ServerHQ", kHQKind}, {"ServerJY", kJYKind}, {"ServerZX", kZXKind}, {"ServerKH", kKHKind}};
  for (const auto& [name, kind] : kindLists) {
    if (const std::string list = text(name); !list.empty()) SetServerList(list, {}, kind);
  }
  if (const std::string balancers = text("ServerMr"); !balancers.empty()) SetQmxJHServer(balancers);
  if (const std::string date = text("BeginDate"); !date.empty()) {
    // Kept as a 32-bit number: a wider one keeps its low 32 bits, read as signed.
    SetJHSysDate(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(platform::longLongValue(date)))));
  }
  setNUpdateSign(answer.GetIntByName("UpdateSign"));
  const std::string updateAddress = text("UpdateAddr");
  // Address and message are written even when empty, which clears what an earlier answer left.
  setStrUpdateAdd(updateAddress);
  setStrUpdateMsg(text("ErrorMessage"));

  Dictionary fields;
  for (const auto& [name, value] : answer.dictvalue()) {
    if (keptOutOfPDict(name)) continue;
    if (auto fieldText = answer.GetByName(name)) fields.set(name, Value(*fieldText));
  }
  // The dictionary is replaced whole, so fields of an earlier answer do not linger.
  setPDict(std::move(fields));

  if (updateAddress.empty()) return;
  Dictionary update;
  const std::pair<std::string_view, std::string_view> entries[] = {
      {"UpDateURL", "UpdateAddr"}, {"UpDateSign", "UpdateSign"}, {"UpDateTips", "ErrorMessage"}};
  for (const auto& [key, field] : entries) {
    // A field the answer lacks gets no key, so observers must expect missing entries.
    if (auto fieldText = answer.GetByName(field)) update.set(std::string(key), Value(*fieldText));
  }
  platform::NotificationCenter::defaultCenter().post(std::string(kUpdateNotification), this, Value(std::move(update)));
}
