#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxOwnedSelf.h"
#include "Kestrum/qmxSocket/qmxAnswerFraming.h"
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"
#include "Kestrum/qmxSocket/qmxNetStatus.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"
#include "Kestrum/qmxSocket/qmxRequestPacket.h"
#include "Kestrum/qmxSocket/qmxServerSwitchNotice.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/DispatchTimer.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/net/AsyncSocket.h"

namespace {

using platform::Clock;
using platform::Data;

// YES until the first HTTP answer of the process started: the first request does not wait.
std::atomic<bool> g_bFirstHttpRequest{true};

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

Clock::Duration::rep monotonicNow() { return Clock::shared().now().time_since_epoch().count(); }

std::string currentQueueLabel() {
  const auto queue = platform::DispatchQueue::current();
  return queue ? queue->label() : std::string();
}

// The request key in a 2013 frame body or answer record (both begin with the clear part);
// "" when there is none.
std::string requestKeyOf(std::span<const uint8_t> body) {
  const std::span<const uint8_t> key = qmxAnswerUnpack::requestKeyIn(body);
  return std::string(key.begin(), key.end());
}

// The request key of a 2013 request packet (marker and length before the body).
std::string requestKeyOfPacket(const Data& packet) {
  const std::span<const uint8_t> marker = qmxRequestMarker(kqmxVersion2013);
  const size_t head = marker.size() + kqmxLengthBytes;
  if (packet.size() < head || !std::equal(marker.begin(), marker.end(), packet.begin())) return {};
  return requestKeyOf(std::span<const uint8_t>(packet).subspan(head));
}

}  // namespace

// ---- creation and settings ----

std::shared_ptr<qmxGCDDataSocket> qmxGCDDataSocket::create() { return create(std::weak_ptr<qmxSocketDataDelegate>()); }

std::shared_ptr<qmxGCDDataSocket> qmxGCDDataSocket::create(std::weak_ptr<qmxSocketDataDelegate> delegate) {
  return create(std::string(), 0, 0, std::move(delegate));
}

std::shared_ptr<qmxGCDDataSocket> qmxGCDDataSocket::create(std::string host, int32_t port, int32_t kind,
                                                           std::weak_ptr<qmxSocketDataDelegate> delegate) {
  std::shared_ptr<qmxGCDDataSocket> socket(new qmxGCDDataSocket());
  socket->hostname_ = std::move(host);
  socket->hostport_ = port;
  socket->ntranstype_ = kind;
  socket->setDelegate(std::move(delegate));
  socket->theOnlineDate_ = monotonicNow();
  qmxPassThroughTable::shared();
  return socket;
}

qmxGCDDataSocket::~qmxGCDDataSocket() {
  std::shared_ptr<platform::DispatchTimer> timer;
  std::shared_ptr<platform::AsyncSocket> socket;
  {
    std::lock_guard lock(mutex_);
    timer = std::move(onlineTimer_);
    socket = std::move(socket_);
  }
  if (timer) timer->cancel();
  if (frameCheck_ != 0) Clock::shared().cancel(frameCheck_);
  if (socket) {
    socket->setDelegate({}, nullptr);
    socket->disconnect();
  }
}

void qmxGCDDataSocket::setTransType(int32_t kind) {
  ntranstype_ = kind;
  queue();
}

std::shared_ptr<platform::DispatchQueue> qmxGCDDataSocket::queue() {
  std::lock_guard lock(mutex_);
  if (!dataSocketQueue_)
    dataSocketQueue_ = platform::DispatchQueue::serial(platform::format("com.qmx.mobnet.%d", getnTranstype()));
  return dataSocketQueue_;
}

void qmxGCDDataSocket::onQueue(const std::function<void()>& fn) {
  const auto q = queue();
  if (q->isCurrent())
    fn();
  else
    q->sync(fn);
}

