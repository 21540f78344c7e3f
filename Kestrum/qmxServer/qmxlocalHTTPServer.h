#pragma once
// qmxlocalHTTPServer: the local HTTP servers as the host drives them: one per session kind,
// kept in a registry keyed by the kind's session key, each serving qmxlocalHTTPConnection.
//
// Start-up: httpServerInit reads "qmxserver_httpStart" of "qmxappserver" (session indexes
// separated by "|"; default g_nDefaultSession when above 0, else "1"), creates those servers
// and starts every registered one. getShareInstance(kind) creates the kind's server when
// missing and (re)starts it. The registry is guarded by a lock: it is reached from the main
// thread and, through the local value "webserverport", from connection queues.
//
// The first use of the registry also answers the local value "webserverport" (qmxHTTPData)
// with the port of getShareInstance(); before the host starts any server it answers "0".

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Kestrum/qmxServer/qmxHTTPServer.h"

// The host's default session index; 0 (none) at start. Written only by the host.
extern std::atomic<int> g_nDefaultSession;

class qmxlocalHTTPServer : public qmxHTTPServer {
 public:
  QMX_OBJECT(qmxlocalHTTPServer, qmxHTTPServer)

  static constexpr std::string_view kStartKey = "qmxserver_httpStart";

  static void httpServerInit();
  // The registered server of the kind (0: the default kind), created and registered when
  // missing; started (again) in either case.
  static std::shared_ptr<qmxlocalHTTPServer> getShareInstance(int kind);
  // The server of g_nDefaultSession's kind when set, else of the default kind.
  static std::shared_ptr<qmxlocalHTTPServer> getShareInstance();
  static void starShareInstance(int kind);
  static void starShareInstance();
  static void stopShareInstance(int kind);
  static void stopShareInstance();
  // Stops the kind's server and drops it from the registry (its channel still holds it).
  static void freeShareInstance(int kind);
  static void freeShareInstance();
  // A local page URL: a path starting "http" comes back unchanged; otherwise
  // "http://127.0.0.1:<port>" of the kind's server, then the path (with a "/" between when
  // the path starts with neither "/" nor "\").
  static std::string getLocalHttpUrl(std::string_view path, int session);
  static std::string getLocalHttpUrl(std::string_view path);
  // True when a registered server is running on that port (0 never is): how the web view
  // tells a page of this process's own servers from any other loopback page.
  static bool isRunningLocalPort(uint16_t port);

  // A server of the kind outside the registry, set up but not listening.
  static std::shared_ptr<qmxlocalHTTPServer> create(int session);

  // Starts unless running; a failure is written to the log file.
  bool starHttpServer();

 protected:
  explicit qmxlocalHTTPServer(int session) : qmxHTTPServer(session) {}
  void init() override;
};
