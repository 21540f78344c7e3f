// What a page fetches runs on the engine's fetch pool: a foreign page whose images hang on a
// server that never answers holds a few of its threads, no more, and none of the shared
// background queue; the app's own page loads beside it, also when the foreign page holds
// many servers at once, and the foreign page's fetches end with its view, its next document
// or its stop. What a page fetches is its own to hold: past its total, or past the fetches
// it may have waiting, a fetch fails and the page goes on; the host's next load in the same
// view is the next document's and is never refused for it. History is bounded: entries,
// the form bodies they keep and what they hold altogether.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebFetchPool.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/LoopbackHttpServer.h"

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;

// Accepts every connection on 127.0.0.1 and never answers; counts the connections it took
// and those the client has closed since.
// A socket listening on 127.0.0.1 (a port of its own) and a thread that serves it until a
// write to wakeFd_ ends it.
class LoopbackListener {
 public:
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 protected:
  explicit LoopbackListener(int backlog) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, backlog) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  }
  virtual ~LoopbackListener() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
    ::close(listenFd_);
  }
  // From the most derived constructor, and stop() from its destructor: run() is its own.
  void start() {
    if (port_ != 0) thread_ = std::thread([this] { run(); });
  }
  void stop() {
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  virtual void run() = 0;

  int listenFd_ = -1;
  int wakeFd_ = -1;

 private:
  uint16_t port_ = 0;
  std::thread thread_;
};

class Tarpit : public LoopbackListener {
 public:
  Tarpit() : LoopbackListener(512) { start(); }
  ~Tarpit() override {
    stop();
    for (int fd : open_) ::close(fd);
  }

  int accepted() const { return accepted_; }
  int stillOpen() const { return accepted_ - closed_; }

 private:
  void run() override {
    for (;;) {
      std::vector<pollfd> fds = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
      for (int fd : open_) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) return;
      if (fds[1].revents & POLLIN) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          open_.push_back(fd);
          ++accepted_;
        }
      }
      for (size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        char sink[4096];
        if (::recv(fds[i].fd, sink, sizeof sink, 0) <= 0) {
          ::close(fds[i].fd);
          std::erase(open_, fds[i].fd);
          ++closed_;
        }
      }
    }
  }

  std::vector<int> open_;  // the thread's own
  std::atomic<int> accepted_ = 0;
  std::atomic<int> closed_ = 0;
};

// Answers every request with a small page once its body is in, keeping only the body's
// length: a server that kept what it was sent would hide what the page keeps.
class FormSink : public LoopbackListener {
 public:
  struct Seen {
    std::string method;
    std::string target;
    size_t bodyBytes = 0;
  };

  FormSink() : LoopbackListener(64) { start(); }
  ~FormSink() override { stop(); }

  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  // One connection at a time: the pages here load one document after another.
  void run() override {
    for (;;) {
      pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents != 0) return;
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        serve(fd);
        ::close(fd);
      }
    }
  }

  void serve(int fd) {
    std::string head;
    std::vector<char> buffer(size_t{1} << 16);
    size_t body = 0;
    size_t length = 0;
    bool inBody = false;
    while (!inBody || body < length) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, 5000) <= 0 || fds[1].revents != 0) return;
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) return;
      if (inBody) {
        body += static_cast<size_t>(n);
        continue;
      }
      head.append(buffer.data(), static_cast<size_t>(n));
      const size_t end = head.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (head.size() > (size_t{4} << 20)) return;
        continue;
      }
      body = head.size() - end - 4;
      head.resize(end);
      const std::string lower = toLowerAscii(head);
      const size_t at = lower.find("\r\ncontent-length:");
      length = at == std::string::npos ? 0 : std::strtoull(lower.c_str() + at + 17, nullptr, 10);
      inBody = true;
    }
    const size_t space = head.find(' ');
    const size_t target = head.find(' ', space + 1);
    {
      std::lock_guard lock(mutex_);
      seen_.push_back({head.substr(0, space), head.substr(space + 1, target - space - 1), body});
    }
    const std::string page = "<title>sink</title>";
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(page.size()) + "\r\n\r\n" + page;
    (void)!::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

