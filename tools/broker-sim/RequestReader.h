#pragma once
// RequestReader: cuts the bytes of one connection into request frames and unpacks each into a
// ReceivedRequest (layouts in BrokerFormat.h). It never touches a socket: the connection feeds
// it whatever arrived and takes back the requests that became complete.
//
// Bytes before a marker are dropped (and counted); a frame that announces more than
// kMaxFrameBody bytes stops the reader for good, as nothing after it can be trusted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/broker-sim/BrokerConfig.h"
#include "tools/broker-sim/BrokerKeys.h"
#include "tools/broker-sim/ReceivedRequest.h"

namespace brokersim {

class RequestReader {
 public:
  enum class Error {
    None,
    TooLong,  // a frame announced more than kMaxFrameBody bytes
  };

  // `keys` is copied.
  RequestReader(uint16_t protocol, CipherMode cipher, const BrokerKeys& keys);

  // Appends the bytes and returns every request they complete, in order. Sequence,
  // connection, transport and the expected block are left for the caller to fill in.
  std::vector<ReceivedRequest> feed(std::span<const uint8_t> bytes);

  Error error() const { return error_; }
  // Bytes dropped while looking for a marker.
  size_t discardedBytes() const { return discarded_; }

  // Unpacks one frame; `frame` is the whole frame, marker and length included.
  ReceivedRequest decode(std::vector<uint8_t> frame) const;

 private:
  size_t headerSize() const;
  void decode2013(std::span<const uint8_t> body, ReceivedRequest& out) const;
  void decode2011(std::span<const uint8_t> body, ReceivedRequest& out) const;
  // The opened block; nothing, with the status set, when it is absent or fails its checks.
  std::optional<std::vector<uint8_t>> open(std::span<const uint8_t> sealed, ReceivedRequest& out) const;

  uint16_t protocol_ = 2013;
  CipherMode cipher_ = CipherMode::Framed;
  BrokerKeys keys_;
  std::vector<uint8_t> buffer_;  // received bytes not yet cut into frames
  Error error_ = Error::None;
  size_t discarded_ = 0;
};

}  // namespace brokersim
