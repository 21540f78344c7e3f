/*
 * Checks the library's global settings: their initial values, and which of them KestrumInit
 * overwrites from the string tables. The start-up tests share one pattern: save the globals, build
 * a temporary bundle, write tables, call KestrumInit and read the globals back. Between them they
 * show that six globals are replaced at each call, that the host's other assignments survive, and
 * that tables are reloaded from the bundle the host has named.
 */
#include "Kestrum/base/qmxMoblieBasedef.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxAppStrings.h"
#include "tests/support/SavedGlobals.h"
#include "tests/support/TempAppBundle.h"

namespace {

// Holds in any order: every test that calls KestrumInit or assigns a global puts it back.
TEST(qmxMoblieBasedefTest, GlobalsHoldTheirInitialValuesUntilAssigned) {
  EXPECT_EQ(g_nqmxProtocol, 2013);
  EXPECT_TRUE(g_bqmxEncode);
  EXPECT_EQ(g_nqmxHaveBtnOK, 1);
  EXPECT_TRUE(g_bEncodeHttp);
  EXPECT_EQ(g_Http_MAX_AGE, 1800);
  EXPECT_EQ(g_nTime, 5);
  EXPECT_EQ(g_nsBundlename.get(), "qmx_iphone");
  EXPECT_EQ(g_nsFontName.get(), "HelveticaNeue");
  EXPECT_EQ(g_nsFontNameBold.get(), "HelveticaNeue-Bold");
  EXPECT_EQ(g_fDefaultFontSize, 15.0);
  EXPECT_EQ(g_nsJhAction.get(), "2");
  EXPECT_EQ(g_nsUpVersion.get(), "");
  EXPECT_EQ(g_nsMessageBoxTitle.get(), "系统提示");
  EXPECT_EQ(g_nsOnLineAction.get(), "46");
  EXPECT_EQ(g_qmxLogLevel, 3);
  EXPECT_EQ(g_nsLogMobile.get(), "");
  EXPECT_EQ(g_nLogVolume, -1);
  EXPECT_EQ(g_nSkinType, 0);
  EXPECT_EQ(g_newHeartBeat, 0);
  EXPECT_FALSE(g_bChangeNav);
  EXPECT_EQ(g_nCurrentLoginType, 0);
  EXPECT_EQ(g_nOpenAccountType, 0);
}

struct InitCase {
  const char* why;
  // An empty list makes the loop write no table, which is a different case from a table that lacks
  // the key.
  testsupport::TempAppBundle::Entries sys;   // "qmxappsys"; empty = no table at all
  testsupport::TempAppBundle::Entries http;  // "qmxapphttp"; empty = no table at all
  int protocol, maxAge, skin, heartBeat, btnOK, logLevel;
};

// After start-up without tables the skin, heartbeat and log level are 1, not their initial 0, 0
// and 3. A present but unreadable log level gives 0, while an absent one gives 1. The button flag
// ends as 0 or 1: 5 becomes 1, and both 0 and -1 become 0. Protocol 67547 wraps at 65536 and
// leaves 2011.
const InitCase kInitCases[] = {
    {"no tables: the built-in defaults", {}, {}, 2013, 1800, 1, 1, 1, 1},
    {"every value from the tables",
     {{"qmxapp_protocol", "2011"}, {"qmxapp_skintype", "0"}, {"qmxapp_newonline", "0"},
      {"qmxapp_msgbox_btnok", "1"}, {"qmxapp_loglevel", "13"}},
     {{"qmxapp_http_maxage", "60"}},
     2011, 60, 0, 0, 1, 13},
    {"a non-numeric log level is present and reads 0", {{"qmxapp_loglevel", "verbose"}}, {}, 2013, 1800, 1, 1, 1, 0},
    {"a value equal to its key counts as absent", {{"qmxapp_skintype", "qmxapp_skintype"}}, {}, 2013, 1800, 1, 1, 1, 1},
    {"OK button 0", {{"qmxapp_msgbox_btnok", "0"}}, {}, 2013, 1800, 1, 1, 0, 1},
    {"OK button -1", {{"qmxapp_msgbox_btnok", "-1"}}, {}, 2013, 1800, 1, 1, 0, 1},
    {"OK button 5", {{"qmxapp_msgbox_btnok", "5"}}, {}, 2013, 1800, 1, 1, 1, 1},
    {"max-age is read from the web table only", {{"qmxapp_http_maxage", "5"}}, {}, 2013, 1800, 1, 1, 1, 1},
    {"the protocol is kept as a 16-bit number", {{"qmxapp_protocol", "67547"}}, {}, 2011, 1800, 1, 1, 1, 1},
};

TEST(qmxMoblieBasedefTest, KestrumInitSetsTheSixGlobalsFromTheTables) {
  const testsupport::SavedGlobals saved;
  for (const InitCase& c : kInitCases) {
    SCOPED_TRACE(c.why);
    // Each row gets its own bundle, so a table written for one row cannot supply values to the
    // next.
    testsupport::TempAppBundle app;
    if (c.sys.size()) app.writeStringsTable("qmxappsys", c.sys);
    if (c.http.size()) app.writeStringsTable("qmxapphttp", c.http);
    // These starting values differ from what any row expects for the same global, so one that
    // KestrumInit left unwritten would fail its check.
    g_nqmxProtocol = 1;
    g_Http_MAX_AGE = -7;
    g_nSkinType = -7;
    g_newHeartBeat = -7;
    g_nqmxHaveBtnOK = -7;
    g_qmxLogLevel = -7;

    KestrumInit();

    EXPECT_EQ(g_nqmxProtocol, c.protocol);
    EXPECT_EQ(g_Http_MAX_AGE, c.maxAge);
    EXPECT_EQ(g_nSkinType, c.skin);
    EXPECT_EQ(g_newHeartBeat, c.heartBeat);
    EXPECT_EQ(g_nqmxHaveBtnOK, c.btnOK);
    EXPECT_EQ(g_qmxLogLevel, c.logLevel);
  }
}

TEST(qmxMoblieBasedefTest, KestrumInitLeavesTheHostsOtherAssignmentsAlone) {
  const testsupport::SavedGlobals saved;
  testsupport::TempAppBundle app;
  // The action and title entries compete with the host's own values below; only the log level may
  // be taken over into its global.
  app.writeStringsTable("qmxappsys", {{"qmxapp_jhaction", "9"}, {"qmxapp_msgbox_title", "T"}, {"qmxapp_loglevel", "5"}});
  g_nsFontName = "DejaVu Sans";
  g_fDefaultFontSize = 12.5;
  // An empty text is a real choice by the host and must not be refilled with the table's 9.
  g_nsJhAction = "";
  g_nsMessageBoxTitle = "Host";
  g_nTime = 9;
  g_bqmxEncode = false;
  g_qmxLogLevel = 0x2f;  // set before start-up: replaced

  KestrumInit();
  EXPECT_EQ(g_qmxLogLevel, 5);
  g_qmxLogLevel = 0x2f;  // set afterwards: kept

  EXPECT_EQ(g_nsFontName.get(), "DejaVu Sans");
  EXPECT_EQ(g_fDefaultFontSize, 12.5);
  EXPECT_EQ(g_nsJhAction.get(), "");
  EXPECT_EQ(g_nsMessageBoxTitle.get(), "Host");
  EXPECT_EQ(g_nTime, 9);
  EXPECT_FALSE(g_bqmxEncode);
  EXPECT_EQ(g_qmxLogLevel, 0x2f);
}

TEST(qmxMoblieBasedefTest, KestrumInitReloadsTablesChangedSinceTheLastCall) {
  const testsupport::SavedGlobals saved;
  testsupport::TempAppBundle app;
  app.writeStringsTable("qmxappsys", {{"qmxapp_skintype", "2"}});
  // This call loads the table holding 2, so that the second call has an older value to replace.
  KestrumInit();
  EXPECT_EQ(g_nSkinType, 2);
  // Written without emptying the cache: only KestrumInit's reload can see it.
  app.writeBundleFile("qmxappsys.strings", testsupport::TempAppBundle::stringsText({{"qmxapp_skintype", "0"}}));
  KestrumInit();
  EXPECT_EQ(g_nSkinType, 0);
}

TEST(qmxMoblieBasedefTest, KestrumInitLooksTablesUpInTheBundleTheHostNames) {
  const testsupport::SavedGlobals saved;
  testsupport::TempAppBundle app;
  app.writeStringsTable("qmxappsys", {{"qmxapp_skintype", "2"}});
  app.writeStringsTable("qmxappsys", {{"qmxapp_skintype", "0"}}, "broker");
  // The name has to be set before KestrumInit. Both bundles hold a table of the same name, so
  // reading 0 rather than 2 shows which one was used.
  g_nsBundlename = "broker";
  KestrumInit();
  EXPECT_EQ(g_nSkinType, 0);
}

}  // namespace
