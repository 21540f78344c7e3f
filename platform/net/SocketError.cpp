/*
 * Maps each socket error to a fixed English phrase for log output; the strings are literals, so
 * callers may keep the pointer and must not free it.
 */
#include "platform/net/SocketError.h"

namespace platform {

const char* describe(SocketError error) {
  // With no default case, compilers can warn when a new enumerator has no text here.
  switch (error) {
    case SocketError::None: return "no error";
    case SocketError::InvalidArgument: return "invalid host or port";
    case SocketError::AlreadyOpen: return "socket already connecting, connected or listening";
    case SocketError::ResolveFailed: return "host name not found";
    case SocketError::ConnectFailed: return "connection refused or unreachable";
    case SocketError::ConnectTimeout: return "connect timed out";
    case SocketError::ReadTimeout: return "read timed out";
    case SocketError::WriteTimeout: return "write timed out";
    case SocketError::ClosedByPeer: return "socket closed by remote peer";
    case SocketError::AddressInUse: return "address already in use";
    case SocketError::ListenFailed: return "cannot listen";
    case SocketError::Io: return "socket I/O error";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unknown socket error";
}

}  // namespace platform
