/*
 * Turns each received request into a plan for the bytes to answer with, from a script that other
 * threads may change meanwhile. take() records the request, wakes waiting threads, picks the
 * script and passes the frames to plan(), which writes them and applies the faults. Once an answer
 * is out in full, handedOut() stores its block, and later requests are recorded with it as the
 * expected one. Script, faults and records share mutex_, which the private helpers need held;
 * counters and pacing are atomics.
 */
#include "tools/broker-sim/BrokerState.h"

#include <algorithm>
#include <string>

#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {
namespace {

CipherMode resolvedCipher(const BrokerConfig& config) {
  if (config.cipher) return *config.cipher;
  return config.protocol == kProtocol2013 ? CipherMode::Framed : CipherMode::Plain;
}

std::chrono::milliseconds bounded(std::chrono::milliseconds value, std::chrono::milliseconds max) {
  return std::clamp(value, std::chrono::milliseconds(0), max);
}

// The same key with another request number, so the requester does not recognise it.
std::string otherRequestKey(const std::string& key) {
  // Only the second piece changes, so "12=5=x" becomes "12=6=x". The number is widened to 64 bits
  // before the addition, so the int limit cannot overflow.
  std::vector<std::string> pieces = platform::split(key, "=");
  if (key.empty()) return "0=1";
  if (pieces.size() < 2) return key + "=1";
  pieces[1] = std::to_string(static_cast<int64_t>(platform::intValue(pieces[1])) + 1);
  return platform::join(pieces, "=");
}

// The balancer's answer as a script: lists and update fields, or the refusal.
ScriptedAnswer balancingScript(const BalancerAnswer& balancer) {
  ScriptedAnswer out;
  out.errorNo = balancer.errorNo;
  out.errorMessage = balancer.errorMessage;
  if (balancer.refuse) {
    out.action = kBalanceRefusedAction;
    return out;
  }
  const std::pair<const char*, const std::string*> fields[] = {
      {"Server", &balancer.server},         {"ServerHQ", &balancer.serverHQ},     {"ServerJY", &balancer.serverJY},
      {"ServerZX", &balancer.serverZX},     {"ServerKH", &balancer.serverKH},     {"ServerMr", &balancer.serverMr},
      {"BeginDate", &balancer.beginDate},   {"UpdateSign", &balancer.updateSign}, {"UpdateAddr", &balancer.updateAddr},
  };
  for (const auto& [name, value] : fields) {
    if (!value->empty()) out.fields.push_back({name, *value});
  }
  return out;
}

}  // namespace

BrokerState::BrokerState(const BrokerConfig& config, const BrokerKeys& keys)
    : kind_(config.kind),
      protocol_(config.protocol),
      cipher_(resolvedCipher(config)),
      keys_(keys),
      writer_(config.kind, config.protocol, resolvedCipher(config), keys),
      answers_(config.answers),
      defaultAnswer_(config.defaultAnswer),
      balancer_(config.balancer),
      answerHeartbeats_(config.answerHeartbeats),
      passThrough_(config.passThrough) {
  for (const auto& [action, builder] : config.answerFrom) {
    if (builder) builders_[action] = std::make_shared<AnswerBuilder>(builder);
  }
  setFaults(config.faults);
  noteTraffic();
}

RequestReader BrokerState::makeReader() const { return RequestReader(protocol_, cipher_, keys_); }

void BrokerState::setAnswer(uint16_t action, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  // take() looks for a builder before an answer, so a builder left here would hide the new answer.
  builders_.erase(action);
  answers_[action] = std::move(answer);
}

void BrokerState::setAnswerFrom(uint16_t action, AnswerBuilder builder) {
  std::lock_guard lock(mutex_);
  answers_.erase(action);
  if (builder)
    builders_[action] = std::make_shared<AnswerBuilder>(std::move(builder));
  else
    builders_.erase(action);
}

void BrokerState::removeAnswer(uint16_t action) {
  std::lock_guard lock(mutex_);
  builders_.erase(action);
  answers_.erase(action);
}