void qmxGCDDataSocket::setDelegate(std::weak_ptr<qmxSocketDataDelegate> delegate) {
  const std::shared_ptr<qmxSocketDataDelegate> target = delegate.lock();
  std::lock_guard lock(mutex_);
  writeReportsWanted_ = !target || target->wantsWriteReports();
  delegate_ = std::move(delegate);
}

void qmxGCDDataSocket::setHost(std::string_view host, int32_t port) {
  {
    std::lock_guard lock(mutex_);
    if (!host.empty()) hostname_ = std::string(host);
    if (port > 0) hostport_ = port;
  }
  recount_ = 1;
}

bool qmxGCDDataSocket::isDisConnected() const {
  std::lock_guard lock(mutex_);
  return !socket_ || socket_->isDisconnected();
}

std::string qmxGCDDataSocket::hostname() const {
  std::lock_guard lock(mutex_);
  return hostname_;
}

void qmxGCDDataSocket::setHostname(std::string_view host) {
  std::lock_guard lock(mutex_);
  hostname_ = std::string(host);
}

int32_t qmxGCDDataSocket::hostport() const {
  std::lock_guard lock(mutex_);
  return hostport_;
}

void qmxGCDDataSocket::setHostport(int32_t port) {
  std::lock_guard lock(mutex_);
  hostport_ = port;
}

void qmxGCDDataSocket::markDataReceived() {
  // A frame still being read while the owner closes the link (state 1) must not revive it:
  // its failure path would then reconnect.
  uint32_t state = sessionflag_.load();
  while (state != kStateIdle && !sessionflag_.compare_exchange_weak(state, kStateData)) {
  }
  notifyStateChanged();
}

void qmxGCDDataSocket::setState(uint32_t state) {
  sessionflag_ = state;
  notifyStateChanged();
}

void qmxGCDDataSocket::notifyStateChanged() {
  // Taken and released so that a waiter between its check and its wait does not miss this.
  { std::lock_guard lock(httpMutex_); }
  httpCv_.notify_all();
}

// ---- connection control ----

bool qmxGCDDataSocket::onConnect() {
  const intptr_t type = g_nConnectType.load();
  if (type == kqmxConnectNone) return false;
  std::string host;
  int32_t port = 0;
  {
    std::lock_guard lock(mutex_);
    host = hostname_;
    port = hostport_;
  }
  if (host.empty() || port <= 0) {
    setState(kStateNoServer);
    return false;
  }
  setState(kStateConnecting);
  if (type == kqmxConnectHttp) {
    ConnectSucess();
    return true;
  }

  const auto q = queue();
  std::lock_guard lock(mutex_);
  if (!socket_) {
    const std::shared_ptr<qmxGCDDataSocket> self = sharedAs<qmxGCDDataSocket>();
    socket_ = platform::AsyncSocket::create(std::weak_ptr<platform::AsyncSocketDelegate>(self), q);
    socket_->offerReadsInline(true);
  }
  if (attemptPending_) return true;
  // Servers that all refuse (or accept and hang up) at once would otherwise be retried in a
  // tight loop: an attempt that follows a failed one starts no earlier than
  // kFailureRetrySpacing after it. A link that lived longer reconnects at once.
  const Clock::TimePoint now = Clock::shared().now();
  const Clock::TimePoint due = lastAttemptAt_ + Clock::seconds(kFailureRetrySpacing);
  if (connection_ > 0 && now < due && socket_->isDisconnected()) {
    attemptPending_ = true;
    std::weak_ptr<qmxGCDDataSocket> weak = sharedAs<qmxGCDDataSocket>();
    q->asyncAfter(Clock::toSeconds(due - now), [weak] {
      if (const auto self = weak.lock()) self->startPendingAttempt();
    });
    return true;
  }
  return startAttemptLocked(host, port);
}

bool qmxGCDDataSocket::startAttemptLocked(const std::string& host, int32_t port) {
  const int kind = getnTranstype();
  if (logBit(0x04)) qmxConsoleLog(platform::format("%0X=连接服务器：%@:%d", kind, host, port));
  const double timeout = (kind & 8) ? kJHConnectTimeout : kConnectTimeout;
  if (socket_->connectToHost(host, static_cast<uint16_t>(port), timeout) != platform::SocketError::None) return false;
  ++connection_;
  lastAttemptAt_ = Clock::shared().now();
  return true;
}

