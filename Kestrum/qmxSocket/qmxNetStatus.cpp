/*
 * Reads the system's HTTP proxy switch and turns it into the connection mode shared by the data
 * sockets. The mode is a snapshot: a later proxy change shows only after CheckNetStatus runs
 * again.
 */
#include "Kestrum/qmxSocket/qmxNetStatus.h"

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Text.h"
#include "platform/net/ProxySettings.h"

std::atomic<intptr_t> g_nConnectType{kqmxConnectSocket};
qmxGlobalWeak<platform::Reachability> g_qmxreachability;

// A missing switch also gives false, but leaves both outputs as the caller passed them.
bool GetHTTPSProxySetting(std::string* host, const void* /*unused*/, uint16_t* port) {
  if (!host || !port) return false;
  const platform::ProxySettings settings = platform::ProxySettings::current();
  if (!settings.httpEnabled) return false;
  const bool on = *settings.httpEnabled;
  if (g_qmxLogLevel.load() & 0x08) qmxConsoleLog(platform::format("GetHTTPSProxySetting:%d", on ? 1 : 0));
  if (on) return true;
  host->clear();
  *port = 0;
  return false;
}

// An absent proxy setting counts as off, so the mode becomes 1.
void CheckNetStatus() {
  std::string host;
  host.reserve(256);
  uint16_t port = 0;
  const bool proxy = GetHTTPSProxySetting(&host, nullptr, &port);
  g_nConnectType.store(proxy ? kqmxConnectHttp : kqmxConnectSocket);
  if (g_qmxLogLevel.load() & 0x08) qmxConsoleLog(proxy ? "当前切换到wap代理模式" : "当前切换到直连模式");
}
