// qmx-broker-sim: runs simulated broker servers on 127.0.0.1 until a time limit or SIGINT.
//
//   qmx-broker-sim [--seconds N] [--balancer PORT] SERVER...
//   SERVER: KIND[:PORT[:SCRIPT]]   a kind (2 trading, 1 quotes, ...), a port (0: any) and a
//                                  JSON script (see ScriptFile.h)
//           SCRIPT                 kind and port taken from the script
//   --balancer PORT                also runs a load balancer (kind 8) on PORT (0: any), started
//                                  last, whose answer lists the other servers of kinds 1, 2, 4
//                                  and 32 ("ServerHQ", "ServerJY", "ServerZX", "ServerKH") and
//                                  itself ("ServerMr"). A balancer of its own making is a
//                                  SCRIPT with "kind": 8 and a "balancer" entry.
//
// Prints one line "kind=K port=P" per server once all listen, and at the end one line
// "kind=K port=P requests=N" per server.

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/broker-sim/BrokerServer.h"
#include "tools/broker-sim/ScriptFile.h"

namespace {

constexpr long kDefaultSeconds = 600;
constexpr long kLongestSeconds = 24 * 3600;

template <typename T>
std::optional<T> number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int usage() {
  std::fprintf(stderr, "usage: qmx-broker-sim [--seconds N] [--balancer PORT] KIND[:PORT[:SCRIPT]] | SCRIPT ...\n");
  return 2;
}

// The balancer's answer: every server started so far, by kind, and the balancer itself.
brokersim::BalancerAnswer balancingAnswer(const std::vector<std::unique_ptr<brokersim::BrokerServer>>& servers,
                                          uint16_t ownPort) {
  std::map<int, std::vector<uint16_t>> ports;
  for (const auto& server : servers) ports[server->kind()].push_back(server->port());
  brokersim::BalancerAnswer answer;
  answer.serverHQ = brokersim::loopbackAddresses(ports[1]);
  answer.serverJY = brokersim::loopbackAddresses(ports[2]);
  answer.serverZX = brokersim::loopbackAddresses(ports[4]);
  answer.serverKH = brokersim::loopbackAddresses(ports[32]);
  answer.serverMr = brokersim::loopbackAddresses({ownPort});
  return answer;
}

// The configuration of one SERVER argument; nothing (with a message printed) when it is bad.
std::optional<brokersim::BrokerConfig> configFor(const std::string& arg) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() < 2 && arg.find(':', from) != std::string::npos) {
    const size_t colon = arg.find(':', from);
    parts.push_back(arg.substr(from, colon - from));
    from = colon + 1;
  }
  parts.push_back(arg.substr(from));
  const auto kind = number<int>(parts[0]);
  std::string script = kind ? (parts.size() > 2 ? parts[2] : "") : arg;
  brokersim::BrokerConfig config;
  if (!script.empty()) {
    std::string error;
    auto loaded = brokersim::ScriptFile::load(script, error);
    if (!loaded) {
      std::fprintf(stderr, "qmx-broker-sim: %s: %s\n", script.c_str(), error.c_str());
      return std::nullopt;
    }
    config = std::move(*loaded);
  }
  if (kind) {
    config.kind = *kind;
    if (parts.size() > 1) {
      auto port = number<uint16_t>(parts[1]);
      if (!port) {
        std::fprintf(stderr, "qmx-broker-sim: bad port in %s\n", arg.c_str());
        return std::nullopt;
      }
      config.port = *port;
    }
  }
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = kDefaultSeconds;
  std::optional<uint16_t> balancerPort;
  std::vector<brokersim::BrokerConfig> configs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds") {
      auto value = i + 1 < argc ? number<long>(argv[++i]) : std::nullopt;
      if (!value || *value < 1 || *value > kLongestSeconds) return usage();
      seconds = *value;
      continue;
    }
    if (arg == "--balancer") {
      balancerPort = i + 1 < argc ? number<uint16_t>(argv[++i]) : std::nullopt;
      if (!balancerPort) return usage();
      continue;
    }
    auto config = configFor(arg);
    if (!config) return 2;
    configs.push_back(std::move(*config));
  }
  if (configs.empty() && !balancerPort) return usage();

  // Signals are taken by sigtimedwait below; blocking them first keeps them away from the
  // servers' threads, which inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  const auto limit = std::chrono::seconds(seconds);
  std::vector<std::unique_ptr<brokersim::BrokerServer>> servers;
  for (auto& config : configs) {
    // The command's own limit bounds every server, whatever its script says.
    config.lifetime = std::min<std::chrono::milliseconds>(config.lifetime, limit);
    config.idleLimit = std::min<std::chrono::milliseconds>(config.idleLimit, limit);
    auto server = brokersim::BrokerServer::start(config);
    if (!server) {
      std::fprintf(stderr, "qmx-broker-sim: cannot start kind %d on port %u\n", config.kind,
                   static_cast<unsigned>(config.port));
      return 1;
    }
    servers.push_back(std::move(server));
  }
  if (balancerPort) {
    brokersim::BrokerConfig config;
    config.kind = 8;
    config.port = *balancerPort;
    config.lifetime = std::min<std::chrono::milliseconds>(config.lifetime, limit);
    config.idleLimit = std::min<std::chrono::milliseconds>(config.idleLimit, limit);
    config.balancer = balancingAnswer(servers, *balancerPort);
    auto balancer = brokersim::BrokerServer::start(config);
    if (!balancer) {
      std::fprintf(stderr, "qmx-broker-sim: cannot start the balancer on port %u\n",
                   static_cast<unsigned>(*balancerPort));
      return 1;
    }
    // Its own port is known only now when it was given as 0.
    balancer->setBalancer(balancingAnswer(servers, balancer->port()));
    servers.push_back(std::move(balancer));
  }
  for (const auto& server : servers)
    std::printf("kind=%d port=%u\n", server->kind(), static_cast<unsigned>(server->port()));
  std::fflush(stdout);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    bool anyRunning = false;
    for (const auto& server : servers) anyRunning = anyRunning || server->running();
    if (!anyRunning) break;
    const timespec step{0, 200'000'000};
    const int got = sigtimedwait(&signals, nullptr, &step);
    if (got == SIGINT || got == SIGTERM) break;
  }
  for (const auto& server : servers) {
    server->stop();
    std::printf("kind=%d port=%u requests=%zu\n", server->kind(), static_cast<unsigned>(server->port()),
                server->requests().size());
  }
  return 0;
}