void qmxGCDDataSocket::startPendingAttempt() {
  std::lock_guard lock(mutex_);
  attemptPending_ = false;
  // Closed by its owner or freed meanwhile: the attempt is no longer wanted.
  if (freed_.load() || sessionflag_.load() == kStateIdle || !socket_) return;
  if (hostname_.empty() || hostport_ <= 0) return;
  startAttemptLocked(hostname_, hostport_);
}

bool qmxGCDDataSocket::onDisReconnect() {
  std::shared_ptr<platform::AsyncSocket> socket;
  {
    std::lock_guard lock(mutex_);
    socket = socket_;
  }
  if (socket) {
    sessionflag_ |= kStateReconnect;
    if (socket->isConnected()) {
      socket->disconnect();
      return true;
    }
  }
  const bool started = onConnect();
  recount_ = 0;
  return started;
}

void qmxGCDDataSocket::onDisConnect() {
  setState(kStateIdle);
  std::shared_ptr<platform::AsyncSocket> socket;
  {
    std::lock_guard lock(mutex_);
    socket = socket_;
  }
  if (socket) socket->disconnect();
}

void qmxGCDDataSocket::freeDataSocket() {
  endOnlineTimer();
  freed_ = true;
  setState(kStateIdle);
  std::lock_guard lock(mutex_);
  if (socket_) socket_->setDelegate({}, nullptr);
}

int64_t qmxGCDDataSocket::onCancelSendData() {
  std::lock_guard lock(mutex_);
  sendpack_.drop();
  keptKey_.clear();
  keptAwaitsAnswer_ = false;
  return 0;
}

bool qmxGCDDataSocket::unreadableAnswerToKept(qmxAnswerError unpacked, std::span<const uint8_t> body) const {
  if (unpacked != qmxAnswerError::DecipherFailed && unpacked != qmxAnswerError::InflateFailed) return false;
  // The clear part still names the request: the kept one was answered, but unreadably (check
  // bytes, inflation), so it was not served. Dropping the link sends it again on the next
  // one instead of leaving it unanswered on a link that stays up.
  std::lock_guard lock(mutex_);
  return !keptKey_.empty() && requestKeyOf(body) == keptKey_;
}

void qmxGCDDataSocket::tellUnreadable(qmxAnswerError unpacked, std::span<const uint8_t> body) {
  int64_t status = 0;
  switch (unpacked) {
    case qmxAnswerError::HeaderTruncated:
    case qmxAnswerError::DecipherFailed:
    case qmxAnswerError::InflateFailed:
      status = qmxSocketEventRecord::kStatusUnreadable;
      break;
    case qmxAnswerError::AnswerTooLarge:
    case qmxAnswerError::PlainTooLarge:
      status = qmxSocketEventRecord::kStatusTooLarge;
      break;
    default:
      return;
  }
  // Its requester would otherwise learn of it only from its own time-out.
  const std::span<const uint8_t> head = qmxAnswerUnpack::clearHead(body);
  if (head.empty()) return;
  SendMessageEvent(qmxSocketEventRecord::kEventUnreadable, status, head.size(), head.size(), head);
}

void qmxGCDDataSocket::answerArrived(std::span<const uint8_t> record) {
  std::lock_guard lock(mutex_);
  if (keptKey_.empty() || requestKeyOf(record) != keptKey_) return;
  sendpack_.drop();
  keptKey_.clear();
  keptAwaitsAnswer_ = false;
}

// ---- connected ----

