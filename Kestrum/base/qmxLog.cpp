#include "Kestrum/base/qmxLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/DateFormat.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

using platform::FileUtil;

namespace {

// A file longer than this before an append is emptied first; one of exactly this size is kept.
constexpr off_t kMaxLogBytes = 0x200000;

// One lock for every append, so entries written from several threads never interleave.
std::mutex g_logMutex;
std::mutex g_consoleMutex;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int openLogFile(const std::string& file) {
  return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

void qmxWriteLog(std::string_view text, bool write) {
  if (!write) return;
  if (g_qmxLogLevel & 0x08) qmxConsoleLog(text);

  const std::string folder = FileUtil::join(platform::AppFolders::home(), "qmxLog");
  const std::string file = FileUtil::join(folder, "qmxLog.file");

  std::lock_guard lock(g_logMutex);
  if (!FileUtil::isDirectory(folder)) {
    // Only the log's own folder is made, inside a home that exists: a home removed while
    // the app still points at it (a test's temporary one) is not made again for an entry.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    FileUtil::createPrivateFile(file);
  }
  int fd = openLogFile(file);
  if (fd < 0) {
    FileUtil::createPrivateFile(file);
    fd = openLogFile(file);
    if (fd < 0) return;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > kMaxLogBytes) {
    if (::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return;
    }
  }
  const std::string stamp =
      platform::DateFormat::format("yyyy-MM-dd HH:mm:sss", platform::Date{platform::Clock::shared().wallNow()});
  std::string entry;
  entry.reserve(stamp.size() + text.size() + 8);
  entry.append("<br>").append(stamp).append("\r\n").append(text).append("\r\n");
  writeAll(fd, entry);
  ::close(fd);
}

void qmxConsoleLog(std::string_view text) {
  std::lock_guard lock(g_consoleMutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void qmxWriteLogEntry(const char* file, const char* function, int line, std::string_view message) {
  if (!(g_qmxLogLevel & 0x01)) return;
  std::string text = platform::format("File=%@\r\nFunction=%@\r\nLine=%d\r\n",
                                      qmxExtractFileNameWithoutExtension(file).value_or(""),
                                      qmxExtractFileNameWithoutExtension(function).value_or(""), line);
  text.append(message);
  qmxWriteLog(text, true);
}

std::optional<std::string> qmxExtractFileNameWithoutExtension(const char* s, bool /*copy*/) {
  // The result is always a string of its own: the copy flag only mattered where the
  // name could borrow the caller's characters.
  if (!s) return std::nullopt;
  size_t start = 0;
  size_t dot = std::string_view::npos;
  size_t i = 0;
  for (; s[i] != '\0'; ++i) {
    if (s[i] == '/') {
      start = i + 1;
      dot = std::string_view::npos;
    } else if (s[i] == '.') {
      dot = i;
    }
  }
  const size_t end = dot == std::string_view::npos ? i : dot;
  return std::string(s + start, end - start);
}
