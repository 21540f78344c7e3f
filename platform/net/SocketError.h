#pragma once

namespace platform {

// Why an AsyncSocket operation did not start, or why its connection ended.
enum class SocketError {
  None,             // success; as a disconnect reason: closed by its owner (disconnect())
  InvalidArgument,  // connect: empty host or port 0
  AlreadyOpen,      // connect or listen on a socket that is connecting, connected or listening
  ResolveFailed,    // the host name did not resolve
  ConnectFailed,    // no connection could be made to any address (refused, unreachable)
  ConnectTimeout,   // the connect time-out passed before the connection was made
  ReadTimeout,      // a read's time-out passed before any byte arrived
  WriteTimeout,     // a write's time-out passed before it was sent in full
  ClosedByPeer,     // the peer closed the connection (end of stream)
  AddressInUse,     // listen: the port is taken
  ListenFailed,     // listen: any other failure to open, bind or listen
  Io,               // a read, write or accept failed otherwise (reset, broken pipe ...)
};

// Short English text for logs, e.g. "connection refused or unreachable".
const char* describe(SocketError error);

}  // namespace platform
