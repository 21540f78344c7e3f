/*
 * Checks a log that appends stamped entries to one private file under the home. qmxWriteLog obeys
 * its write flag and, with level bit 0x08, also echoes the text to the error stream;
 * qmxWriteLogEntry puts file, function and line in front and writes only when the level allows it.
 * Before appending, the log makes its folder if needed and empties a file that has grown past its
 * limit. The fixture fixes the clock and the time zone, so whole files can be compared byte for
 * byte.
 */
#include "Kestrum/base/qmxLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/core/TimeZone.h"
#include "tests/support/FileMode.h"
#include "tests/support/SavedGlobals.h"
#include "tests/support/TempAppBundle.h"

using platform::FileUtil;

namespace {

// 2,097,152 bytes, the size a file may have and still be kept.
constexpr size_t kLimit = 0x200000;
// 2024-03-05 14:07:09 UTC
constexpr double kWallTime = 1709647629;
// The stamp pads the seconds to three digits, so 9 seconds appear as 009. The log is compared with
// this exact text.
const std::string kStamp = "2024-03-05 14:07:009";

class qmxLogTest : public testing::Test {
 protected:
  // Clock and time zone belong to the whole process. Fixing both makes each entry carry kStamp,
  // and TearDown has to undo them or later tests would run at this frozen time.
  void SetUp() override {
    platform::TimeZone::setDefault(platform::TimeZone::utc());
    platform::Clock::shared().useManualTime(kWallTime);
    g_qmxLogLevel = 1;
  }
  void TearDown() override {
    platform::Clock::shared().useRealTime();
    platform::Clock::shared().resetWallTime();
    platform::TimeZone::setDefault(platform::TimeZone::local());
  }

  std::string folder() const { return app.home() + "/qmxLog"; }
  std::string file() const { return folder() + "/qmxLog.file"; }
  std::string contents() const { return FileUtil::readTextFile(file(), 8 * kLimit).value_or("<none>"); }
  static std::string entry(std::string_view text) { return "<br>" + kStamp + "\r\n" + std::string(text) + "\r\n"; }

