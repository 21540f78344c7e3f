#pragma once
// AnswerWriter: packs one answer frame as a server writes it (layouts in BrokerFormat.h):
// marker, length, clear header echoing the request key, the pass-through block, and the
// field block, deflated on request and sealed by the packet cipher.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/broker-sim/BrokerConfig.h"
#include "tools/broker-sim/BrokerKeys.h"
#include "tools/broker-sim/ReceivedRequest.h"

namespace brokersim {

struct AnswerFrame {
  uint16_t action = 0;
  std::string requestKey;
  std::vector<uint8_t> passThrough;  // ignored under 2011, whose clients keep none
  Fields fields;
  bool compress = false;
};

class AnswerWriter {
 public:
  // `kind` 0 marks a non-exchange link, whose 2011 answers carry the text marker "2003".
  // `keys` is copied.
  AnswerWriter(int kind, uint16_t protocol, CipherMode cipher, const BrokerKeys& keys);

  // The whole frame; empty when the keys are not valid(), as a frame sealed with them is
  // one no client can open. `head` are the framed mode's four random bytes (1..255).
  // `corruptCheckByte` (0..2: K0..K2, 3..5: R0..R2) inverts that byte after sealing; in plain
  // mode, which has no check bytes, it changes nothing.
  std::vector<uint8_t> write(const AnswerFrame& frame, const std::array<uint8_t, 4>& head,
                             std::optional<unsigned> corruptCheckByte = std::nullopt) const;

  // The field block of the fields, unsealed.
  static std::vector<uint8_t> fieldBlock(const Fields& fields);

 private:
  std::vector<uint8_t> seal(const std::vector<uint8_t>& plain, const std::array<uint8_t, 4>& head,
                            std::optional<unsigned> corruptCheckByte) const;

  int kind_ = 2;
  uint16_t protocol_ = 2013;
  CipherMode cipher_ = CipherMode::Framed;
  BrokerKeys keys_;
};

}  // namespace brokersim
