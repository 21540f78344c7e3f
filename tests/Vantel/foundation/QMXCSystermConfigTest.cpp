/*
 * Checks the shared configuration object that is filled from a property list: the values it holds
 * without a list, the rules that turn entries into fields, and the fund filters built on two of
 * those entries. A test usually writes a list into a temporary app's documents folder, asks
 * getShareClass for the instance and reads its fields. The list is read once per instance, so a
 * list written later shows only after freeShareClass and another getShareClass. The version
 * globals are shared state as well: reading a list can set g_nsUpVersion, and g_nsInnVer ends up
 * in placeholder texts. The fixture therefore saves, empties and restores both.
 */
#include "Vantel/foundation/QMXCSystermConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Environment.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Dictionary;
using platform::Value;
using Text = QMXCSystermConfig::Text;

class QMXCSystermConfigTest : public ::testing::Test {
 protected:
  // Both globals start empty because a version that is already set survives a list without
  // "SysFromVer" and would hide the bundle's version.
  void SetUp() override {
    savedUpVersion_ = g_nsUpVersion.get();
    savedInnVer_ = g_nsInnVer.get();
    g_nsUpVersion = "";
    g_nsInnVer = "";
    // Leaves g_pSystermConfig null, which the test of valueOf without a configuration requires at
    // its start.
    QMXCSystermConfig::freeShareClass();
  }
  void TearDown() override {
    QMXCSystermConfig::freeShareClass();
    g_nsUpVersion = savedUpVersion_;
    g_nsInnVer = savedInnVer_;
  }

  // The list in the documents folder, and the main bundle's version texts.
  void writeList(const Dictionary& list) { ASSERT_TRUE(SetDictByListName(&list, QMXCSystermConfig::kListName)); }
  void writeInfo(const Dictionary& info) {
    ASSERT_TRUE(platform::PropertyList::writeXml(Value(info), app_.mainBundle() + "/Info.plist"));
    // The main bundle object read its Info.plist when the app was set up; a new one reads
    // the file just written.
    platform::AppFolders::setMainBundle(app_.home());
    // Called for its effect, not its result: it makes the bundle object follow the changed path,
    // so that switching back builds a new one. Without it the two path changes would cancel out
    // and the old Info.plist values would stay in use.
    platform::Bundle::main();
    platform::AppFolders::setMainBundle(app_.mainBundle());
  }
  // Reads the list only if no instance exists; otherwise getShareClass hands back the old one with
  // its old fields. A test that calls this twice has to call freeShareClass in between. A failed
  // write is recorded as a failure, but the ASSERT leaves only writeList, so the instance is still
  // returned.
  std::shared_ptr<QMXCSystermConfig> make(const Dictionary& list) {
    writeList(list);
    return QMXCSystermConfig::getShareClass();
  }

  // GoogleTest builds a new fixture object for each test, so each gets its own app. As a member it
  // exists before SetUp and until after TearDown, which covers both calls of freeShareClass.
  testsupport::TempAppBundle app_;
  std::string savedUpVersion_;
  std::string savedInnVer_;
};

// The reset values differ from those for a list that merely lacks the keys: ports and tool bar
// height are 0 here, but 7778 and 49 in the test with an unrelated entry.
TEST_F(QMXCSystermConfigTest, WithoutAListEveryFieldKeepsTheReset) {
  g_nsUpVersion = "host";
  const auto config = QMXCSystermConfig::getShareClass();
  ASSERT_EQ(config, g_pSystermConfig);
  EXPECT_FALSE(config->pDict());
  EXPECT_TRUE(config->bShowbottomTool());
  EXPECT_TRUE(config->bRZRQHZLogin());
  EXPECT_EQ(config->bSupportChangeFundPW(), 1);
  EXPECT_EQ(config->nsOrderIconString(), Text("⋮"));
  EXPECT_EQ(config->nJYServerPort(), 0);
  EXPECT_EQ(config->nZXServerPort(), 0);
  EXPECT_EQ(config->nToolBarHeight(), 0);
  EXPECT_EQ(config->strSysFrom(), std::nullopt);
  EXPECT_EQ(config->strMainTitle(), std::nullopt);
  EXPECT_EQ(g_nsUpVersion.get(), "host");
}

