#include "Vantel/foundation/GetTitleByID.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/FileUtil.h"
#include "tests/support/TempAppBundle.h"

namespace {

using testsupport::TempAppBundle;
using Text = std::optional<std::string>;

class GetTitleByIDTest : public ::testing::Test {
 protected:
  void TearDown() override { g_nsBundlename = "qmx_iphone"; }

  // The table in the configured bundle and, when given, in the fallback bundle "qmx".
  void tables(const TempAppBundle::Entries& configured, const TempAppBundle::Entries* fallback = nullptr) {
    app_.writeStringsTable("qmxLocalizable", configured);
    if (fallback) app_.writeStringsTable("qmxLocalizable", *fallback, "qmx");
  }

  TempAppBundle app_;
};

TEST_F(GetTitleByIDTest, LooksInTheConfiguredBundleThenTheFallback) {
  const TempAppBundle::Entries fallback = {{"Fuction:3200", "备用标题"}, {"Fuction:1001", "备用行情"},
                                           {"Action:46", "心跳"}};
  tables({{"Fuction:1001", "行情"}, {"Fuction:7", "Fuction:7"}}, &fallback);
  struct Case {
    const char* why;
    Text got;
    Text want;
  };
  const Case cases[] = {
      {"the configured table wins", GetTitleByID(1001), "行情"},
      {"missing there: the fallback table", GetTitleByID(3200), "备用标题"},
      {"a value equal to its key counts as missing", GetTitleByID(7), std::nullopt},
      {"missing in both: nothing, not the key", GetTitleByID(9999), std::nullopt},
      {"actions use their own key", GetActionByID(46), "心跳"},
      {"negative numbers format as they are", GetTitleByID(-5), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST_F(GetTitleByIDTest, MissingBundlesGiveTheKeyText) {
  // No bundle at all.
  g_nsBundlename = "absent";
  EXPECT_EQ(GetTitleByID(3200), Text("Fuction:3200"));
  EXPECT_EQ(GetActionByID(12), Text("Action:12"));
  // The configured bundle only: a key it lacks finds no fallback bundle.
  g_nsBundlename = "qmx_iphone";
  tables({{"Fuction:1001", "行情"}});
  EXPECT_EQ(GetTitleByID(1001), Text("行情"));
  EXPECT_EQ(GetTitleByID(3200), Text("Fuction:3200"));
  // A bundle without the strings file counts as a table without the key.
  app_.writeBundleFile("readme.txt", "", "qmx");
  EXPECT_EQ(GetTitleByID(3200), std::nullopt);
}

TEST_F(GetTitleByIDTest, TheFallbackBundleStandsInForAMissingConfiguredOne) {
  const TempAppBundle::Entries fallback = {{"Fuction:1001", "备用行情"}};
  app_.writeStringsTable("qmxLocalizable", fallback, "qmx");
  g_nsBundlename = "absent";
  EXPECT_EQ(GetTitleByID(1001), Text("备用行情"));
  EXPECT_EQ(GetTitleByID(2), std::nullopt);
  g_nsBundlename = "qmx_iphone";
}

TEST_F(GetTitleByIDTest, TablesAreParsedOncePerStateOfTheStringsTables) {
  const std::string path = app_.writeStringsTable("qmxLocalizable", {{"Fuction:1001", "行情"}});
  EXPECT_EQ(GetTitleByID(1001), Text("行情"));
  // Changed on disk without a reload: the parsed table is still in use.
  ASSERT_TRUE(platform::FileUtil::writeAtomically(path, TempAppBundle::stringsText({{"Fuction:1001", "新行情"}})));
  EXPECT_EQ(GetTitleByID(1001), Text("行情"));
  // A reload of the strings tables reads it again.
  qmxAppInitStrings(true);
  EXPECT_EQ(GetTitleByID(1001), Text("新行情"));
}

}  // namespace