void BrokerState::setDefaultAnswer(std::optional<ScriptedAnswer> answer) {
  std::lock_guard lock(mutex_);
  defaultAnswer_ = std::move(answer);
}

void BrokerState::setBalancer(std::optional<BalancerAnswer> balancer) {
  std::lock_guard lock(mutex_);
  balancer_ = std::move(balancer);
}

void BrokerState::setAnswerHeartbeats(bool answer) {
  std::lock_guard lock(mutex_);
  answerHeartbeats_ = answer;
}

void BrokerState::setPassThrough(PassThrough passThrough) {
  std::lock_guard lock(mutex_);
  passThrough_ = std::move(passThrough);
}

void BrokerState::setFaults(Faults faults) {
  std::lock_guard lock(mutex_);
  // Read before the move below. Setting the same faults again restarts the count.
  faultsLeft_ = faults.times;
  faults_ = std::move(faults);
}

std::optional<std::vector<uint8_t>> BrokerState::nextBlock() {
  // Clients keep the blocks of 2013 answers only.
  if (passThrough_.block.empty() || protocol_ != kProtocol2013) return std::nullopt;
  std::vector<uint8_t> block = passThrough_.block;
  // With rotate, a block "AB" goes out as "AB1", then "AB2". The number runs across all
  // connections, and setPassThrough does not reset it.
  if (passThrough_.rotate) appendBytes(block, std::to_string(++rotation_));
  return block;
}

void BrokerState::useFaults() {
  // A times of zero sets no limit. With times 2, the first use leaves 1 and the second reaches 0
  // and clears the faults.
  if (faults_.times > 0 && --faultsLeft_ == 0) faults_ = Faults{};
}

AnswerFrame BrokerState::unsolicitedFrame(const UnsolicitedFrame& frame) {
  AnswerFrame out{frame.action, frame.requestKey, {}, frame.fields, frame.compress};
  if (frame.action != kHeartbeatAction) out.passThrough = nextBlock().value_or(std::vector<uint8_t>{});
  return out;
}

std::array<uint8_t, 4> BrokerState::randomHead() {
  std::uniform_int_distribution<int> byte(1, 255);
  std::array<uint8_t, 4> head{};
  for (uint8_t& h : head) h = static_cast<uint8_t>(byte(random_));
  return head;
}

// Joins all frames into one write. Garbage and altered bytes go to every frame, but the use count
// belongs to the plan: an answer with two extra frames uses the faults once.
AnswerPlan BrokerState::plan(const std::vector<AnswerFrame>& frames, std::chrono::milliseconds delay,
                             bool faultsApply) {
  AnswerPlan out;
  out.kind = AnswerPlan::Kind::Write;
  out.delay = bounded(delay, kMaxDelay);
  for (const AnswerFrame& frame : frames) {
    if (faultsApply) out.bytes.insert(out.bytes.end(), faults_.garbageBefore.begin(), faults_.garbageBefore.end());
    std::vector<uint8_t> bytes =
        writer_.write(frame, randomHead(), faultsApply ? faults_.corruptCheckByte : std::nullopt);
    if (faultsApply && faults_.announcePlainBytes && protocol_ == kProtocol2013) {
      // marker, N, action, 2 bytes, R, key, L, block, then P
      const size_t keyLengthAt = kMarker2013.size() + kLengthBytes + 4;
      if (bytes.size() >= keyLengthAt + 2) {
        // Two parts vary in length, so the offset is walked: with a 3-byte key, L sits 5 bytes
        // after the key's length, and P follows the block. The size checks keep each step inside
        // the frame.
        const size_t blockLengthAt = keyLengthAt + 2 + readU16(bytes.data() + keyLengthAt);
        if (bytes.size() >= blockLengthAt + 2) {
          const size_t plainAt = blockLengthAt + 2 + readU16(bytes.data() + blockLengthAt);
          if (bytes.size() >= plainAt + kLengthBytes) putU32(bytes.data() + plainAt, *faults_.announcePlainBytes);
        }
      }
    }
    // Overwritten once the frame is complete, so only the announced length changes and the real
    // bytes stay as written.
    if (faultsApply && faults_.announceBodyBytes) {
      const size_t markerBytes = protocol_ == kProtocol2011 && kind_ == 0 ? kMarker2003Text.size() : kMarker2013.size();
      if (bytes.size() >= markerBytes + kLengthBytes) putU32(bytes.data() + markerBytes, *faults_.announceBodyBytes);
    }
    out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
    // An answer without a block leaves the client's last one in place.
    if (!frame.passThrough.empty()) out.handsOut = frame.passThrough;
  }
  if (faultsApply) {
    out.oneBytePerWrite = faults_.oneBytePerWrite;
    out.splitAt = faults_.splitAt;
    out.closeAfter = faults_.closeMidFrame;
    out.writeGap = bounded(faults_.writeGap, kMaxWriteGap);
    out.pacedPieceBytes = faults_.pacedPieceBytes;
    // Comes last because it may clear faults_, which the lines above still read.
    useFaults();
  }
  return out;
}

