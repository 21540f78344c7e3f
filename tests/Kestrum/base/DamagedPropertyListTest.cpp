// A damaged property list planted where any reader of the system looks reads as an
// unreadable list: the reader's empty value or default, never a crash.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxKeyChain.h"
#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TempAppBundle.h"

using platform::Data;
using platform::Dictionary;
using platform::FileUtil;
using platform::Value;

namespace {

// { "a\u0000" : 1 }: the key a UTF-16 string holding U+0000, on which the plist library
// asserts when it walks the dictionary.
const Data kNulKeyList = {
    'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xD1, 0x01, 0x02, 0x62, 0x00, 0x61, 0x00, 0x00, 0x10, 0x01,
    0x08, 0x0B, 0x10, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0x12,
};

// Creates the parent folder first, since a target may lie in a folder that does not exist yet,
// such as Other1.bundle. A failed ASSERT_TRUE ends only this helper, not the calling test: the
// reader still runs, with the failure already recorded.
void plant(const std::string& path, const Data& bytes) {
  ASSERT_TRUE(FileUtil::createPrivateFolder(FileUtil::parentFolder(path)));
  ASSERT_TRUE(FileUtil::writeAtomically(path, std::span<const uint8_t>(bytes)));
}

class DamagedPropertyListTest : public testing::Test {
 protected:
  void SetUp() override {
    // The log level is a global that outlives the test, so it is kept here and put back in
    // TearDown.
    logLevel_ = g_qmxLogLevel.load();
    g_qmxLogLevel = 0;
  }
  // Runs while app_ still exists. The readers leave process-wide objects and flags behind, and a
  // later test would otherwise meet values read from this test's files, or the keychain switched
  // off.
  void TearDown() override {
    QMXServerListDeal::freeShareClass();
    qmxHTTPFile::freeShare();
    platform::UserDefaults::resetStandard();
    g_bUseChainData = true;
    g_qmxLogLevel = logLevel_;
  }

  testsupport::TempAppBundle app_;
  int logLevel_ = 0;
};

// Feeds each reader twice through the same function: first a good list, which proves that the
// bytes land where that reader looks, then the damaged one, which must give its empty value or
// default. Without the good pass, a wrong path would look like correct handling of damage.
TEST_F(DamagedPropertyListTest, EveryReaderTakesTheListAsUnreadable) {
  // Guards against a byte lost or added in the hand-written table, which would change the kind of
  // damage tested.
  ASSERT_EQ(kNulKeyList.size(), 53u);
  int folders = 0;
  struct Reader {
    const char* why;
    Dictionary good;  // what the reader takes in, to show it reads this place
    std::function<std::string(const Data&)> plantAndRead;
    std::string wantGood;
    std::string wantDamaged;
  };
  const Reader readers[] = {
      {"the saved server list",
       Dictionary{{"ADD_LIST", platform::Array{"saved.example.com"}}, {"qmxver", "1.01.001"}},
       [&](const Data& bytes) {
         // Must come before plant: a save made after planting would replace the planted bytes.
         QMXServerListDeal::freeShareClass();  // it saves as it goes
         plant(app_.documents() + "/ipDkDataEx.plist", bytes);
         return platform::join(QMXServerListDeal::getShareClass()->ayAddList(), ",");
       },
       "saved.example.com", ""},
      {"a checksum list of the web-file cache, looked up",
       Dictionary{{"/web/a.htm.d", 17}},
       [&](const Data& bytes) {
         plant(qmxHttpPrivate::qmxhttpcrcPath("qmxsession_4"), bytes);
         return std::to_string(qmxHttpPrivate::qmxhttpfilecrc("/web/a.htm.d", 4));
       },
       "17", "0"},
      {"the checksum lists of the web-file cache, loaded by its keeper",
       Dictionary{{"/web/a.htm.d", 17}},
       [&](const Data& bytes) {
         // Without this the second pass could be answered from the list the keeper loaded in the
         // first.
         qmxHTTPFile::freeShare();
         plant(qmxHttpPrivate::qmxhttpcrcPath("qmxsession_4"), bytes);
         return qmxHTTPFile::shareqmxHTTPFile()->getInitCrclist(4);
       },
       "/web/a.htm.d|17|\r\n", ""},
      {"the keychain mirror",
       Dictionary{{"com.qmx.logmobile-" + platform::Bundle::main()->bundleIdentifier(), "13800000000"}},
       [&](const Data& bytes) {
         g_bUseChainData = false;  // the mirror alone
         plant(qmxKeyChain::mirrorFilePath(), bytes);
         return qmxKeyChain::load("com.qmx.logmobile").stringOrEmpty();
       },
       "13800000000", ""},
      {"the user defaults",
       Dictionary{{"qmxlastuser", "u1"}},
       [&](const Data& bytes) {
         // The path is asked of the live object, which is then dropped before planting, so that
         // the next standard() starts from the planted file.
         const std::string file = platform::UserDefaults::standard()->file();
         platform::UserDefaults::resetStandard();
         plant(file, bytes);
         return platform::UserDefaults::standard()->stringForKey("qmxlastuser").value_or("");
       },
       "u1", ""},
      {"a bundle's Info.plist",
       Dictionary{{"CFBundleIdentifier", "com.example.broker"}},
       [&](const Data& bytes) {
         // A new folder for each call, Other1.bundle for the good list and Other2.bundle for the
         // damaged one, so the second read cannot be answered from anything held for the first
         // path.
         const std::string folder = app_.home() + "/Other" + std::to_string(++folders) + ".bundle";
         plant(folder + "/Info.plist", bytes);
         return platform::Bundle::atPath(folder)->bundleIdentifier();
       },
       "com.example.broker", ""},
      {"a parsed answer read back",
       Dictionary{{"ERRORNO", "0"}},
       [&](const Data& bytes) {
         const std::string path = app_.home() + "/answer.plist";
         plant(path, bytes);
         qmxNewMSParse parse;
         // The old entry shows that ReadParse replaces the former dictionary: after the good list
         // only ERRORNO is left, and after the damaged one not even OLD.
         parse.setDictvalue(Dictionary{{"OLD", "1"}});
         parse.ReadParse(path);
         return platform::join(parse.dictvalue().keys(), ",");
       },
       "ERRORNO", ""},
      {"a strings table stored as a binary list",
       Dictionary{{"qmxapp_title", "x"}},
       [&](const Data& bytes) {
         app_.writeBundleFile("qmxappcustom.strings", std::string(bytes.begin(), bytes.end()));
         qmxAppInitStrings(true);
         return qmxAppStringValue("qmxappcustom", "qmxapp_title", "default");
       },
       "x", "default"},
      {"a list file in the documents folder",
       Dictionary{{"from", "documents"}},
       [&](const Data& bytes) {
         plant(app_.documents() + "/qmxCustomSetting.plist", bytes);
         // No list and a list without the key both read as empty text here, so either outcome is
         // accepted for the damaged file.
         const auto list = GetDictByListName("qmxCustomSetting");
         return list ? (*list)["from"].stringOrEmpty() : "";
       },
       "documents", ""},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.why);
    const auto good = platform::PropertyList::toBinary(Value(r.good));
    ASSERT_TRUE(good);
    EXPECT_EQ(r.plantAndRead(*good), r.wantGood);
    EXPECT_EQ(r.plantAndRead(kNulKeyList), r.wantDamaged);
  }
}

}  // namespace
