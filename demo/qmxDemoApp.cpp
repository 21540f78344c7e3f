#include "demo/qmxDemoApp.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxCopyAjaxDataFromBundle.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNetStatus.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "demo/qmxDemoBrokers.h"
#include "demo/qmxDemoHome.h"
#include "demo/qmxDemoHttp.h"
#include "demo/qmxDemoKindName.h"
#include "demo/qmxDemoMask.h"
#include "demo/qmxDemoNotifications.h"
#include "demo/qmxDemoPage.h"
#include "demo/qmxDemoQuote.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoScreens.h"
#include "demo/qmxDemoStringsFile.h"
#include "demo/qmxDemoTranscript.h"
#include "demo/qmxDemoWait.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Numbers.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "Vantel/forms/qmxKeyboardView.h"
#include "Vantel/foundation/qmxHTTPWebView.h"

namespace {

constexpr const char* kBundleName = "qmx_iphone";
// Kinds of the servers the demo's bundle uses, in the order the transcript lists them.
constexpr int kKinds[] = {1, 2, 4, 8, 16, 32};

// A quote answer normally arrives within milliseconds on loopback; a server that refuses
// connections is left after every address of its list was tried, a silent one after this.
constexpr double kQuoteSeconds = 10;

// The page comes from the local cache; the page's request waits for the broker, at most
// as long as the local server's own time-out for a forwarded request (30 s).
constexpr int kPageSeconds = 10;
constexpr int kReqxmlSeconds = 35;

qmxDemoTranscript& transcript() { return qmxDemoTranscript::shared(); }

// The server-list store's file: Documents/"<qmxfilename>.plist".
std::string serverListFile() {
  return platform::FileUtil::join(platform::AppFolders::documents(),
                                  qmxAppStringValue("qmxappserver", "qmxfilename", "ipDkDataEx") + ".plist");
}

// "QMXPAGETOKEN=<token>" from the page's Set-Cookie header; empty when it set none.
std::string pageCookie(const platform::HttpClient::Response& response) {
  const std::string prefix = std::string(qmxRequestSigner::kCookieName) + "=";
  for (const auto& [name, value] : response.headers) {
    if (!platform::equalsIgnoringCase(name, "Set-Cookie") || !value.starts_with(prefix)) continue;
    return value.substr(0, value.find(';'));
  }
  return {};
}

std::string sourceFolder() { return QMX_DEMO_SOURCE_DIR; }

// "a", "a and b", "a, b and c".
std::string namedInTurn(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// Neither the simulated broker nor the local HTTP server can be reached through a proxy
// (they listen on this machine's loopback), so loopback goes direct for every HTTP client
// of the process; an HTTP proxy the user set still applies to everything else.
void bypassProxyForLoopback() {
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* current = std::getenv(name);
    std::string value = current ? current : "";
    if (platform::contains(value, "127.0.0.1")) continue;
    value = value.empty() ? "127.0.0.1,localhost" : value + ",127.0.0.1,localhost";
    ::setenv(name, value.c_str(), 1);
  }
}

}  // namespace

qmxDemoApp::qmxDemoApp(qmxDemoOptions options) : options_(std::move(options)) {}

qmxDemoApp::~qmxDemoApp() {
  // An owner that stops early still leaves the servers, channels and windows shut down.
  if (started_) finish();
}

int qmxDemoApp::run() {
  if (start()) {
    while (playStep()) {
    }
    if (exitCode_ == kExitOk && options_.serve) serveUntilInterrupted();
  }
  return finish();
}

bool qmxDemoApp::start() {
  started_ = true;
  qmxDemoWait::installSignalHandlers();
  bypassProxyForLoopback();
  notifications_ = std::make_unique<qmxDemoNotifications>();
  transcript().raw("qmxdemo: the Kestrum libraries started the way an application starts them\n");

  bool ok = prepareFolders() && startLibraries() && startSimulatedBroker() && installDemoPage();
  if (ok) {
    systemConfiguration();
    checkNetwork();
    showServerLists();
    ok = loadBalancing() && startLocalServers() && downloadWebFiles() && requestQuote() && loadDemoPage() &&
         buildScreens();
  }
  return ok;
}

