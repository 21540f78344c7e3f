// What a page's navigations, its history and its fetches waiting on the pool cost the app,
// at their worst input:
//
// LocationStorm/N: one script assigning location.href N times, until the one navigation
// that follows has loaded. Counters: the host's decisions asked and the main loop's turns
// it took, per storm.
//
// FormHistory/B: sixty documents, each a form of B bytes posted to the next, loaded in one
// view. Counter: what the view holds on the heap after them (operator new's live bytes,
// less what it held before), per view.
//
// QueueAndCancel/N: a page's N fetches to a server that never answers put on the pool (16
// threads, 6 per host) and then cancelled, as a page that starts many and is left: the cost
// of queueing and of dropping them, with the threads that wake for it.
//
// Every server is on 127.0.0.1, in this process.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench/qmxCountedHeap.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebFetchPool.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebScriptContext.h"

namespace {

int listenOnLoopback(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 256) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Answers every request with a small page once its body is in; keeps nothing of it.
class PageServer {
 public:
  PageServer() {
    fd_ = listenOnLoopback(port_);
    if (fd_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~PageServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return fd_ >= 0; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    std::string buffer(size_t{1} << 16, '\0');
    for (;;) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::string head;
      size_t body = 0;
      size_t length = 0;
      bool inBody = false;
      while (!inBody || body < length) {
        const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        if (inBody) {
          body += static_cast<size_t>(n);
          continue;
        }
        head.append(buffer.data(), static_cast<size_t>(n));
        const size_t end = head.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        body = head.size() - end - 4;
        const std::string lower = platform::toLowerAscii(head.substr(0, end));
        const size_t at = lower.find("\r\ncontent-length:");
        length = at == std::string::npos ? 0 : std::strtoull(lower.c_str() + at + 17, nullptr, 10);
        inBody = true;
      }
      const std::string page = "<title>page</title>";
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(page.size()) + "\r\n\r\n" + page;
      (void)!::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

// Time bounds off: a storm of a hundred thousand assignments is the input measured, not a
// script to end.
platform::WebEngineOptions untimed() {
  platform::WebEngineOptions options;
  options.watchdogMilliseconds = 0;
  options.scriptShareMilliseconds = 0;
  return options;
}

bool turnUntil(const std::function<bool()>& done) {
  return platform::RunLoop::main().runUntil(platform::Clock::shared().after(60), done);
}

void BM_LocationStorm(benchmark::State& state) {
  PageServer server;
  if (!server.ok()) return state.SkipWithError("no server");
  platform::WebEngine::configure(untimed());
  auto page = platform::WebPage::create();
  int finishes = 0;
  int64_t decisions = 0;
  page->onLoadFinish = [&finishes] { ++finishes; };
  page->shouldStartLoad = [&decisions](const platform::WebRequest&, platform::WebNavigationType) {
    ++decisions;
    return true;
  };
  platform::WebRequest first;
  first.url = server.url("/start");
  page->loadRequest(first);
  if (!turnUntil([&] { return finishes == 1; })) return state.SkipWithError("the page did not load");
  const std::string storm =
      "for (var i = 0; i < " + std::to_string(state.range(0)) + "; i++) location.href = '/n' + i;";
  int64_t turns = 0;
  decisions = 0;
  for (auto _ : state) {
    const int before = finishes;
    page->evaluateScript(storm);
    while (finishes == before) {
      const size_t ran = platform::RunLoop::main().runPending();
      turns += static_cast<int64_t>(ran);
      if (ran == 0 && !turnUntil([&] { return finishes > before; })) return state.SkipWithError("no navigation");
    }
  }
  state.counters["decisions"] = benchmark::Counter(static_cast<double>(decisions), benchmark::Counter::kAvgIterations);
  state.counters["tasks"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
  platform::WebEngine::configure({});
}
BENCHMARK(BM_LocationStorm)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_FormHistory(benchmark::State& state) {
  PageServer server;
  if (!server.ok()) return state.SkipWithError("no server");
  const size_t bodyBytes = static_cast<size_t>(state.range(0));
  const int documents = 60;
  double held = 0;
  for (auto _ : state) {
    auto page = platform::WebPage::create();
    int finishes = 0;
    page->onLoadFinish = [&finishes] { ++finishes; };
    const size_t before = qmxCountedHeap::live();
    for (int i = 0; i < documents; ++i) {
      platform::WebRequest request;
      request.url = server.url("/form?" + std::to_string(i));
      request.method = "POST";
      request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
      request.body = platform::Data(bodyBytes, 'x');
      page->loadRequest(std::move(request));
      if (!turnUntil([&] { return finishes == i + 1; })) return state.SkipWithError("a document did not load");
    }
    const size_t after = qmxCountedHeap::live();
    held += after > before ? static_cast<double>(after - before) : 0;
  }
  state.counters["held_bytes"] = benchmark::Counter(held, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FormHistory)->Arg(1 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QueueAndCancel(benchmark::State& state) {
  // Accepts nothing: the first requests connect into its backlog and wait there for good.
  uint16_t port = 0;
  const int tarpit = listenOnLoopback(port);
  if (tarpit < 0) return state.SkipWithError("no server");
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/w";
  platform::WebFetchPool pool(16, 6, 6, 0);
  const int64_t fetches = state.range(0);
  for (auto _ : state) {
    auto group = platform::WebFetchPool::makeGroup();
    std::atomic<int64_t> done = 0;
    for (int64_t i = 0; i < fetches; ++i) {
      platform::HttpClient::Request request;
      request.url = url + std::to_string(i);
      pool.fetch(group, std::move(request), [&done](platform::HttpClient::Response) { ++done; });
    }
    group->cancel();
    if (!turnUntil([&] { return done == fetches; })) return state.SkipWithError("fetches did not end");
  }
  ::close(tarpit);
}
BENCHMARK(BM_QueueAndCancel)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
