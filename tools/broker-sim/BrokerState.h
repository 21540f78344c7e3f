#pragma once
// BrokerState: the script, the faults and the records of one simulated server, shared by its
// network thread (which asks it what to answer) and the test or demo thread (which changes
// the script and reads the records). Every method is thread-safe. It knows no sockets.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "tools/broker-sim/AnswerPlan.h"
#include "tools/broker-sim/AnswerWriter.h"
#include "tools/broker-sim/BrokerConfig.h"
#include "tools/broker-sim/ReceivedRequest.h"
#include "tools/broker-sim/RequestReader.h"

namespace brokersim {

class BrokerState {
 public:
  // Records kept at most: the latest ones. Older requests are dropped from the front and
  // counted, so a long run keeps its memory flat.
  static constexpr size_t kMaxRecords = 10'000;

  using Predicate = std::function<bool(const std::vector<ReceivedRequest>&)>;

  // `keys` are the resolved keys (the config's, or the settings').
  BrokerState(const BrokerConfig& config, const BrokerKeys& keys);
  BrokerState(const BrokerState&) = delete;
  BrokerState& operator=(const BrokerState&) = delete;

  int kind() const { return kind_; }
  uint16_t protocol() const { return protocol_; }
  RequestReader makeReader() const;

  void setAnswer(uint16_t action, ScriptedAnswer answer);
  void setAnswerFrom(uint16_t action, AnswerBuilder builder);
  void removeAnswer(uint16_t action);
  void setDefaultAnswer(std::optional<ScriptedAnswer> answer);
  void setAnswerHeartbeats(bool answer);
  void setPassThrough(PassThrough passThrough);
  void setFaults(Faults faults);
  void setBalancer(std::optional<BalancerAnswer> balancer);

  // Network thread: records the request (its sequence number and expected block filled in
  // here) and decides its answer. A builder runs outside the lock, so it may read the records.
  AnswerPlan take(ReceivedRequest request);
  // Network thread: the frame and the faults that apply to it.
  AnswerPlan planUnsolicited(const UnsolicitedFrame& frame);
  // Network thread: an answer carrying `block` was written in full.
  void handedOut(const std::vector<uint8_t>& block);

  std::vector<ReceivedRequest> requests() const;
  void clearRequests();
  size_t droppedRecords() const;
  // Requests recorded since the last clearRequests, the dropped ones included.
  uint64_t recordedRequests() const;
  // Waits, at most `timeout`, until `count` requests were recorded since the last
  // clearRequests (or the server stopped); true when they were.
  bool waitForRecorded(uint64_t count, std::chrono::milliseconds timeout) const;

  // Paced writes (Faults::pacedPieceBytes): `pieces` more may go out; a connection takes one
  // per piece.
  void allowPieces(size_t pieces);
  bool takePacedPiece();
  std::vector<uint8_t> lastHandedOut() const;
  // Waits, at most `timeout`, until the predicate holds for the records; it is checked at
  // once, at every new record and when the server stops. The result is its last value.
  bool waitUntil(const Predicate& predicate, std::chrono::milliseconds timeout) const;
  // Wakes every waiter (the server stopped).
  void wakeAll() const;
  // Waits at most `timeout` for wakeAll; true when it came.
  bool waitStopped(std::chrono::milliseconds timeout) const;

  // Traffic and connection counters, kept here so every connection can reach them.
  void noteTraffic();
  std::chrono::steady_clock::time_point lastTraffic() const;
  void noteConnection(bool served);
  void noteDiscarded(size_t bytes) { discarded_ += bytes; }
  uint64_t connectionsServed() const { return served_; }
  uint64_t connectionsRefused() const { return refused_; }
  uint64_t discardedBytes() const { return discarded_; }

 private:
  // Caller holds mutex_.
  std::optional<std::vector<uint8_t>> nextBlock();
  AnswerPlan plan(const std::vector<AnswerFrame>& frames, std::chrono::milliseconds delay, bool faultsApply);
  AnswerFrame unsolicitedFrame(const UnsolicitedFrame& frame);
  // One more answer used the faults; the last allowed one puts them away.
  void useFaults();
  std::array<uint8_t, 4> randomHead();

  const int kind_;
  const uint16_t protocol_;
  const CipherMode cipher_;
  const BrokerKeys keys_;
  const AnswerWriter writer_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<uint16_t, ScriptedAnswer> answers_;
  // Shared, so a builder keeps its state across requests and a replaced one finishes the
  // request it is building.
  std::map<uint16_t, std::shared_ptr<AnswerBuilder>> builders_;
  std::optional<ScriptedAnswer> defaultAnswer_;
  std::optional<BalancerAnswer> balancer_;
  bool answerHeartbeats_ = true;
  PassThrough passThrough_;
  uint64_t rotation_ = 0;  // the running number of rotating blocks
  std::vector<uint8_t> lastHandedOut_;
  Faults faults_;
  unsigned faultsLeft_ = 0;  // answers the faults still apply to when faults_.times > 0
  std::deque<ReceivedRequest> records_;
  mutable bool stopped_ = false;  // set once by wakeAll
  uint64_t sequence_ = 0;
  size_t dropped_ = 0;
  std::mt19937 random_{std::random_device{}()};

  std::atomic<int64_t> lastTraffic_{0};  // steady_clock ticks
  std::atomic<size_t> pacedPieces_{0};
  std::atomic<uint64_t> served_{0};
  std::atomic<uint64_t> refused_{0};
  std::atomic<uint64_t> discarded_{0};
};

}  // namespace brokersim