class WebPageFetchTest : public testing::Test {
 protected:
  void SetUp() override {
    // The options every test of this program starts with (TestMain): the engine's own fetch
    // pool and time-outs, which these tests hold a page to.
    ASSERT_NE(tarpit_.port(), 0);
    ASSERT_NE(app_.port(), 0);
  }

  // Turns the main loop until the condition holds; false after ten seconds.
  static bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(Clock::shared().after(60), done);
  }

  // A foreign page with many images on the tarpit, every one of them hanging; true once
  // the tarpit holds as many of its fetches as one host may have.
  bool openForeignPage(const std::shared_ptr<WebPage>& page) {
    std::string html = "<title>foreign</title>";
    for (int i = 0; i < 200; ++i) html += "<img src='" + tarpit_.url("/i" + std::to_string(i) + ".png") + "'>";
    page->loadHTMLString(html, "http://127.0.0.1:1/");
    const int perHost = static_cast<int>(WebEngine::options().fetchPerHost);
    return waitFor([&] { return tarpit_.stillOpen() >= perHost; });
  }

  static LoopbackHttpServer::Response appFile(const LoopbackHttpServer::Request& request) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path == "/app.htm") {
      std::string html = "<title>app</title><link rel='stylesheet' href='/app.css'><script src='/app.js'></script>";
      for (int i = 0; i < 12; ++i) html += "<img src='/a" + std::to_string(i) + ".png'>";
      return LoopbackHttpServer::Response::html(html);
    }
    LoopbackHttpServer::Response response;
    if (path.starts_with("/slow")) {
      response.action = LoopbackHttpServer::Response::Action::NeverAnswer;  // what foreign pages ask for here
      return response;
    }
    response.body = path == "/app.js" ? "window.ran = 1;" : "";
    return response;
  }

  // The app's own page, granted powers as the app's host grants them, loaded by the host in
  // a new view; true once it finished.
  bool loadAppPage() {
    auto app = WebPage::create();
    const std::string appRoot = app_.url("/");
    app->documentHasPowers = [appRoot](const WebPage::DocumentSource& source) { return hasPrefix(source.url, appRoot); };
    bool finished = false;
    app->onLoadFinish = [&finished] { finished = true; };
    WebRequest request;
    request.url = app_.url("/app.htm");
    app->loadRequest(request);
    return waitFor([&] { return finished; }) && app->hasPowers() && app->evaluateScript("String(window.ran)") == "1";
  }

  Tarpit tarpit_;
  LoopbackHttpServer app_{&WebPageFetchTest::appFile};
};

TEST_F(WebPageFetchTest, AForeignPageOnAServerThatNeverAnswersStarvesNeitherTheAppNorTheBackgroundQueue) {
  auto foreign = WebPage::create();
  ASSERT_TRUE(openForeignPage(foreign));

  std::atomic<bool> ran = false;
  DispatchQueue::global()->async([&ran] { ran = true; });
  EXPECT_TRUE(waitFor([&] { return ran.load(); })) << "work on the shared background queue runs";

  auto app = WebPage::create();
  bool finished = false;
  app->onLoadFinish = [&finished] { finished = true; };
  WebRequest request;
  request.url = app_.url("/app.htm");
  app->loadRequest(request);
  ASSERT_TRUE(waitFor([&] { return finished; })) << "the app's own page loads beside it";
  EXPECT_EQ(app->evaluateScript("String(window.ran)"), "1");
  EXPECT_EQ(app_.requests().size(), 15u) << "the page and every sub-resource";
  EXPECT_LE(tarpit_.accepted(), static_cast<int>(WebEngine::options().fetchPerHost));
  EXPECT_TRUE(foreign->isLoading());

  foreign.reset();
  EXPECT_TRUE(waitFor([&] { return tarpit_.stillOpen() == 0; })) << "closing the view ends its fetches";
}

