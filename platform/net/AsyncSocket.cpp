#include "platform/net/AsyncSocket.h"

// Boost 1.74's Asio needs <utility> before it under C++20.
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"

namespace platform {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// After a write, how long the socket keeps a manual-time loop from jumping the clock while
// it waits for the first bytes of the answer. Only a hint to the clock; nothing times out.
constexpr auto kAnswerGrace = std::chrono::milliseconds(250);
// Pause before accepting again when the system ran out of descriptors or memory.
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(100);
// Room for the bytes of a read offered inline that a socket keeps from one read to the next.
constexpr size_t kKeptInlineBytes = 16 * 1024;

// The one io_context of every socket, served by its own thread for the life of the process.
// Every Asio object of a socket is touched on that thread only, in the order the socket
// asked for it, so Asio never sees two threads on one object.
class IoService {
 public:
  static IoService& shared() {
    // Never destroyed: sockets may still close during static destruction.
    static IoService* service = new IoService;
    return *service;
  }

  asio::io_context& context() { return io_; }
  bool isCurrentThread() { return io_.get_executor().running_in_this_thread(); }

 private:
  IoService() : work_(asio::make_work_guard(io_)), thread_([this] { run(); }) {}

  void run() {
    pthread_setname_np(pthread_self(), "com.qmx.network");
    for (;;) {
      try {
        io_.run();
        return;
      } catch (...) {
        // A completion threw; the others must still be served.
      }
    }
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

// Runs a library call whose only failure is an exception we have no use for.
template <class F>
void quietly(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

bool isTransientAcceptError(const error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == boost::system::errc::too_many_files_open_in_system;
}

// The socket whose read the calling thread hands to its delegate inline, holding that
// socket's lock the while (see onRead): the handler's own reads and writes on it need not
// take the lock again.
thread_local const void* t_inlineReadSocket = nullptr;

// Holds a socket's lock, unless the calling thread holds it already for an inline read.
class SocketLock {
 public:
  SocketLock(std::recursive_mutex& mutex, const void* socket)
      : mutex_(t_inlineReadSocket == socket ? nullptr : &mutex) {
    if (mutex_) mutex_->lock();
  }
  ~SocketLock() {
    if (mutex_) mutex_->unlock();
  }
  SocketLock(const SocketLock&) = delete;
  SocketLock& operator=(const SocketLock&) = delete;

 private:
  std::recursive_mutex* mutex_;
};

struct ReadRequest {
  double timeout = -1;
  int64_t tag = 0;
};

struct WriteRequest {
  std::shared_ptr<const Data> data;  // shared with the Asio write in flight
  double timeout = -1;
  int64_t tag = 0;
  size_t offset = 0;  // bytes already sent by the writer's thread
};

}  // namespace

struct AsyncSocket::Impl : std::enable_shared_from_this<Impl> {
  enum class State { Closed, Connecting, Connected, Listening };
  using Event = std::function<void(AsyncSocketDelegate&, const std::shared_ptr<AsyncSocket>&)>;

  explicit Impl(asio::io_context& io)
      : resolver(io), socket(io), acceptor(io), answerTimer(io), acceptRetryTimer(io) {}

  // ---- guarded by `mutex` ----
  // Recursive: a read taken in inline (offerReadsInline) is handled with the lock held, and
  // its handler may write, read or disconnect on this socket.
  mutable std::recursive_mutex mutex;
  std::weak_ptr<AsyncSocket> owner;
  std::weak_ptr<AsyncSocketDelegate> delegate;
  std::shared_ptr<DispatchQueue> delegateQueue;
  uint64_t delegateEpoch = 0;  // setDelegate(): events queued for the earlier delegate are dropped
  uint64_t ioEpoch = 0;        // disconnect(): reads and writes not yet delivered are dropped
  uint64_t connection = 0;     // each connect, listen and close: late completions of an older one are ignored
  State state = State::Closed;
  std::string peerHost;
  uint16_t peerPort = 0;
  // The connection's descriptor while Connected: the I/O thread closes it only after the
  // state has left Connected, so a writer holding `mutex` may send on it.
  int connectedFd = -1;
  // Set (under `mutex`) only while Connected or Listening, 0 otherwise, so localPort() reads
  // it without the lock: a server checks it for every request.
  std::atomic<uint16_t> ownPort{0};
  std::deque<ReadRequest> reads;
  std::deque<WriteRequest> writes;
  std::atomic<uint64_t> bytesRead{0};
  std::atomic<uint64_t> bytesWaitingEarly{0};  // found waiting at the accept or the first read
  bool firstReadStarted = false;               // I/O thread only
  bool accepted = false;                       // a connection accepted by a listener
  bool readsInline = false;    // completed reads are offered to socketDidReadDataInline first
  bool reading = false;        // the front read is in flight
  bool writing = false;        // the front write is in flight
  uint64_t opSeq = 0;          // numbers every read and write started, so a late timer finds its own
  uint64_t currentRead = 0;
  uint64_t currentWrite = 0;
  uint64_t answerSeq = 0;
  Clock::TimerId connectTimer = 0;
  Clock::TimerId readTimer = 0;
  Clock::TimerId writeTimer = 0;
  std::optional<Clock::Activity> connectActivity;
  std::optional<Clock::Activity> writeActivity;
  std::optional<Clock::Activity> answerActivity;

  // ---- touched on the I/O thread only ----
  tcp::resolver resolver;
  tcp::socket socket;
  tcp::acceptor acceptor;
  asio::steady_timer answerTimer;
  asio::steady_timer acceptRetryTimer;
  Data readBuffer;
  Data inlineData;  // the bytes of a read offered to socketDidReadDataInline

  // Queues `fn` on the I/O thread, after everything queued before it.
  void io(std::function<void(Impl&)> fn) {
    quietly([&] {
      asio::post(IoService::shared().context(), [self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
    });
  }

  // Hands an event to the delegate's queue. It is delivered only if the delegate was not
  // replaced meanwhile and, unless it is the disconnect report, the owner has not called
  // disconnect() since.
  void postLocked(Event event, bool isDisconnectReport) {
    if (delegate.expired()) return;
    std::shared_ptr<DispatchQueue> queue = delegateQueue ? delegateQueue : DispatchQueue::main();
    queue->async([weak = weak_from_this(), delegateAt = delegateEpoch, ioAt = ioEpoch, isDisconnectReport,
                  event = std::move(event)] {
      auto self = weak.lock();
      if (!self) return;
      std::shared_ptr<AsyncSocketDelegate> target;
      std::shared_ptr<AsyncSocket> socket;
      {
        std::lock_guard lock(self->mutex);
        if (delegateAt != self->delegateEpoch) return;
        if (!isDisconnectReport && ioAt != self->ioEpoch) return;
        target = self->delegate.lock();
        socket = self->owner.lock();
      }
      if (target && socket) event(*target, socket);
    });
  }

  Clock::TimerId scheduleTimeoutLocked(double seconds, SocketError error, uint64_t op) {
    if (!(seconds >= 0)) return 0;  // negative (or NaN): no time-out
    Clock& clock = Clock::shared();
    return clock.schedule(clock.after(seconds), DispatchQueue::global(),
                          [weak = weak_from_this(), conn = connection, error, op] {
                            if (auto self = weak.lock()) self->onTimeout(conn, error, op);
                          });
  }

  static void cancelTimer(Clock::TimerId& id) {
    if (id != 0) Clock::shared().cancel(id);
    id = 0;
  }

  void onTimeout(uint64_t conn, SocketError error, uint64_t op) {
    std::lock_guard lock(mutex);
    if (conn != connection) return;
    bool pending = false;
    switch (error) {
      case SocketError::ConnectTimeout: pending = state == State::Connecting; break;
      case SocketError::ReadTimeout: pending = reading && currentRead == op; break;
      case SocketError::WriteTimeout: pending = writing && currentWrite == op; break;
      default: break;
    }
    if (pending) closeLocked(error, true);
  }

  // Ends the current connect, connection or listener; reports it when asked to.
  void closeLocked(SocketError error, bool report) {
    if (state == State::Closed) return;
    // Bridges the gap between dropping the activities and posting the report, so a
    // manual-time run loop never sees the socket idle with the report not yet queued.
    Clock::Activity untilReported;
    state = State::Closed;
    ++connection;
    cancelTimer(connectTimer);
    cancelTimer(readTimer);
    cancelTimer(writeTimer);
    reads.clear();
    writes.clear();
    reading = writing = false;
    connectActivity.reset();
    writeActivity.reset();
    answerActivity.reset();
    peerHost.clear();
    peerPort = ownPort = 0;
    connectedFd = -1;
    io([](Impl& self) {
      error_code ignored;
      quietly([&] { self.resolver.cancel(); });
      self.socket.close(ignored);
      self.acceptor.close(ignored);
      quietly([&] { self.answerTimer.cancel(); });
      quietly([&] { self.acceptRetryTimer.cancel(); });
    });
    if (report) {
      postLocked([error](AsyncSocketDelegate& d, const std::shared_ptr<AsyncSocket>& s) { d.socketDidDisconnect(s, error); },
                 true);
    }
  }

  // ---- connecting ----

  SocketError connectLocked(const std::string& host, uint16_t port, double timeout) {
    if (state != State::Closed) return SocketError::AlreadyOpen;
    if (host.empty() || port == 0) return SocketError::InvalidArgument;
    state = State::Connecting;
    accepted = false;
    uint64_t conn = ++connection;
    connectActivity.emplace();
    connectTimer = scheduleTimeoutLocked(timeout, SocketError::ConnectTimeout, 0);
    io([conn, host, port](Impl& self) {
      std::lock_guard lock(self.mutex);
      if (conn != self.connection) return;
      // No address_configured flag: on a host with loopback only it would hide 127.0.0.1.
      self.resolver.async_resolve(
          host, std::to_string(port), tcp::resolver::numeric_service,
          [self = self.shared_from_this(), conn](const error_code& ec, const tcp::resolver::results_type& results) {
            self->onResolved(conn, ec, results);
          });
    });
    return SocketError::None;
  }

  void onResolved(uint64_t conn, const error_code& ec, const tcp::resolver::results_type& results) {
    std::lock_guard lock(mutex);
    if (conn != connection || state != State::Connecting) return;
    if (ec || results.empty()) {
      closeLocked(SocketError::ResolveFailed, true);
      return;
    }
    // Tries every address in turn, e.g. ::1 and then 127.0.0.1 for "localhost".
    asio::async_connect(socket, results,
                        [self = shared_from_this(), conn](const error_code& ec, const tcp::endpoint& endpoint) {
                          self->onConnected(conn, ec, endpoint);
                        });
  }

  void onConnected(uint64_t conn, const error_code& ec, const tcp::endpoint& endpoint) {
    std::lock_guard lock(mutex);
    if (conn != connection || state != State::Connecting) return;
    if (ec) {
      closeLocked(SocketError::ConnectFailed, true);
      return;
    }
    state = State::Connected;
    connectedFd = socket.native_handle();
    cancelTimer(connectTimer);
    rememberEndpointsLocked(endpoint);
    postLocked([host = peerHost, port = peerPort](AsyncSocketDelegate& d, const std::shared_ptr<AsyncSocket>& s) {
      d.socketDidConnect(s, host, port);
    }, false);
    // Only now: the report is queued, so the run loop has work to wait for.
    connectActivity.reset();
    startReadLocked();
    startWriteLocked();
  }

  // I/O thread, with the socket open.
  void rememberEndpointsLocked(const tcp::endpoint& peer) {
    quietly([&] { peerHost = peer.address().to_string(); });
    peerPort = peer.port();
    error_code ec;
    tcp::endpoint local = socket.local_endpoint(ec);
    ownPort = ec ? 0 : local.port();
  }

  // ---- reading ----

  void startReadLocked() {
    if (state != State::Connected || reading || reads.empty()) return;
    reading = true;
    currentRead = ++opSeq;
    readTimer = scheduleTimeoutLocked(reads.front().timeout, SocketError::ReadTimeout, currentRead);
    // On the I/O thread (a read restarted by a completion, or by a read handled inline) the
    // read starts at once, without a trip through the I/O queue.
    if (IoService::shared().isCurrentThread()) {
      beginReadIo(connection);
      return;
    }
    io([conn = connection](Impl& self) {
      std::lock_guard lock(self.mutex);
      self.beginReadIo(conn);
    });
  }

  // I/O thread.
  void beginReadIo(uint64_t conn) {
    if (conn != connection) return;
    // One buffer per socket is enough: reads run one at a time, and a read cancelled by a
    // close no longer touches it.
    if (readBuffer.size() != kMaxReadBytes) readBuffer.resize(kMaxReadBytes);
    if (!firstReadStarted) {
      firstReadStarted = true;
      noteWaitingBytes();
    }
    socket.async_read_some(asio::buffer(readBuffer), [self = shared_from_this(), conn](const error_code& ec, size_t n) {
      self->onRead(conn, ec, n);
    });
  }

  void onRead(uint64_t conn, const error_code& ec, size_t n) {
    // Released after the lock: the last reference to the delegate may go with it.
    std::shared_ptr<AsyncSocketDelegate> inlineTarget;
    std::lock_guard lock(mutex);
    if (conn != connection || !reading) return;
    // Held until the data (or the close) is posted; see closeLocked.
    Clock::Activity untilPosted;
    reading = false;
    cancelTimer(readTimer);
    answerActivity.reset();
    ++answerSeq;
    if (ec) {
      closeLocked(ec == asio::error::eof ? SocketError::ClosedByPeer : SocketError::Io, true);
      return;
    }
    int64_t tag = reads.front().tag;
    reads.pop_front();
    bytesRead += n;
    if (readsInline && delegateQueue && delegateQueue->kind() == DispatchQueue::Kind::Serial &&
        (inlineTarget = delegate.lock())) {
      // The bytes offered inline go in a buffer kept for that, so a read taken there costs
      // no allocation; a large one is not kept for the life of the socket.
      if (inlineData.capacity() > kKeptInlineBytes) Data().swap(inlineData);
      inlineData.assign(readBuffer.begin(), readBuffer.begin() + static_cast<std::ptrdiff_t>(n));
      // One pointer, so the call fits the function object without an allocation of its own.
      struct Offer {
        AsyncSocketDelegate* target;
        const Data* data;
        int64_t tag;
        bool taken;
      } offer{inlineTarget.get(), &inlineData, tag, false};
      const void* const outerInline = std::exchange(t_inlineReadSocket, this);
      delegateQueue->runNowIfIdle([o = &offer] { o->taken = o->target->socketDidReadDataInline(*o->data, o->tag); });
      t_inlineReadSocket = outerInline;
      if (offer.taken) {
        startReadLocked();
        return;
      }
    }
    Data data(readBuffer.begin(), readBuffer.begin() + static_cast<std::ptrdiff_t>(n));
    postLocked([data = std::move(data), tag](AsyncSocketDelegate& d, const std::shared_ptr<AsyncSocket>& s) {
      d.socketDidReadData(s, data, tag);
    }, false);
    startReadLocked();
  }

  // I/O thread, with the socket open: bytes already sent by the peer and not yet read.
  void noteWaitingBytes() {
    error_code ec;
    const size_t waiting = socket.available(ec);
    if (!ec && waiting > bytesWaitingEarly.load()) bytesWaitingEarly = waiting;
  }

  // ---- writing ----

  void startWriteLocked() {
    if (state != State::Connected || writing || writes.empty()) return;
    writing = true;
    currentWrite = ++opSeq;
    writeTimer = scheduleTimeoutLocked(writes.front().timeout, SocketError::WriteTimeout, currentWrite);
    io([conn = connection, data = writes.front().data, offset = writes.front().offset](Impl& self) {
      std::lock_guard lock(self.mutex);
      if (conn != self.connection) return;
      asio::async_write(self.socket, asio::buffer(data->data() + offset, data->size() - offset),
                        [self = self.shared_from_this(), conn, data](const error_code& ec, size_t n) {
                          self->onWritten(conn, ec, n);
                        });
    });
  }

  void onWritten(uint64_t conn, const error_code& ec, size_t n) {
    std::lock_guard lock(mutex);
    if (conn != connection || !writing) return;
    writing = false;
    cancelTimer(writeTimer);
    if (ec) {
      closeLocked(SocketError::Io, true);
      return;
    }
    int64_t tag = writes.front().tag;
    n += writes.front().offset;
    writes.pop_front();
    if (writes.empty()) writeActivity.reset();
    // What an accepted connection waits for after its write is the client's next request,
    // which nothing in this process is about to produce.
    if (!accepted) awaitAnswerLocked();
    postLocked([n, tag](AsyncSocketDelegate& d, const std::shared_ptr<AsyncSocket>& s) { d.socketDidWriteData(s, n, tag); },
               false);
    startWriteLocked();
  }

  // The peer's answer to what was just written is probably on its way.
  void awaitAnswerLocked() {
    if (!answerActivity) answerActivity.emplace();
    uint64_t seq = ++answerSeq;
    if (IoService::shared().isCurrentThread()) {
      armAnswerTimer(seq);
      return;
    }
    io([seq](Impl& self) {
      std::lock_guard lock(self.mutex);
      if (seq == self.answerSeq) self.armAnswerTimer(seq);
    });
  }

  // I/O thread.
  void armAnswerTimer(uint64_t seq) {
    quietly([&] {
      answerTimer.expires_after(kAnswerGrace);
      answerTimer.async_wait([self = shared_from_this(), seq](const error_code& ec) {
        if (ec) return;
        std::lock_guard lock(self->mutex);
        if (seq == self->answerSeq) self->answerActivity.reset();
      });
    });
  }

  // Any thread. A write that finds the connection idle is sent from the caller's thread,
  // without waking the I/O thread; what the socket buffer does not take at once goes on
  // through the I/O thread. The report comes through the delegate's queue, except for a
  // write sent in full at once when `reportSentAtOnce` is false; true is returned for that.
  bool writeLocked(Data data, double timeout, int64_t tag, bool reportSentAtOnce = true) {
    return writeLocked(std::span<const uint8_t>(data), &data, timeout, tag, reportSentAtOnce);
  }

  // `owned`, when given, holds the bytes of `data` and may be taken; otherwise they are
  // copied if they must wait.
  bool writeLocked(std::span<const uint8_t> data, Data* owned, double timeout, int64_t tag, bool reportSentAtOnce) {
    size_t sent = 0;
    if (state == State::Connected && !writing && writes.empty() && connectedFd >= 0) {
      ssize_t n = 0;
      do {
        n = ::send(connectedFd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      } while (n < 0 && errno == EINTR);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        closeLocked(SocketError::Io, true);
        return false;
      }
      sent = n > 0 ? static_cast<size_t>(n) : 0;
      if (sent == data.size()) {
        // Only a manual-time loop looks at the hint; in real time it would cost the I/O
        // thread a wake-up per write for nothing.
        if (!accepted && Clock::shared().isManual()) awaitAnswerLocked();
        if (!reportSentAtOnce) return true;
        postLocked([sent, tag](AsyncSocketDelegate& d, const std::shared_ptr<AsyncSocket>& s) {
          d.socketDidWriteData(s, sent, tag);
        }, false);
        return false;
      }
    }
    writes.push_back({owned ? std::make_shared<const Data>(std::move(*owned))
                            : std::make_shared<const Data>(data.begin(), data.end()),
                      timeout, tag, sent});
    if (!writeActivity) writeActivity.emplace();
    startWriteLocked();
    return false;
  }

  // ---- listening ----

  // I/O thread.
  SocketError listenLocked(uint64_t conn, uint16_t port) {
    if (conn != connection) return SocketError::ListenFailed;  // closed while we got here
    tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    // Lets a restarted server take its fixed port while old connections linger in TIME_WAIT;
    // a port another socket listens on stays refused.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) {
      tcp::endpoint local = acceptor.local_endpoint(ec);
      if (!ec) ownPort = local.port();
    }
    if (ec) {
      error_code ignored;
      acceptor.close(ignored);
      state = State::Closed;
      ++connection;
      return ec == asio::error::address_in_use ? SocketError::AddressInUse : SocketError::ListenFailed;
    }
    startAcceptLocked();
    return SocketError::None;
  }

  // I/O thread.
  void startAcceptLocked() {
    acceptor.async_accept([self = shared_from_this(), conn = connection](const error_code& ec, tcp::socket peer) {
      self->onAccepted(conn, ec, std::move(peer));
    });
  }

  void onAccepted(uint64_t conn, const error_code& ec, tcp::socket peer) {
    std::lock_guard lock(mutex);
    if (conn != connection || state != State::Listening) return;
    if (ec == asio::error::connection_aborted) {
      startAcceptLocked();
      return;
    }
    if (isTransientAcceptError(ec)) {
      quietly([&] {
        acceptRetryTimer.expires_after(kAcceptRetryPause);
        acceptRetryTimer.async_wait([self = shared_from_this(), conn](const error_code& waitError) {
          if (waitError) return;
          std::lock_guard lock(self->mutex);
          if (conn == self->connection && self->state == State::Listening) self->startAcceptLocked();
        });
      });
      return;
    }
    if (ec) {
      closeLocked(SocketError::Io, true);
      return;
    }
    std::shared_ptr<AsyncSocket> accepted(new AsyncSocket());
    {
      Impl& other = *accepted->impl_;
      std::lock_guard otherLock(other.mutex);
      other.owner = accepted;
      other.accepted = true;
      other.state = State::Connected;
      ++other.connection;
      error_code peerError;
      tcp::endpoint endpoint = peer.remote_endpoint(peerError);
      other.socket = std::move(peer);
      other.connectedFd = other.socket.native_handle();
      if (!peerError) other.rememberEndpointsLocked(endpoint);
      other.noteWaitingBytes();
    }
    postLocked([accepted](AsyncSocketDelegate& d, const std::shared_ptr<AsyncSocket>& s) {
      d.socketDidAcceptNewSocket(s, accepted);
    }, false);
    startAcceptLocked();
  }
};

AsyncSocket::AsyncSocket() : impl_(std::make_shared<Impl>(IoService::shared().context())) {}

AsyncSocket::~AsyncSocket() {
  std::shared_ptr<DispatchQueue> oldQueue;  // released after the lock: a queue's end drains it
  std::lock_guard lock(impl_->mutex);
  ++impl_->delegateEpoch;
  impl_->delegate.reset();
  oldQueue = std::move(impl_->delegateQueue);
  impl_->closeLocked(SocketError::None, false);
}

std::shared_ptr<AsyncSocket> AsyncSocket::create(std::weak_ptr<AsyncSocketDelegate> delegate,
                                                 std::shared_ptr<DispatchQueue> delegateQueue) {
  std::shared_ptr<AsyncSocket> socket(new AsyncSocket());
  std::lock_guard lock(socket->impl_->mutex);
  socket->impl_->owner = socket;
  socket->impl_->delegate = std::move(delegate);
  socket->impl_->delegateQueue = std::move(delegateQueue);
  return socket;
}

void AsyncSocket::setDelegate(std::weak_ptr<AsyncSocketDelegate> delegate, std::shared_ptr<DispatchQueue> delegateQueue) {
  std::shared_ptr<DispatchQueue> oldQueue = std::move(delegateQueue);
  std::lock_guard lock(impl_->mutex);
  ++impl_->delegateEpoch;
  impl_->delegate = std::move(delegate);
  std::swap(impl_->delegateQueue, oldQueue);
}

SocketError AsyncSocket::connectToHost(const std::string& host, uint16_t port, double timeoutSeconds) {
  std::lock_guard lock(impl_->mutex);
  return impl_->connectLocked(host, port, timeoutSeconds);
}

SocketError AsyncSocket::acceptOnLoopback(uint16_t port) {
  uint64_t conn = 0;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->state != Impl::State::Closed) return SocketError::AlreadyOpen;
    impl_->state = Impl::State::Listening;
    conn = ++impl_->connection;
  }
  // The acceptor is opened on the I/O thread, after any close still queued there.
  auto listen = [conn, port](Impl& impl) {
    std::lock_guard lock(impl.mutex);
    return impl.listenLocked(conn, port);
  };
  if (IoService::shared().isCurrentThread()) return listen(*impl_);
  std::promise<SocketError> result;
  std::future<SocketError> done = result.get_future();
  impl_->io([&result, listen](Impl& impl) { result.set_value(listen(impl)); });
  return done.get();
}

void AsyncSocket::readData(double timeoutSeconds, int64_t tag) {
  SocketLock lock(impl_->mutex, impl_.get());
  if (impl_->state != Impl::State::Connecting && impl_->state != Impl::State::Connected) return;
  impl_->reads.push_back({timeoutSeconds, tag});
  impl_->startReadLocked();
}

void AsyncSocket::writeData(Data data, double timeoutSeconds, int64_t tag) {
  SocketLock lock(impl_->mutex, impl_.get());
  if (impl_->state != Impl::State::Connecting && impl_->state != Impl::State::Connected) return;
  impl_->writeLocked(std::move(data), timeoutSeconds, tag);
}

bool AsyncSocket::writeDataInline(Data data, double timeoutSeconds, int64_t tag) {
  SocketLock lock(impl_->mutex, impl_.get());
  if (impl_->state != Impl::State::Connecting && impl_->state != Impl::State::Connected) return false;
  return impl_->writeLocked(std::move(data), timeoutSeconds, tag, false);
}

bool AsyncSocket::writeBytesInline(std::span<const uint8_t> bytes, double timeoutSeconds, int64_t tag) {
  SocketLock lock(impl_->mutex, impl_.get());
  if (impl_->state != Impl::State::Connecting && impl_->state != Impl::State::Connected) return false;
  return impl_->writeLocked(bytes, nullptr, timeoutSeconds, tag, false);
}

void AsyncSocket::offerReadsInline(bool offer) {
  std::lock_guard lock(impl_->mutex);
  impl_->readsInline = offer;
}

void AsyncSocket::disconnect() {
  std::lock_guard lock(impl_->mutex);
  ++impl_->ioEpoch;
  impl_->closeLocked(SocketError::None, true);
}

bool AsyncSocket::isConnected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == Impl::State::Connected;
}

bool AsyncSocket::isDisconnected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == Impl::State::Closed;
}

std::string AsyncSocket::connectedHost() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == Impl::State::Connected ? impl_->peerHost : std::string();
}

uint16_t AsyncSocket::connectedPort() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == Impl::State::Connected ? impl_->peerPort : 0;
}

uint64_t AsyncSocket::bytesReceived() const {
  return std::max(impl_->bytesRead.load(), impl_->bytesWaitingEarly.load());
}

bool AsyncSocket::hasUnreadBytes() const {
  std::unique_lock lock(impl_->mutex, std::try_to_lock);
  if (!lock.owns_lock() || impl_->state != Impl::State::Connected || impl_->connectedFd < 0) return false;
  int waiting = 0;
  return ::ioctl(impl_->connectedFd, FIONREAD, &waiting) == 0 && waiting > 0;
}

uint16_t AsyncSocket::localPort() const { return impl_->ownPort.load(std::memory_order_acquire); }

}  // namespace platform
