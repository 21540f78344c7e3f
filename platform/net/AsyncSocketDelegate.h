#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Value.h"
#include "platform/net/SocketError.h"

namespace platform {

class AsyncSocket;

// Callbacks of an AsyncSocket, each run on the socket's delegate queue, in the order the
// events happened. `socket` is the socket that reports; it stays alive during the call.
// Every method has an empty default, so a delegate overrides only what it needs.
class AsyncSocketDelegate {
 public:
  virtual ~AsyncSocketDelegate() = default;

  // A connect finished: `host` is the peer's address as text, `port` its port.
  virtual void socketDidConnect(const std::shared_ptr<AsyncSocket>& /*socket*/, const std::string& /*host*/,
                                uint16_t /*port*/) {}
  // A listening socket accepted a connection. `newSocket` has no delegate yet: the receiver
  // sets one and issues the first read. A new socket nobody keeps is closed.
  virtual void socketDidAcceptNewSocket(const std::shared_ptr<AsyncSocket>& /*socket*/,
                                        std::shared_ptr<AsyncSocket> /*newSocket*/) {}
  // A read completed with the bytes that had arrived (at least one).
  virtual void socketDidReadData(const std::shared_ptr<AsyncSocket>& /*socket*/, const Data& /*data*/,
                                 int64_t /*tag*/) {}
  // Only for a socket whose owner asked for it (AsyncSocket::offerReadsInline): a completed
  // read offered first on the network thread, run as work of the delegate's queue when that
  // queue is idle. True when taken in, and socketDidReadData is then not called for it;
  // false leaves it to socketDidReadData as usual. It must be short and never block; it may
  // read, write and disconnect on the socket (its lock is held, and taken again).
  virtual bool socketDidReadDataInline(const Data& /*data*/, int64_t /*tag*/) { return false; }
  // A write was handed to the system in full.
  virtual void socketDidWriteData(const std::shared_ptr<AsyncSocket>& /*socket*/, size_t /*length*/,
                                  int64_t /*tag*/) {}
  // The connection (or the listener) closed; reported once per connect or listen.
  virtual void socketDidDisconnect(const std::shared_ptr<AsyncSocket>& /*socket*/, SocketError /*error*/) {}
};

}  // namespace platform
