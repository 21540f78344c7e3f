#pragma once
// ScriptFile: reads a server's configuration from a JSON script, for the qmx-broker-sim
// command. Every key is optional; an unknown key or a value of the wrong type is an error,
// so a misspelt script does not silently run with defaults.
//
// {
//   "kind": 2, "port": 0, "protocol": 2013, "cipher": "framed" | "plain",
//   "answerHeartbeats": true, "passThrough": "PT", "passThroughRotate": false,
//   "lifetimeSeconds": 600, "idleSeconds": 120, "refusal": "none" | "notListening" | "closeAtOnce",
//   "defaultAnswer": <answer> | null,
//   "answers": { "100": <answer>, ... },
//   "faults": { "oneBytePerWrite": false, "splitAt": [3, 9], "garbageBefore": "xyz",
//               "corruptCheckByte": 0, "closeMidFrame": 12, "neverAnswer": false,
//               "announcePlainBytes": 600,
//               "writeGapMs": 2, "times": 0 },
//   "balancer": { "Server": "", "ServerHQ": "127.0.0.1:7001", "ServerJY": "127.0.0.1:7002&127.0.0.1:7003",
//                 "ServerZX": "", "ServerKH": "", "ServerMr": "127.0.0.1:7000", "BeginDate": "20240102",
//                 "UpdateSign": "1", "UpdateAddr": "http://...", "ErrorMessage": "...",
//                 "errorNo": -1, "refuse": false }   (load-balancing mode, see BrokerConfig.h)
// }
// <answer>: { "fields": [["ErrorNo", "0"], ["Token", "T"]] or {"ErrorNo": "0", ...} (in order),
//             "errorNo": -1, "errorMessage": "...", "action": 100, "compress": false,
//             "delayMs": 0, "wrongRequestKey": false, "silent": false,
//             "unsolicited": [{ "action": 41046, "requestKey": "", "fields": ..., "compress": false }] }
// Field values are texts; numbers are written as their decimal text.

#include <optional>
#include <string>
#include <string_view>

#include "tools/broker-sim/BrokerConfig.h"

namespace brokersim {

class ScriptFile {
 public:
  // The configuration, or nothing with a one-line reason in `error`.
  static std::optional<BrokerConfig> parse(std::string_view json, std::string& error);
  // The same for a file (at most kMaxBytes long).
  static std::optional<BrokerConfig> load(const std::string& path, std::string& error);

  static constexpr size_t kMaxBytes = 4 * 1024 * 1024;
};

}  // namespace brokersim
