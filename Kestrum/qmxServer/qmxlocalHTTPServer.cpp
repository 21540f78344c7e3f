/*
 * Keeps one local HTTP server per session kind and starts, stops, drops and looks servers up
 * through a registry shared by threads. Lookups copy shared_ptrs out under the registry lock, and
 * servers are started and stopped after it is released, so a slow start does not hold up the
 * registry. Start-up, URL building and the "webserverport" answer meet in getShareInstance, which
 * normalizes the kind, creates and registers a missing server and starts it; building a URL or
 * asking for the port can therefore bring a server up.
 */
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"

#include <map>
#include <mutex>
#include <vector>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/qmxServer/qmxHTTPData.h"
#include "Kestrum/qmxServer/qmxlocalHTTPConnection.h"
#include "platform/core/Text.h"
#include "platform/core/Value.h"

std::atomic<int> g_nDefaultSession{0};

namespace {

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

// g_qmxhttpServers: session key -> server.
std::mutex& registryLock() {
  // Built on first call, so code running during static initialization can use the registry too.
  static std::mutex lock;
  return lock;
}

std::map<std::string, std::shared_ptr<qmxlocalHTTPServer>>& registry() {
  static std::map<std::string, std::shared_ptr<qmxlocalHTTPServer>> servers;
  return servers;
}

// The servers live in the registry, not in the layer below that answers "webserverport",
// so the answer is handed down whenever the registry is used.
void installWebServerPortProvider() {
  qmxHTTPData::setWebServerPortProvider([] {
    auto server = qmxlocalHTTPServer::getShareInstance();
    return server ? static_cast<int>(server->port()) : 0;
  });
}

// Kind 0 becomes the default kind, so that 0 and the default share one registry key instead of
// making two servers.
int normalizedKind(int kind) { return kind != 0 ? kind : qmxSessionOfIndex(-1); }

// Only an index above 0 counts as set; 0 and negative values give the same kind as
// normalizedKind(0).
int defaultKind() {
  const int index = g_nDefaultSession.load();
  return qmxSessionOfIndex(index > 0 ? index : -1);
}

// The returned shared_ptr keeps the server alive even when another thread frees its registry entry
// meanwhile; null when the kind has none.
std::shared_ptr<qmxlocalHTTPServer> registered(int kind) {
  std::lock_guard<std::mutex> lock(registryLock());
  auto it = registry().find(qmxSessionKey(kind));
  return it == registry().end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<qmxlocalHTTPServer>> allRegistered() {
  std::lock_guard<std::mutex> lock(registryLock());
  std::vector<std::shared_ptr<qmxlocalHTTPServer>> servers;
  for (const auto& [key, server] : registry()) servers.push_back(server);
  return servers;
}

}  // namespace

// Looks only at what is registered, so unlike getShareInstance the question starts nothing.
bool qmxlocalHTTPServer::isRunningLocalPort(uint16_t port) {
  if (port == 0) return false;
  for (const auto& server : allRegistered()) {
    if (server->isRunning() && server->listeningPort() == port) return true;
  }
  return false;
}

// init is virtual and would not reach this class's override from a base constructor, so it runs
// once the object is complete.
std::shared_ptr<qmxlocalHTTPServer> qmxlocalHTTPServer::create(int session) {
  std::shared_ptr<qmxlocalHTTPServer> server(new qmxlocalHTTPServer(session));
  server->init();
  return server;
}

void qmxlocalHTTPServer::init() {
  qmxHTTPServer::init();
  // Set after the base init, so this choice is the one that stays.
  setConnectionClass(&qmxlocalHTTPConnection::create);
}

bool qmxlocalHTTPServer::starHttpServer() {
  if (isRunning()) {
    if (logBit(0x08)) qmxConsoleLog("qmxhttpserver_instance isRunning");
    return true;
  }
  std::string error;
  if (start(&error)) {
    if (logBit(0x08)) qmxConsoleLog("starting HTTP Server OK");
    return true;
  }
  if (logBit(0x01) && !error.empty()) qmxWriteLog(platform::format("Error starting HTTP Server:%@", error), true);
  return false;
}

void qmxlocalHTTPServer::httpServerInit() {
  installWebServerPortProvider();
  const int defaultIndex = g_nDefaultSession.load();
  // With g_nDefaultSession 2 the fallback text is "2"; a text such as "1|3" brings up the servers
  // of indexes 1 and 3.
  const std::string fallback = defaultIndex > 0 ? std::to_string(defaultIndex) : "1";
  const std::string start = qmxAppStringValue("qmxappserver", kStartKey, fallback);
  for (const std::string& piece : platform::splitNonEmpty(start, "|")) {
    getShareInstance(qmxSessionOfIndex(platform::Value(piece).intValue()));
  }
  // The servers above were already started; this also covers ones registered earlier and gives a
  // failed start a second try.
  starShareInstance();
}

std::shared_ptr<qmxlocalHTTPServer> qmxlocalHTTPServer::getShareInstance(int kind) {
  installWebServerPortProvider();
  kind = normalizedKind(kind);
  std::shared_ptr<qmxlocalHTTPServer> server = registered(kind);
  if (!server) {
    // Made outside the lock: set-up talks to the channel, which may hand work to the main
    // thread. Should two threads race here, the first registered server wins.
    auto made = create(kind);
    std::lock_guard<std::mutex> lock(registryLock());
    server = registry().try_emplace(qmxSessionKey(kind), made).first->second;
  }
  starShareInstance(kind);
  return server;
}

std::shared_ptr<qmxlocalHTTPServer> qmxlocalHTTPServer::getShareInstance() { return getShareInstance(defaultKind()); }

void qmxlocalHTTPServer::starShareInstance(int kind) {
  if (auto server = registered(normalizedKind(kind))) server->starHttpServer();
}

void qmxlocalHTTPServer::starShareInstance() {
  for (const auto& server : allRegistered()) server->starHttpServer();
}

// The server stays registered, so a later getShareInstance starts the same object again.
void qmxlocalHTTPServer::stopShareInstance(int kind) {
  if (auto server = registered(normalizedKind(kind))) server->stop();
}

void qmxlocalHTTPServer::stopShareInstance() {
  for (const auto& server : allRegistered()) server->stop();
}

void qmxlocalHTTPServer::freeShareInstance(int kind) {
  kind = normalizedKind(kind);
  stopShareInstance(kind);
  std::shared_ptr<qmxlocalHTTPServer> dropped;  // released outside the lock
  std::lock_guard<std::mutex> lock(registryLock());
  auto it = registry().find(qmxSessionKey(kind));
  if (it == registry().end()) return;
  dropped = std::move(it->second);
  registry().erase(it);
}

void qmxlocalHTTPServer::freeShareInstance() {
  stopShareInstance();
  std::map<std::string, std::shared_ptr<qmxlocalHTTPServer>> dropped;  // released outside the lock
  std::lock_guard<std::mutex> lock(registryLock());
  dropped.swap(registry());
}

std::string qmxlocalHTTPServer::getLocalHttpUrl(std::string_view path, int session) {
  if (platform::hasPrefix(path, "http")) return std::string(path);
  auto server = getShareInstance(session);
  const int port = server ? server->port() : 0;
  const bool rooted = platform::hasPrefix(path, "/") || platform::hasPrefix(path, "\\");
  return platform::format(rooted ? "http://127.0.0.1:%d%@" : "http://127.0.0.1:%d/%@", port, std::string(path));
}

std::string qmxlocalHTTPServer::getLocalHttpUrl(std::string_view path) { return getLocalHttpUrl(path, defaultKind()); }
