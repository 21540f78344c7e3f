/*
 * Wraps POSIX file calls in stateless helpers that report a failed call as false or an empty
 * optional. Reads go through one descriptor for both the checks and the bytes, while atomic writes
 * build a complete temporary file and then rename it. Both kinds of write share a loop that
 * finishes partial writes. The path helpers at the end work on text alone and never touch the file
 * system.
 */
#include "platform/core/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// Writes all bytes, retrying short writes and interrupted calls.
bool writeAll(int fd, const uint8_t* data, size_t size) {
  // If write() takes 4 of 10 bytes, the next round starts at byte 4 with 6 left.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A rename is recorded in the folder, so the folder needs its own fsync. Failure is not reported,
// because the new file is already in place by then.
void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<Data> FileUtil::readFile(const std::string& path, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Checks the open descriptor, not the path, so the file measured is the file read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  Data out;
  out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    // The end is found by reading, not from st_size, so a file that shrank simply gives fewer
    // bytes.
    if (n == 0) break;
    // The file may grow while it is read; the cap still holds.
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return std::nullopt;
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::optional<std::string> FileUtil::readTextFile(const std::string& path, size_t maxBytes) {
  auto data = readFile(path, maxBytes);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

bool FileUtil::writeAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode) {
  if (path.empty() || path.back() == '/') return false;
  std::string folder = parentFolder(path);
  // The temporary file sits beside the target because rename() cannot cross file systems.
  std::string tmpl = path + ".tmpXXXXXX";
  // mkostemp() writes the chosen name over the X characters, so it needs a changeable buffer
  // ending in NUL.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  std::string tmp(name.data());
  // fchmod() sets the bits exactly, without the umask, and the mask drops file-type bits: 0100644
  // becomes 0644. The fsync must come before the rename, or a crash could leave the target's name
  // on incomplete contents.
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 && writeAll(fd, bytes.data(), bytes.size()) &&
            ::fsync(fd) == 0;
  // close() stands first so that it runs even when an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  syncFolder(folder);
  return true;
}

bool FileUtil::writeAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  return writeAtomically(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                         mode);
}

bool FileUtil::createPrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  // Create each missing component from the top down.
  for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
    std::string part = pos == std::string::npos ? path : path.substr(0, pos);
    if (!part.empty() && !isDirectory(part)) {
      // EEXIST is accepted because another process may have just created the folder; if a plain
      // file is there instead, a later mkdir() or the final check fails.
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (pos == std::string::npos) break;
  }
  return isDirectory(path);
}

bool FileUtil::createPrivateFile(const std::string& path) {
  // Without O_TRUNC or O_EXCL an existing file opens with its contents kept; 0600 applies only to
  // a new one.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return isRegularFile(path);
}

bool FileUtil::appendToPrivateFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // There is no fsync here, so success does not mean the bytes have reached the disk.
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool FileUtil::exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool FileUtil::isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileUtil::ChangeStamp> FileUtil::changeStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  return ChangeStamp{static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool FileUtil::isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<uint64_t> FileUtil::fileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool FileUtil::remove(const std::string& path) {
  // The leading :: matters: a plain remove() would find this method again and recurse without end.
  if (::remove(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

std::string FileUtil::join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  // Only a root "/" still ends in a slash here, so "/" and "b" give "/b", not "//b".
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

std::string FileUtil::parentFolder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  // Trailing slashes are gone by now, so "a/b/" gives "a", while an empty path gives ".".
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool FileUtil::isSafeRelativePath(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = name.find('/', start);
    // "a/../b" is split into "a" and "..", and fails at the second; "a/" leaves an empty last part
    // and fails too.
    std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace platform
