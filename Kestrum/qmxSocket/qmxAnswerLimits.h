#pragma once
// The answer limits: for a request whose answer is read only up to some size (a page's
// request, whose reply has a cap), the largest plain answer body worth unpacking, by the
// request key sent. The unpacking looks the key of every compressed answer up here before
// inflating it, so an answer that could only end in an error is never inflated in full.
// One process-wide table (shared()); every read and change holds its lock. Tests may make
// tables of their own.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class qmxAnswerLimits {
 public:
  qmxAnswerLimits() = default;
  qmxAnswerLimits(const qmxAnswerLimits&) = delete;
  qmxAnswerLimits& operator=(const qmxAnswerLimits&) = delete;

  static qmxAnswerLimits& shared();

  // Sets the limit of the request key (an empty key is ignored); a later set replaces it.
  void set(std::string_view requestKey, uint32_t maxPlainBytes);
  // Forgets the key's limit.
  void remove(std::string_view requestKey);
  // The limit of the key the answer's clear header carries; nothing when none is set.
  std::optional<uint32_t> limitFor(std::span<const uint8_t> requestKey) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, uint32_t, std::less<>> limits_;  // guarded by mutex_
  std::atomic<size_t> count_{0};  // limits_.size(): most answers need not take the lock
};