void qmxGCDDataSocket::socketDidConnect(const std::shared_ptr<platform::AsyncSocket>& socket, const std::string& host,
                                        uint16_t port) {
  if (freed_.load()) return;
  framing_.reset();
  endFrameWatch();
  receivedBytes_ = 0;
  // A connection that just came up has had no chance to receive anything yet: the dead
  // check counts from here, or the first heartbeat after a long outage would drop it.
  theOnlineDate_ = monotonicNow();
  const int kind = getnTranstype();
  if (logBit(0x20)) qmxConsoleLog(platform::format("%d=%@:%d connectToHost", kind, host, port));
  if (logBit(0x04))
    qmxConsoleLog(platform::format("%0X=%ld:%@:%d%@\r\n", kind, objectId(), host, port, "连接建立"));
  // Two reads are always queued and every completed read asks for one more: the network
  // thread starts the next read as the last one completes, instead of being woken for it
  // once this queue has taken the bytes in. At most two reads run ahead of this queue.
  socket->readData(-1, 0);
  socket->readData(-1, 0);
  ConnectSucess();
}

void qmxGCDDataSocket::ConnectSucess() {
  if ((sessionflag_.load() & kStateConnecting) && IsExchange()) SendOnline();
  SessionConnected();
}

void qmxGCDDataSocket::SessionConnected() {
  const intptr_t type = g_nConnectType.load();
  std::shared_ptr<qmxSendPackage> pack;
  if (type == kqmxConnectSocket) {
    std::lock_guard lock(mutex_);
    pack = sendpack_.current();
    // A kept packet that was queued on this very connection goes out with it; writing it
    // again would deliver a marked request (an order) twice. On any other new link it goes
    // out again, also after a retry or a server switch (which leave the retry count at 0):
    // skipping it there would lose the request.
    if (!pack || keptOnConnection_ == connection_) pack.reset();
  }
  if (pack) pack->ReSendData(*this);
  SendMessageEvent(qmxSocketEventRecord::kEventConnected);
  if (type != kqmxConnectHttp && !(getnTranstype() & 8)) setupOnlineTimerWithTimeout(kOnlineInterval);
}

// ---- heartbeat ----

void qmxGCDDataSocket::setupOnlineTimerWithTimeout(double seconds) {
  if (seconds < 0) return;
  const auto q = queue();
  std::lock_guard lock(mutex_);
  if (onlineTimer_) return;
  auto timer = platform::DispatchTimer::create(q);
  timer->setTimer(seconds, true);
  std::weak_ptr<qmxGCDDataSocket> weak = sharedAs<qmxGCDDataSocket>();
  timer->setEventHandler([weak] {
    if (const auto self = weak.lock()) self->doOnlineTimeOut();
  });
  timer->resume();
  onlineTimer_ = std::move(timer);
}

void qmxGCDDataSocket::endOnlineTimer() {
  std::shared_ptr<platform::DispatchTimer> timer;
  {
    std::lock_guard lock(mutex_);
    timer = std::move(onlineTimer_);
  }
  if (timer) timer->cancel();
}

void qmxGCDDataSocket::doOnlineTimeOut() {
  std::shared_ptr<platform::DispatchTimer> timer;
  {
    std::lock_guard lock(mutex_);
    timer = onlineTimer_;
  }
  if (timer) timer->suspend();
  SendOnline();
  if (timer) timer->resume();
}

void qmxGCDDataSocket::SendOnline() {
  // A connect or timer event already under way when the owner freed the socket sends nothing.
  if (freed_.load()) return;
  if (logBit(0x08)) qmxConsoleLog("doSendOnline");
  const int kind = getnTranstype();
  if (g_nConnectType.load() != kqmxConnectSocket || !IsExchange() || (kind & 8)) return;
  std::shared_ptr<qmxSocketDataDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_.lock();
  }
  if (!delegate || !delegate->OnRequestOnline()) return;
  if (logBit(0x20)) qmxConsoleLog(platform::format("%d=%@:%d RequestOnline", kind, hostname(), hostport()));
  if (platform::RunLoop::isMainThread()) {
    checkOnline();
    return;
  }
  std::weak_ptr<qmxGCDDataSocket> weak = sharedAs<qmxGCDDataSocket>();
  platform::RunLoop::main().async([weak] {
    if (const auto self = weak.lock()) self->checkOnline();
  });
}

