/*
 * Saves four protocol globals before overwriting them with fixed values, restores them on
 * destruction, and supplies a counting random source.
 */
#include "tests/support/WireGlobals.h"

#include <memory>

#include "Kestrum/base/qmxMoblieBasedef.h"

namespace testsupport {

WireGlobals::WireGlobals()
    : protocol_(g_nqmxProtocol.load()),
      encode_(g_bqmxEncode.load()),
      newHeartBeat_(g_newHeartBeat.load()),
      logLevel_(g_qmxLogLevel.load()) {
  g_nqmxProtocol = 2013;
  g_bqmxEncode = true;
  g_newHeartBeat = 0;
  g_qmxLogLevel = 0;
}

WireGlobals::~WireGlobals() {
  g_nqmxProtocol = protocol_;
  g_bqmxEncode = encode_;
  g_newHeartBeat = newHeartBeat_;
  g_qmxLogLevel = logLevel_;
}

qmxRandomSource fixedRandom(uint32_t first) {
  // Held by shared pointer so that copies of the returned source continue one sequence rather than
  // each restarting at first.
  auto next = std::make_shared<uint32_t>(first);
  return [next]() -> std::optional<uint32_t> { return (*next)++; };
}

}  // namespace testsupport
