#pragma once
// File helpers the platform layer shares: whole-file reads with a size cap, atomic
// writes, and private folders and files for what the system writes for itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {

class FileUtil {
 public:
  FileUtil() = delete;

  // The whole file; nothing when it cannot be read, is not a regular file or is
  // larger than maxBytes (refused before reading).
  static std::optional<Data> readFile(const std::string& path, size_t maxBytes);
  static std::optional<std::string> readTextFile(const std::string& path, size_t maxBytes);

  // Writes into a new temporary file in the target's folder, flushes it to disk
  // (fsync), renames it over the target and flushes the folder. On any failure the
  // temporary file is removed and the target is left as it was. `mode` is the new
  // file's permission bits (an existing target's bits are not carried over); files
  // the system writes for itself are private by default.
  static bool writeAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode = 0600);
  static bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);

  // Creates the folder and any missing parents with mode 0700 (an existing folder
  // keeps its mode). True when the folder exists afterwards.
  static bool createPrivateFolder(const std::string& path);
  // Creates the file empty with mode 0600 when it does not exist; an existing file is
  // left unchanged. True when a regular file exists afterwards.
  static bool createPrivateFile(const std::string& path);
  // Appends to the file, creating it with mode 0600 when missing; one write call
  // with O_APPEND, so appends from several processes do not interleave.
  static bool appendToPrivateFile(const std::string& path, std::string_view bytes);

  static bool exists(const std::string& path);
  static bool isDirectory(const std::string& path);
  static bool isRegularFile(const std::string& path);
  // What changes when a file or folder is replaced, written or has entries added or
  // removed (a rename into a folder changes the folder); nothing when nothing is there.
  struct ChangeStamp {
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const ChangeStamp&) const = default;
  };
  static std::optional<ChangeStamp> changeStamp(const std::string& path);
  // Size of a regular file; nothing when it is not one.
  static std::optional<uint64_t> fileSize(const std::string& path);
  // Removes a file or an empty folder; true when nothing is there afterwards.
  static bool remove(const std::string& path);

  // Joins with exactly one "/" between the parts ("a/" + "/b" gives "a/b"; an empty
  // part adds nothing).
  static std::string join(std::string_view a, std::string_view b);
  // Folder part of a path ("a/b/c" gives "a/b", "c" gives ".", "/c" gives "/").
  static std::string parentFolder(std::string_view path);
  // True when the name is a non-empty relative path that stays inside its root:
  // no leading "/", no "." or ".." component, no empty component, no NUL or
  // backslash. Use before joining a name from outside onto a root folder.
  static bool isSafeRelativePath(std::string_view name);
};

}  // namespace platform