void qmxGCDDataSocket::checkOnline() {
  const Clock::Duration idle(monotonicNow() - theOnlineDate_.load());
  if (Clock::toSeconds(idle) <= kOnlineDeadAfter) return;
  theOnlineDate_ = monotonicNow();
  if (logBit(0x02)) qmxConsoleLog("心跳检测通讯超时断线重连");
  if (logBit(0x20))
    qmxConsoleLog(platform::format("%d=%@:%d 心跳检测通讯超时断线重连", getnTranstype(), hostname(), hostport()));
  onDisReconnect();
}

// ---- failure ----

void qmxGCDDataSocket::socketDidDisconnect(const std::shared_ptr<platform::AsyncSocket>& /*socket*/,
                                           platform::SocketError error) {
  framing_.reset();
  endFrameWatch();
  if (logBit(0x04))
    qmxConsoleLog(
        platform::format("%0X=%ld:%@=%@\r\n", getnTranstype(), objectId(), "连接中断", platform::describe(error)));
  ConnectFail();
}

bool qmxGCDDataSocket::reconnectWanted() const {
  const uint32_t state = sessionflag_.load();
  return state == kStateFailed || ((state & kStateReconnect) && state != kStateIdle);
}

void qmxGCDDataSocket::ConnectFail() {
  uint32_t state = sessionflag_.load();
  while ((state == kStateConnecting || state == kStateData) && !sessionflag_.compare_exchange_weak(state, kStateFailed)) {
  }
  endOnlineTimer();

  const auto reachability = g_qmxreachability.get();
  if ((reachability && !reachability->isReachable()) || (getnTranstype() & 8)) {
    SendMessageEvent(qmxSocketEventRecord::kEventFailed);
    if (logBit(0x02)) qmxConsoleLog("网络不通哦!");
    return;
  }
  if (g_nConnectType.load() != kqmxConnectSocket || !reconnectWanted()) return;
  reconnectAfterFailure();
}

void qmxGCDDataSocket::reconnectAfterFailure() {
  const int kind = getnTranstype();
  if (logBit(0x04)) qmxConsoleLog(platform::format("%0X=%@", kind, "断线重连"));
  switch (recount_.load()) {
    case 0:
      platform::NotificationCenter::defaultCenter().post(std::string(qmxServerSwitchNotice::kGetServerAddPort), this,
                                                         platform::Value(platform::format("%d", kind)));
      if (logBit(0x20))
        qmxConsoleLog(platform::format("%d=%@:%d 断线重连,切换服务器地址", kind, hostname(), hostport()));
      if (logBit(0x04)) qmxConsoleLog("切换服务器地址，断线重连");
      break;
    case 1:
      if (logBit(0x04))
        qmxConsoleLog(platform::format("%0X=服务器%@:%d 第%d次重连", kind, hostname(), hostport(), recount_.load()));
      onConnect();
      recount_ = 0;
      break;
    default:
      break;
  }
}

// ---- sending ----

int64_t qmxGCDDataSocket::onSendData(std::string_view fieldList, std::string_view defaults,
                                     platform::Dictionary& dict) {
  const int kind = getnTranstype();
  if (logBit(0x08) && g_nqmxProtocol.load() == kqmxVersion2013)
    qmxConsoleLog(platform::format("发送请求服务器地址:%@:%d", hostname(), hostport()));
  qmxRequestContext context;
  context.kind = kind;
  const qmxRequestPacket packet = qmxPackRequest(fieldList, defaults, dict, context);
  if (packet.error != qmxRequestError::None) return 0;
  const int64_t result = SendDataToSocket(packet.bytes, packet.reSend);
  qmxTraceSendResult(kind, packet.action, result, packet.bytes.size(), packet.reSend);
  if (logBit(0x08)) qmxConsoleLog(platform::format("%ld SendData end %@", result, currentQueueLabel()));
  return result;
}

