#include "Kestrum/base/qmxSession.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>

#include "Kestrum/base/qmxAppStrings.h"

namespace {

// The highest index whose kind is still a positive int.
constexpr int kMaxBitIndex = 30;

int readSessionMaxIndex() {
  const int maxIndex = qmxAppStringInt("qmxappserver", "qmxserver_maxnum", 6);
  // The load-balancing server (index 3) needs index 4 reachable.
  if (qmxAppStringInt("qmxappserver", "qmxserver_3", 0) > 0 && maxIndex <= 3) return 4;
  return maxIndex;
}

}  // namespace

int qmxSessionMaxIndex() {
  // Asked for at every page request: kept while the tables stay as they were read.
  static std::mutex mutex;
  static uint64_t keptGeneration = 0;
  static int kept = 0;
  const uint64_t generation = qmxAppStringsGeneration();
  {
    std::lock_guard lock(mutex);
    if (keptGeneration == generation) return kept;
  }
  // A table that is not found may turn up without the generation moving: read each time.
  if (!qmxAppStringBundle("qmxappserver")) return readSessionMaxIndex();
  const int maxIndex = readSessionMaxIndex();
  std::lock_guard lock(mutex);
  keptGeneration = generation;
  kept = maxIndex;
  return maxIndex;
}

int qmxIndexOfSession(int kind) {
  if (kind < 1) return -1;
  return std::bit_width(static_cast<unsigned>(kind)) - 1;
}

int qmxSessionOfIndex(int index) {
  if (index < 0) index = qmxAppStringInt("qmxappserver", "qmxserver_httpReqLinkType", 2);
  index = std::min(index, qmxSessionMaxIndex());
  // A misconfigured table (negative or huge numbers) must still give a single-bit kind.
  index = std::clamp(index, 0, kMaxBitIndex);
  return 1 << index;
}

std::string qmxSessionKey(int kind) {
  if (kind < 1) kind = qmxSessionOfIndex(-1);
  return "qmxsession_" + std::to_string(kind);
}