bool qmxDemoApp::playStep() {
  if (!session_ || session_->done()) return false;
  const auto result = session_->playNext();
  if (!result) return false;
  const std::string label = platform::format("%02d %@", {result->number, result->name});
  const std::string picture = result->picture.empty() ? std::string() : "  [" + result->picture + "]";
  if (!result->ok) {
    fail(label, result->text + picture);
    return false;
  }
  transcript().line(label, result->text + picture);
  return !session_->done();
}

int qmxDemoApp::finish() {
  if (!started_) return exitCode_;
  started_ = false;
  endSession();
  if (!home_.empty()) showWhere();
  shutDown();
  // A signal ends --serve the ordinary way; anywhere else it cut a step short.
  if (qmxDemoWait::interrupted() && !served_ && exitCode_ == kExitOk) exitCode_ = kExitInterrupted;
  transcript().line("done", exitCode_ == kExitOk ? "every step worked"
                                                 : platform::format("stopped with exit status %d", exitCode_));
  removeOwnHome();
  return exitCode_;
}

std::shared_ptr<platform::Window> qmxDemoApp::rootWindow() const { return screens_ ? screens_->window() : nullptr; }

std::string qmxDemoApp::sessionFolder() const {
  return home_.empty() ? std::string() : platform::FileUtil::join(home_, "session");
}

std::string qmxDemoApp::picturesFolder() const {
  return ownHome() && !picturesStayInHome_ ? qmxDemoHome::picturesFolderBeside(home_) : sessionFolder();
}

bool qmxDemoApp::buildScreens() {
  // The device the pictures show: a phone, or a tablet with --tablet.
  device_.emplace(qmxDemoGallery::devices()[options_.tablet ? 1 : 0].environment);
  const std::string folder = sessionFolder();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (ec) return fail("screens", "cannot empty " + folder + ": " + ec.message());
  screens_ = qmxDemoScreens::build(qmxlocalHTTPServer::getLocalHttpUrl(qmxDemoPage::kWebPath));
  const platform::Rect screen = platform::Environment::current().screenBounds();
  transcript().line("screens", platform::format("%@ window %.0f x %.0f, skin %d, pages from the tab-bar profile: %@",
                                                {options_.tablet ? "tablet" : "phone", screen.width(), screen.height(),
                                                 g_nSkinType.load(), qmxDemoScreens::pageNames()}));
  session_ = std::make_unique<qmxDemoSession>(screens_, folder, kQuoteSeconds);
  transcript().line("session", platform::format("%d steps through the window's touch and keyboard entry points; "
                                                "pictures in %@",
                                                {static_cast<int>(qmxDemoSession::stepNames().size()),
                                                 ownHome() ? picturesFolder() + " at the end" : folder}));
  return true;
}

void qmxDemoApp::endSession() {
  if (session_ && !session_->results().empty()) {
    std::string error;
    if (session_->writeIndex(error)) {
      picturesWritten_ = true;
      // A home made for the run goes at exit: its pictures take the place of the last run's.
      if (ownHome() && !qmxDemoHome::replaceFolder(sessionFolder(), picturesFolder(),
                                                   platform::FileUtil::join(home_, "replaced-session"), error)) {
        picturesStayInHome_ = true;
        transcript().line("session", error + "; the pictures stay in " + sessionFolder());
      }
      transcript().line("session", platform::format("%d pictures; open %@", {
                                                        static_cast<int>(session_->results().size()),
                                                        platform::FileUtil::join(picturesFolder(), "index.html")}));
    } else {
      fail("session", error);
    }
  }
  session_.reset();
  if (screens_) {
    if (auto web = screens_->webView()) web->closeAllHTTPWebView();
    screens_.reset();
  }
  // Boxes left open are closed, newest first, before their windows go: each lowers the count
  // of open boxes it raised, which a later run's boxes read (the first box over a screen dims
  // it), and none is left for closing a later run's box to bring back.
  while (!g_ayMessageBox.empty()) {
    const auto box = g_ayMessageBox.back();
    box->hide();  // takes it off the stack
  }
  platform::Application::shared()->removeAllWindows();
  platform::Keyboard::shared().reset();
  device_.reset();
}

