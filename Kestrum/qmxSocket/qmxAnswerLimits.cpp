/*
 * Maps request keys to size caps under a mutex, with an atomic entry count that lets lookups on an
 * empty table return before locking.
 */
#include "Kestrum/qmxSocket/qmxAnswerLimits.h"

qmxAnswerLimits& qmxAnswerLimits::shared() {
  // Never destroyed: socket queues may still ask it during static destruction.
  static qmxAnswerLimits* table = new qmxAnswerLimits;
  return *table;
}

void qmxAnswerLimits::set(std::string_view requestKey, uint32_t maxPlainBytes) {
  if (requestKey.empty()) return;
  std::lock_guard lock(mutex_);
  limits_.insert_or_assign(std::string(requestKey), maxPlainBytes);
  // Stored under the lock, so concurrent changes cannot leave an older size behind.
  count_.store(limits_.size(), std::memory_order_release);
}

void qmxAnswerLimits::remove(std::string_view requestKey) {
  std::lock_guard lock(mutex_);
  const auto it = limits_.find(requestKey);
  if (it == limits_.end()) return;
  limits_.erase(it);
  count_.store(limits_.size(), std::memory_order_release);
}

std::optional<uint32_t> qmxAnswerLimits::limitFor(std::span<const uint8_t> requestKey) const {
  if (requestKey.empty() || count_.load(std::memory_order_acquire) == 0) return std::nullopt;
  // Borrows the caller's bytes; the map's transparent comparison finds them without building a
  // string.
  const std::string_view key(reinterpret_cast<const char*>(requestKey.data()), requestKey.size());
  std::lock_guard lock(mutex_);
  const auto it = limits_.find(key);
  if (it == limits_.end()) return std::nullopt;
  // A stored 0 is a real limit, unlike nullopt.
  return it->second;
}
