/*
 * Fills a version from a single stat() call, so its fields describe one moment, and compares its
 * times with a reader's start to decide whether it may be kept.
 */
#include "platform/core/FileVersion.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>

namespace platform {

namespace {

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::optional<FileVersion> FileVersion::of(const std::string& path, bool* exists) {
  struct stat st {};
  const bool found = !path.empty() && ::stat(path.c_str(), &st) == 0;
  // Set before the file-type check, so a folder reports true here yet gives no version.
  if (exists) *exists = found;
  if (!found || !S_ISREG(st.st_mode)) return std::nullopt;
  FileVersion version;
  version.device = static_cast<uint64_t>(st.st_dev);
  version.inode = static_cast<uint64_t>(st.st_ino);
  version.size = static_cast<uint64_t>(st.st_size);
  version.modifiedNs = nanoseconds(st.st_mtim);
  version.changedNs = nanoseconds(st.st_ctim);
  return version;
}

int64_t FileVersion::wallNowNs() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

bool FileVersion::settledAt(int64_t readStartNs) const {
  // The later time decides: for a read starting at 10.0 s, a change at 7.9 s is settled, one at
  // 8.0 s is not.
  return std::max(modifiedNs, changedNs) <= readStartNs - kSettleNanoseconds;
}

}  // namespace platform
