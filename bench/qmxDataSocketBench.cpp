// One request-to-answer round trip through the data socket against the simulated broker on
// loopback (packing, cipher, TCP, framing, unpacking, the hand-over to the main thread),
// next to a plain TCP echo round trip of the same size on loopback as the floor.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "bench/qmxProcessCounters.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

// Times two request loops over loopback. In the first, the data socket reports its events to an
// AnswerCounter, and the benchmark turns the main run loop until the counter's flag or count
// changes, so one request is in flight at a time. That needs the tables, broker and connection in
// place before timing starts. The second sends a block with blocking calls to EchoServer's thread
// and reads until the whole block is back. In both, the process counters are created after setup
// and reported after the loop.
class AnswerCounter : public qmxSocketDataDelegate {
 public:
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override {
    if (wParam == qmxSocketEventRecord::kEventConnected) connected = true;
    if (wParam == qmxSocketEventRecord::kEventAnswer) {
      ++answers;
      bytes = qmxSocketEventRecord::fromAddress(lParam)->data.size();
    }
    return 0;
  }
  std::atomic<bool> connected{false};
  std::atomic<uint64_t> answers{0};
  // Size of the latest answer only; 0 until one arrives.
  size_t bytes = 0;
};

// The demo's resource bundle, as an application ships its strings tables: without them
// every packet would search the bundle again for the cipher settings it lacks.
class ShippedTables {
 public:
  ShippedTables() {
    std::string home = (std::filesystem::temp_directory_path() / "qmxbench-XXXXXX").string();
    // mkdtemp fills in the X's in place, hence the writable string. On failure home_ stays empty,
    // which the destructor checks before removing anything.
    if (::mkdtemp(home.data())) home_ = home;
    platform::AppFolders::setHome(home_);
    platform::AppFolders::setMainBundle(QMX_DEMO_BUNDLE_DIR);
    g_nsBundlename = "qmx_iphone";
  }
  ~ShippedTables() {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }

 private:
  std::string home_;
};

// Callers take false as failure, so a lost event ends the benchmark at the deadline instead of
// hanging it.
bool runMainUntil(const std::function<bool()>& done) {
  return platform::RunLoop::main().runUntil(platform::Clock::shared().after(5), done);
}

void BM_DataSocketRoundTrip(benchmark::State& state) {
  // Static because the library may call this function several times while choosing an iteration
  // count; the folder is made once and removed at exit.
  static ShippedTables tables;
  brokersim::BrokerConfig config;
  config.answers[100] = brokersim::ScriptedAnswer::withFields({{"ErrorNo", "0"}, {"Token", "T-100"}});
  auto server = brokersim::BrokerServer::start(config);
  if (!server) {
    state.SkipWithError("the simulated broker did not start");
    return;
  }
  auto channel = std::make_shared<AnswerCounter>();
  auto socket = qmxGCDDataSocket::create(channel);
  socket->setTransType(2);
  socket->setHost("127.0.0.1", server->port());
  // A successful onConnect is not enough: the connected event must also arrive before anything is
  // sent.
  if (!socket->onConnect() || !runMainUntil([&] { return channel->connected.load(); })) {
    state.SkipWithError("no connection");
    return;
  }
  int64_t requests = 0;
  const benchcounters::ProcessCounters counters;
  for (auto _ : state) {
    // Read before sending, so an answer that arrives at once still counts: with 7 answers so far,
    // the wait ends when the count reaches 8.
    const uint64_t before = channel->answers.load();
    platform::Dictionary request;
    request.set("Action", platform::Value("100"));
    request.set("ReqNo", platform::Value("4096=7=0=0=0=45296.125"));
    request.set("UserName", platform::Value("alice"));
    if (socket->onSendData("", "", request) == 0 || !runMainUntil([&] { return channel->answers.load() > before; })) {
      state.SkipWithError("no answer");
      break;
    }
    // Reached only after an answer, so a failed round trip is not counted as an item.
    ++requests;
  }
  counters.report(state);
  state.SetItemsProcessed(requests);
  state.counters["answer_bytes"] = static_cast<double>(channel->bytes);
  socket->freeDataSocket();
}
BENCHMARK(BM_DataSocketRoundTrip)->UseRealTime();

// A loopback echo server: one connection, every byte written back.
class EchoServer {
 public:
  EchoServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The zeroed port lets the system pick a free one, which getsockname reads back. If any step
    // fails, port_ stays 0 and no thread starts.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      const int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      uint8_t buffer[4096];
      for (;;) {
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0 || ::send(c, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
      }
      ::close(c);
    });
  }
  ~EchoServer() {
    ::shutdown(listener_, SHUT_RDWR);
    // Shutting down the listener wakes a waiting accept, but not a recv on an accepted connection.
    // The client must therefore close its end before this destructor runs, or the join never
    // returns.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

void BM_TcpEchoRoundTrip(benchmark::State& state) {
  EchoServer echo;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(echo.port());
  if (echo.port() == 0 || fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    state.SkipWithError("no echo connection");
    if (fd >= 0) ::close(fd);
    return;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const std::vector<uint8_t> out(static_cast<size_t>(state.range(0)), 0x5A);
  std::vector<uint8_t> in(out.size());
  const benchcounters::ProcessCounters counters;
  for (auto _ : state) {
    if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) {
      state.SkipWithError("send failed");
      break;
    }
    size_t got = 0;
    // TCP may split the echo: if 40 of 64 bytes come first, the next recv asks for the remaining
    // 24.
    while (got < in.size()) {
      const ssize_t n = ::recv(fd, in.data() + got, in.size() - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got != in.size()) {
      state.SkipWithError("echo cut short");
      break;
    }
  }
  counters.report(state);
  state.SetItemsProcessed(state.iterations());
  ::close(fd);
}
// About the size of the request packet and of its answer frame above.
BENCHMARK(BM_TcpEchoRoundTrip)->Arg(64)->UseRealTime();

}  // namespace