int64_t qmxGCDDataSocket::SendDataToSocket(const Data& packet, bool reSend) {
  const intptr_t type = g_nConnectType.load();
  if (type == kqmxConnectNone || packet.empty()) return 0;
  const int64_t tag = sendtag_.advance();
  if (type == kqmxConnectHttp) return SendHttpData(packet) ? tag : 0;

  bool written = false;
  bool sentAtOnce = false;
  {
    // Kept before the write so that the write's completion, which may come at once, finds it.
    std::lock_guard lock(mutex_);
    if (reSend) {
      sendpack_.keep(packet, tag);
      keptKey_ = requestKeyOfPacket(packet);
      keptAwaitsAnswer_ = !keptKey_.empty();
      keptOnConnection_ = 0;
    }
    written = writeLocked(packet, tag, &sentAtOnce);
  }
  if (sentAtOnce) packetWritten(tag, packet.size());
  if (written) return tag;
  onConnect();
  return 0;
}

int64_t qmxGCDDataSocket::onSendHostData(const Data& packet, int64_t tag) {
  bool written = false;
  {
    std::lock_guard lock(mutex_);
    written = writeLocked(packet, tag);
  }
  if (written) return tag;
  onConnect();
  return 0;
}

bool qmxGCDDataSocket::writeLocked(const Data& packet, int64_t tag, bool* sentAtOnce) {
  if (!socket_ || socket_->isDisconnected()) return false;
  // Without a delegate that takes write reports, a packet the system takes at once needs no
  // report through the queue: that would wake the queue for nothing, and keep it busy just
  // as the answer arrives.
  if (sentAtOnce && !writeReportsWanted_.load()) {
    *sentAtOnce = socket_->writeBytesInline(packet, -1, tag);
  } else {
    socket_->writeData(packet, -1, tag);
  }
  // Queued while connecting, it is sent once this attempt connects: remember that.
  if (const auto kept = sendpack_.current(); kept && kept->OnCheckPackage(tag)) keptOnConnection_ = connection_;
  return true;
}

void qmxGCDDataSocket::socketDidWriteData(const std::shared_ptr<platform::AsyncSocket>& /*socket*/, size_t length,
                                          int64_t tag) {
  packetWritten(tag, length);
}

void qmxGCDDataSocket::packetWritten(int64_t tag, size_t length) {
  if (logBit(0x04))
    qmxConsoleLog(platform::format("%0X=%ld:%ld%@\r\n", getnTranstype(), tag, static_cast<int64_t>(length),
                                   "数据已经发送成功!"));
  SendDataSucess(tag, length);
}

void qmxGCDDataSocket::SendDataSucess(int64_t tag, size_t length) {
  const bool awaitsAnswer = keptAwaitsAnswer_.load();
  // A written request is not yet a served one: a kept packet with a request key waits for
  // the answer that echoes it (a link that dies first takes it to the next one). Without a
  // key nothing can tell its answer, so the write has to do.
  if (!awaitsAnswer) sendpack_.written(tag);
  if (!writeReportsWanted_.load()) return;
  SendMessageEvent(qmxSocketEventRecord::kEventWritten, qmxSocketEventRecord::kStatusDataValid, length,
                   static_cast<uint64_t>(tag), {});
}

// ---- HTTP mode ----