TEST_F(QMXCSystermConfigTest, NoConfigurationReadsAsNothingZeroOrNo) {
  ASSERT_FALSE(g_pSystermConfig);
  EXPECT_EQ(QMXCSystermConfig::valueOf(&QMXCSystermConfig::nToolBarHeight), 0);
  // The reset value of this field is true, so false shows that valueOf neither creates an instance
  // nor falls back to the reset.
  EXPECT_FALSE(QMXCSystermConfig::valueOf(&QMXCSystermConfig::bShowbottomTool));
  EXPECT_EQ(QMXCSystermConfig::valueOf(&QMXCSystermConfig::strMainTitle), std::nullopt);
  // The returned pointer can be dropped, since g_pSystermConfig keeps the instance alive and
  // valueOf finds it there.
  make({{"ToolBarHeight", Value("44")}, {"MainTitle", Value("演示证券")}});
  EXPECT_EQ(QMXCSystermConfig::valueOf(&QMXCSystermConfig::nToolBarHeight), 44);
  EXPECT_EQ(QMXCSystermConfig::valueOf(&QMXCSystermConfig::strMainTitle), Text("演示证券"));
}

TEST_F(QMXCSystermConfigTest, AListWithoutKeysGivesEachFieldItsAbsentValue) {
  // One unrelated entry is enough to count as a list, so every field checked below goes through
  // its rule for a missing key.
  const auto config = make({{"Unrelated", Value("1")}});
  EXPECT_FALSE(config->bShowbottomTool());  // unlike no list at all
  EXPECT_TRUE(config->bRZRQHZLogin());
  EXPECT_EQ(config->strSysFrom(), Text("qmx.iphone"));
  EXPECT_EQ(config->nZXServerPort(), 7778);
  EXPECT_EQ(config->nKHServerPort(), 7778);
  EXPECT_EQ(config->nToolBarHeight(), 49);
  EXPECT_EQ(config->bSupportChangeFundPW(), 1);
  EXPECT_EQ(config->bSupportChangeTXPW(), 0);
  EXPECT_EQ(config->clNineCellBG(), 0x091023u);
  EXPECT_EQ(config->cLocalPhoneInfo(), 1);
  EXPECT_EQ(config->pPhoneArray(), std::nullopt);
  EXPECT_EQ(config->nsOrderIconString(), Text("⋮"));
  // The built-in registration number is written into the list.
  EXPECT_EQ((*config->pDict())["Registnumber"], Value(QMXCSystermConfig::kDefaultRegistNumber));
}

