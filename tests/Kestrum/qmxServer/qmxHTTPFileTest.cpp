/*
 * Checks the keeper of stored web files, which records a CRC for a written file in a list per
 * session number. The tests store or delete through the shared keeper, then look at what that left
 * in the list text, in the property list on disk and below the web root. Work may still be running
 * when a call returns, so results are read after waitUntilIdle. The keeper depends on the
 * temporary home folder, which therefore has to exist first and go last.
 */
#include "Kestrum/qmxServer/qmxHTTPFile.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Kestrum/base/qmxWebFileSource.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WebSiteFiles.h"

using namespace qmxHttpPrivate;
using platform::Dictionary;
using platform::FileUtil;

namespace {

constexpr std::chrono::seconds kWait{10};

class qmxHTTPFileTest : public testing::Test {
 protected:
  // The keeper is made after the home is set and forgotten at the end.
  ~qmxHTTPFileTest() override {
    // The members still exist here, so work under way can finish before the temporary home goes
    // away.
    if (keeper) keeper->waitUntilIdle(kWait);
    qmxHTTPFile::freeShare();
  }

  std::string site() const { return testsupport::webSiteFolder(); }
  static Dictionary listOnDisk(int kind) {
    return platform::PropertyList::dictionaryFromFile(qmxhttpcrcPath("qmxsession_" + std::to_string(kind)))
        .value_or(Dictionary());
  }
  // A failed ASSERT leaves this helper but not the test that called it, which then goes on to its
  // own checks.
  void store(const std::string& webPath, int crc, int session) {
    keeper->writeFile(platform::Data{1, 2, 3, 4, 5}, qmxHttpfilepath(webPath) + ".d", webPath, crc, session);
    ASSERT_TRUE(keeper->waitUntilIdle(kWait));
  }
  using Rows = std::vector<std::vector<std::string>>;
  static Rows rows(std::initializer_list<std::string> names) {
    Rows out;
    for (const std::string& name : names) out.push_back({name, "123"});
    return out;
  }

  // Members are initialised from top to bottom and destroyed in reverse, so moving this below the
  // keeper would break both ends of the fixture.
  testsupport::TempAppBundle app;
  std::shared_ptr<qmxHTTPFile> keeper = qmxHTTPFile::shareqmxHTTPFile();
};

TEST_F(qmxHTTPFileTest, CreationMakesEverySessionsFolderAndSharesOneInstance) {
  EXPECT_EQ(keeper->nSessionMaxIndex(), 6);
  for (int kind : {1, 2, 4, 8, 16, 32}) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(FileUtil::isDirectory(app.home() + "/Library/Documents/HttpServer/qmxsession_" + std::to_string(kind)));
  }
  EXPECT_EQ(qmxHTTPFile::shareqmxHTTPFile(), keeper);
  EXPECT_EQ(keeper->getInitCrclis(), "");
}

TEST_F(qmxHTTPFileTest, ListTextIsExactAndAFreshKeeperReadsItBack) {
  store("/web/a.htm", 17, 0);
  store("/web/", -5, 0);
  store("/img/b.png", 0x7FFFFFFF, 4);
  store("/web/c.js", 9, 2);
  // Entries stored under session 0 appear in list 4, while session 2 keeps a list of its own. The
  // text shows a CRC as unsigned 32 bits, so -5 becomes 4294967296 - 5 = 4294967291; the property
  // list keeps "-5".
  const std::string expected =
      "/web/a.htm.d|17|\r\n"
      "/web/.d|4294967291|\r\n"
      "/img/b.png.d|2147483647|\r\n";
  EXPECT_EQ(keeper->getInitCrclist(4), expected);
  EXPECT_EQ(keeper->getInitCrclis(), expected);
  EXPECT_EQ(keeper->getInitCrclist(2), "/web/c.js.d|9|\r\n");
  EXPECT_EQ(listOnDisk(4), (Dictionary{{"/web/a.htm.d", "17"}, {"/web/.d", "-5"}, {"/img/b.png.d", "2147483647"}}));
  EXPECT_EQ(qmxhttpfilecrc("/web/.d"), -5);
  EXPECT_TRUE(FileUtil::exists(site() + "/web/a.htm.d"));

  // The fixture still holds the old instance, so the new one cannot reuse its address, and its
  // lists have to come from disk.
  qmxHTTPFile::freeShare();
  auto fresh = qmxHTTPFile::shareqmxHTTPFile();
  EXPECT_NE(fresh, keeper);
  EXPECT_EQ(fresh->getInitCrclist(4), expected);
  EXPECT_EQ(fresh->getInitCrclist(2), "/web/c.js.d|9|\r\n");
}

