// qmx-broker-sim: runs simulated broker servers on 127.0.0.1 until a time limit or SIGINT.
//
//   qmx-broker-sim [--seconds N] SERVER...
//   SERVER: KIND[:PORT[:SCRIPT]]   a kind (2 trading, 1 quotes, ...), a port (0: any) and a
//                                  JSON script (see ScriptFile.h)
//           SCRIPT                 kind and port taken from the script
//
// Prints one line "kind=K port=P" per server once all listen, and at the end one line
// "kind=K port=P requests=N" per server.

#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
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
  std::fprintf(stderr, "usage: qmx-broker-sim [--seconds N] KIND[:PORT[:SCRIPT]] | SCRIPT ...\n");
  return 2;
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
  std::vector<brokersim::BrokerConfig> configs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds") {
      auto value = i + 1 < argc ? number<long>(argv[++i]) : std::nullopt;
      if (!value || *value < 1 || *value > kLongestSeconds) return usage();
      seconds = *value;
      continue;
    }
    auto config = configFor(arg);
    if (!config) return 2;
    configs.push_back(std::move(*config));
  }
  if (configs.empty()) return usage();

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
