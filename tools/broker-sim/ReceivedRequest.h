#pragma once
// What a simulated server records of every request it read, so tests can assert what reached
// it and how often.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brokersim {

// One field pair in wire order; the value holds the raw bytes (text as UTF-8).
struct Field {
  std::string name;
  std::string value;
  friend bool operator==(const Field&, const Field&) = default;
};
using Fields = std::vector<Field>;

enum class Transport {
  Tcp,       // a frame on a TCP connection
  HttpPost,  // a frame in the body of an HTTP POST
};

// What became of the sealed field block.
enum class BodyStatus {
  Opened,         // checks passed (and inflated when compressed); `fields` holds it
  Absent,         // no sealed block: a short heartbeat or a header-only packet
  CheckFailed,    // the cipher's check bytes did not verify
  InflateFailed,  // opened, but did not inflate to exactly the announced length
  Malformed,      // the header or the field block runs past its end
};

struct ReceivedRequest {
  uint64_t sequence = 0;    // 1-based arrival order on its server
  uint64_t connection = 0;  // 1-based number of the connection it came on
  Transport transport = Transport::Tcp;
  uint16_t protocol = 0;  // 2013 or 2011
  uint16_t action = 0;
  bool shortHeartbeat = false;  // the 8-byte heartbeat form
  std::string requestKey;       // as sent (the "Reqno")
  std::vector<uint8_t> passThrough;
  std::vector<uint8_t> expectedPassThrough;  // the block this server had last handed out
  uint32_t plainLength = 0;                  // announced length before compression, 0 = none
  BodyStatus body = BodyStatus::Absent;
  Fields fields;                                                 // in wire order; under 2011 the values carry no names
  std::vector<uint8_t> raw;                                      // the whole frame, marker included
  std::string httpTarget;                                        // HTTP POST only
  std::vector<std::pair<std::string, std::string>> httpHeaders;  // HTTP POST only, in order

  // Whether it returned the block last handed out. Short heartbeats and 2011 packets carry
  // no block, so they always pass.
  bool passThroughAsExpected() const;
  // The first field of that name, compared without ASCII case.
  std::optional<std::string> field(std::string_view name) const;
  // The first HTTP header of that name, compared without ASCII case.
  std::optional<std::string> httpHeader(std::string_view name) const;
};

}  // namespace brokersim
