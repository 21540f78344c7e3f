/*
 * Checks a value that identifies one state of a regular file, and the rule for when that value is
 * old enough to be relied on. Two tests take versions of real files in a temporary folder and
 * compare them. The last one fills in the times by hand, so it can probe the exact boundary
 * without waiting.
 */
#include "platform/core/FileVersion.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/FileUtil.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

class FileVersionTest : public testing::Test {
 protected:
  testsupport::TempFolder folder_;
  // Declared after folder_ because members are initialised in that order and this one reads the
  // folder's path.
  const std::string root_ = folder_.path();
};

TEST_F(FileVersionTest, TellsRegularFilesOnlyAndWhetherAnythingIsThere) {
  // Starts as true, so the false expected below must have been written by the call.
  bool exists = true;
  EXPECT_FALSE(FileVersion::of(root_ + "/missing", &exists));
  EXPECT_FALSE(exists);
  // A folder has no version but does exist, so the flag tells "nothing there" from "not a regular
  // file".
  EXPECT_FALSE(FileVersion::of(root_, &exists));  // a folder
  EXPECT_TRUE(exists);

  ASSERT_TRUE(FileUtil::writeAtomically(root_ + "/f", std::string_view("12345")));
  const auto version = FileVersion::of(root_ + "/f", &exists);
  ASSERT_TRUE(version);
  EXPECT_TRUE(exists);
  EXPECT_EQ(version->size, 5u);
  EXPECT_EQ(FileVersion::of(root_ + "/f"), version);  // unchanged: the same version
}

TEST_F(FileVersionTest, AReplacementIsAnotherVersionEvenWithTheSameSizeAndTime) {
  const std::string path = root_ + "/f";
  ASSERT_TRUE(FileUtil::writeAtomically(path, std::string_view("aaaa")));
  const auto before = FileVersion::of(path);
  // The new file exists beside the old one until the rename: it cannot have its inode.
  ASSERT_TRUE(FileUtil::writeAtomically(path, std::string_view("bbbb")));
  const auto after = FileVersion::of(path);
  // Both must be present before they are compared, since an empty result beside a real version
  // would also count as different.
  ASSERT_TRUE(before && after);
  EXPECT_NE(before, after);
}

TEST_F(FileVersionTest, OnlyAVersionOlderThanTheSettlingTimeMayBeKept) {
  FileVersion version;
  version.modifiedNs = 1'000'000'000'000;
  version.changedNs = 1'000'000'000'000;
  const int64_t settle = FileVersion::kSettleNanoseconds;
  struct Case {
    const char* why;
    int64_t readStart;
    bool settled;
  };
  // The limit is inclusive: a read that starts exactly the settling time after the change counts
  // as settled, and one nanosecond less does not.
  const Case cases[] = {
      {"read at the moment of the change", version.changedNs, false},
      {"read a moment less than the settling time later", version.changedNs + settle - 1, false},
      {"read the settling time later", version.changedNs + settle, true},
      {"read long after", version.changedNs + 100 * settle, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(version.settledAt(c.readStart), c.settled);
  }
  // The later of the two times counts: a change of mode moves only the change time.
  FileVersion chmodded = version;
  chmodded.changedNs += settle;
  // The read starts a full settling time after the modification but at the very moment of the
  // change, so going by the modification time alone would wrongly answer true.
  EXPECT_FALSE(chmodded.settledAt(version.changedNs + settle));
}

}  // namespace
}  // namespace platform