AnswerPlan BrokerState::take(ReceivedRequest request) {
  std::unique_lock lock(mutex_);
  request.sequence = ++sequence_;
  // The block as of now: an answer still being written does not count until handedOut() reports
  // it.
  request.expectedPassThrough = lastHandedOut_;
  const uint16_t action = request.action;
  const std::string key = request.requestKey;
  std::shared_ptr<AnswerBuilder> builder;
  // With a balancer set, the balancing action is the balancer's, so a builder for it is passed
  // over. The shared pointer keeps the builder alive if another thread replaces it.
  if (auto it = builders_.find(action); it != builders_.end() && !(balancer_ && action == kBalanceAction))
    builder = it->second;
  std::optional<ReceivedRequest> asked;
  if (builder) asked = request;
  // A request whose fields cannot be read is not answered, as a real server would refuse it;
  // answering from the clear header alone would let a sealing fault in the client pass.
  const bool readable = request.body == BodyStatus::Opened || request.body == BodyStatus::Absent;
  records_.push_back(std::move(request));
  if (records_.size() > kMaxRecords) {
    records_.pop_front();
    ++dropped_;
  }
  changed_.notify_all();
  if (!readable) return {};

  const bool heartbeat = action == kHeartbeatAction;
  // Heartbeats neither suffer the faults nor use up their count.
  const bool faultsApply = !heartbeat && faults_.any();
  // Stands before the script lookup, so even an action without an answer is held, and each held
  // request uses the count.
  if (faultsApply && faults_.neverAnswer) {
    useFaults();
    AnswerPlan hold;
    hold.kind = AnswerPlan::Kind::Hold;
    return hold;
  }

  std::optional<ScriptedAnswer> script;
  if (balancer_ && action == kBalanceAction) {
    script = balancingScript(*balancer_);
  } else if (builder) {
    // The mutex is not recursive, so a builder that reads the records would deadlock under it.
    // Setters may run in this gap, so no iterator into the script maps may be kept across it.
    lock.unlock();
    try {
      script = (*builder)(*asked);
    } catch (...) {
      // A server whose handler failed answers nothing; the client's time-out tells.
    }
    lock.lock();
  } else if (auto it = answers_.find(action); it != answers_.end()) {
    script = it->second;
  } else if (heartbeat) {
    // Reached only when the heartbeat action has no script of its own; heartbeats never fall back
    // to defaultAnswer_.
    script = answerHeartbeats_ ? std::optional(ScriptedAnswer::withFields({{"ErrorNo", "0"}})) : std::nullopt;
  } else {
    script = defaultAnswer_;
  }
  // A silent script returns before plan() and so leaves the fault count untouched.
  if (!script || script->silent) return {};

  std::vector<AnswerFrame> frames;
  // Extra frames go out first and take their blocks first: with rotation_ at 0 and two extras that
  // carry blocks, they get 1 and 2 and the answer gets 3, which the plan then hands out.
  for (const UnsolicitedFrame& extra : script->unsolicited) frames.push_back(unsolicitedFrame(extra));
  AnswerFrame answer;
  answer.action = script->action.value_or(action);
  answer.requestKey = script->wrongRequestKey ? otherRequestKey(key) : key;
  // A heartbeat answer's block is ignored by the client, so none is handed out with it.
  if (answer.action != kHeartbeatAction) answer.passThrough = nextBlock().value_or(std::vector<uint8_t>{});
  if (script->errorNo) answer.fields.push_back({"ErrorNo", std::to_string(*script->errorNo)});
  if (!script->errorMessage.empty()) answer.fields.push_back({"ErrorMessage", script->errorMessage});
  answer.fields.insert(answer.fields.end(), script->fields.begin(), script->fields.end());
  answer.compress = script->compress;
  frames.push_back(std::move(answer));
  return plan(frames, script->delay, faultsApply);
}

