// A page's "/reqxml" round trip (page -> local HTTP server -> trading channel -> simulated
// broker -> channel -> page, over one keep-alive connection) next to the channel's own round
// trip (request -> channel -> simulated broker -> the requester) in the same run.
//
// Both run as a host runs them: the main loop on a thread of its own, the requester (the
// page, or code waiting for a channel answer) on the benchmark's thread, woken once by its
// answer. Compare the two times per round trip as a ratio; "/reqxml" adds its local HTTP
// server and the JSON text to the channel's work.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/AppFolders.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "bench/qmxProcessCounters.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kAction = 1004;

// A home folder and a copy of the demo's bundle whose local servers take free ports.
class BenchApp {
 public:
  BenchApp() {
    std::string root = (fs::temp_directory_path() / "qmxreqxmlbench-XXXXXX").string();
    if (!::mkdtemp(root.data())) return;
    root_ = root;
    std::error_code ec;
    fs::copy(QMX_DEMO_BUNDLE_DIR, root_ / "bundle", fs::copy_options::recursive, ec);
    std::ofstream(root_ / "bundle" / "qmx_iphone.bundle" / "qmxappserver.strings", std::ios::app)
        << "\n\"qmxserver_httpPortBase\" = \"0\";\n";
    fs::create_directories(root_ / "home", ec);
    platform::AppFolders::setHome((root_ / "home").string());
    platform::AppFolders::setMainBundle((root_ / "bundle").string());
    g_nsBundlename = "qmx_iphone";
    qmxAppInitStrings(true);
  }
  ~BenchApp() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

 private:
  fs::path root_;
};

// The main loop on a thread of its own for the life of the object.
class MainLoopThread {
 public:
  MainLoopThread() {
    std::promise<void> claimed;
    auto ready = claimed.get_future();
    thread_ = std::thread([&claimed] {
      platform::RunLoop::main().claimCurrentThread();
      claimed.set_value();
      platform::RunLoop::main().run();
    });
    ready.wait();
  }
  ~MainLoopThread() {
    platform::RunLoop::main().stop();
    thread_.join();
    platform::RunLoop::main().claimCurrentThread();
  }

 private:
  std::thread thread_;
};

// Wakes the benchmark's thread when the channel hands it its answer (main thread).
class Requester : public qmxSocketDataDelegate {
 public:
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) override {
    auto* answer = reinterpret_cast<qmxNewMSParse*>(wParam);
    if (!answer || !answer->IsAction(std::to_string(kAction))) return 0;
    {
      std::lock_guard lock(mutex_);
      ++answers_;
    }
    cv_.notify_one();
    return 0;
  }
  bool waitFor(uint64_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return answers_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t answers_ = 0;
};

// A page's keep-alive connection to the local server.
class PageConnection {
 public:
  explicit PageConnection(uint16_t port) : port_(port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      return;
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~PageConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // One POST and its whole reply; the reply's body, nothing on failure.
  std::optional<std::string> post(const std::string& target, const std::string& body, const std::string& cookie) {
    const std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                "\r\nCookie: " + cookie +
                                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return std::nullopt;
    for (;;) {
      const size_t headEnd = in_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::string head = platform::toLowerAscii(std::string_view(in_).substr(0, headEnd));
        const size_t at = head.find("content-length:");
        const size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
        if (in_.size() >= headEnd + 4 + length) {
          std::string reply = in_.substr(headEnd + 4, length);
          in_.erase(0, headEnd + 4 + length);
          return reply;
        }
      }
      char buffer[16384];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return std::nullopt;
      in_.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  uint16_t port_ = 0;
  int fd_ = -1;
  std::string in_;
};

struct Road {
  Road() {
    static BenchApp app;
    brokersim::BrokerConfig config;
    config.kind = 2;
    config.answers[kAction] = brokersim::ScriptedAnswer::withFields(
        {{"ErrorNo", "0"}, {"StockCode", "800001"}, {"StockName", "演示科技"}, {"Price", "12.34"}});
    broker = brokersim::BrokerServer::start(config);
    if (!broker) return;
    QMXServerListDeal::initShareClass()->SetAddressInfo(2, "127.0.0.1:" + std::to_string(broker->port()));
    channel = qmxMoblieStockComm::getShareInstance(2);
  }
  ~Road() {
    qmxlocalHTTPServer::freeShareInstance();
    qmxMoblieStockComm::freeAllCommInstance();
    QMXServerListDeal::freeShareClass();
  }

  std::unique_ptr<brokersim::BrokerServer> broker;
  std::shared_ptr<qmxMoblieStockComm> channel;
};

void BM_ChannelRoundTrip(benchmark::State& state) {
  Road road;
  if (!road.broker) {
    state.SkipWithError("the simulated broker did not start");
    return;
  }
  MainLoopThread loop;
  auto requester = std::make_shared<Requester>();
  road.channel->addObj(requester);
  road.channel->onInitGCDDataSocket();
  for (int i = 0; i < 500 && !(road.channel->dataSocket() && road.channel->dataSocket()->isConnected()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  uint64_t sent = 0;
  const benchcounters::ProcessCounters counters;
  for (auto _ : state) {
    platform::Dictionary request;
    request.set("ReqNo", platform::Value("4096=" + std::to_string(sent % 60000 + 1) + "=0=0=0=45296.125"));
    request.set("Code", platform::Value("800001"));
    if (road.channel->onSendDataAction(std::to_string(kAction), request) == 0) {
      state.SkipWithError("not sent");
      break;
    }
    if (!requester->waitFor(++sent)) {
      state.SkipWithError("no answer");
      break;
    }
  }
  road.channel->removeObj(requester.get());
  counters.report(state);
  state.SetItemsProcessed(static_cast<int64_t>(sent));
}
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime();

void BM_ReqxmlRoundTrip(benchmark::State& state) {
  Road road;
  if (!road.broker) {
    state.SkipWithError("the simulated broker did not start");
    return;
  }
  MainLoopThread loop;
  std::shared_ptr<qmxlocalHTTPServer> server;
  platform::RunLoop::main().sync([&] { server = qmxlocalHTTPServer::getShareInstance(2); });
  const uint16_t port = server ? server->port() : 0;
  PageConnection page(port);
  if (port == 0 || !page.ok()) {
    state.SkipWithError("no local server");
    return;
  }
  const std::string cookie = platform::split(qmxRequestSigner::setCookieValue(), ";")[0];
  const std::string target = "/reqxml?Action=" + std::to_string(kAction);
  size_t replyBytes = 0;
  const benchcounters::ProcessCounters counters;
  for (auto _ : state) {
    const auto reply = page.post(target, "Code=800001", cookie);
    if (!reply || reply->find("\"ERRORNO\":\"0\"") == std::string::npos) {
      state.SkipWithError(reply ? ("refused: " + *reply).c_str() : "no reply");
      break;
    }
    replyBytes = reply->size();
  }
  counters.report(state);
  state.SetItemsProcessed(state.iterations());
  state.counters["reply_bytes"] = static_cast<double>(replyBytes);
}
BENCHMARK(BM_ReqxmlRoundTrip)->UseRealTime();

}  // namespace
