/*
 * Checks reading and writing of property lists by name. A list name gets the ending .plist and is
 * looked up in the documents folder, then among the lists shipped in the bundle, and last as a
 * full path; writes go to the documents folder. The application data calls use the name as it
 * stands and have no shipped copy to fall back on. A second pair of calls keeps single values in
 * the user defaults and reads them back as text.
 */
#include "Kestrum/base/qmxListFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/FileMode.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/TempFolder.h"

using platform::Array;
using platform::Dictionary;
using platform::FileUtil;
using platform::PropertyList;
using platform::Value;

namespace {

std::string xmlOf(const Value& v) { return PropertyList::toXml(v).value_or(""); }

class qmxListFileTest : public testing::Test {
 protected:
  testsupport::TempAppBundle app;
  const Dictionary shipped{{"from", "bundle"}};
  const Dictionary saved{{"from", "documents"}, {"n", 3}};
};

TEST_F(qmxListFileTest, TheDocumentsCopyWinsOverTheShippedCopy) {
  app.writeBundleFile("plist/qmxCustomSetting.plist", xmlOf(Value(shipped)));
  EXPECT_EQ(GetDictByListName("qmxCustomSetting"), shipped);

  ASSERT_TRUE(SetDictByListName(&saved, "qmxCustomSetting"));
  EXPECT_EQ(GetDictByListName("qmxCustomSetting"), saved);
  // With false the call only looks for a file, so this also shows that the write above made the
  // documents copy.
  EXPECT_EQ(GetPathWithListName("qmxCustomSetting", false), app.documents() + "/qmxCustomSetting.plist");
}

TEST_F(qmxListFileTest, ADocumentsCopyOfTheWrongKindOrUnreadableFallsThroughToTheShippedCopy) {
  app.writeBundleFile("plist/menu.plist", xmlOf(Value(shipped)));
  const Array list{"a", "b"};
  struct Case {
    const char* why;
    std::string documentsBytes;
  };
  // A documents copy counts only if it parses as the kind asked for. Its mere presence does not
  // hide the shipped dictionary.
  const Case cases[] = {
      {"an array where a dictionary is asked for", xmlOf(Value(list))},
      {"the empty file a failed write leaves", ""},
      {"garbage", "<plist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    app.writeDocumentsFile("menu.plist", c.documentsBytes);
    EXPECT_EQ(GetDictByListName("menu"), shipped);
  }
  app.writeDocumentsFile("menu.plist", xmlOf(Value(list)));
  // The same file that was passed over as a dictionary is taken when an array is asked for.
  EXPECT_EQ(GetArrayByListName("menu"), list);
  FileUtil::remove(app.documents() + "/menu.plist");
  EXPECT_EQ(GetArrayByListName("menu"), std::nullopt);  // the shipped copy is a dictionary
}

TEST_F(qmxListFileTest, AFullPathIsReadWhenNeitherCopyExists) {
  testsupport::TempFolder elsewhere;
  const std::string path = elsewhere.write("list.plist", xmlOf(Value(saved)));
  EXPECT_EQ(GetDictByListName(path), saved);
  EXPECT_EQ(GetDictByListName(""), std::nullopt);
  EXPECT_EQ(GetDictByListName("neverWritten"), std::nullopt);
}

TEST_F(qmxListFileTest, PathLookupCreatesAnEmptyPrivateFileOnlyWhenAsked) {
  EXPECT_EQ(GetPathWithListName("qmxServerList", false), std::nullopt);
  // An empty name is refused even when creation is asked for, so no file called just ".plist"
  // appears.
  EXPECT_EQ(GetPathWithListName("", true), std::nullopt);
  const auto path = GetPathWithListName("qmxServerList", true);
  ASSERT_EQ(path, app.documents() + "/qmxServerList.plist");
  // The new file has no bytes and so is not a valid list yet. Until something is written, a read
  // falls through to the shipped copy.
  EXPECT_EQ(FileUtil::fileSize(*path), 0u);
  EXPECT_EQ(testsupport::fileMode(*path), 0600u);
  EXPECT_EQ(GetPathWithListName("qmxServerList", false), path);
}

TEST_F(qmxListFileTest, WritesAreAtomicAndPrivate) {
  ASSERT_TRUE(SetDictByListName(&saved, "qmxCustomSetting"));
  const std::string path = app.documents() + "/qmxCustomSetting.plist";
  EXPECT_EQ(testsupport::fileMode(path), 0600u);
  const Dictionary next{{"from", "again"}};
  ASSERT_TRUE(SetDictByListName(&next, "qmxCustomSetting"));
  EXPECT_EQ(PropertyList::dictionaryFromFile(path), next);
  size_t entries = 0;
  // Counted before the array is saved, which adds a second file of its own.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(app.documents())) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file left behind

  const Array array{1, "x"};
  ASSERT_TRUE(SetArrayByListName(&array, "qmxArray"));
  EXPECT_EQ(GetArrayByListName("qmxArray"), array);
}

TEST_F(qmxListFileTest, MissingContainersAndUnwritableTargetsGiveNo) {
  EXPECT_FALSE(SetDictByListName(nullptr, "qmxNothing"));
  EXPECT_FALSE(SetArrayByListName(nullptr, "qmxNothing"));
  EXPECT_FALSE(writeApplicationDictData(nullptr, "qmxNothing"));
  EXPECT_FALSE(writeApplicationAryData(nullptr, "qmxNothing"));
  // Two paths are checked because the list calls add .plist and the application data calls don't.
  EXPECT_FALSE(FileUtil::exists(app.documents() + "/qmxNothing.plist"));
  EXPECT_FALSE(FileUtil::exists(app.documents() + "/qmxNothing"));
  // A property list has no way to hold null, so the dictionary can't be encoded and the write
  // reports failure.
  const Dictionary withNull{{"bad", Value()}};
  EXPECT_FALSE(SetDictByListName(&withNull, "qmxNull"));
}

TEST_F(qmxListFileTest, ANameInAMissingSubFolderKeepsItsPathButCannotBeWritten) {
  const auto path = GetDocumentPath("x.bundle/y.strings", true);
  // Creation was asked for, yet the missing folder is not made and the path comes back all the
  // same. A returned path is therefore no proof that a file exists.
  EXPECT_EQ(path, app.documents() + "/x.bundle/y.strings");
  EXPECT_FALSE(FileUtil::exists(*path));
  EXPECT_FALSE(writeApplicationDictData(&saved, "x.bundle/y.strings"));
}

TEST_F(qmxListFileTest, NamesLeavingTheDocumentsFolderFindNothing) {
  // The check is on the form of the name, not on where it leads: "./a" and "a//b" would stay
  // inside the folder and are refused as well. "a/../../b" starts inside and ends one level above.
  for (const char* name : {"../escape", "/etc/passwd", "a/../../b", "a\\b", "./a", "a//b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetDocumentPath(name, true), std::nullopt);
    EXPECT_FALSE(writeApplicationDictData(&saved, name));
  }
  EXPECT_FALSE(FileUtil::exists(app.home() + "/escape"));
  EXPECT_EQ(GetPathWithListName("../escape", true), std::nullopt);
}

TEST_F(qmxListFileTest, ApplicationDataFilesReadOnlyTheirOwnKind) {
  const Array array{"a", 2};
  ASSERT_TRUE(writeApplicationDictData(&saved, "qmxKeyChainFile"));
  ASSERT_TRUE(writeApplicationAryData(&array, "qmxImages"));
  EXPECT_EQ(testsupport::fileMode(app.documents() + "/qmxKeyChainFile"), 0600u);
  EXPECT_EQ(readApplicationDictData("qmxKeyChainFile"), saved);
  EXPECT_EQ(readApplicationAryData("qmxImages"), array);
  // The file exists but holds the other kind, which reads the same as a missing file.
  EXPECT_EQ(readApplicationDictData("qmxImages"), std::nullopt);
  EXPECT_EQ(readApplicationAryData("qmxKeyChainFile"), std::nullopt);
  EXPECT_EQ(readApplicationDictData("qmxMissing"), std::nullopt);
  // Unlike a path lookup with creation, a read leaves no file behind.
  EXPECT_FALSE(FileUtil::exists(app.documents() + "/qmxMissing"));
}

TEST_F(qmxListFileTest, UserDataIsStoredAtOnceAndReadAsText) {
  qmxSetUserData("qmxJHSysDate", Value("20240305"));
  qmxSetUserData("count", Value(12));
  qmxSetUserData("dict", Value(Dictionary{{"a", 1}}));
  // Drops the values held in memory, so the answers below prove that each set had already reached
  // the file.
  platform::UserDefaults::resetStandard();  // read back from the file
  EXPECT_EQ(qmxGetUserData("qmxJHSysDate"), "20240305");
  EXPECT_EQ(qmxGetUserData("count"), "12");
  // The number 12 has a text form and comes back as "12". A dictionary has none, so it reads like
  // an absent key although it was stored.
  EXPECT_EQ(qmxGetUserData("dict"), std::nullopt);
  EXPECT_EQ(qmxGetUserData("absent"), std::nullopt);
}

}  // namespace