AnswerPlan BrokerState::planUnsolicited(const UnsolicitedFrame& frame) {
  std::lock_guard lock(mutex_);
  // While neverAnswer is set, the frame goes out with no faults at all and uses none of the count.
  return plan({unsolicitedFrame(frame)}, std::chrono::milliseconds(0), faults_.any() && !faults_.neverAnswer);
}

void BrokerState::handedOut(const std::vector<uint8_t>& block) {
  std::lock_guard lock(mutex_);
  lastHandedOut_ = block;
}

std::vector<ReceivedRequest> BrokerState::requests() const {
  std::lock_guard lock(mutex_);
  return {records_.begin(), records_.end()};
}

uint64_t BrokerState::recordedRequests() const {
  std::lock_guard lock(mutex_);
  // After 10,005 requests since the last clear, 10,000 kept and 5 dropped give 10,005.
  return records_.size() + dropped_;
}

bool BrokerState::waitForRecorded(uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  const auto recorded = [&] { return records_.size() + dropped_ >= count; };
  changed_.wait_for(lock, timeout, [&] { return stopped_ || recorded(); });
  return recorded();
}

void BrokerState::allowPieces(size_t pieces) { pacedPieces_ += pieces; }

bool BrokerState::takePacedPiece() {
  size_t left = pacedPieces_.load();
  // A failed exchange reloads left, so of two connections racing for the last piece one turns 1
  // into 0 and the other sees 0. After a success left still holds the old value, which is above
  // zero.
  while (left > 0 && !pacedPieces_.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

void BrokerState::clearRequests() {
  std::lock_guard lock(mutex_);
  records_.clear();
  // sequence_ keeps running, so sequence numbers stay unique across a clear.
  dropped_ = 0;
}

size_t BrokerState::droppedRecords() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::vector<uint8_t> BrokerState::lastHandedOut() const {
  std::lock_guard lock(mutex_);
  return lastHandedOut_;
}

bool BrokerState::waitUntil(const Predicate& predicate, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  const auto holds = [&] { return predicate(std::vector<ReceivedRequest>(records_.begin(), records_.end())); };
  changed_.wait_for(lock, timeout, [&] { return stopped_ || holds(); });
  return holds();
}

void BrokerState::wakeAll() const {
  {
    // Set under the lock, so a waiter cannot test stopped_ and then miss the notification. It
    // stays true, so later waits return at once.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

bool BrokerState::waitStopped(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return stopped_; });
}

void BrokerState::noteTraffic() { lastTraffic_ = std::chrono::steady_clock::now().time_since_epoch().count(); }

std::chrono::steady_clock::time_point BrokerState::lastTraffic() const {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastTraffic_.load()));
}

void BrokerState::noteConnection(bool served) {
  ++(served ? served_ : refused_);
  noteTraffic();
}

}  // namespace brokersim
