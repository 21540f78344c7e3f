#pragma once
// How one simulated server behaves: its kind and protocol, the script of answers per action,
// the pass-through blocks it hands out and the faults it commits. Every part can also be
// changed while it runs (BrokerServer's setters).
//
// A load balancer is a server of kind 8 with `balancer` set: it answers the balancing request
// (action 2) with server lists pointing at other instances, for example
//   auto trading = BrokerServer::start({.kind = 2});
//   BrokerConfig balancer{.kind = 8};
//   balancer.balancer = BalancerAnswer{.serverJY = loopbackAddresses({trading->port()})};
//   auto lb = BrokerServer::start(balancer);   // client: "qmxserver_3" = 1, list_3 = its address

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/broker-sim/BrokerKeys.h"
#include "tools/broker-sim/ReceivedRequest.h"

namespace brokersim {

// Longest scripted delay and pause between split writes; longer values are cut to these so a
// script cannot hold a test for long.
inline constexpr std::chrono::milliseconds kMaxDelay{30'000};
inline constexpr std::chrono::milliseconds kMaxWriteGap{1'000};

// A frame nobody asked for.
struct UnsolicitedFrame {
  uint16_t action = 0;
  std::string requestKey;  // empty: R = 0
  Fields fields;
  bool compress = false;
};

// The answer to one action.
struct ScriptedAnswer {
  Fields fields;                              // in this order, after "ErrorNo" and "ErrorMessage"
  std::optional<int64_t> errorNo;             // written first as "ErrorNo"
  std::string errorMessage;                   // written after it as "ErrorMessage" when not empty
  std::optional<uint16_t> action;             // the answer's action; the request's when not set
  bool compress = false;                      // deflate the field block and announce its plain length
  std::chrono::milliseconds delay{0};         // on a real-time timer, at most kMaxDelay
  bool wrongRequestKey = false;               // echo the key with another request number
  bool silent = false;                        // record the request, write nothing
  std::vector<UnsolicitedFrame> unsolicited;  // written just before the answer

  // An answer of these fields and nothing else.
  static ScriptedAnswer withFields(Fields fields) {
    ScriptedAnswer answer;
    answer.fields = std::move(fields);
    return answer;
  }
};

// An answer made from the request it answers (its fields, key, connection), for actions whose
// answer depends on what was asked. It runs on the server's network thread, one request at a
// time, and the same object serves every request of its action, so it may keep state (a running
// number) in its captures. It may read the server's records but must not wait on the server.
// Every part of the answer it returns applies as in a script (delay, silence, compression).
using AnswerBuilder = std::function<ScriptedAnswer(const ReceivedRequest&)>;

// The pass-through block put in every answer of an action other than the heartbeat.
struct PassThrough {
  std::vector<uint8_t> block;  // empty: answers carry none (L = 0)
  bool rotate = false;         // each answer hands out block + a running decimal number
};

// Misbehaviour on the wire. It applies to answers of actions other than the heartbeat and to
// unsolicited frames; heartbeat answers are always written cleanly, so the first heartbeat
// of a connection does not use up `times`.
struct Faults {
  bool oneBytePerWrite = false;
  std::vector<size_t> splitAt;               // end a write at these offsets of an answer's bytes
  std::vector<uint8_t> garbageBefore;        // written before every frame
  std::optional<unsigned> corruptCheckByte;  // 0..2: K0..K2, 3..5: R0..R2; that byte is inverted
  std::optional<size_t> closeMidFrame;       // close after this many bytes of the answer's frames
  bool neverAnswer = false;                  // read and record, never write
  // The answer frame's length field announces this many body bytes instead of its own: the
  // frame never ends (a peer that stops inside a frame; what it writes later lands in it).
  std::optional<uint32_t> announceBodyBytes;
  // A 2013 answer's clear header announces this plain length P instead of its own (0 for an
  // uncompressed body): a body that then inflates to more or less than it says.
  std::optional<uint32_t> announcePlainBytes;
  // Pieces of this many bytes, each written only once the test allowed one more
  // (BrokerServer::allowPieces): the dribble rate follows the test's own clock.
  size_t pacedPieceBytes = 0;
  std::chrono::milliseconds writeGap{2};     // pause between the pieces of a split write
  unsigned times = 0;                        // answers the faults apply to; 0: every answer

  bool any() const {
    return oneBytePerWrite || !splitAt.empty() || !garbageBefore.empty() || corruptCheckByte || closeMidFrame ||
           neverAnswer || announceBodyBytes || announcePlainBytes || pacedPieceBytes > 0;
  }
};

enum class Refusal {
  None,          // accept and serve
  NotListening,  // the listener is closed: connecting is refused
  CloseAtOnce,   // accept, then close without reading a byte
};

enum class CipherMode { Framed, Plain };

inline constexpr uint16_t kBalanceAction = 2;             // the client's balancing request
inline constexpr uint16_t kBalanceRefusedAction = 25026;  // "no lists for you": the client takes nothing

// The balancer's answer to action 2: "ErrorNo" always (a client reads no answer without any
// field), then each text, when it is not empty, as the field named in quotes: "ErrorMessage"
// first, then the others in this order.
// Server lists are groups separated by "|" of addresses ("host:port") separated by "&".
struct BalancerAnswer {
  std::string server;        // "Server": the lists of every kind but load balancing
  std::string serverHQ;      // "ServerHQ": quotes (kind 1)
  std::string serverJY;      // "ServerJY": trading (kind 2)
  std::string serverZX;      // "ServerZX": news (kind 4)
  std::string serverKH;      // "ServerKH": account opening (kind 32)
  std::string serverMr;      // "ServerMr": the next load-balancing list ("&" between addresses)
  std::string beginDate;     // "BeginDate", a decimal number such as "20240102"
  std::string updateSign;    // "UpdateSign"
  std::string updateAddr;    // "UpdateAddr": the client announces an update when not empty
  std::string errorMessage;  // "ErrorMessage": the update's tips
  int64_t errorNo = 0;             // "ErrorNo"; below 0 the client takes nothing
  bool refuse = false;             // answer action 25026 (ErrorNo and ErrorMessage only) instead
};

// "127.0.0.1:<port>" for each port, joined by "&": one group of a server list.
inline std::string loopbackAddresses(const std::vector<uint16_t>& ports) {
  std::string out;
  for (uint16_t port : ports) {
    if (!out.empty()) out += '&';
    out += "127.0.0.1:";
    out += std::to_string(port);
  }
  return out;
}

struct BrokerConfig {
  int kind = 2;       // the server kind; 0 marks a non-exchange link
  uint16_t port = 0;  // on 127.0.0.1; 0: a free port
  uint16_t protocol = 2013;
  std::optional<CipherMode> cipher;  // not set: framed under 2013, plain under 2011
  std::optional<BrokerKeys> keys;    // not set: the client's key settings, read at start
  bool answerHeartbeats = true;      // answer action 46 with action 46
  PassThrough passThrough;
  std::map<uint16_t, ScriptedAnswer> answers;
  // Actions answered by code; a builder wins over a scripted answer of the same action. A
  // builder that throws leaves its request unanswered.
  std::map<uint16_t, AnswerBuilder> answerFrom;
  // The answer to an action the script does not name; nothing: such requests go unanswered.
  std::optional<ScriptedAnswer> defaultAnswer = ScriptedAnswer::withFields({{"ErrorNo", "0"}});
  Faults faults;
  Refusal refusal = Refusal::None;
  // Set: load-balancing mode; action 2 is answered from it instead of the script.
  std::optional<BalancerAnswer> balancer;
  // The server stops by itself after this long, or after this long without any traffic.
  std::chrono::milliseconds lifetime{std::chrono::minutes(10)};
  std::chrono::milliseconds idleLimit{std::chrono::minutes(2)};
};

}  // namespace brokersim
