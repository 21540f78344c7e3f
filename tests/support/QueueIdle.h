#pragma once
// Waits (bounded) until a serial queue has nothing queued or running. A sync() that has
// returned does not mean that: the queue's worker may still be finishing around it.

#include <chrono>
#include <memory>
#include <thread>

#include "platform/core/DispatchQueue.h"

namespace testsupport {

inline bool waitUntilIdle(const std::shared_ptr<platform::DispatchQueue>& queue,
                          std::chrono::steady_clock::duration limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!queue->runNowIfIdle([] {})) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