TEST_F(WebPageFetchTest, TheAppsOwnPageLoadsBesideAForeignPageThatHoldsManyServers) {
  // Sixteen servers, each within the limit of one host, together more than the whole pool.
  std::vector<std::unique_ptr<Tarpit>> tarpits;
  for (int i = 0; i < 16; ++i) {
    tarpits.push_back(std::make_unique<Tarpit>());
    ASSERT_NE(tarpits.back()->port(), 0);
  }
  auto held = [&tarpits] {
    int open = 0;
    for (const auto& tarpit : tarpits) open += tarpit->stillOpen();
    return open;
  };
  const WebEngineOptions options = WebEngine::options();
  const int perHost = static_cast<int>(options.fetchPerHost);
  const int foreignShare = static_cast<int>(options.fetchThreads - options.fetchOwnThreads);
  ASSERT_GT(perHost * 16, static_cast<int>(options.fetchThreads));

  auto foreign = WebPage::create();
  std::string html = "<title>foreign</title>";
  for (int i = 0; i < perHost * 16; ++i) {
    html += "<img src='" + tarpits[i % 16]->url("/i" + std::to_string(i) + ".png") + "'>";
  }
  foreign->loadHTMLString(html, "http://127.0.0.1:1/");
  ASSERT_TRUE(waitFor([&] { return held() >= foreignShare; }));

  ASSERT_TRUE(loadAppPage()) << "the app's own page loads beside it, with its powers, and runs its script";
  EXPECT_EQ(held(), foreignShare) << "the foreign page never held the threads kept for the app's own";
  EXPECT_TRUE(foreign->isLoading());

  foreign.reset();
  EXPECT_TRUE(waitFor([&] { return held() == 0; }));
}

// The engine's defaults with the script bounds off: the copies of bodies on their way in or
// out are not the scripts' memory, and a script that starts a hundred fetches must not be
// ended on a busy machine. The fetch bounds are the defaults, but for a page's total where
// one is given and the time-out of a whole fetch: on a loaded machine one waiting at a server
// that never answers could end before the test has seen what the bounds refused.
WebEngineOptions fetchBoundsAlone(std::optional<size_t> pageBytes = std::nullopt) {
  WebEngineOptions options;
  options.fetchPageBytes = pageBytes.value_or(options.fetchPageBytes);
  options.watchdogMilliseconds = 0;
  options.scriptShareMilliseconds = 0;
  options.scriptMemoryBytes = 0;
  options.fetchTimeoutMilliseconds = 0;
  EXPECT_TRUE(WebEngine::configure(options));
  return options;
}

// Serves bodies of 1 MB (style sheets, scripts, plain bodies), of 64 KB under /k, and a
// script that never comes.
LoopbackHttpServer::Response largeFile(const LoopbackHttpServer::Request& request) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  LoopbackHttpServer::Response response;
  if (path == "/stalled.js") {
    response.action = LoopbackHttpServer::Response::Action::NeverAnswer;
    return response;
  }
  const std::string padding(path.starts_with("/k") ? size_t{64} << 10 : size_t{1} << 20, ' ');
  response.body = hasSuffix(path, ".js") ? "window.ran = (window.ran || 0) + 1; /*" + padding + "*/"
                                         : "/*" + padding + "*/";
  return response;
}

