#pragma once
// The network mode shared by all data sockets: how they reach their servers, and the
// reachability monitor the host may hand in.

#include <atomic>
#include <cstdint>
#include <string>

#include "Kestrum/base/qmxGlobalWeak.h"
#include "platform/net/Reachability.h"

inline constexpr intptr_t kqmxConnectNone = 0;    // nothing is sent, no connection is started
inline constexpr intptr_t kqmxConnectSocket = 1;  // direct TCP socket (the default)
inline constexpr intptr_t kqmxConnectHttp = 2;    // every packet as an HTTP POST (a proxy is on)

// 1 at start; written by CheckNetStatus only (and by hosts and tests).
extern std::atomic<intptr_t> g_nConnectType;
// The host's reachability monitor, when it set one; the host keeps it alive. A data socket
// that loses its connection while this reports no network tells its channel (event 8).
extern qmxGlobalWeak<platform::Reachability> g_qmxreachability;

// Whether the device's HTTP proxy is on. `host` and `port` must be given; when the settings
// hold the switch turned off they are cleared ("" and 0); they are never filled in. The
// second argument is not used.
bool GetHTTPSProxySetting(std::string* host, const void* unused, uint16_t* port);
// Sets g_nConnectType: 2 when the HTTP proxy is on, else 1.
void CheckNetStatus();