bool qmxDemoApp::ownHome() const { return options_.home.empty() && !home_.empty(); }

void qmxDemoApp::removeOwnHome() {
  // A home the user named stays; one made for this run goes, generated keys and all, but
  // for the session's pictures, which are what the run was for.
  if (!ownHome()) return;
  std::error_code ec;
  const std::filesystem::path keep = sessionFolder();
  const bool pictures = std::filesystem::is_directory(keep, ec);
  if (!pictures) {
    std::filesystem::remove_all(home_, ec);
  } else {
    for (const auto& entry : std::filesystem::directory_iterator(home_, ec)) {
      if (entry.path() == keep) continue;
      std::error_code one;
      std::filesystem::remove_all(entry.path(), one);
      if (one) ec = one;
    }
  }
  if (ec) qmxDemoTranscript::shared().failure("home folder", "cannot remove " + home_ + ": " + ec.message());
}

bool qmxDemoApp::fail(const std::string& step, const std::string& text, int code) {
  // A wait cut short by Ctrl-C is not the server's fault.
  if (qmxDemoWait::interrupted()) {
    transcript().failure(step, "interrupted");
    if (exitCode_ == kExitOk) exitCode_ = kExitInterrupted;
    return false;
  }
  transcript().failure(step, text);
  if (exitCode_ == kExitOk) exitCode_ = code;
  return false;
}

