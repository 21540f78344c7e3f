#include "Kestrum/qmxSocket/qmxPassThroughTable.h"

qmxPassThroughTable& qmxPassThroughTable::shared() {
  // Never destroyed: data sockets on other threads may still use it while the process ends.
  static qmxPassThroughTable* table = new qmxPassThroughTable();
  return *table;
}

platform::Data qmxPassThroughTable::blockForKind(int kind) const {
  std::lock_guard lock(mutex_);
  const auto it = blocks_.find(kind);
  return it == blocks_.end() ? platform::Data{} : it->second;
}

void qmxPassThroughTable::replace(int kind, std::span<const uint8_t> block) {
  if (block.empty()) return;
  platform::Data copy(block.begin(), block.end());
  std::lock_guard lock(mutex_);
  blocks_[kind] = std::move(copy);
}

void qmxPassThroughTable::clear() {
  std::lock_guard lock(mutex_);
  blocks_.clear();
}
