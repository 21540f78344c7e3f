#pragma once
// For tests of the binary protocol: keeps the protocol globals (version, cipher mode, short
// heartbeat, log level) for one test and puts them back afterwards, and gives a fixed
// random source so that ciphered bytes are repeatable.

#include <cstdint>

#include "Kestrum/base/qmxCipher.h"

namespace testsupport {

class WireGlobals {
 public:
  // Protocol 2013, framed cipher, short heartbeat off, log level 0.
  WireGlobals();
  ~WireGlobals();
  WireGlobals(const WireGlobals&) = delete;
  WireGlobals& operator=(const WireGlobals&) = delete;

 private:
  int16_t protocol_;
  bool encode_;
  int newHeartBeat_;
  int logLevel_;
};

// A source that yields first, first + 1, ...; every call makes a fresh sequence.
qmxRandomSource fixedRandom(uint32_t first = 0x41);

}  // namespace testsupport
