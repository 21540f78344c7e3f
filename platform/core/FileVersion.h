#pragma once
// FileVersion: one version of a file as stat() tells it, so that what was made from a
// file's bytes can be kept and used again while the file provably still holds them.
//
// Any change of a file's contents gives it a new change time (a replacement by rename
// gives a new file, whose change time is that of its writing). File-system clocks move in
// steps (a few milliseconds, a whole second or two on some file systems), so two changes
// close together may show the same times: a version counts as telling its contents apart
// only once its times lie kSettleNanoseconds before the moment its reader began to read.
// A reader keeps what it read only for such a settled version, and every later change
// then shows as a different version.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileVersion {
  // Longer than the coarsest time step of the file systems we run on.
  static constexpr int64_t kSettleNanoseconds = 2'100'000'000;

  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;  // modification time, nanoseconds since 1970
  int64_t changedNs = 0;   // change time (contents, name or mode)

  // The version of the regular file at `path` (links followed); nothing when there is
  // none or it is not a regular file. `exists` (when given) tells whether anything is there.
  static std::optional<FileVersion> of(const std::string& path, bool* exists = nullptr);
  // The system's wall time, nanoseconds since 1970: take it before looking at the file.
  static int64_t wallNowNs();

  // True when a reader who began at `readStartNs` may keep what it read of this version.
  bool settledAt(int64_t readStartNs) const;

  bool operator==(const FileVersion&) const = default;
};

}  // namespace platform
