#pragma once
// Counts the heap that operator new holds: the bytes live now and the most live since the
// last reset. Include it in exactly one file of a benchmark program: it replaces the
// program's global operator new and delete.

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace qmxCountedHeap {

inline std::atomic<size_t> g_live{0};
inline std::atomic<size_t> g_peak{0};

inline size_t live() { return g_live.load(); }
inline size_t peak() { return g_peak.load(); }
// The peak starts again from what is live now.
inline void resetPeak() { g_peak = g_live.load(); }

inline void* counted(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const size_t live = g_live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}

inline void uncounted(void* p) {
  if (!p) return;
  g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace qmxCountedHeap

void* operator new(size_t n) { return qmxCountedHeap::counted(n); }
void* operator new[](size_t n) { return qmxCountedHeap::counted(n); }
void operator delete(void* p) noexcept { qmxCountedHeap::uncounted(p); }
void operator delete[](void* p) noexcept { qmxCountedHeap::uncounted(p); }
void operator delete(void* p, size_t) noexcept { qmxCountedHeap::uncounted(p); }
void operator delete[](void* p, size_t) noexcept { qmxCountedHeap::uncounted(p); }
