/*
 * Checks the process-wide folder settings: where the home, its standard subfolders and the main
 * bundle lie, which source decides them, and when the change count moves. Paths are built under a
 * temporary folder, set through setters, environment variables or program arguments, and read back
 * through the getters. The settings are static and outlive a test, so each test ends by resetting
 * them or, in the defaults test, resets before its last lookup.
 */
#include "platform/core/AppFolders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/core/FileUtil.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

TEST(AppFoldersTest, StandardFoldersLiveUnderTheHome) {
  testsupport::TempFolder dir;
  std::string home = dir.file("home");
  ASSERT_TRUE(AppFolders::setHome(home));
  struct Case { std::string got; const char* sub; };
  const Case kCases[] = {
      {AppFolders::home(), ""},
      {AppFolders::documents(), "/Documents"},
      {AppFolders::library(), "/Library"},
      {AppFolders::caches(), "/Library/Caches"},
      {AppFolders::preferences(), "/Library/Preferences"},
      {AppFolders::temporary(), "/tmp"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sub);
    EXPECT_EQ(c.got, home + c.sub);
    EXPECT_TRUE(FileUtil::isDirectory(c.got));  // created, as on the device
    struct stat st {};
    ASSERT_EQ(::stat(c.got.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: exactly 0700, so group and
    // others have no access to the folders.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  AppFolders::reset();
}

TEST(AppFoldersTest, DefaultsComeFromEnvironmentThenArguments) {
  testsupport::TempFolder dir;
  ::setenv("QMX_HOME", dir.file("envhome").c_str(), 1);
  ::setenv("QMX_MAIN_BUNDLE", dir.file("envbundle").c_str(), 1);
  // The variables are set before the reset, because the reset is what makes the lookups below take
  // their values.
  AppFolders::reset();
  EXPECT_EQ(AppFolders::home(), dir.file("envhome"));
  EXPECT_TRUE(FileUtil::isDirectory(dir.file("envhome/Documents")));
  EXPECT_EQ(AppFolders::mainBundle(), dir.file("envbundle"));

  std::string homeArg = "--qmx-home=" + dir.file("arghome");
  std::string bundleArg = "--qmx-bundle=" + dir.file("argbundle");
  // The trailing "--qmx-home=" has an empty value and must not undo the home given earlier in the
  // same list; "--other" is passed over.
  const char* argv[] = {"prog", "--other", homeArg.c_str(), bundleArg.c_str(), "--qmx-home="};
  AppFolders::applyArguments(5, argv);
  EXPECT_EQ(AppFolders::documents(), dir.file("arghome/Documents"));
  EXPECT_EQ(AppFolders::mainBundle(), dir.file("argbundle"));

  ::unsetenv("QMX_HOME");
  ::unsetenv("QMX_MAIN_BUNDLE");
  AppFolders::reset();
  // Without settings the main bundle is the program's own folder.
  std::error_code ec;
  // On Linux this link names the running executable, so its parent is the program's folder.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(AppFolders::mainBundle(), self.parent_path().string());
}

// What callers keep from the folders is kept while the count stays: every way of changing
// a folder must raise it, and asking must not.
TEST(AppFoldersTest, EveryChangeOfAFolderRaisesTheCount) {
  testsupport::TempFolder dir;
  const std::string homeArg = "--qmx-home=" + dir.file("arghome");
  const std::string bundleArg = "--qmx-bundle=" + dir.file("argbundle");
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The cases run in order: the second sets the folder the first has just set, so the count must
  // rise even when the path stays equal.
  const Case kCases[] = {
      {"setHome", [&] { AppFolders::setHome(dir.file("home")); }},
      {"setHome to the same folder", [&] { AppFolders::setHome(dir.file("home")); }},
      {"setMainBundle", [&] { AppFolders::setMainBundle(dir.file("bundle")); }},
      {"home argument",
       [&] {
         const char* argv[] = {"prog", homeArg.c_str()};
         AppFolders::applyArguments(2, argv);
       }},
      {"bundle argument",
       [&] {
         const char* argv[] = {"prog", bundleArg.c_str()};
         AppFolders::applyArguments(2, argv);
       }},
      {"reset", [] { AppFolders::reset(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = AppFolders::changeCount();
    c.change();
    EXPECT_GT(AppFolders::changeCount(), before);
  }

  ASSERT_TRUE(AppFolders::setHome(dir.file("home")));
  const uint64_t settled = AppFolders::changeCount();
  AppFolders::home();
  AppFolders::documents();
  AppFolders::mainBundle();
  // An unknown option and an empty home value change no folder, so they must leave the count alone
  // too.
  const char* unrelated[] = {"prog", "--other", "--qmx-home="};
  AppFolders::applyArguments(3, unrelated);
  EXPECT_EQ(AppFolders::changeCount(), settled);
  AppFolders::reset();
}

}  // namespace
}  // namespace platform
