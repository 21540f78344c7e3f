/*
 * Runs the file helpers on real files, each disk test in a temporary folder of its own, and the
 * path helpers on plain strings. Results are mostly read back through the helpers themselves, but
 * permission bits come from stat and leftover files are counted by walking the folder. Together
 * the cases fix what counts as failure: a read over its cap, a write that cannot replace its
 * target and a folder path taken by a file are all refused.
 */
#include "platform/core/FileUtil.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace platform {
namespace {

// Masks away the file type and keeps the permission bits. A failed stat gives 0, which no test
// here expects, so a missing file fails the comparison.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(FileUtilTest, ReadFileHonoursTheCap) {
  testsupport::TempFolder dir;
  // The length is given because the text holds a zero byte; without it the string would end after
  // "ab".
  std::string path = dir.write("f.bin", std::string("ab\0c", 4));
  EXPECT_EQ(FileUtil::readFile(path, 4), std::optional<Data>(Data{'a', 'b', 0, 'c'}));
  EXPECT_FALSE(FileUtil::readFile(path, 3).has_value());  // refused, not cut
  EXPECT_EQ(FileUtil::readTextFile(path, 10), std::optional<std::string>(std::string("ab\0c", 4)));
  EXPECT_FALSE(FileUtil::readFile(dir.file("missing"), 10).has_value());
  EXPECT_FALSE(FileUtil::readFile(dir.path(), 10).has_value());  // a folder
  // An empty file fits a cap of 0 and gives empty data, which is not the same as no result.
  EXPECT_EQ(FileUtil::readFile(dir.write("empty", ""), 0), std::optional<Data>(Data{}));
}

TEST(FileUtilTest, AtomicWriteReplacesOrLeavesTheOldFile) {
  testsupport::TempFolder dir;
  std::string path = dir.file("a.txt");
  ASSERT_TRUE(FileUtil::writeAtomically(path, std::string_view("one")));
  EXPECT_EQ(modeOf(path), 0600u);
  // The replacement takes the mode of this call, 0644, and does not inherit 0600 from the file it
  // replaces.
  ASSERT_TRUE(FileUtil::writeAtomically(path, std::string_view("two"), 0644));
  EXPECT_EQ(FileUtil::readTextFile(path, 100), std::optional<std::string>("two"));
  EXPECT_EQ(modeOf(path), 0644u);

  // A read-only folder: the write fails and the old file stays.
  // (Skipped where folder modes are not enforced, as for root.)
  ::chmod(dir.path().c_str(), 0500);
  // Creating the probe fails just where the folder's mode is enforced, and only there can the
  // write be expected to fail.
  if (!FileUtil::createPrivateFile(dir.file("probe"))) {
    EXPECT_FALSE(FileUtil::writeAtomically(path, std::string_view("three")));
    EXPECT_EQ(FileUtil::readTextFile(path, 100), std::optional<std::string>("two"));
  }
  ::chmod(dir.path().c_str(), 0700);
  // The probe exists only if the mode was not enforced. It is removed after write permission is
  // back, and before the count below, which would otherwise be 2.
  FileUtil::remove(dir.file("probe"));
  EXPECT_FALSE(FileUtil::writeAtomically(dir.file("no/such/folder/x"), std::string_view("x")));
  EXPECT_FALSE(FileUtil::writeAtomically(dir.path() + "/", std::string_view("x")));
  // Only a.txt may remain, so the failed writes above must have cleared up after themselves too.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary files left
}

TEST(FileUtilTest, PrivateFoldersAndFiles) {
  testsupport::TempFolder dir;
  std::string deep = dir.file("a/b/c");
  ASSERT_TRUE(FileUtil::createPrivateFolder(deep));
  EXPECT_TRUE(FileUtil::isDirectory(deep));
  EXPECT_EQ(modeOf(dir.file("a")), 0700u);
  EXPECT_EQ(modeOf(deep), 0700u);
  // Success means that the folder is there afterwards, not that this call made it.
  EXPECT_TRUE(FileUtil::createPrivateFolder(deep));  // already there

  std::string file = FileUtil::join(deep, "log.file");
  ASSERT_TRUE(FileUtil::createPrivateFile(file));
  EXPECT_EQ(modeOf(file), 0600u);
  ASSERT_TRUE(FileUtil::appendToPrivateFile(file, "ab"));
  ASSERT_TRUE(FileUtil::appendToPrivateFile(file, "cd"));
  EXPECT_TRUE(FileUtil::createPrivateFile(file));  // leaves the contents alone
  EXPECT_EQ(FileUtil::readTextFile(file, 100), std::optional<std::string>("abcd"));
  EXPECT_EQ(FileUtil::fileSize(file), std::optional<uint64_t>(4));
  EXPECT_FALSE(FileUtil::createPrivateFolder(file));  // a file is in the way
  EXPECT_TRUE(FileUtil::remove(file));
  EXPECT_TRUE(FileUtil::remove(file));  // nothing there any more
  EXPECT_FALSE(FileUtil::exists(file));
}

TEST(FileUtilTest, PathHelpers) {
  // Exactly one slash ends up between the parts, whether both sides bring one or neither does.
  EXPECT_EQ(FileUtil::join("a/", "/b"), "a/b");
  EXPECT_EQ(FileUtil::join("", "b"), "b");
  EXPECT_EQ(FileUtil::join("/", "b"), "/b");
  EXPECT_EQ(FileUtil::join("a", ""), "a");
  EXPECT_EQ(FileUtil::parentFolder("a/b/c"), "a/b");
  EXPECT_EQ(FileUtil::parentFolder("c"), ".");
  EXPECT_EQ(FileUtil::parentFolder("/c"), "/");
  // The closing slash is not taken as an empty last name, so the parent is "a" and not "a/b".
  EXPECT_EQ(FileUtil::parentFolder("a/b/"), "a");

  struct Case { std::string name; bool safe; };
  // Each part between slashes is judged whole: an empty part, "." or ".." is refused, while
  // "..hidden" only begins with dots and passes. A backslash or a zero byte is refused wherever it
  // stands.
  const Case kCases[] = {
      {"file.plist", true},
      {"x.bundle/y.strings", true},
      {"", false},
      {"/etc/passwd", false},
      {"../up", false},
      {"a/../../b", false},
      {"a/./b", false},
      {"a//b", false},
      {"a/", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"..hidden", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileUtil::isSafeRelativePath(c.name), c.safe);
  }
}

}  // namespace
}  // namespace platform
