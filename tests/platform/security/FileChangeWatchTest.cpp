/*
 * Checks a watch that answers whether a path, or a folder on the way to it, has changed since
 * begin was called. Each test builds a small tree in a temporary folder, begins a watch, changes
 * something and asks unchanged(). A watch that has seen a change keeps saying so until it is begun
 * again, and one that is not active never answers that nothing changed. The last test covers
 * ReadOnce, which groups several checks into one moment.
 */
#include "platform/security/FileChangeWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileChangeWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    // With an empty root the paths below would start at the top of the file system, so nothing may
    // be created then.
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ + "/a/b");
    file_ = root_ + "/a/b/file";
    write(file_, "one");
  }

  // Creates the file or empties an existing one first. The temporary stream closes at the end of
  // the statement, so the change is complete before the caller's next check.
  static void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  testsupport::TempFolder temp_;
  // Initialized from temp_, which must therefore stay declared above it.
  std::string root_ = temp_.path();
  std::string file_;
};

TEST_F(FileChangeWatchTest, EveryChangeOfTheFileOrItsFoldersIsReported) {
  struct Case {
    const char* why;
    std::function<void(const std::string& root, const std::string& file)> change;
  };
  // Each change gets a fresh tree and a fresh watch. An ASSERT that fails inside one of these
  // lambdas leaves just the lambda, and the loop goes on to its own checks.
  const Case kCases[] = {
      {"written in place",
       [](const std::string&, const std::string& file) {
         // Opened without truncation, and both texts have three bytes, so the file keeps its size
         // and its identity; just the content differs.
         const int fd = ::open(file.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "two", 3), 3);
         ::close(fd);
       }},
      {"replaced by a rename",
       [](const std::string& root, const std::string& file) {
         write(root + "/a/b/new", "two");
         fs::rename(root + "/a/b/new", file);
       }},
      {"removed", [](const std::string&, const std::string& file) { fs::remove(file); }},
      {"mode changed", [](const std::string&, const std::string& file) { ::chmod(file.c_str(), 0600); }},
      {"its folder renamed", [](const std::string& root, const std::string&) { fs::rename(root + "/a/b", root + "/a/c"); }},
      {"its folder replaced",
       [](const std::string& root, const std::string& file) {
         // Afterwards a file exists at the watched path again, so looking for the path alone would
         // not reveal that its folder is another one.
         fs::rename(root + "/a/b", root + "/a/old");
         fs::create_directories(root + "/a/b");
         write(file, "two");
       }},
      {"a folder further up renamed",
       [](const std::string& root, const std::string&) { fs::rename(root + "/a", root + "/z"); }},
      {"written by another process",
       [](const std::string&, const std::string& file) {
         // The shell appends from a process of its own, and system waits for it, so the write is
         // finished when the check runs. The quotes keep a path with blanks in one piece.
         ASSERT_EQ(std::system(("printf two >> '" + file + "'").c_str()), 0);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Earlier cases leave the tree renamed to /z, or with extra folders under /a, so both are
    // cleared before the tree is built again.
    fs::remove_all(root_ + "/a");
    fs::remove_all(root_ + "/z");
    fs::create_directories(root_ + "/a/b");
    write(file_, "one");
    FileChangeWatch watch;
    ASSERT_TRUE(watch.begin(file_));
    EXPECT_TRUE(watch.active());
    EXPECT_TRUE(watch.unchanged());
    c.change(root_, file_);
    EXPECT_FALSE(watch.unchanged());
    EXPECT_FALSE(watch.unchanged()) << "a change stays reported";
    // The same object can begin again without end. After the removing and renaming cases the path
    // is missing at this point, and begin must still succeed.
    ASSERT_TRUE(watch.begin(file_));
    EXPECT_TRUE(watch.unchanged()) << "watched anew from here";
  }
}

// Files and folders beside the watched path, at each level of the tree, may come and go without a
// report, even though they share its parent folders.
TEST_F(FileChangeWatchTest, NeighboursLeaveTheWatchAlone) {
  FileChangeWatch watch;
  ASSERT_TRUE(watch.begin(file_));
  write(root_ + "/a/b/other", "x");
  fs::create_directories(root_ + "/a/sibling");
  write(root_ + "/neighbour", "x");
  fs::remove(root_ + "/a/b/other");
  // Reads one character, so the file is really opened and read and not merely named.
  std::ifstream(file_).get();  // reading changes nothing
  EXPECT_TRUE(watch.unchanged());
}

TEST_F(FileChangeWatchTest, AMissingPathIsWatchedForItsCreation) {
  struct Case {
    const char* why;
    std::string path;
    std::function<void(const std::string& root)> create;
  };
  // A report is due as soon as the first missing piece changes. For /a/b/c/d/later, making /a/b/c
  // is enough, although the file itself still does not exist. In the last case, removing the file
  // that blocks the way counts. That case comes last because it deletes the fixture's file.
  const Case kCases[] = {
      {"missing file", "/a/b/later", [](const std::string& root) { write(root + "/a/b/later", "x"); }},
      {"missing folders", "/a/b/c/d/later",
       [](const std::string& root) { fs::create_directories(root + "/a/b/c"); }},
      {"a file where a folder should be", "/a/b/file/later",
       [](const std::string& root) { fs::remove(root + "/a/b/file"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    FileChangeWatch watch;
    ASSERT_TRUE(watch.begin(root_ + c.path));
    EXPECT_TRUE(watch.unchanged());
    c.create(root_);
    EXPECT_FALSE(watch.unchanged());
  }
}

TEST_F(FileChangeWatchTest, PathsThatCannotBeWatchedSaySo) {
  fs::create_directory_symlink(root_ + "/a", root_ + "/link");
  fs::create_symlink(file_, root_ + "/a/b/filelink");
  // Refused are a link among the folders, a link as the last part, a relative path, a path with
  // dot-dot, one that ends in a slash, and the empty path.
  for (const std::string& path :
       {root_ + "/link/b/file", root_ + "/a/b/filelink", std::string("relative/file"), root_ + "/a/../a/b/file",
        root_ + "/a/b/", std::string()}) {
    SCOPED_TRACE(path);
    FileChangeWatch watch;
    EXPECT_FALSE(watch.begin(path));
    EXPECT_FALSE(watch.active());
    // A refused watch answers as if there had been a change, so a caller that keeps data on the
    // strength of this answer reads again.
    EXPECT_FALSE(watch.unchanged());
  }
}

TEST_F(FileChangeWatchTest, WatchesOfOneFolderEndApart) {
  FileChangeWatch first;
  FileChangeWatch second;
  ASSERT_TRUE(first.begin(file_));
  // This file does not exist yet; the two watches share their folders but differ in the last name.
  ASSERT_TRUE(second.begin(root_ + "/a/b/other"));
  // Ending one watch must not take the shared folders away from the other, which still has to
  // notice its own file below.
  first.end();
  EXPECT_FALSE(first.active());
  EXPECT_FALSE(first.unchanged());
  write(file_, "two");
  EXPECT_TRUE(second.unchanged()) << "another file of the folder";
  write(root_ + "/a/b/other", "x");
  EXPECT_FALSE(second.unchanged());
}

TEST_F(FileChangeWatchTest, AFolderRemovedUnderItsWatchesCanBeWatchedAgain) {
  FileChangeWatch old;
  FileChangeWatch current;
  ASSERT_TRUE(old.begin(file_));
  ASSERT_TRUE(current.begin(file_));
  fs::remove_all(root_ + "/a");
  EXPECT_FALSE(current.unchanged());
  fs::create_directories(root_ + "/a/b");
  write(file_, "two");
  ASSERT_TRUE(current.begin(file_));
  // The order matters: old ends after current has begun on the rebuilt folders, which have the
  // same paths as those old was watching.
  old.end();  // its folders are gone; the new watch keeps its own
  EXPECT_TRUE(current.unchanged());
  write(file_, "three");
  EXPECT_FALSE(current.unchanged());
}

// The checks of one moment share one read of the reports: a change finished before the moment
// is seen by every check in it, whichever check read the reports.
TEST_F(FileChangeWatchTest, ChecksOfOneMomentSeeEveryEarlierChange) {
  // Kept in /a and not in /a/b, so the two watches end in different folders.
  const std::string other = root_ + "/a/other";
  write(other, "one");
  const auto byAnotherProcess = [](const std::string& path) {
    ASSERT_EQ(std::system(("printf two >> '" + path + "'").c_str()), 0);
  };
  FileChangeWatch first;
  FileChangeWatch second;
  ASSERT_TRUE(first.begin(file_));
  ASSERT_TRUE(second.begin(other));
  {
    const FileChangeWatch::ReadOnce moment;
    EXPECT_TRUE(first.unchanged());
    EXPECT_TRUE(second.unchanged());
  }
  byAnotherProcess(other);
  {
    // The first check of this moment reads all waiting reports, including the one for the other
    // file. It must pass that one on to second, because second's own check does not read again.
    const FileChangeWatch::ReadOnce moment;
    EXPECT_TRUE(first.unchanged()) << "the check that reads the reports";
    EXPECT_FALSE(second.unchanged()) << "a later check of the same moment";
    // If the inner object ended or restarted the moment, the state shared by the outer checks
    // would be disturbed.
    const FileChangeWatch::ReadOnce inner;  // nested: still the same moment
    EXPECT_FALSE(second.unchanged());
  }
  byAnotherProcess(file_);
  {
    const FileChangeWatch::ReadOnce moment;
    EXPECT_FALSE(first.unchanged()) << "the next moment reads the reports again";
  }
  // The second watch has already reported a change and would keep doing so, so it is begun anew
  // before the last step.
  ASSERT_TRUE(second.begin(other));
  byAnotherProcess(other);
  EXPECT_FALSE(second.unchanged()) << "outside a moment every check reads them";
}

}  // namespace
}  // namespace platform
