#include "platform/security/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool SecureRandom::fill(std::span<uint8_t> out) {
  size_t done = 0;
  // Large requests come back in parts and a signal can interrupt the call; both just retry.
  while (done < out.size()) {
    const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

std::optional<Data> SecureRandom::bytes(size_t count) {
  Data out(count);
  if (!fill(out)) {
    return std::nullopt;
  }
  return out;
}

std::optional<uint32_t> SecureRandom::uint32() {
  uint8_t raw[4];
  if (!fill(raw)) {
    return std::nullopt;
  }
  uint32_t value = 0;
  std::memcpy(&value, raw, sizeof value);
  return value;
}

}  // namespace platform