bool qmxDemoApp::prepareFolders() {
  std::string error;
  const auto home = qmxDemoHome::prepare(options_.home, error);
  if (!home) return fail("home folder", error);
  home_ = *home;
  if (!platform::AppFolders::setHome(home_)) return fail("home folder", "cannot create the folders in " + home_);
  transcript().line("home folder", home_ + (options_.home.empty() ? " (new for this run, removed at exit; the session's "
                                                                    "pictures stay in " +
                                                                        picturesFolder() + ", replaced by each run)"
                                                                  : std::string()));

  sourceMainBundle_ = simulated() ? sourceFolder() + "/bundle" : options_.mainBundle;
  const auto copy = qmxDemoHome::copyMainBundle(sourceMainBundle_, home_, kBundleName, error);
  if (!copy) return fail("main bundle", error);
  mainBundle_ = *copy;
  // The stock keyboard's layout lies in the main bundle itself, beside the resource bundle.
  const std::string layout = std::string(qmxKeyboardView::kLayoutName) + ".plist";
  const std::string layoutSource = platform::FileUtil::join(sourceMainBundle_, layout);
  if (platform::FileUtil::isRegularFile(layoutSource)) {
    std::error_code ec;
    std::filesystem::copy_file(layoutSource, platform::FileUtil::join(mainBundle_, layout),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return fail("main bundle", "cannot copy " + layoutSource + ": " + ec.message());
  }
  resourceBundle_ = platform::FileUtil::join(mainBundle_, std::string(kBundleName) + ".bundle");
  platform::AppFolders::setMainBundle(mainBundle_);
  transcript().line("main bundle", mainBundle_ + " (working copy of " + sourceMainBundle_ + ")");
  return true;
}

bool qmxDemoApp::startLibraries() {
  // The bundle name is assigned first: KestrumInit finds the strings tables through it.
  g_nsBundlename = kBundleName;
  KestrumInit();
  g_nSkinType = options_.skin;
  transcript().line("KestrumInit",
                    platform::format("protocol %d, web cache max-age %d s, skin %d, short heartbeat %d, log level %d",
                                     static_cast<int>(g_nqmxProtocol), g_Http_MAX_AGE.load(), g_nSkinType.load(),
                                     g_newHeartBeat.load(), g_qmxLogLevel.load()));
  return true;
}

bool qmxDemoApp::startSimulatedBroker() {
  if (!simulated()) {
    transcript().line("broker", "your servers, as the server lists of " + sourceMainBundle_ + " name them");
    return true;
  }
  std::string error;
  // The servers read their packet keys from the tables KestrumInit loaded: the same
  // settings the channels use.
  brokers_ = qmxDemoBrokers::start(options_.serve, error);
  if (!brokers_) return fail("broker", error);
  std::string where;
  for (const auto& server : brokers_->servers()) {
    if (!where.empty()) where += ", ";
    where += server.name + " " + brokers_->address(server.kind);
  }
  transcript().line("broker", "simulated on loopback: " + where);

  auto entries = brokers_->serverTableEntries();
  // Free ports for the local HTTP servers too, so the demo never collides with a program
  // already listening on 8080 and up; the page addresses are printed.
  entries.emplace_back("qmxserver_httpPortBase", "0");
  const std::string table = platform::FileUtil::join(resourceBundle_, "qmxappserver.strings");
  if (!qmxDemoStringsFile::setValues(table, entries, "Set by qmxdemo: the simulated broker of this run."))
    return fail("server lists", "cannot rewrite " + table);
  // The server table changed on disk: reload the tables before anything reads them.
  qmxAppInitStrings(true);

  // A list file saved by an earlier run in this home names that run's simulators; with
  // the same list version it would win over the tables just written.
  const std::string listFile = serverListFile();
  if (platform::FileUtil::exists(listFile) && !platform::FileUtil::remove(listFile))
    return fail("server lists", "cannot remove the stale server list " + listFile);
  transcript().line("server lists", "written to " + table);
  return true;
}

bool qmxDemoApp::installDemoPage() {
  std::string error;
  if (!qmxDemoPage::pack(sourceFolder() + "/web/qmxdemo.htm", resourceBundle_, error))
    return fail("demo page", error);
  qmxCopyAjaxDataFromBundle(kBundleName, qmxDemoPage::kWebFolder);
  const std::string cached = qmxHttpPrivate::qmxHttpfilepathRSA(qmxDemoPage::kWebPath);
  if (!platform::FileUtil::isRegularFile(cached))
    return fail("demo page", "the web folder of the bundle was not installed into the web-file cache " +
                                 qmxHttpPrivate::qmxHttpSiteFolder());
  transcript().line("web-file cache", platform::format("%@ installed from the bundle's web folder as %@",
                                                       qmxDemoPage::kWebPath, cached));
  return true;
}

void qmxDemoApp::systemConfiguration() {
  // Before the network check: the configuration sets g_nsUpVersion, which the
  // load-balancing request sends as "Version".
  const std::string before = g_nsUpVersion.get();
  const auto config = QMXCSystermConfig::getShareClass();
  if (!config->pDict()) {
    transcript().line("configuration", platform::format("no \"%s\" list; the built-in settings stay (version %@)",
                                                        QMXCSystermConfig::kListName, g_nsUpVersion.get()));
    return;
  }
  const std::string documentsCopy = platform::FileUtil::join(
      platform::AppFolders::documents(), std::string(QMXCSystermConfig::kListName) + ".plist");
  const std::string where = platform::FileUtil::isRegularFile(documentsCopy)
                                ? documentsCopy
                                : platform::FileUtil::join(resourceBundle_, "plist/" + std::string(QMXCSystermConfig::kListName) +
                                                                                ".plist");
  transcript().line("configuration", platform::format("QMXCSystermConfig read %@", where));
  transcript().detail(platform::format("%@ (%@), from \"%@\", tool bar %d pt, version %@ (was %@)",
                                       config->strMainTitle().value_or("(no title)"),
                                       config->strCompanyName().value_or("(no company)"),
                                       config->strSysFrom().value_or(""), config->nToolBarHeight(),
                                       g_nsUpVersion.get(), before.empty() ? std::string("unset") : before));
}

void qmxDemoApp::checkNetwork() {
  CheckNetStatus();
  reachability_ = platform::Reachability::reachabilityForInternetConnection();
  reachability_->startNotifier();
  g_qmxreachability = reachability_;
  const char* mode = g_nConnectType == kqmxConnectHttp
                         ? "one HTTP POST per packet (an HTTP proxy is set; loopback goes direct)"
                         : "direct TCP sockets (no HTTP proxy set)";
  const char* reach = reachability_->isReachable() ? "a network is up" : "no network besides loopback";
  transcript().line("CheckNetStatus", platform::format("%s; reachability monitor: %s", mode, reach));
}

void qmxDemoApp::showServerLists() {
  const auto store = QMXServerListDeal::initShareClass();
  for (const int kind : kKinds) {
    if (kind == QMXServerListDeal::kJHKind && store->nJHActive() == 0) continue;
    const auto list = store->GetAddressList(kind);
    std::string text = store->GetAddressInfo(kind);
    if (text.empty()) text = "(no server)";
    if (list.size() > 1) text += platform::format(" (%d in its list)", static_cast<int>(list.size()));
    transcript().line(kind == kKinds[0] ? "server lists" : "", qmxDemoKindName(kind) + ": " + text);
  }
  transcript().detail("saved in " + serverListFile());
}

bool qmxDemoApp::loadBalancing() {
  const auto store = QMXServerListDeal::getShareClass();
  if (store->nJHActive() == 0) {
    transcript().line("load balancing", "off (\"qmxserver_3\" of qmxappserver is 0)");
    return true;
  }
  const auto balancers = store->GetAddressList(QMXServerListDeal::kJHKind);
  std::string list;
  for (const auto& address : balancers) list += (list.empty() ? "" : ", ") + address;
  transcript().line("load balancing", "asking " + (list.empty() ? std::string("(no load-balancing server)") : list) +
                                          " for fresh server lists; the start waits for it");
  // The waiting form keeps the main run loop turning until an answer ends the exchange or
  // every load-balancing address was tried twice (6 s apart when a server stays silent).
  bool finished = false;
  const double started = transcript().elapsedSeconds();
  store->onSendJHAction([&finished] { finished = true; });
  if (qmxDemoWait::interrupted()) return fail("load balancing", "");
  const platform::Dictionary answer = store->pDict();
  if (!finished || answer.empty()) {
    transcript().line("load balancing",
                      platform::format("no answer after %d attempt(s) in %.1f s; the saved server lists stay in use",
                                       store->nJHCount(), transcript().elapsedSeconds() - started));
    return true;
  }
  transcript().line("load balancing", platform::format("answered after %.0f ms; server lists now:",
                                                       (transcript().elapsedSeconds() - started) * 1000));
  for (const int kind : kKinds) {
    if (kind == QMXServerListDeal::kJHKind) continue;
    std::string addresses;
    for (const auto& address : store->GetAddressList(kind)) addresses += (addresses.empty() ? "" : " ") + address;
    transcript().detail(platform::format("%-16s current %@  list %@", qmxDemoKindName(kind).c_str(),
                                         store->GetAddressInfo(kind), addresses));
  }
  if (brokers_) {
    // What the balancer read: the version the system configuration set.
    for (const auto& server : brokers_->servers()) {
      if (server.kind != QMXServerListDeal::kJHKind) continue;
      const auto requests = server.server->requests(brokersim::kBalanceAction);
      if (!requests.empty())
        transcript().detail(platform::format("the balancing request carried Version %@",
                                             requests.back().field("Version").value_or("(none)")));
    }
  }
  if (!store->strUpdateAdd().empty())
    transcript().detail(platform::format("update: %@ (sign %d) %@", store->strUpdateAdd(), store->nUpdateSign(),
                                         store->strUpdateMsg()));
  return true;
}

bool qmxDemoApp::startLocalServers() {
  qmxlocalHTTPServer::httpServerInit();
  // The servers httpServerInit started: the session indexes of "qmxserver_httpStart".
  const std::string indexes = qmxAppStringValue("qmxappserver", qmxlocalHTTPServer::kStartKey, "1");
  bool any = false;
  for (const std::string& piece : platform::splitNonEmpty(indexes, "|")) {
    const int kind = qmxSessionOfIndex(platform::intValue(piece));
    const auto server = qmxlocalHTTPServer::getShareInstance(kind);
    if (!server || !server->isRunning())
      return fail("httpServerInit", "the local HTTP server for " + qmxDemoKindName(kind) +
                                        " pages could not listen on 127.0.0.1 (is its port taken?)");
    transcript().line(any ? "" : "httpServerInit",
                      platform::format("%@ pages on http://127.0.0.1:%d", qmxDemoKindName(kind),
                                       static_cast<int>(server->port())));
    any = true;
  }
  if (!any) transcript().line("httpServerInit", "no server configured in \"qmxserver_httpStart\"");
  return true;
}

bool qmxDemoApp::downloadWebFiles() {
  if (!brokers_) return true;
  std::string reason;
  if (!brokers_->startFileService(platform::FileUtil::join(platform::AppFolders::temporary(), "broker-certificates"),
                                  reason) ||
      !qmxDemoPage::publishStyle(*brokers_->fileService(), sourceFolder() + "/web/qmxdemo.css", reason)) {
    transcript().line("file service", "not started: " + reason + "; the page goes without its style sheet");
    return true;
  }
  const uint16_t port = brokers_->fileService()->port();
  transcript().line("file service", platform::format("%@ (the trading server's file service); fetching %@",
                                                     brokers_->fileService()->origin(), qmxDemoPage::kStylePath));
  // The pages' session: where the installation listed the page, and whose local server
  // serves it by default.
  const int session = qmxSessionOfIndex(-1);
  const size_t asked = brokers_->fileService()->requests().size();
  const auto size = qmxDemoPage::downloadStyle(port, session, kPageSeconds);
  if (!size) {
    if (qmxDemoWait::interrupted()) return fail("file service", "");
    transcript().line("file service", "the style sheet could not be fetched; the page goes without it");
    return true;
  }
  // A file cached by an earlier run in the same home is served from the cache: the file
  // service never hears of it.
  const bool fetched = brokers_->fileService()->requests().size() > asked;
  transcript().detail(platform::format(fetched ? "%d bytes, stored as %@ and listed in %@"
                                               : "%d bytes, kept from an earlier run in this home: %@ (listed in %@); "
                                                 "the file service was not asked",
                                       static_cast<int>(*size),
                                       qmxHttpPrivate::qmxHttpfilepathRSA(qmxDemoPage::kStylePath),
                                       qmxHttpPrivate::qmxhttpcrcPath(qmxSessionKey(session))));
  return true;
}

bool qmxDemoApp::requestQuote() {
  const std::string address = QMXServerListDeal::getShareClass()->GetAddressInfo(qmxDemoQuote::kServerKind);
  const int listSize = static_cast<int>(
      std::max<size_t>(1, QMXServerListDeal::getShareClass()->GetAddressList(qmxDemoQuote::kServerKind).size()));
  transcript().line("quote request", platform::format("action %d, StockCode %s, on the quotes channel to %@",
                                                      static_cast<int>(qmxDemoQuote::kAction),
                                                      qmxDemoQuote::kStockCode, address));
  const double started = transcript().elapsedSeconds();
  quote_ = qmxDemoQuote::create();
  // Every address of the list gets its two attempts (the same server once more, then the
  // next one) before the demo gives up on an unreachable broker.
  const auto failedOver = [&] { return notifications_->failovers(qmxDemoQuote::kServerKind) >= 2 * listSize; };
  const auto gaveUp = [&] { return quote_->failed() || failedOver(); };
  const auto unreachable = [&] {
    // Every address the channel gave up on, the first one too when it failed before any.
    std::vector<std::string> tried = notifications_->serversGivenUp(qmxDemoQuote::kServerKind);
    if (std::find(tried.begin(), tried.end(), address) == tried.end()) tried.insert(tried.begin(), address);
    return fail("quote request", platform::format("the quotes server cannot be reached (tried %@); check the "
                                                  "server lists of your bundle",
                                                  namedInTurn(tried)));
  };
  if (!quote_->send()) {
    // A refused connection can beat the request to the channel; the failovers that follow
    // tell an unreachable broker from a channel that refuses requests.
    qmxDemoWait::until(kQuoteSeconds, failedOver);
    if (failedOver()) return unreachable();
    return fail("quote request", "the quotes channel did not take the request (no server?)");
  }

  qmxDemoWait::until(kQuoteSeconds, [&] { return quote_->answered() || gaveUp(); });
  if (!quote_->answered()) {
    quote_->cancel();
    if (gaveUp()) return unreachable();
    const std::string now = QMXServerListDeal::getShareClass()->GetAddressInfo(qmxDemoQuote::kServerKind);
    return fail("quote request",
                platform::format("no answer from the quotes server %@ within %d s", now, static_cast<int>(kQuoteSeconds)));
  }
  const auto& answer = quote_->answer();
  transcript().line("quote answer",
                    platform::format("after %.0f ms: ErrorNo %d%@", (transcript().elapsedSeconds() - started) * 1000,
                                     answer.errorNo,
                                     answer.errorMessage.empty() ? std::string() : " \"" + answer.errorMessage + "\""));
  transcript().detail(platform::format("%@ %@  price %@  change %@  volume %@", answer.stockCode, answer.stockName,
                                       answer.newPrice, answer.upDown, answer.volume));
  for (const auto& row : answer.grid) {
    std::string cells;
    for (const auto& cell : row) cells += (cells.empty() ? "" : "  ") + platform::format("%-8s", cell);
    transcript().detail("GRID0  " + std::string(platform::trimWhitespace(cells)));
  }
  transcript().detail("as JSON: " + qmxDemoMaskedJson(answer.json));
  if (answer.errorNo < 0) return fail("quote request", "the quotes server answered with an error");
  return true;
}

bool qmxDemoApp::loadDemoPage() {
  // The web view's road: the page address of the default page server, signed, loaded; the
  // page cookie it sets is what lets the page's own requests through.
  const std::string url = qmxlocalHTTPServer::getLocalHttpUrl(qmxDemoPage::kWebPath);
  const auto server = qmxlocalHTTPServer::getShareInstance();
  if (!server || !server->isRunning())
    return fail("demo page", "the default local HTTP server could not listen on 127.0.0.1 (is its port taken?)");
  transcript().line("page server", platform::format("%@ pages on http://127.0.0.1:%d (the default page server)",
                                                    qmxDemoKindName(server->getSession()),
                                                    static_cast<int>(server->port())));
  pageUrl_ = qmxRequestSigner::signLocalUrl(url);
  transcript().line("demo page", "GET " + pageUrl_);

  platform::HttpClient::Request get;
  get.url = pageUrl_;
  get.connectTimeout = std::chrono::seconds(5);
  get.totalTimeout = std::chrono::seconds(kPageSeconds);
  const auto page = qmxDemoHttp::perform(get, kPageSeconds + 1);
  if (!page) return fail("demo page", "no answer from the local HTTP server within " + std::to_string(kPageSeconds) + " s");
  if (!page->ok()) return fail("demo page", "the local HTTP server cannot be reached: " + page->message);
  if (page->status != 200) return fail("demo page", platform::format("the page was refused with status %d", page->status));
  const std::string html = qmxDemoHttp::bodyText(*page);
  const std::string cookie = pageCookie(*page);
  if (cookie.empty()) return fail("demo page", "the signed page load set no page cookie");
  transcript().detail(platform::format("200, %@, %d bytes%@; page cookie %@ kept",
                                       page->header("Content-Type").value_or("no type"), static_cast<int>(html.size()),
                                       page->header("Content-Encoding") ? " (sent gzip-encoded)" : "",
                                       std::string(qmxRequestSigner::kCookieName)));
  if (!platform::contains(html, "id=\"answer\""))
    return fail("demo page", "the page served is not the demo page (no element \"answer\")");

  // What the page's script posts, sent as the browser would send it from that page.
  const std::string origin = url.substr(0, url.find('/', std::string_view("http://").size()));
  platform::HttpClient::Request post;
  post.method = platform::HttpClient::Method::Post;
  post.url = origin + "/reqxml";
  post.headers = {{"Cookie", cookie},
                  {"Origin", origin},
                  {"Content-Type", "application/x-www-form-urlencoded"}};
  const std::string form = platform::format("Action=%d&StockCode=%s&ReqLinkType=0",
                                            static_cast<int>(qmxDemoQuote::kAction), qmxDemoQuote::kStockCode);
  post.body.assign(form.begin(), form.end());
  post.connectTimeout = std::chrono::seconds(5);
  post.totalTimeout = std::chrono::seconds(kReqxmlSeconds);
  transcript().line("/reqxml", "POST " + post.url + " " + form + " (with the page cookie and Origin " + origin + ")");
  notifications_->setQuietPageLoads(false);
  notifications_->setPageRequestSource("the demo's POST");
  const auto reply = qmxDemoHttp::perform(post, kReqxmlSeconds + 1);
  if (!reply) return fail("/reqxml", "no answer within " + std::to_string(kReqxmlSeconds) + " s");
  if (!reply->ok()) return fail("/reqxml", "the local HTTP server cannot be reached: " + reply->message);
  if (reply->status != 200) return fail("/reqxml", platform::format("refused with status %d", reply->status));
  const std::string json = qmxDemoHttp::bodyText(*reply);
  transcript().line("/reqxml answer", qmxDemoMaskedJson(json));
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return fail("/reqxml", "the answer is not a JSON object");
  if (const auto error = parsed.find("ERRORNO"); error != parsed.end() && error->is_string() &&
                                                 platform::intValue(error->get<std::string>()) < 0)
    return fail("/reqxml", "the page request failed with ERRORNO " + error->get<std::string>() +
                               " (-100: the server did not answer in time or the connection failed)");
  transcript().detail("a browser on this machine can open the page: " + pageUrl_ +
                      (options_.serve ? "" : " (while the demo runs: use --serve)"));

  // The same page in the application's own web view container, whose page engine runs the
  // page's script: what a user of the application would read.
  notifications_->setPageRequestSource("the page's own script in the web view");
  const auto shown = qmxDemoPage::showInWebView(url, kReqxmlSeconds);
  if (!shown) return fail("web view", "the demo page did not load in the web view within " +
                                          std::to_string(kReqxmlSeconds) + " s");
  transcript().line("web view", "qmxHTTPWebView loaded " + url + " (signed by the container); the page shows:");
  transcript().detail("title   " + shown->title);
  transcript().detail("status  " + shown->status);
  transcript().detail("answer  " + qmxDemoMaskedJson(shown->answer));
  if (shown->state != "answered") return fail("web view", "the page's own request was not answered (" + shown->state + ")");
  return true;
}

void qmxDemoApp::showWhere() {
  const bool kept = picturesStayInHome_ && platform::FileUtil::isDirectory(sessionFolder());
  transcript().line("files", "home " + home_ +
                                 (!ownHome() ? std::string()
                                  : kept     ? " (made for this run: removed at exit but for the session's pictures; "
                                               "keep it all with --home DIR)"
                                             : " (made for this run: removed at exit; keep one with --home DIR)"));
  if (picturesWritten_) transcript().detail("pictures      " + picturesFolder());
  const std::string logFile = platform::FileUtil::join(platform::AppFolders::home(), "qmxLog/qmxLog.file");
  if (platform::FileUtil::isRegularFile(logFile)) {
    transcript().detail("log file      " + logFile);
  } else {
    transcript().detail("log file      none written in this run (it would be " + logFile + ")");
  }
  transcript().detail("tables        " + resourceBundle_);
  transcript().detail("web cache     " + qmxHttpPrivate::qmxHttpCacheFolder());
  if (brokers_) {
    transcript().line("broker", "requests the simulated servers received:");
    for (const auto& line : brokers_->requestSummary()) transcript().detail(line);
  }
}

void qmxDemoApp::serveUntilInterrupted() {
  transcript().line("serving", "until Ctrl-C (SIGINT) or SIGTERM" +
                                   (pageUrl_.empty() ? std::string() : "; open " + pageUrl_ + " in a browser"));
  qmxDemoWait::untilInterrupted();
  served_ = true;
  transcript().line("serving", "signal received, stopping");
}

void qmxDemoApp::shutDown() {
  if (quote_) quote_->cancel();
  qmxlocalHTTPServer::freeShareInstance();
  qmxMoblieStockComm::freeAllCommInstance();
  QMXServerListDeal::freeShareClass();
  g_qmxreachability.reset();
  if (reachability_) reachability_->stopNotifier();
  if (brokers_) brokers_->stop();
}
