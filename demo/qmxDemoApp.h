#pragma once
// The demo host application: the start-up sequence an application built on the libraries
// runs on its main thread, then one quote request through a server channel and one page
// request through the local HTTP server, each reported in the transcript; then the
// application's window with its screens, through which the scripted session plays a
// user's way (qmxDemoSession), a picture per step in the home folder's "session" folder.
//
// Start-up, in order: home folder and bundle copy; g_nsBundlename and KestrumInit; the
// simulated broker (unless --bundle) and the bundle copy's server lists; the demo page
// installed into the web-file cache; the system configuration (QMXCSystermConfig);
// CheckNetStatus and the reachability monitor; the server lists; the load-balancing
// bootstrap; httpServerInit. With the simulated broker, the page's style sheet is then
// downloaded from the file service. Every wait is bounded on the real clock.

#include <memory>
#include <optional>
#include <string>

#include "demo/qmxDemoOptions.h"
#include "demo/qmxDemoSession.h"
#include "platform/ui/Environment.h"

class qmxDemoBrokers;
class qmxDemoNotifications;
class qmxDemoQuote;
class qmxDemoScreens;
namespace platform {
class Reachability;
class Window;
}

class qmxDemoApp {
 public:
  // Process exit codes.
  static constexpr int kExitOk = 0;
  static constexpr int kExitFailed = 1;
  static constexpr int kExitUsage = 2;
  static constexpr int kExitInterrupted = 130;

  explicit qmxDemoApp(qmxDemoOptions options);
  ~qmxDemoApp();
  qmxDemoApp(const qmxDemoApp&) = delete;
  qmxDemoApp& operator=(const qmxDemoApp&) = delete;

  // Runs the whole demo on the calling (main) thread; the process exit code.
  int run();

  // The same in parts, for an outside loop that shows the window and paces the session:
  // start() runs the start-up and builds the window (false: a step failed, see finish);
  // playStep() plays and reports the next step of the session (false once none is left
  // or one failed); finish() shuts down and answers the exit code. Main thread only.
  bool start();
  bool playStep();
  int finish();
  // The application's window once start() built it; null before and after.
  std::shared_ptr<platform::Window> rootWindow() const;
  qmxDemoScreens* screens() const { return screens_.get(); }
  qmxDemoSession* session() const { return session_.get(); }
  qmxDemoBrokers* brokers() const { return brokers_.get(); }
  // The folder the session writes its pictures and index.html in (under the home folder).
  std::string sessionFolder() const;
  // Where the pictures stay after the run: the session folder, or for a home made for the
  // run, the pictures folder beside it (unless they could not be moved there).
  std::string picturesFolder() const;

 private:
  // Each step reports itself; false stops the run (exitCode_ says why).
  bool prepareFolders();
  bool startLibraries();
  bool startSimulatedBroker();
  bool installDemoPage();
  void systemConfiguration();
  void checkNetwork();
  void showServerLists();
  bool loadBalancing();
  bool startLocalServers();
  bool downloadWebFiles();
  bool requestQuote();
  bool loadDemoPage();
  bool buildScreens();
  void endSession();
  void showWhere();
  void serveUntilInterrupted();
  void shutDown();

  bool fail(const std::string& step, const std::string& text, int code = kExitFailed);
  // The home folder was made for this run (no --home): it is removed at exit.
  bool ownHome() const;
  void removeOwnHome();
  bool simulated() const { return options_.mainBundle.empty(); }

  qmxDemoOptions options_;
  int exitCode_ = kExitOk;
  bool served_ = false;  // --serve ran until its signal
  std::string home_;
  std::string sourceMainBundle_;
  std::string mainBundle_;
  std::string resourceBundle_;
  std::string pageUrl_;  // the signed address of the demo page, once served
  std::unique_ptr<qmxDemoNotifications> notifications_;
  std::unique_ptr<qmxDemoBrokers> brokers_;
  std::shared_ptr<qmxDemoQuote> quote_;
  std::shared_ptr<platform::Reachability> reachability_;
  std::optional<platform::Environment::Scope> device_;
  std::shared_ptr<qmxDemoScreens> screens_;
  std::unique_ptr<qmxDemoSession> session_;
  bool started_ = false;
  bool picturesWritten_ = false;     // this run's session wrote its pictures and index
  bool picturesStayInHome_ = false;  // the pictures folder beside the home could not be replaced
};
