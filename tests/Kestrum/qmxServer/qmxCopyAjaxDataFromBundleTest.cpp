/*
 * Checks the installation of web files from an application bundle folder into the local web site
 * folder, together with the list of checksums kept on disk. The fixture writes a small bundle and
 * drops the shared file keeper, so a test starts without remembered entries. Tests then install,
 * look at the copied files and compare the saved list with the expected one. Others cover a
 * cleared cache, a keeper that was there before the installation, sources that must be refused,
 * and the function that collects checksums below a folder.
 */
#include "Kestrum/qmxServer/qmxCopyAjaxDataFromBundle.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WebSiteFiles.h"
#include "tools/broker-sim/FileService.h"

using namespace qmxHttpPrivate;
using platform::Dictionary;
using platform::FileUtil;

namespace {

// Payload bytes, then the checksum little-endian (a ".d" name is never ciphered).
std::string storedBytes(std::string_view payload, uint32_t crc) {
  return brokersim::FileService::storedFile("/plain.d", payload, crc);
}

class qmxCopyAjaxDataFromBundleTest : public testing::Test {
 protected:
  qmxCopyAjaxDataFromBundleTest() {
    qmxHTTPFile::freeShare();
    app.writeBundleFile("web/a.htm.d", storedBytes("page", 17), "qmxweb");
    // The trailer is unsigned in the file but signed in the saved list: 0xFFFFFFFB is 4294967291,
    // which is 2 to the power 32 minus 5, so the list holds "-5".
    app.writeBundleFile("web/img/b.png.d", storedBytes("png", 0xFFFFFFFB), "qmxweb");
    // Two bytes are too few for a four-byte checksum, so this file has no entry in the expected
    // list.
    app.writeBundleFile("web/tiny.d", "ab", "qmxweb");
  }
  ~qmxCopyAjaxDataFromBundleTest() override {
    // File work still under way is given time to end before the keeper is released. The temporary
    // bundle is a member, so it outlives this body.
    qmxHTTPFile::shareqmxHTTPFile()->waitUntilIdle(std::chrono::seconds(10));
    qmxHTTPFile::freeShare();
  }

  std::string site() const { return testsupport::webSiteFolder(); }
  static Dictionary listOnDisk() {
    // A list that cannot be read counts as empty, which lets tests compare directly even when
    // nothing was installed.
    return platform::PropertyList::dictionaryFromFile(qmxhttpcrcPath()).value_or(Dictionary());
  }

  testsupport::TempAppBundle app;
  const Dictionary installed{{"/web/a.htm.d", "17"}, {"/web/img/b.png.d", "-5"}};
};

TEST_F(qmxCopyAjaxDataFromBundleTest, InstallsOnceListsTheTrailersAndKeepsTheSource) {
  qmxCopyAjaxDataFromBundle("qmxweb", "web");
  EXPECT_TRUE(FileUtil::exists(site() + "/web/a.htm.d"));
  EXPECT_TRUE(FileUtil::exists(site() + "/web/img/b.png.d"));
  // The folder with the ".installing" ending must be gone after a completed installation.
  EXPECT_FALSE(FileUtil::exists(site() + "/web.installing"));
  EXPECT_EQ(listOnDisk(), installed);
  // This text gives the checksum unsigned, unlike the list on disk, so the same entry appears as
  // 4294967291 here and as -5 there.
  EXPECT_EQ(qmxHTTPFile::shareqmxHTTPFile()->getInitCrclist(4),
            "/web/a.htm.d|17|\r\n/web/img/b.png.d|4294967291|\r\n");
  // The bundle is the application's own: it must still be there for a later installation.
  EXPECT_TRUE(FileUtil::exists(app.bundlePath("qmxweb") + "/web/a.htm.d"));

  // Once installed, a second call copies nothing, even files that are new in the bundle.
  app.writeBundleFile("web/new.htm.d", storedBytes("new", 3), "qmxweb");
  qmxCopyAjaxDataFromBundle("qmxweb", "web");
  EXPECT_FALSE(FileUtil::exists(site() + "/web/new.htm.d"));
  EXPECT_EQ(listOnDisk(), installed);
}

TEST_F(qmxCopyAjaxDataFromBundleTest, AfterTheCacheIsClearedItInstallsAgain) {
  qmxCopyAjaxDataFromBundle("qmxweb", "web");
  // Clearing has to undo whatever marks the folder as installed, otherwise the second call would
  // copy nothing.
  qmxHttpFileDeleteAll();
  qmxCopyAjaxDataFromBundle("qmxweb", "web");
  EXPECT_TRUE(FileUtil::exists(site() + "/web/a.htm.d"));
  EXPECT_EQ(listOnDisk(), installed);
}

// A keeper that exists before the installation must not drop the installed entries at its
// next save.
TEST_F(qmxCopyAjaxDataFromBundleTest, EntriesSurviveTheNextSaveOfAnEarlierKeeper) {
  auto keeper = qmxHTTPFile::shareqmxHTTPFile();
  qmxCopyAjaxDataFromBundle("qmxweb", "web");
  keeper->writeFile(platform::Data{1, 2, 3, 4, 5}, site() + "/web/c.js.d", "/web/c.js", 9, 4);
  // The write is finished in the background, so the list on disk can be compared once the keeper
  // is idle.
  ASSERT_TRUE(keeper->waitUntilIdle(std::chrono::seconds(10)));
  Dictionary expected = installed;
  expected.set("/web/c.js.d", "9");
  EXPECT_EQ(listOnDisk(), expected);
}

TEST_F(qmxCopyAjaxDataFromBundleTest, MissingOrUnconfinedSourcesInstallNothing) {
  // Climbing is tried plainly, behind a leading slash and percent-encoded; a folder that does not
  // exist and an empty name belong to the same outcome.
  for (const char* folder : {"none", "../web", "/../web", "%2e%2e/web", ""}) {
    SCOPED_TRACE(folder);
    qmxCopyAjaxDataFromBundle("qmxweb", folder);
  }
  qmxCopyAjaxDataFromBundle("nobundle", "web");
  // Not even the empty site folder may be left behind by a refused call.
  EXPECT_FALSE(FileUtil::exists(site()));
  EXPECT_EQ(listOnDisk(), Dictionary());
}

TEST_F(qmxCopyAjaxDataFromBundleTest, CollectsTrailersBelowAFolder) {
  ASSERT_NE(testsupport::writeWebSiteFile("web/sub/x.css.d", storedBytes("css", 1)), "");
  ASSERT_NE(testsupport::writeWebSiteFile("web/y.d", storedBytes("", 2)), "");
  // The entry put in beforehand shows that the function adds to the dictionary it is given and
  // does not replace it.
  Dictionary found{{"keep", "0"}};
  qmxGetAjaxFileCrc("web", found);
  // Subfolders are searched too, and the keys start at the web root. The file y.d has no payload,
  // just the four trailer bytes, and still counts.
  EXPECT_EQ(found, (Dictionary{{"keep", "0"}, {"/web/sub/x.css.d", "1"}, {"/web/y.d", "2"}}));
  Dictionary none;
  qmxGetAjaxFileCrc("", none);
  qmxGetAjaxFileCrc("../web", none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