TEST_F(QMXCSystermConfigTest, EachReadingRuleReadsItsEntries) {
  struct Case {
    const char* why;
    Dictionary list;
    std::function<void(const QMXCSystermConfig&)> check;
  };
  const std::vector<Case> cases = {
      {"integer of a text and of a number",
       {{"DefaultIndex", Value("  +3abc")}, {"SecLength", Value(int64_t{6})}, {"qmxJHPort", Value("x")}},
       [](const QMXCSystermConfig& c) {
         // Leading spaces and a plus sign are skipped and reading stops at the first non-digit, so
         // "  +3abc" gives 3. A text without digits, such as "x", gives 0.
         EXPECT_EQ(c.nDefaultIndex(), 3);
         EXPECT_EQ(c.nSecLength(), 6);
         EXPECT_EQ(c.qmxJHPort(), 0);
       }},
      {"low byte keeps 8 bits",
       {{"JiZhongJY", Value("1")}, {"UserStockNeedLogin", Value("256")}, {"SelectFirstRow", Value("257")}},
       [](const QMXCSystermConfig& c) {
         EXPECT_EQ(c.cJiZhongJY(), 1);
         // 256 is 0x100, whose low byte is 0, while 257 is 0x101 and leaves 1.
         EXPECT_EQ(c.bUserStockNeedLogin(), 0);
         EXPECT_EQ(c.bSelectFirstRow(), 1);
       }},
      {"non-zero sees past the low byte",
       {{"SBSpecialPriceType", Value("256")}, {"BuySellWithTrend", Value("0")}},
       [](const QMXCSystermConfig& c) {
         // The same 256 counts as true here because the whole number is compared with zero before
         // anything is cut off.
         EXPECT_TRUE(c.bSBSpecialPriceType());
         EXPECT_FALSE(c.bBuySellWithTrend());
       }},
      {"boolean of texts and numbers",
       {{"SupportTBF10", Value(" 00y")}, {"NSearchFunc", Value("no")}, {"WudangOnly", Value(true)},
        {"NStockNeedHQ", Value(int64_t{0})}, {"TransType2Content", Value("-7")}},
       [](const QMXCSystermConfig& c) {
         // In " 00y" the space and the zeros are skipped and the y decides; in "-7" the sign is
         // skipped and the digit 7 decides.
         EXPECT_TRUE(c.bSupportTBF10());
         EXPECT_FALSE(c.bNSearchFunc());
         EXPECT_TRUE(c.bWudangOnly());
         EXPECT_FALSE(c.bNStockNeedHQ());
         EXPECT_TRUE(c.bTransType2Content());
       }},
      {"text boolean keeps the reset for an empty text",
       {{"RZRQHZLogin", Value("")}, {"iPadPureBg", Value("YES")}, {"HiddenOtherTool", Value("0")}},
       [](const QMXCSystermConfig& c) {
         // The empty text leaves the true of the reset in place; "ShowbottomTool" in the next case
         // turns false on the same input.
         EXPECT_TRUE(c.bRZRQHZLogin());
         EXPECT_TRUE(c.biPadPureBg());
         EXPECT_FALSE(c.bHiddenOtherTool());
       }},
      {"text boolean of a text NO",
       {{"RZRQHZLogin", Value("NO")}, {"ShowbottomTool", Value("")}},
       [](const QMXCSystermConfig& c) {
         EXPECT_FALSE(c.bRZRQHZLogin());
         EXPECT_FALSE(c.bShowbottomTool());
       }},
      {"present boolean applies to any entry there",
       {{"SupportChangeFundPW", Value("0")}, {"SupportChangeTXPW", Value("1")}, {"ZXYWisWeb", Value("t")}},
       [](const QMXCSystermConfig& c) {
         // Without entries these two fields are 1 and 0, so each case gives the opposite value to
         // prove that the entry was used.
         EXPECT_EQ(c.bSupportChangeFundPW(), 0);
         EXPECT_EQ(c.bSupportChangeTXPW(), 1);
         EXPECT_TRUE(c.bZXYWisWeb());
         EXPECT_FALSE(c.bGPAndZJ());
       }},
      {"ports fall back",
       {{"JYServerPort", Value("7779")}, {"HQServerPort", Value("")}, {"ZXServerPort", Value("0")},
        {"KHServerPort", Value("-1")}, {"ToolBarHeight", Value("-5")}},
       [](const QMXCSystermConfig& c) {
         // An empty quote port takes over the trading port 7779. The other two ports treat 0 and
         // -1 alike as not given and use 7778, and a height of -5 likewise becomes 49.
         EXPECT_EQ(c.nHQServerPort(), 7779);
         EXPECT_EQ(c.nZXServerPort(), 7778);
         EXPECT_EQ(c.nKHServerPort(), 7778);
         EXPECT_EQ(c.nToolBarHeight(), 49);
       }},
      {"given ports are kept",
       {{"JYServerPort", Value("7779")}, {"HQServerPort", Value("7000")}, {"ZXServerPort", Value("8000")}},
       [](const QMXCSystermConfig& c) {
         EXPECT_EQ(c.nHQServerPort(), 7000);
         EXPECT_EQ(c.nZXServerPort(), 8000);
       }},
      {"texts as stored, empty CFrom replaced",
       {{"MainTitle", Value("演示证券")}, {"CFrom", Value("")}, {"KHURL", Value("http://127.0.0.1/kh")},
        {"qmxShowOrderIcon", Value("▼")}},
       [](const QMXCSystermConfig& c) {
         EXPECT_EQ(c.strMainTitle(), Text("演示证券"));
         EXPECT_EQ(c.strSysFrom(), Text("qmx.iphone"));
         EXPECT_EQ(c.strKHURL(), Text("http://127.0.0.1/kh"));
         EXPECT_EQ(c.nsOrderIconString(), Text("▼"));
       }},
      {"phone list split at every &",
       {{"PhoneList", Value("95555&&4008")}},
       [](const QMXCSystermConfig& c) {
         // Two neighbouring separators enclose an empty element, so two of them give three
         // elements; empty ones are not dropped.
         EXPECT_EQ(c.pPhoneArray(), (std::vector<std::string>{"95555", "", "4008"}));
       }},
      {"the phone's start page",
       {{"qmxiniturl", Value("phone.htm")}, {"qmxiniturlipad", Value("pad.htm")}},
       [](const QMXCSystermConfig& c) { EXPECT_EQ(c.qmxiniturl(), Text("phone.htm")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Without this each case after the first would check the fields of the first case's list.
    QMXCSystermConfig::freeShareClass();
    // The temporary pointer lives until the end of the statement, so the reference passed to the
    // check stays valid throughout it.
    c.check(*make(c.list));
  }
}

TEST_F(QMXCSystermConfigTest, TheTabletReadsItsOwnStartPage) {
  platform::Environment pad;
  pad.idiom = platform::Idiom::Pad;
  // Has to be in place before the list is read, and lasts until the test ends.
  platform::Environment::Scope scope(pad);
  const auto config = make({{"qmxiniturl", Value("phone.htm")}, {"qmxiniturlipad", Value("pad.htm")}});
  EXPECT_EQ(config->qmxiniturl(), Text("pad.htm"));
}

TEST_F(QMXCSystermConfigTest, VersionGlobalAndPlaceholders) {
  // The two versions differ so that the checks can tell them apart: the placeholder shows
  // CFBundleVersion, 5.1.7, while the global falls back to the short version, 5.1.
  writeInfo({{"CFBundleShortVersionString", Value("5.1")}, {"CFBundleVersion", Value("5.1.7")}});
  auto config = make({{"SysFromVer", Value("2.3.1")},
                      {"AboutCopyright", Value("[-SysVersion-] / [-SysVersion-] ([-InVersion-])")},
                      {"Registnumber", Value("95521")},
                      {"RegistTips", Value("发送到[-RegistNumber-]，[-RegistPhone-]")},
                      {"RegistHelp", Value("拨打[-RegistNumber-]：[-RegistPhone-]")},
                      {"Disclaimer", Value("[-SysVersion-]")}});
  EXPECT_EQ(g_nsUpVersion.get(), "2.3.1");
  // Both occurrences of the version are replaced, and the empty g_nsInnVer yields a fixed text
  // instead of a gap.
  EXPECT_EQ(config->strAboutCopyright(), Text("5.1.7 / 5.1.7 (未指定内部版本号)"));
  // No phone is given, and each of the two texts has its own wording for that.
  EXPECT_EQ(config->strRegistTips(), Text("发送到95521，未指定注册手机号"));
  EXPECT_EQ(config->strRegistHelp(), Text("拨打95521：未指定拨打手机号"));
  EXPECT_EQ(config->strMZTK(), Text("[-SysVersion-]"));  // only the three texts take placeholders

  // Without "SysFromVer": the host's version stays; without one, the bundle's.
  QMXCSystermConfig::freeShareClass();
  g_nsUpVersion = "9.9";
  g_nsInnVer = "inner-12";
  config = make({{"AboutCopyright", Value("v[-InVersion-]")}});
  EXPECT_EQ(g_nsUpVersion.get(), "9.9");
  EXPECT_EQ(config->strAboutCopyright(), Text("vinner-12"));
  QMXCSystermConfig::freeShareClass();
  g_nsUpVersion = "";
  // An empty "SysFromVer" counts as missing, and with the global empty too the bundle's version is
  // the last resort.
  make({{"SysFromVer", Value("")}});
  EXPECT_EQ(g_nsUpVersion.get(), "5.1");
}

TEST_F(QMXCSystermConfigTest, TheListIsReadOncePerInstanceAndTheDocumentsCopyWins) {
  const auto xml = platform::PropertyList::toXml(Value(Dictionary{{"MainTitle", Value("bundle")}}));
  ASSERT_TRUE(xml);
  app_.writeBundleFile("plist/qmxSystermSetting.plist", *xml);
  auto config = QMXCSystermConfig::getShareClass();
  EXPECT_EQ(config->strMainTitle(), Text("bundle"));
  writeList({{"MainTitle", Value("documents")}});
  // Clearing the title makes a second reading visible: it would bring back "documents" from the
  // list just written.
  config->setStrMainTitle(std::nullopt);
  config->InitPath("qmxSystermSetting");  // a second reading does nothing
  EXPECT_EQ(config->strMainTitle(), std::nullopt);
  EXPECT_EQ(QMXCSystermConfig::getShareClass(), config);
  QMXCSystermConfig::freeShareClass();
  EXPECT_FALSE(g_pSystermConfig);
  EXPECT_EQ(QMXCSystermConfig::getShareClass()->strMainTitle(), Text("documents"));
}

TEST_F(QMXCSystermConfigTest, FundFilters) {
  auto config = make({{"FundGSDM", Value("&8000&9000")}});
  struct Case {
    const char* code;
    bool company;
  };
  // A listed entry need not be the whole code: 800012 passes on 8000 and 900001 on 9000, while
  // 7000 matches neither.
  for (const Case& c : {Case{"800012", true}, Case{"900001", true}, Case{"7000", false}, Case{"", false}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(config->IsFundCompany(c.code), c.company);
    // The empty code fails even without a list, so the wanted result is simply whether the text is
    // non-empty.
    EXPECT_EQ(config->IsFundCode(c.code), c.code[0] != '\0');  // no "FundCode": every code passes
  }
}

// A result of 1 keeps the row and 0 drops it. Where a row cannot be judged, as with a null row,
// the title row or a column outside it, it is kept.
TEST_F(QMXCSystermConfigTest, CheckValidRowFiltersOnlyTheFundLists) {
  auto config = make({{"FundGSDM", Value("&8000")}, {"FundCode", Value("&51")}});
  const std::vector<std::string> row = {"基金", "800001", "510050", ""};
  struct Case {
    const char* why;
    const std::vector<std::string>* row;
    int64_t rowIndex, column, msgType;
    bool codeCheck;
    int64_t want;
  };
  // The column picks the cell and codeCheck picks the list. With column 2 the cell is 510050,
  // which fails against the company 8000 but passes against the code 51; with column 1 it is
  // 800001, and the outcome is reversed.
  const Case cases[] = {
      {"message type between the listed ones", &row, 3, 1, 50127, false, 1},
      {"title row", &row, 0, 1, 50122, false, 1},
      {"column past the row", &row, 3, 9, 50122, false, 1},
      {"negative column", &row, 3, -1, 50122, false, 1},
      {"no row", nullptr, 3, 1, 50122, false, 1},
      {"company listed", &row, 3, 1, 50137, false, 1},
      {"company not listed", &row, 3, 2, 50124, false, 0},
      {"code listed", &row, 3, 2, 50128, true, 1},
      {"code not listed", &row, 3, 1, 50133, true, 0},
      {"empty cell drops the row", &row, 3, 3, 50126, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(config->CheckValidRow(c.row, c.rowIndex, c.column, c.msgType, c.codeCheck), c.want);
  }
  // Every type of the fund lists is filtered; its neighbours are not.
  for (int64_t type = 50120; type <= 50140; ++type) {
    SCOPED_TRACE(type);
    const bool listed = (type >= 50122 && type <= 50126) || type == 50128 || type == 50129 || type == 50132 ||
                        type == 50133 || type == 50137;
    // Column 2 holds 510050, which is not a listed company, so a filtered type must give 0 and a
    // result of 1 means that the type was not filtered.
    EXPECT_EQ(config->CheckValidRow(&row, 1, 2, type, false), listed ? 0 : 1);
  }
}

TEST_F(QMXCSystermConfigTest, DefaultUserStocksComeFromTheList) {
  auto config = make({{"qmxDefaultUserStock", Value(platform::Array{Value("800001"), Value("000001")})}});
  // Stops the test if the entry is not an array, because the next line dereferences the result.
  ASSERT_TRUE(config->ayDefaultUserStock().asArray());
  EXPECT_EQ(config->ayDefaultUserStock().asArray()->size(), 2u);
  QMXCSystermConfig::freeShareClass();
  config = make({{"MainTitle", Value("x")}});
  EXPECT_TRUE(config->ayDefaultUserStock().isNull());
}

}  // namespace
