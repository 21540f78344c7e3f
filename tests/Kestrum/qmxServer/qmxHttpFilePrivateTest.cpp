#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WebSiteFiles.h"

using namespace qmxHttpPrivate;
using platform::FileUtil;

namespace {

using testsupport::writeWebSiteFile;

class qmxHttpFilePrivateTest : public testing::Test {
 protected:
  std::string site() const { return testsupport::webSiteFolder(); }

  testsupport::TempAppBundle app;
};

TEST_F(qmxHttpFilePrivateTest, WebPathsMapBelowTheWebRoot) {
  struct Case {
    const char* webPath;
    std::string file;     // relative to the web root
    std::string stored;   // relative to the web root
  };
  const Case cases[] = {
      {"/web/a.htm", "web/a.htm", "web/a.htm.d"},
      {"web/a.htm", "web/a.htm", "web/a.htm.d"},
      {"/x.d", "x.d", "x.d"},
      {"/web/", "web", "web/.d"},
      {"qmxTabbarStatusFile", "qmxTabbarStatusFile", "qmxTabbarStatusFile.d"},
      {"/查看资讯/报告.pdf", "查看资讯/报告.pdf", "查看资讯/报告.pdf.d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.webPath);
    EXPECT_EQ(qmxHttpfilepath(c.webPath), site() + "/" + c.file);
    EXPECT_EQ(qmxHttpfilepathRSA(c.webPath), site() + "/" + c.stored);
  }
  EXPECT_EQ(qmxhttpcrcPath("qmxsession_2"), app.home() + "/Library/Documents/HttpServer/qmxsession_2/qmxhttpfile.plist");
  EXPECT_EQ(qmxhttpcrcPath(), app.home() + "/Library/Documents/HttpServer/qmxsession_4/qmxhttpfile.plist");
}

TEST_F(qmxHttpFilePrivateTest, MimeTypesAndCipheredSuffixes) {
  struct Case {
    const char* path;
    const char* type;
    bool ciphered;
  };
  const Case cases[] = {
      {"/a.htm", "text/html", true},          {"/a.html", "text/html", true},
      {"/A.HTM", "text/html", false},         {"/a.gif", "image/gif", false},
      {"/a.bmp", "image/bmp", false},         {"/a.JPG", "image/jpeg", false},
      {"/a.jpeg", "image/jpeg", false},       {"/a.tif", "image/tiff", false},
      {"/a.tiff", "image/tiff", false},       {"/a.txt", "text/plain", false},
      {"/a.css", "text/css", true},           {"/a.wav", "audio/x-wav", false},
      {"/a.ico", "image/x-icon", false},      {"/a.pdf", "application/pdf", false},
      {"/a.doc", "application/msword", false}, {"/a.png", "image/png", false},
      {"/a.xml", "text/xml", false},          {"/x.xhtml", "application/xhtml+xml", false},
      {"/a.js", "text/javascript", true},     {"/a.JS", "text/javascript", false},
      {"/a.json", "application/binary", false}, {"/noext", "application/binary", false},
      {"/a.htm.d", "application/binary", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(qmxhttpfileExptype(c.path), c.type);
    EXPECT_EQ(qmxhttpfileIsEnc(c.path), c.ciphered);
  }
}

// Names from pages and server answers never reach a file outside the web root.
TEST_F(qmxHttpFilePrivateTest, HostileNamesLeaveFilesOutsideTheRootUntouched) {
  const std::string outside = app.home() + "/Library/Documents/HttpServer/victim.d";
  FileUtil::createPrivateFolder(FileUtil::parentFolder(outside));
  ASSERT_TRUE(FileUtil::writeAtomically(outside, std::string_view("keep")));
  writeWebSiteFile("web/a.htm.d", "inside");
  const std::string nul("/web/a.htm.d\0/../../victim.d", 29);
  const std::string names[] = {
      "/../victim.d",
      "../victim.d",
      "/web/../../victim.d",
      "//" + outside,
      "/%2e%2e/victim.d",
      "/%2E%2E/victim.d",
      "/web%2f..%2f..%2fvictim.d",
      "/%252e%252e/victim.d",
      "/..\\victim.d",
      "/web/a.htm.d\\..\\..\\victim.d",
      nul,
      "",
      "/",
      "/./victim.d",
      "/web//a.htm.d",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(qmxHttpfilepath(name), "");
    EXPECT_EQ(qmxHttpfilepathRSA(name), "");
    EXPECT_FALSE(qmxhttpfiledel(name));
  }
  // An absolute file-system path is a web path like any other: it names a file in the root.
  EXPECT_EQ(qmxHttpfilepath(outside), site() + outside);
  EXPECT_FALSE(qmxhttpfiledel(outside));
  EXPECT_TRUE(FileUtil::exists(outside));
  EXPECT_TRUE(FileUtil::exists(site() + "/web/a.htm.d"));
  EXPECT_TRUE(FileExists(site()));
  EXPECT_EQ(qmxhttpcrcPath("../qmxsession_4"), "");
  EXPECT_EQ(qmxhttpcrcPath("/etc"), "");
}

TEST_F(qmxHttpFilePrivateTest, ALinkInsideTheRootDoesNotLeadOut) {
  const std::string outside = app.home() + "/elsewhere";
  FileUtil::createPrivateFolder(outside);
  FileUtil::createPrivateFolder(site());
  std::filesystem::create_directory_symlink(outside, site() + "/link");
  EXPECT_EQ(qmxHttpfilepath("/link/a.htm"), "");
  EXPECT_FALSE(qmxHttpfileInWebRoot(site() + "/link/a.htm.d"));
  EXPECT_TRUE(qmxHttpfileInWebRoot(site() + "/web/a.htm.d"));
  EXPECT_FALSE(qmxHttpfileInWebRoot(site()));
}

// The list keys a folder's page as "<folder>/.d"; it is stored as "<folder>/index.htm.d".
TEST_F(qmxHttpFilePrivateTest, DeletingAFolderKeyRemovesItsIndexPage) {
  const std::string page = writeWebSiteFile("web/index.htm.d", "page");
  const std::string other = writeWebSiteFile("web/a.htm.d", "other");
  const std::string rootPage = writeWebSiteFile("index.htm.d", "root");
  EXPECT_TRUE(qmxhttpfiledel("/web/.d"));
  EXPECT_FALSE(FileUtil::exists(page));
  EXPECT_TRUE(FileUtil::exists(other));
  EXPECT_FALSE(qmxhttpfiledel("/web/.d"));
  EXPECT_TRUE(qmxhttpfiledel("/.d"));
  EXPECT_FALSE(FileUtil::exists(rootPage));
  EXPECT_TRUE(qmxhttpfiledel("/web/a.htm.d"));
  EXPECT_FALSE(FileUtil::exists(other));
}

TEST_F(qmxHttpFilePrivateTest, ChecksumsComeFromTheListFileOnDisk) {
  platform::Dictionary list{{"/web/a.htm.d", "-5"}, {"/web/b.png.d", "77"}};
  const std::string path = qmxhttpcrcPath("qmxsession_4");
  FileUtil::createPrivateFolder(FileUtil::parentFolder(path));
  ASSERT_TRUE(platform::PropertyList::writeXml(platform::Value(list), path));
  EXPECT_EQ(qmxhttpfilecrc("/web/a.htm.d"), -5);
  EXPECT_EQ(qmxhttpfilecrc("/web/b.png.d", 4), 77);
  EXPECT_EQ(qmxhttpfilecrc("/web/missing.d", 4), 0);
  EXPECT_EQ(qmxhttpfilecrc("/web/a.htm.d", 2), 0);
}

TEST_F(qmxHttpFilePrivateTest, TrailerIsLittleEndianAndKeyACipherRestores) {
  const uint8_t stored[] = {0x89, 0x50, 0x4E, 0x47, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(qmxStoredFileChecksum(stored), 0x12345678);
  const uint8_t negative[] = {0xFB, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(qmxStoredFileChecksum(negative), -5);
  EXPECT_EQ(qmxStoredFileChecksum(std::span<const uint8_t>(stored, 3)), std::nullopt);

  const platform::Data plain{'g', 'z', 'i', 'p'};
  const platform::Data ciphered = qmxStreamCipherKeyA(plain);
  EXPECT_NE(ciphered, plain);
  EXPECT_EQ(qmxStreamCipherKeyA(ciphered), plain);
}

TEST_F(qmxHttpFilePrivateTest, SizesAndDeleteAll) {
  EXPECT_EQ(getHTTPRootFloderSize(), 0.0);
  writeWebSiteFile("web/a.bin.d", std::string(1048576, 'x'));
  writeWebSiteFile("b.d", std::string(524288, 'y'));
  EXPECT_EQ(fileSizeAtPath(site() + "/b.d"), 524288u);
  EXPECT_EQ(fileSizeAtPath(site() + "/none"), 0u);
  EXPECT_DOUBLE_EQ(getHTTPRootFloderSize(), 1.5);
  qmxHttpFileDeleteAll();
  EXPECT_FALSE(FileExists(site()));
  EXPECT_TRUE(FileExists(app.home() + "/Library/Documents/HttpServer"));
  EXPECT_EQ(getHTTPRootFloderSize(), 0.0);
}

}  // namespace