bool qmxGCDDataSocket::SendHttpData(const Data& packet) {
  std::string host;
  int32_t port = 0;
  {
    std::lock_guard lock(mutex_);
    host = hostname_;
    port = hostport_;
  }
  const std::string url = platform::format("%@://%@:%d", bssl_.load() ? "https" : "http", host, port);
  platform::HttpClient::Request request;
  request.method = platform::HttpClient::Method::Post;
  request.url = url;
  request.headers = {
      {"Content-Length", platform::format("%ld", static_cast<int64_t>(packet.size()))},
      {"Content-Type", "application/octet-stream"},
      {"Accept", "application/octet-stream, */*"},
      {"X-Online-Host", url},
      {"User-Agent", kHttpUserAgent},
      {"Connection", "Keep-Alive"},
      {"Host", url},
  };
  if (!IsExchange())
    request.headers.emplace_back("logintype", platform::format("type=0x0020,Option=0x8000,ver=%ld", kqmxHqReqVer));
  request.body = packet;
  const auto timeout = std::chrono::milliseconds(static_cast<int64_t>(kHttpTimeout * 1000));
  request.connectTimeout = timeout;
  request.totalTimeout = timeout;

  setState(kStateConnecting);
  std::weak_ptr<qmxGCDDataSocket> weak = sharedAs<qmxGCDDataSocket>();
  platform::HttpClient::performAsync(std::move(request), platform::DispatchQueue::main(),
                                     [weak](platform::HttpClient::Response response) {
                                       if (const auto self = weak.lock()) self->onHttpResponse(response);
                                     });
  if (!g_bFirstHttpRequest.load()) waitForHttpAnswer();
  return true;
}

void qmxGCDDataSocket::waitForHttpAnswer() {
  // The exchange ends within its own time-out; the wait never outlasts it by much.
  const Clock::TimePoint deadline = Clock::shared().after(kHttpTimeout * 2);
  const auto answered = [this] { return sessionflag_.load() != kStateConnecting; };
  if (platform::RunLoop::isMainThread()) {
    platform::RunLoop::main().runUntil(deadline, answered);
    return;
  }
  std::unique_lock lock(httpMutex_);
  Clock::shared().waitUntil(lock, httpCv_, deadline, answered);
}

void qmxGCDDataSocket::onHttpResponse(const platform::HttpClient::Response& response) {
  if (freed_.load()) return;
  if (!response.ok()) {
    if (logBit(0x02)) qmxConsoleLog(platform::format("%0X=HTTP:%@", getnTranstype(), response.message));
    setState(kStateFailed);
    return;
  }
  setState(kStateData);
  g_bFirstHttpRequest = false;
  onQueue([this] { framing_.reset(); });
  ReceiveData(response.body);
  if (sessionflag_.load() != kStateFailed) setState(kStateNoServer);
}

// ---- events ----

void qmxGCDDataSocket::SendMessageEvent(int64_t code) {
  qmxSocketEventRecord record;
  record.form = qmxSocketEventRecord::Form::Short;
  record.sender = this;
  record.event = code;
  SendMessage(code, record);
}

void qmxGCDDataSocket::SendMessageEvent(int64_t code, int64_t status, uint64_t total, uint64_t transmitted,
                                        std::span<const uint8_t> data, platform::Data* takeable) {
  qmxSocketEventRecord record;
  record.form = qmxSocketEventRecord::Form::Data;
  record.sender = this;
  record.event = code;
  record.status = status;
  record.total = total;
  record.transmitted = transmitted;
  record.data = data;
  record.takeable = takeable;
  SendMessage(code, record);
}

void qmxGCDDataSocket::SendMessage(int64_t code, const qmxSocketEventRecord& record) {
  const auto deliver = [this, code](const qmxSocketEventRecord& delivered) {
    std::shared_ptr<qmxSocketDataDelegate> delegate;
    {
      std::lock_guard lock(mutex_);
      delegate = delegate_.lock();
    }
    if (delegate) delegate->OnCommNotify(static_cast<uintptr_t>(code), delivered.address());
  };
  // The report of a write carries no bytes and asks nothing of the channel: it takes its
  // place among the events, and the queue goes on meanwhile (to the answer, say).
  if (code == qmxSocketEventRecord::kEventWritten && !platform::RunLoop::isMainThread()) {
    std::weak_ptr<qmxGCDDataSocket> weak = sharedAs<qmxGCDDataSocket>();
    platform::RunLoop::main().handOverWithoutWaiting([weak, deliver, copy = record] {
      if (const auto self = weak.lock()) deliver(copy);
    });
    return;
  }
  // Synchronous: events of one socket reach the channel in order, and the receive path
  // waits while the channel and its observers handle an answer.
  platform::RunLoop::main().sync([&deliver, &record] { deliver(record); });
}
