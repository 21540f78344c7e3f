#pragma once
// BrokerServer: one simulated broker server of one kind, listening on 127.0.0.1 only. It
// answers requests from a script (BrokerConfig), records every request it read, and commits
// the configured faults. Its network runs on a thread of its own in real time (independent of
// the client's clock), and it stops by itself after its lifetime or idle limit, at stop() and
// in its destructor. It keeps the last BrokerState::kMaxRecords requests it read. Every
// method may be called from any thread.
//
// Typical test use:
//   BrokerConfig config;
//   config.answers[100] = ScriptedAnswer{.fields = {{"ErrorNo", "0"}, {"Token", "T"}}};
//   auto server = BrokerServer::start(config);       // nullptr when it cannot listen
//   ... point the client at 127.0.0.1:server->port() ...
//   ASSERT_TRUE(server->waitForRequests(1, std::chrono::seconds(5)));

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tools/broker-sim/BrokerConfig.h"
#include "tools/broker-sim/ReceivedRequest.h"

namespace brokersim {

class BrokerServer {
 public:
  // Connections served at once; more are closed as soon as they are accepted.
  static constexpr size_t kMaxConnections = 64;

  struct Stats {
    uint64_t connectionsServed = 0;   // accepted and read from
    uint64_t connectionsRefused = 0;  // accepted and closed at once (refusal or the cap)
    uint64_t discardedBytes = 0;      // bytes dropped before a frame marker
    size_t droppedRecords = 0;        // older requests no longer kept (the record cap)
  };

  // Listens and starts the network thread. Nothing when the protocol is neither 2013 nor
  // 2011, the key settings are malformed (and the config brings no keys), or the port cannot
  // be bound.
  static std::unique_ptr<BrokerServer> start(BrokerConfig config);

  BrokerServer(const BrokerServer&) = delete;
  BrokerServer& operator=(const BrokerServer&) = delete;
  ~BrokerServer();

  uint16_t port() const;
  int kind() const;
  // False once it stopped, by stop() or by its own limits.
  bool running() const;
  // Closes the listener and every connection and ends the network thread. Idempotent.
  void stop();
  // Waits at most `timeout` until it stopped (by its own limits or stop()); true when it did.
  bool waitForStop(std::chrono::milliseconds timeout) const;

  // Script changes take effect for requests read afterwards. An action is answered one way:
  // setAnswer replaces a builder of the action, setAnswerFrom a scripted answer, and
  // removeAnswer drops either.
  void setAnswer(uint16_t action, ScriptedAnswer answer);
  void setAnswerFrom(uint16_t action, AnswerBuilder builder);
  void removeAnswer(uint16_t action);
  void setDefaultAnswer(std::optional<ScriptedAnswer> answer);
  void setAnswerHeartbeats(bool answer);
  void setPassThrough(PassThrough passThrough);
  void setFaults(Faults faults);
  // Load-balancing mode on (an answer) or off (nothing); see BrokerConfig::balancer.
  void setBalancer(std::optional<BalancerAnswer> balancer);
  // Takes effect before it returns (on a running server): a connect made afterwards sees it.
  void setRefusal(Refusal refusal);

  // Writes the frame to every open TCP connection (HTTP has no room for it).
  void sendUnsolicited(const UnsolicitedFrame& frame);
  // Paced answers (Faults::pacedPieceBytes): lets `pieces` more pieces go out, in order.
  void allowPieces(size_t pieces);

  std::vector<ReceivedRequest> requests() const;
  // The recorded requests of one action.
  std::vector<ReceivedRequest> requests(uint16_t action) const;
  void clearRequests();
  // Waits at most `timeout` until `count` requests were recorded in all (since the last
  // clearRequests, those dropped as older than the kept ones included); true when they were.
  bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  // Waits at most `timeout` until the predicate holds for the records (it runs under the
  // records' lock: it must not call back into the server).
  bool waitUntil(const std::function<bool(const std::vector<ReceivedRequest>&)>& predicate,
                 std::chrono::milliseconds timeout) const;
  // The pass-through block of the last answer written in full (empty before any).
  std::vector<uint8_t> lastHandedOutPassThrough() const;
  Stats stats() const;

 private:
  struct Impl;
  explicit BrokerServer(std::shared_ptr<Impl> impl);

  std::shared_ptr<Impl> impl_;
};

}  // namespace brokersim