  testsupport::SavedGlobals globals_;  // the log level each test sets
  testsupport::TempAppBundle app;
};

TEST_F(qmxLogTest, TheFirstEntryMakesAPrivateFolderAndFileAndHasTheExactFormat) {
  qmxWriteLog("first", true);
  qmxWriteLog("second\r\nline", true);
  EXPECT_EQ(contents(), entry("first") + entry("second\r\nline"));
  EXPECT_EQ(testsupport::fileMode(folder()), 0700u);
  EXPECT_EQ(testsupport::fileMode(file()), 0600u);
}

// The log's folder is made again where it went missing, but a home that went missing (a
// temporary one removed while the app still points at it) is left gone.
TEST_F(qmxLogTest, AMissingFolderIsMadeOnlyInsideAHomeThatExists) {
  struct Case {
    const char* why;
    std::string removed;
    bool written;
  };
  const Case cases[] = {
      {"log folder removed", folder(), true},
      {"home removed", app.home(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(platform::AppFolders::setHome(app.home()));
    qmxWriteLog("before", true);
    ASSERT_TRUE(FileUtil::exists(file()));
    std::error_code ec;
    // With an error code a failed removal becomes a failed assertion here instead of an exception.
    std::filesystem::remove_all(c.removed, ec);
    ASSERT_FALSE(ec);
    qmxWriteLog("after", true);
    // One check serves both cases: the log folder must be back after the write, while the home
    // must still be gone.
    EXPECT_EQ(FileUtil::exists(c.removed), c.written);
    if (c.written) {
      EXPECT_EQ(contents(), entry("after"));
      EXPECT_EQ(testsupport::fileMode(folder()), 0700u);
      EXPECT_EQ(testsupport::fileMode(file()), 0600u);
    }
  }
}

TEST_F(qmxLogTest, TheWriteFlagOffWritesNothing) {
  qmxWriteLog("nothing", false);
  // Looks for the folder and not just the file: with the flag off, the call must return before it
  // makes anything.
  EXPECT_FALSE(FileUtil::exists(folder()));
}

TEST_F(qmxLogTest, AFileLongerThanTwoMebibytesIsEmptiedBeforeTheNextEntry) {
  struct Case {
    const char* why;
    size_t size;
    bool emptied;
  };
  // The size is tested before the entry is added, so a file of exactly 2,097,152 bytes is kept and
  // then grows past the limit. At 2,097,153 the old content goes and only the new entry remains.
  const Case cases[] = {{"exactly the limit is kept", kLimit, false}, {"one byte more is emptied", kLimit + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(FileUtil::createPrivateFolder(folder()));
    ASSERT_TRUE(FileUtil::writeAtomically(file(), std::string(c.size, 'x'), 0600));
    qmxWriteLog("next", true);
    const std::string now = contents();
    if (c.emptied) {
      EXPECT_EQ(now, entry("next"));
    } else {
      EXPECT_EQ(now.size(), c.size + entry("next").size());
      EXPECT_TRUE(platform::hasSuffix(now, entry("next")));
    }
  }
}

TEST_F(qmxLogTest, EntriesFromSeveralThreadsNeverInterleave) {
  constexpr int kThreads = 6;
  // An entry here is 228 bytes, so all 900 come to 205,200. That stays well below the limit;
  // otherwise the log would be emptied midway and the count below would be wrong.
  constexpr int kEach = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string body(200, static_cast<char>('a' + t));
      for (int i = 0; i < kEach; ++i) qmxWriteLog(body, true);
    });
  }
  for (auto& t : threads) t.join();

  const std::string all = contents();
  std::vector<std::string> pieces = platform::split(all, "<br>");
  ASSERT_FALSE(pieces.empty());
  // The log begins with the marker, so the split yields an empty first piece. It is removed before
  // the 900 entries are counted.
  EXPECT_EQ(pieces.front(), "");
  pieces.erase(pieces.begin());
  ASSERT_EQ(pieces.size(), static_cast<size_t>(kThreads * kEach));
  std::set<std::string> allowed;
  // A whole entry can take just six forms, one letter per thread. Bytes of two entries mixed
  // together would give a piece outside this set.
  for (int t = 0; t < kThreads; ++t) allowed.insert(kStamp + "\r\n" + std::string(200, static_cast<char>('a' + t)) + "\r\n");
  for (const std::string& p : pieces) ASSERT_TRUE(allowed.count(p)) << p.substr(0, 40);
}

TEST_F(qmxLogTest, TheDebugBitEchoesToTheConsoleAndStillWritesTheFile) {
  // Bit 0x01 is off here and the file is written all the same, because this call goes by its write
  // flag. The echo is the bare text and a line end, without the stamp.
  g_qmxLogLevel = 0x08;
  testing::internal::CaptureStderr();
  qmxWriteLog("echoed", true);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(console, "echoed\n");
  EXPECT_EQ(contents(), entry("echoed"));

  g_qmxLogLevel = 0x01;
  testing::internal::CaptureStderr();
  qmxWriteLog("quiet", true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(qmxLogTest, EntryHeadersFollowTheWritersConvention) {
  // Unlike the plain call, the one with a header looks at the level: 0x02 alone writes nothing,
  // 0x01 does.
  g_qmxLogLevel = 0x02;
  qmxWriteLogEntry("/src/Kestrum/qmxServer/qmxHTTPConnection.m", "-[qmxHTTPConnection replyToHTTPRequest]", 42, "x");
  EXPECT_FALSE(FileUtil::exists(file()));
  g_qmxLogLevel = 0x01;
  qmxWriteLogEntry("/src/Kestrum/qmxServer/qmxHTTPConnection.m", "-[qmxHTTPConnection replyToHTTPRequest]", 42,
                   "message");
  EXPECT_EQ(contents(),
            entry("File=qmxHTTPConnection\r\nFunction=-[qmxHTTPConnection replyToHTTPRequest]\r\nLine=42\r\nmessage"));
}

TEST(qmxExtractFileNameWithoutExtensionTest, KeepsTheLastComponentWithoutItsExtension) {
  struct Case {
    const char* in;
    const char* want;
  };
  // The part after the last slash is taken first and then cut at its last dot, so the dot in
  // "/a.b/c" does no harm and "file.tar.gz" loses only ".gz". In ".hidden" the dot comes first,
  // which leaves nothing.
  const Case cases[] = {
      {"/a/b/qmxHTTPConnection.m", "qmxHTTPConnection"},
      {"-[qmxHTTPConnection replyToHTTPRequest]", "-[qmxHTTPConnection replyToHTTPRequest]"},
      {"/a.b/c", "c"},
      {"file.tar.gz", "file.tar"},
      {"plain", "plain"},
      {"", ""},
      {"dir/", ""},
      {".hidden", ""},
      {"a/b.c/d.e", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(qmxExtractFileNameWithoutExtension(c.in, true), c.want);
    EXPECT_EQ(qmxExtractFileNameWithoutExtension(c.in, false), c.want);
  }
  // Null gives no value at all, whereas an empty string gives an empty name.
  EXPECT_EQ(qmxExtractFileNameWithoutExtension(nullptr, true), std::nullopt);
}

}  // namespace
