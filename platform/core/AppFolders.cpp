/*
 * Resolves and keeps two process-wide settings, the home folder and the main bundle folder, and
 * builds the other folder paths from the home. Both live in one shared record behind one mutex and
 * stay unset until first asked for, when the environment or a fallback fills them. Setting or
 * forgetting one raises a counter, which callers can compare without the lock to learn whether
 * paths they derived still hold.
 */
#include "platform/core/AppFolders.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/FileUtil.h"

namespace platform {
namespace {

// Never destroyed: threads that outlive main() (a socket's, a queue's) may still ask for
// the folders while the process exits.
struct Folders {
  std::mutex mutex;
  std::optional<std::string> home;        // guarded by mutex
  std::optional<std::string> mainBundle;  // guarded by mutex
  // Raised under mutex after either setting changes.
  std::atomic<uint64_t> changes{0};
};
Folders& folders() {
  static Folders* kept = new Folders;
  return *kept;
}

// An empty variable counts as unset, so QMX_HOME="" gives the fallback.
std::string envOr(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::move(fallback);
}

std::string currentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string programFolder() {
  char buf[4096];
  // readlink writes no ending NUL, so the path is cut by the returned length n instead.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return currentFolder();
  return FileUtil::parentFolder(std::string_view(buf, static_cast<size_t>(n)));
}

bool createStandardFolders(const std::string& home) {
  bool ok = true;
  for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"}) {
    // The call stands before "&& ok" so that one failure does not keep the later folders from
    // being tried.
    ok = FileUtil::createPrivateFolder(FileUtil::join(home, sub)) && ok;
  }
  return ok;
}

// The caller must hold the mutex, which is not recursive: calling home() from here would deadlock.
// A default found here is stored without raising the counter.
std::string homeLocked() {
  std::optional<std::string>& home = folders().home;
  if (!home) {
    const char* userHome = std::getenv("HOME");
    std::string fallback = FileUtil::join((userHome && *userHome) ? userHome : currentFolder(), ".qmx");
    home = envOr("QMX_HOME", fallback);
    createStandardFolders(*home);
  }
  return *home;
}

std::string under(std::string_view sub) {
  std::lock_guard<std::mutex> lock(folders().mutex);
  return FileUtil::join(homeLocked(), sub);
}

}  // namespace

std::string AppFolders::home() {
  std::lock_guard<std::mutex> lock(folders().mutex);
  return homeLocked();
}

std::string AppFolders::documents() { return under("Documents"); }
std::string AppFolders::library() { return under("Library"); }
std::string AppFolders::caches() { return under("Library/Caches"); }
std::string AppFolders::preferences() { return under("Library/Preferences"); }
std::string AppFolders::temporary() { return under("tmp"); }

std::string AppFolders::mainBundle() {
  std::lock_guard<std::mutex> lock(folders().mutex);
  if (!folders().mainBundle) folders().mainBundle = envOr("QMX_MAIN_BUNDLE", programFolder());
  return *folders().mainBundle;
}

bool AppFolders::setHome(const std::string& path) {
  std::lock_guard<std::mutex> lock(folders().mutex);
  folders().home = path;
  folders().changes.fetch_add(1, std::memory_order_release);
  return createStandardFolders(path);
}

void AppFolders::setMainBundle(const std::string& path) {
  std::lock_guard<std::mutex> lock(folders().mutex);
  folders().mainBundle = path;
  folders().changes.fetch_add(1, std::memory_order_release);
}

void AppFolders::applyArguments(int argc, const char* const* argv) {
  constexpr std::string_view kHome = "--qmx-home=";
  constexpr std::string_view kBundle = "--qmx-bundle=";
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    std::string_view a = argv[i];
    // "--qmx-home=/tmp/a" sets /tmp/a; a bare "--qmx-home=" is ignored, and of repeated arguments
    // the last one wins.
    if (a.starts_with(kHome) && a.size() > kHome.size()) setHome(std::string(a.substr(kHome.size())));
    if (a.starts_with(kBundle) && a.size() > kBundle.size()) setMainBundle(std::string(a.substr(kBundle.size())));
  }
}

void AppFolders::reset() {
  // Only the stored paths are forgotten; folders already created stay on disk.
  std::lock_guard<std::mutex> lock(folders().mutex);
  folders().home.reset();
  folders().mainBundle.reset();
  folders().changes.fetch_add(1, std::memory_order_release);
}

// The acquire pairs with the release in setHome(), setMainBundle() and reset().
uint64_t AppFolders::changeCount() { return folders().changes.load(std::memory_order_acquire); }

}  // namespace platform