TEST_F(qmxHTTPFileTest, AWriteOutsideTheWebRootIsRefusedAndListsNothing) {
  const std::string outside = app.home() + "/Library/Documents/HttpServer/victim.d";
  keeper->writeFile(platform::Data{1, 2, 3, 4, 5}, outside, "/victim", 1, 4);
  // This path begins with the web root, and the ".." has to be resolved to see that it leaves it.
  keeper->writeFile(platform::Data{1, 2, 3, 4, 5}, site() + "/../victim.d", "/victim", 1, 4);
  ASSERT_TRUE(keeper->waitUntilIdle(kWait));
  EXPECT_FALSE(FileUtil::exists(outside));
  EXPECT_EQ(keeper->getInitCrclist(4), "");
}

TEST_F(qmxHTTPFileTest, DeletionRemovesListedFilesAndTheirEntries) {
  store("/web/a.htm", 1, 4);
  store("/web/", 2, 4);
  store("/web/b.css", 3, 4);
  // Keyed but never stored: its entry stays, as the file was not removed.
  ASSERT_TRUE(keeper->mergeCrcList(Dictionary{{"/web/ghost.htm.d", "4"}}, 4));
  // The entry "/web/.d" stands for the folder's index page, so deleting that entry has to remove
  // this file.
  ASSERT_NE(testsupport::writeWebSiteFile("web/index.htm.d", "page"), "");

  Rows list = rows({"/web/a.htm.d", "/web/.d", "/web/ghost.htm.d"});
  // A row without columns and a row with an empty name must not disturb the deletion of the
  // others.
  list.push_back({});
  list.push_back({""});
  keeper->deleteFileList(list, 4);
  ASSERT_TRUE(keeper->waitUntilIdle(kWait));

  EXPECT_FALSE(FileUtil::exists(site() + "/web/a.htm.d"));
  EXPECT_FALSE(FileUtil::exists(site() + "/web/index.htm.d"));
  EXPECT_TRUE(FileUtil::exists(site() + "/web/b.css.d"));
  EXPECT_EQ(keeper->getInitCrclist(4), "/web/b.css.d|3|\r\n/web/ghost.htm.d|4|\r\n");
  EXPECT_EQ(listOnDisk(4), (Dictionary{{"/web/b.css.d", "3"}, {"/web/ghost.htm.d", "4"}}));
}

// Names in a server's answer are confined to the web root like any other.
TEST_F(qmxHTTPFileTest, HostileNamesFromTheServerDeleteNothingOutside) {
  const std::string outside = app.home() + "/Library/Documents/HttpServer/victim.d";
  ASSERT_TRUE(FileUtil::writeAtomically(outside, std::string_view("keep")));
  const std::string list = app.home() + "/Library/Documents/HttpServer/qmxsession_4/qmxhttpfile.plist";
  // Parent steps come plain, percent-encoded, before a backslash and after a zero byte. The
  // explicit length is needed because a plain literal would end at "/a".
  keeper->deleteFileList(rows({"/../victim.d", "/%2e%2e/victim.d", "/..\\victim.d", std::string("/a\0/../../victim.d", 19),
                               "/../qmxsession_4/qmxhttpfile.plist", "/%2e%2e/qmxsession_4"}),
                         4);
  ASSERT_TRUE(keeper->waitUntilIdle(kWait));
  EXPECT_TRUE(FileUtil::exists(outside));
  EXPECT_TRUE(FileUtil::exists(list));
}

TEST_F(qmxHTTPFileTest, AListWrittenAfterDeleteAllComesBack) {
  store("/web/a.htm", 1, 4);
  // The file of a.htm goes, yet its entry is in the list after the next store, so an entry does
  // not prove that its file exists.
  qmxHttpFileDeleteAll();
  store("/web/b.htm", 2, 4);
  EXPECT_EQ(listOnDisk(4), (Dictionary{{"/web/a.htm.d", "1"}, {"/web/b.htm.d", "2"}}));
  EXPECT_FALSE(FileUtil::exists(site() + "/web/a.htm.d"));
}

TEST_F(qmxHTTPFileTest, RemoteImagesAskTheCacheWhetherAFileExists) {
  const std::string path = testsupport::writeWebSiteFile("img/a.png.d", "png");
  ASSERT_NE(qmxGetWebFileSource(), nullptr);
  EXPECT_TRUE(qmxWebFileExists(path));
  EXPECT_FALSE(qmxWebFileExists(path + "x"));
  EXPECT_FALSE(qmxWebFileExists(""));
}

}  // namespace
