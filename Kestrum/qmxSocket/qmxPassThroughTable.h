#pragma once
// The pass-through table: for each server kind, the last pass-through block an answer of
// that kind carried; every later request of the kind sends it back in its header. One
// process-wide table (shared()), made at first use and kept for the life of the process,
// so it survives reconnections and freed channels. Every read and replacement holds one
// lock shared by all data sockets. Tests may make tables of their own.

#include <map>
#include <utility>
#include <mutex>
#include <span>

#include "platform/core/Value.h"

class qmxPassThroughTable {
 public:
  qmxPassThroughTable() = default;
  qmxPassThroughTable(const qmxPassThroughTable&) = delete;
  qmxPassThroughTable& operator=(const qmxPassThroughTable&) = delete;

  static qmxPassThroughTable& shared();

  // A copy of the kind's block; empty when none was received.
  platform::Data blockForKind(int kind) const;
  // Replaces the kind's block; an empty block keeps the previous one (an answer without a
  // block does not clear it).
  void replace(int kind, std::span<const uint8_t> block);
  // Forgets every block (tests).
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<int, platform::Data> blocks_;  // guarded by mutex_
};
