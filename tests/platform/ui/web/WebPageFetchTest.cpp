// What a page fetches runs on the engine's fetch pool: a foreign page whose images hang on a
// server that never answers holds a few of its threads, no more, and none of the shared
// background queue; the app's own page loads beside it, and the foreign page's fetches end
// with its view, its next document or its stop.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebFetchPool.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/LoopbackHttpServer.h"

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;

// Accepts every connection on 127.0.0.1 and never answers; counts the connections it took
// and those the client has closed since.
class Tarpit {
 public:
  Tarpit() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 512) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  ~Tarpit() {
    if (thread_.joinable()) {
      const uint64_t one = 1;
      (void)!::write(wakeFd_, &one, sizeof one);
      thread_.join();
    }
    for (int fd : open_) ::close(fd);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    ::close(listenFd_);
  }
  Tarpit(const Tarpit&) = delete;
  Tarpit& operator=(const Tarpit&) = delete;

  uint16_t port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int accepted() const { return accepted_; }
  int stillOpen() const { return accepted_ - closed_; }

 private:
  void run() {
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

  int listenFd_ = -1;
  int wakeFd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> open_;  // the thread's own
  std::atomic<int> accepted_ = 0;
  std::atomic<int> closed_ = 0;
  std::thread thread_;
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
    return RunLoop::main().runUntil(Clock::shared().after(10), done);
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
    response.body = path == "/app.js" ? "window.ran = 1;" : "";
    return response;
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

}  // namespace
}  // namespace platform
