#include "Kestrum/qmxSocket/qmxSendTag.h"

int64_t qmxSendTag::advance() {
  int64_t current = sendtag_.load();
  int64_t next = 0;
  do {
    // Unsigned arithmetic: the wrap at the top of the range is defined, then mapped to 1.
    next = static_cast<int64_t>(static_cast<uint64_t>(current) + 1);
    if (next < 1) next = 1;
  } while (!sendtag_.compare_exchange_weak(current, next));
  return next;
}