TEST_F(WebPageFetchTest, WhatAPageHoldsOfWhatItFetchedStaysWithinItsTotal) {
  LoopbackHttpServer large{&largeFile};
  ASSERT_NE(large.port(), 0);
  // A smaller total than the default, so that going past it is quick under the sanitizers.
  const size_t total = fetchBoundsAlone(size_t{8} << 20).fetchPageBytes;
  const int count = static_cast<int>(total >> 20) + 8;  // of 1 MB each: well past the total
  const struct {
    const char* why;
    std::string before;  // markup before the sized resources
    const char* resource;
  } kCases[] = {
      {"style sheets, held while the document is shown", "", "<link rel='stylesheet' href='/s%d.css'>"},
      {"scripts waiting behind one that never comes", "<script src='/stalled.js'></script>", "<script src='/j%d.js'></script>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    auto page = WebPage::create();
    int loaded = 0;
    int overTotal = 0;
    int otherFailures = 0;
    page->onResourceFinish = [&loaded](const WebPage::Resource& resource) {
      loaded += hasSuffix(resource.url, ".htm") || contains(resource.url, "/stalled") ? 0 : 1;
    };
    page->onResourceFail = [&](const WebPage::Resource&, const WebError& error) {
      (error.code == WebError::kDataLengthExceedsMaximum ? overTotal : otherFailures) += 1;
    };
    std::string html = "<title>large</title>" + c.before;
    for (int i = 0; i < count; ++i) {
      const std::string resource = c.resource;
      const size_t mark = resource.find("%d");
      html += resource.substr(0, mark) + std::to_string(i) + resource.substr(mark + 2);
    }
    page->loadHTMLString(html, large.url("/page.htm"));
    ASSERT_TRUE(waitFor([&] { return loaded + overTotal + otherFailures == count; }))
        << loaded << " loaded, " << overTotal << " over the total";
    EXPECT_EQ(otherFailures, 0);
    EXPECT_GT(overTotal, 0);
    EXPECT_LE(static_cast<size_t>(loaded) << 20, total) << "each held body counts";
    EXPECT_EQ(page->evaluateScript("String(window.ran)"), "undefined") << "nothing ran before the stalled script";
  }
}

// Turns the main loop until everything queued on it so far has run.
void drainMainLoop() {
  bool drained = false;
  RunLoop::main().async([&drained] { drained = true; });
  RunLoop::main().runUntil(Clock::shared().after(10), [&drained] { return drained; });
}

TEST_F(WebPageFetchTest, AnswersAPageHasNotTakenYetCountAgainstItsTotal) {
  LoopbackHttpServer large{&largeFile};
  ASSERT_NE(large.port(), 0);
  // A smaller total than the default, and answers of 64 KB: each is handed to the script,
  // and a script engine collecting many large texts is slow under the sanitizers.
  const size_t answer = size_t{64} << 10;
  const size_t total = fetchBoundsAlone(16 * answer).fetchPageBytes;
  const int count = 24;
  auto page = WebPage::create();
  bool finished = false;
  page->onLoadFinish = [&finished] { finished = true; };
  page->loadHTMLString("<title>answers</title>", large.url("/page.htm"));
  ASSERT_TRUE(waitFor([&] { return finished; }));
  page->evaluateScript("window.ok = 0; window.failed = []; window.sent = 0;"
                       "for (let i = 0; i < " + std::to_string(count) + "; i++, sent++)"
                       "  fetch('/k' + i + '.txt').then(r => r.text()).then(t => { ok++; }, e => { failed.push(e.message); });");
  ASSERT_EQ(page->evaluateScript("String(sent)"), std::to_string(count));
  // The main loop is held until every answer has arrived: none of them is handed to the
  // page meanwhile, so all wait at once.
  WebFetchPool& pool = WebFetchPool::shared();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((pool.running() > 0 || pool.waiting() > 0) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // polls the pool, holding the loop
  }
  ASSERT_EQ(pool.running() + pool.waiting(), 0u);
  ASSERT_TRUE(waitFor([&] { return page->evaluateScript("String(ok + failed.length)") == std::to_string(count); }));
  const int ok = std::stoi(page->evaluateScript("String(ok)"));
  EXPECT_LE(ok * answer, total);
  EXPECT_GT(ok, 0);
  EXPECT_EQ(page->evaluateScript("String(failed.every(m => m.startsWith('Failed to fetch')))"), "true");
  // What the page took is no longer held for it: the next answer arrives.
  page->evaluateScript("window.last = ''; fetch('/klast.txt').then(r => r.text()).then(t => { last = 'ok'; }, e => { last = e.message; })");
  ASSERT_TRUE(waitFor([&] { return page->evaluateScript("last") != ""; }));
  EXPECT_EQ(page->evaluateScript("last"), "ok");
}

TEST_F(WebPageFetchTest, FetchesAPageHasWaitingAreBounded) {
  const WebEngineOptions options = fetchBoundsAlone();
  const size_t megabyte = size_t{1} << 20;
  const int bodiesThatFit = static_cast<int>(options.fetchPageBytes / megabyte);
  const struct {
    const char* why;
    int fetches;
    std::string init;  // the fetch's options
    int refused;       // at once, never sent; one more where each request's own text counts too
    int refusedAtMost;
    const char* message;
  } kCases[] = {
      {"more fetches than a page may have waiting", static_cast<int>(options.fetchPerPage) + 300, "{}", 300, 300,
       "too many fetches"},
      {"request bodies past the page's total", bodiesThatFit + 5, "{method: 'POST', body: big}", 5, 6,
       "holds too much"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    auto page = WebPage::create();
    bool finished = false;
    page->onLoadFinish = [&finished] { finished = true; };
    // Of the tarpit's origin: its requests are its own origin's, and none is ever answered.
    page->loadHTMLString("<title>waiting</title>", tarpit_.url("/page.htm"));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    page->evaluateScript("window.big = 'x'.repeat(" + std::to_string(megabyte) + "); window.failed = []; window.sent = 0;"
                         "for (let i = 0; i < " + std::to_string(c.fetches) + "; i++, sent++)"
                         "  fetch('/w' + i, " + c.init + ").catch(e => { failed.push(e.message); });");
    auto refused = [&page] { return std::stoi("0" + page->evaluateScript("String(failed.length)")); };
    ASSERT_EQ(page->evaluateScript("String(sent)"), std::to_string(c.fetches));
    ASSERT_TRUE(waitFor([&] { return refused() >= c.refused; }));
    // Every refusal was queued while the script ran, before this.
    drainMainLoop();
    EXPECT_LE(refused(), c.refusedAtMost);
    EXPECT_EQ(page->evaluateScript("String(failed.every(m => m.includes('" + std::string(c.message) + "')))"), "true")
        << page->evaluateScript("failed[0]");
    page.reset();
    ASSERT_TRUE(waitFor([&] { return tarpit_.stillOpen() == 0 && WebFetchPool::shared().waiting() == 0; }));
  }
}

TEST_F(WebPageFetchTest, LeavingOrStoppingAPageEndsItsFetchesAndDropsThoseWaiting) {
  const struct {
    const char* why;
    std::function<void(WebPage&)> leave;
  } kCases[] = {
      {"another document", [](WebPage& page) { page.loadHTMLString("<title>next</title>", "http://127.0.0.1:1/"); }},
      {"stopped", [](WebPage& page) { page.stopLoading(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    auto page = WebPage::create();
    ASSERT_TRUE(openForeignPage(page));
    const int before = tarpit_.accepted();
    c.leave(*page);
    ASSERT_TRUE(waitFor([&] { return tarpit_.stillOpen() == 0; }));
    // The images that waited for a slot never go out: a fetch of the app's own page, queued
    // after them all, is answered before any of them could reach the tarpit.
    auto app = WebPage::create();
    bool finished = false;
    app->onLoadFinish = [&finished] { finished = true; };
    WebRequest request;
    request.url = app_.url("/app.htm");
    app->loadRequest(request);
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(tarpit_.accepted(), before);
    EXPECT_EQ(tarpit_.stillOpen(), 0);
  }
}

TEST_F(WebPageFetchTest, TheHostsNextLoadIsNeverRefusedForWhatTheDocumentItReplacesHolds) {
  const WebEngineOptions options = fetchBoundsAlone(size_t{8} << 20);
  const int bodiesThatFit = static_cast<int>(options.fetchPageBytes >> 20);
  const struct {
    const char* why;
    std::string script;
  } kCases[] = {
      // Smaller and smaller, so its total is full to the last few hundred bytes; the smallest
      // refused ones are sent again and again as each is refused.
      {"bodies to a server that never answers, filling its total",
       "function post(size) { fetch('/p', {method: 'POST', body: 'x'.repeat(size)})"
       "  .catch(() => { if (size <= 16) { window.full = true; post(size); } }); }"
       "for (let size = 1 << 20; size >= 16; size >>= 2)"
       "  for (let i = 0; i < " + std::to_string(bodiesThatFit + 4) + "; i++) post(size);"},
      {"more fetches waiting than it may have",
       "for (let i = 0; i < " + std::to_string(options.fetchPerPage + 50) + "; i++)"
       "  fetch('/w' + i).catch(() => { window.full = true; });"},
  };
  const int perHost = static_cast<int>(options.fetchPerHost);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    auto page = WebPage::create();
    int finishes = 0;
    std::vector<int> failures;
    page->onLoadFinish = [&finishes] { ++finishes; };
    page->onLoadFail = [&failures](const WebError& error) { failures.push_back(error.code); };
    page->loadHTMLString("<title>foreign</title>", tarpit_.url("/page.htm"));
    ASSERT_TRUE(waitFor([&] { return finishes == 1; }));
    page->evaluateScript(c.script);
    ASSERT_TRUE(waitFor([&] { return tarpit_.stillOpen() >= perHost && page->evaluateScript("String(window.full)") == "true"; }));

    WebRequest request;
    // A query of some length, as the host's own pages have: more than the few bytes left.
    request.url = app_.url("/app.htm?" + std::string(2000, 'a'));
    page->loadRequest(request);
    ASSERT_TRUE(waitFor([&] { return finishes == 2 || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(page->title(), "app");
    EXPECT_EQ(page->evaluateScript("String(window.ran)"), "1") << "the new document fetches within its own total";
    EXPECT_TRUE(waitFor([&] { return tarpit_.stillOpen() == 0; })) << "the foreign document's fetches went with it";
  }
}

TEST_F(WebPageFetchTest, TheAppsOwnPageLoadsBesideForeignFetchesToItsOwnHost) {
  auto slowAsked = [this] {
    const auto requests = app_.requests();
    return std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.target.starts_with("/slow"); });
  };
  const long perHost = WebEngine::options().fetchPerHost;
  auto foreign = WebPage::create();
  std::string html = "<title>foreign</title>";
  for (int i = 0; i < 20; ++i) html += "<img src='" + app_.url("/slow" + std::to_string(i) + ".png") + "'>";
  // Another site than the app's server, whose slow path its pictures hold.
  foreign->loadHTMLString(html, "http://localhost:" + std::to_string(app_.port()) + "/");
  ASSERT_TRUE(waitFor([&] { return slowAsked() >= perHost; }));

  EXPECT_TRUE(loadAppPage());
  EXPECT_EQ(slowAsked(), perHost) << "the foreign page still holds no more than one host's share";
  EXPECT_TRUE(foreign->isLoading());
}

TEST_F(WebPageFetchTest, APagesOwnReloadOrStepBackIsNeverTheHostsClaimOnTheKeptThreads) {
  // Each path is answered the first time; asked again, never.
  std::mutex visitsMutex;
  std::map<std::string, int> visits;
  LoopbackHttpServer once([&](const LoopbackHttpServer::Request& request) {
    std::lock_guard lock(visitsMutex);
    if (visits[request.target]++ == 0) return LoopbackHttpServer::Response::html("<title>" + request.target + "</title>");
    LoopbackHttpServer::Response response;
    response.action = LoopbackHttpServer::Response::Action::NeverAnswer;
    return response;
  });
  ASSERT_NE(once.port(), 0);
  const WebEngineOptions options = WebEngine::options();
  const struct {
    const char* why;
    std::vector<std::string> hostLoads;  // each view's, in order
    const char* script;
  } kCases[] = {
      {"a reload", {"/r"}, "location.reload()"},
      {"history.go(0)", {"/g"}, "history.go(0)"},
      {"a step back", {"/a", "/b"}, "history.back()"},
  };
  int row = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ++row;
    // A foreign page holds every thread foreign pages may have.
    std::vector<std::unique_ptr<Tarpit>> tarpits;
    auto foreign = WebPage::create();
    std::string html = "<title>foreign</title>";
    for (int i = 0; i < 16; ++i) {
      tarpits.push_back(std::make_unique<Tarpit>());
      for (unsigned j = 0; j < options.fetchPerHost; ++j) html += "<img src='" + tarpits[i]->url("/i" + std::to_string(j)) + "'>";
    }
    foreign->loadHTMLString(html, "http://127.0.0.1:1/");
    const int foreignShare = static_cast<int>(options.fetchThreads - options.fetchOwnThreads);
    auto held = [&tarpits] {
      int open = 0;
      for (const auto& tarpit : tarpits) open += tarpit->stillOpen();
      return open;
    };
    ASSERT_TRUE(waitFor([&] { return held() >= foreignShare; }));

    // As many views as there are kept threads, each showing pages the host loaded, which then
    // ask again on their own for a page that now never comes.
    std::vector<std::shared_ptr<WebPage>> views;
    int asked = 0;
    for (unsigned v = 0; v < options.fetchOwnThreads; ++v) {
      auto view = WebPage::create();
      int finishes = 0;
      view->onLoadFinish = [&finishes] { ++finishes; };
      for (const std::string& path : c.hostLoads) {
        WebRequest request;
        request.url = once.url(path + "?" + std::to_string(row) + "-" + std::to_string(v));
        view->loadRequest(request);
        const int before = finishes;
        ASSERT_TRUE(waitFor([&] { return finishes > before; }));
      }
      view->onLoadFinish = nullptr;
      view->shouldStartLoad = [&asked](const WebRequest&, WebNavigationType) {
        ++asked;
        return true;
      };
      view->evaluateScript(c.script);
      views.push_back(view);
    }
    ASSERT_TRUE(waitFor([&] { return asked == static_cast<int>(views.size()); }));
    EXPECT_TRUE(loadAppPage()) << "the threads kept for the app's own pages are free for them";
    views.clear();
    foreign.reset();
    EXPECT_TRUE(waitFor([&] { return held() == 0; }));
  }
}

TEST_F(WebPageFetchTest, HistoryKeepsFiftyEntriesAndOnlySmallFormBodies) {
  FormSink sink;
  ASSERT_NE(sink.port(), 0);
  const WebEngineOptions options = WebEngine::options();
  ASSERT_EQ(options.historyEntries, 50u);
  const int loads = 52;
  const struct {
    const char* why;
    size_t body;
    bool resent;  // going back there sends the body again
  } kCases[] = {
      {"small form bodies, kept and sent again", size_t{1} << 10, true},
      {"form bodies past what an entry keeps, asked for without them", size_t{4} << 20, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    auto page = WebPage::create();
    int finishes = 0;
    std::vector<WebNavigationType> types;
    page->onLoadFinish = [&finishes] { ++finishes; };
    page->shouldStartLoad = [&types](const WebRequest&, WebNavigationType type) {
      types.push_back(type);
      return true;
    };
    for (int i = 0; i < loads; ++i) {
      // Each document posts its form to the next.
      WebRequest request;
      request.url = sink.url("/form?" + std::to_string(i));
      request.method = "POST";
      request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
      request.body = Data(c.body, 'x');
      page->loadRequest(std::move(request));
      ASSERT_TRUE(waitFor([&] { return finishes == i + 1; }));
    }
    EXPECT_EQ(page->evaluateScript("String(history.length)"), "50");
    // What history holds, counted by what it keeps: the bodies of the fifty entries or none,
    // and all it holds charged to the document shown.
    const WebPage::HistoryHolding holding = page->historyHolding();
    EXPECT_EQ(holding.entries, 50u);
    EXPECT_EQ(holding.bodyBytes, c.resent ? 50 * c.body : 0);
    EXPECT_GE(holding.heldBytes, holding.bodyBytes);
    EXPECT_LT(holding.heldBytes - holding.bodyBytes, size_t{64} << 10) << "fifty entries' URLs and headers";
    EXPECT_EQ(holding.chargedBytes, holding.heldBytes);

    // The oldest entry kept is the third document.
    page->evaluateScript("history.go(-49)");
    ASSERT_TRUE(waitFor([&] { return finishes == loads + 1; }));
    EXPECT_EQ(page->url(), sink.url("/form?2"));
    EXPECT_FALSE(page->canGoBack());
    page->reload();
    ASSERT_TRUE(waitFor([&] { return finishes == loads + 2; }));
    const std::vector<FormSink::Seen> seen = sink.seen();
    ASSERT_GE(seen.size(), 2u);
    for (size_t i = seen.size() - 2; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].target, "/form?2");
      EXPECT_EQ(seen[i].method, c.resent ? "POST" : "GET");
      EXPECT_EQ(seen[i].bodyBytes, c.resent ? c.body : 0);
    }
    EXPECT_EQ(types.back(), c.resent ? WebNavigationType::FormResubmitted : WebNavigationType::Reload);
  }
}

TEST_F(WebPageFetchTest, WhatHistoryHoldsIsChargedToTheDocumentShown) {
  FormSink sink;
  ASSERT_NE(sink.port(), 0);
  const size_t total = fetchBoundsAlone(size_t{4} << 20).fetchPageBytes;
  const std::string padding(size_t{64} << 10, 'q');
  auto page = WebPage::create();
  int finishes = 0;
  page->onLoadFinish = [&finishes] { ++finishes; };
  const int loads = 30;  // their URLs alone, kept, about the whole total
  for (int i = 0; i < loads; ++i) {
    WebRequest request;
    request.url = sink.url("/long?" + std::to_string(i) + padding);
    page->loadRequest(std::move(request));
    ASSERT_TRUE(waitFor([&] { return finishes == i + 1; }));
  }
  const int entries = std::stoi(page->evaluateScript("String(history.length)"));
  // Each entry holds its URL twice (as asked and as written): history took at most a quarter.
  EXPECT_LE(static_cast<size_t>(entries) * 2 * padding.size(), total / 4);
  EXPECT_GE(entries, 2);
  // The oldest went: back as far as history goes is a recent document.
  page->evaluateScript("history.go(-" + std::to_string(entries - 1) + ")");
  ASSERT_TRUE(waitFor([&] { return finishes == loads + 1; }));
  EXPECT_EQ(page->url(), sink.url("/long?" + std::to_string(loads - entries) + padding));
  // What the document shown may still fetch is its total less what history holds.
  LoopbackHttpServer large{&largeFile};
  ASSERT_NE(large.port(), 0);
  page->loadHTMLString("<title>after</title>", large.url("/page.htm"));
  ASSERT_TRUE(waitFor([&] { return finishes == loads + 2; }));
  page->evaluateScript("window.got = ''; fetch('/k.txt').then(r => r.text()).then(t => { got = 'ok'; }, e => { got = e.message; })");
  ASSERT_TRUE(waitFor([&] { return page->evaluateScript("got") != ""; }));
  EXPECT_EQ(page->evaluateScript("got"), "ok");
}

}  // namespace
}  // namespace platform
