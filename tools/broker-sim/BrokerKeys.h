#pragma once
// The key material of the simulated servers. The client seals requests with its sending key
// and positions and opens answers with its receiving ones, so a server opens requests with
// the sending settings and seals answers with the receiving settings; the four check masks
// serve both directions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace brokersim {

struct FramedKey {
  std::array<uint8_t, 32> digits{};    // the 32 decimal digit characters
  std::array<uint8_t, 4> positions{};  // where H0..H3 go in the working key, distinct, 0..31
  std::array<uint8_t, 4> masks{};      // M1..M4
};

struct BrokerKeys {
  FramedKey requests;         // opens requests (the client's sending settings)
  FramedKey answers;          // seals answers (the client's receiving settings)
  std::string plainRequests;  // 8 digits, plain mode, opens requests
  std::string plainAnswers;   // 8 digits, plain mode, seals answers

  // The configured values of the client's key settings; nothing when one is malformed, as a
  // guessed key would only produce frames the client refuses.
  static std::optional<BrokerKeys> fromSettings();
  // Digits where digits belong, positions distinct and inside the key.
  bool valid() const;
};

}  // namespace brokersim
