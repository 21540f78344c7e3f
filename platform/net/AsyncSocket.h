#pragma once
// AsyncSocket: an asynchronous TCP socket, client or listener, whose events reach a
// delegate on a dispatch queue.
//
// - The I/O runs on the platform's own network thread; nothing here blocks the caller,
//   name resolution included. Every method may be called from any thread.
// - Time-outs (connect, read, write) are timers on the shared Clock, so they follow manual
//   time in tests. A time-out closes the connection and is reported as its disconnect.
// - Reads and writes are queued and served in order, each reported with its tag. Reads and
//   writes issued while connecting start once connected; on a socket that is neither
//   connecting nor connected they are dropped. A write that finds the connection idle is
//   sent from the caller's thread without blocking it; what the system does not take at
//   once goes on from the network thread. Its report comes on the delegate's queue as usual.
// - A read completes with the bytes that have arrived, at least one and at most
//   kMaxReadBytes. The peer's close is noticed by a pending read or a failing write.
// - A failed read or write closes the connection. Each connect or listen ends with exactly
//   one socketDidDisconnect, whatever closed it: the peer, an error, a time-out, or the
//   owner's disconnect() (error None).
// - After disconnect() the only callback still made is that one disconnect report: reads
//   and writes already completed but not yet delivered are dropped. After setDelegate()
//   (or once the delegate is gone, as it is held weakly) nothing queued for the earlier
//   delegate is delivered. Destroying the socket closes it without any callback.
// - A socket can connect again after it has disconnected.
// - Listening is on 127.0.0.1 only.
//
// While a connect or a write is in flight (and, in manual time, on a connection the socket
// opened itself, briefly after a write, until the answer's first bytes arrive) the socket
// holds a Clock::Activity, so a manual-time run loop does not jump the clock over loopback
// traffic that is about to arrive.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/core/Value.h"
#include "platform/net/AsyncSocketDelegate.h"
#include "platform/net/SocketError.h"

namespace platform {

class DispatchQueue;

class AsyncSocket : public std::enable_shared_from_this<AsyncSocket> {
 public:
  // Most bytes one read delivers; the read buffer never grows beyond it.
  static constexpr size_t kMaxReadBytes = 64 * 1024;

  // A closed socket. The delegate is held weakly; a null queue means the main queue.
  static std::shared_ptr<AsyncSocket> create(std::weak_ptr<AsyncSocketDelegate> delegate = {},
                                             std::shared_ptr<DispatchQueue> delegateQueue = nullptr);

  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;
  // Closes the connection or listener; no callback follows.
  ~AsyncSocket();

  // Replaces the delegate and its queue (null queue: the main queue); an empty delegate
  // clears it. Events not yet delivered to the earlier delegate are dropped.
  void setDelegate(std::weak_ptr<AsyncSocketDelegate> delegate, std::shared_ptr<DispatchQueue> delegateQueue);

  // Starts resolving `host` and connecting to `port`; the outcome comes as socketDidConnect
  // or socketDidDisconnect. A negative time-out means none. None when the attempt started.
  SocketError connectToHost(const std::string& host, uint16_t port, double timeoutSeconds = -1);
  // Listens on 127.0.0.1:`port` (0: a free port, see localPort()); accepted connections
  // come as socketDidAcceptNewSocket. None when listening.
  SocketError acceptOnLoopback(uint16_t port);

  // Queues a read that completes with the bytes that arrived. Negative time-out: none.
  void readData(double timeoutSeconds = -1, int64_t tag = 0);
  // Offers each completed read to the delegate's socketDidReadDataInline first (a serial
  // delegate queue only), which spares the network thread's hand-off to that queue.
  void offerReadsInline(bool offer);
  // Queues `data` to be sent in full, then reported with socketDidWriteData.
  void writeData(Data data, double timeoutSeconds = -1, int64_t tag = 0);
  // As writeData(), but a write the system takes in full at once is not reported: true then
  // tells the caller it is done. False: it is queued and reported as usual, or dropped (a
  // socket neither connecting nor connected).
  bool writeDataInline(Data data, double timeoutSeconds = -1, int64_t tag = 0);
  // As writeDataInline() for bytes the caller keeps: they are copied only if they must wait.
  bool writeBytesInline(std::span<const uint8_t> bytes, double timeoutSeconds = -1, int64_t tag = 0);
  // Closes at once (queued writes are not sent); reported as socketDidDisconnect(None) when
  // the socket was connecting, connected or listening.
  void disconnect();

  bool isConnected() const;
  // Neither connecting, connected nor listening.
  bool isDisconnected() const;
  // The peer's address and port while connected; "" and 0 otherwise.
  std::string connectedHost() const;
  uint16_t connectedPort() const;
  // The local port while connected or listening; 0 otherwise. Never locks.
  uint16_t localPort() const;
  // Bytes known to have arrived from the peer: those of every read completed so far
  // (counted as the read completes, before its report reaches the delegate's queue), or
  // more for an accepted connection whose client had sent bytes by the time it was accepted
  // or its first read started. A server can so tell a client that has sent a request its
  // delegate has not looked at yet. Never locks.
  uint64_t bytesReceived() const;
  // Whether the system holds bytes from the peer that no read has taken yet. Takes the
  // socket's lock only if it is free: a socket busy on another thread reads as having none.
  bool hasUnreadBytes() const;

 private:
  struct Impl;
  AsyncSocket();

  std::shared_ptr<Impl> impl_;  // shared with the I/O completions and timers in flight
};

}  // namespace platform
