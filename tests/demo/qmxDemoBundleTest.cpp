// The demo's resource bundle: every table parses (a malformed table would silently
// give the built-in defaults) and holds the keys the libraries read.

#include <gtest/gtest.h>

#include <string>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxSession.h"
#include "platform/core/AppFolders.h"
#include "platform/core/StringsTable.h"
#include "platform/core/Text.h"
#include "tests/support/TempFolder.h"

namespace {

// Checks the demo's string tables in two ways. The first test opens each table file directly and
// looks at its keys and at the addresses in its values. The second points the process-wide folders
// and bundle name at the same bundle, runs the library's start-up, and compares the resulting
// globals and lookups with the expected values.
const std::string kBundle = std::string(QMX_SOURCE_DIR) + "/demo/bundle";

TEST(qmxDemoBundleTest, EveryTableParsesAndHoldsItsKeys) {
  struct Case {
    const char* table;
    // May be empty, as for qmxLocalizable: that table must still load, hold at least one entry and
    // pass the address check.
    std::vector<const char*> keys;
  };
  const Case cases[] = {
      {"qmxappsys",
       {"qmxapp_strings", "qmxapp_protocol", "qmxapp_skintype", "qmxapp_newonline", "qmxapp_msgbox_btnok",
        "qmxapp_loglevel", "qmxapp_jhaction", "qmxapp_sysfromver", "qmxapp_msgbox_title", "qmxapp_title",
        "qmxapp_maxcount", "qmxapp_pushbadgeclearaction"}},
      {"qmxappserver",
       {"qmxserver_maxnum", "qmxserver_3", "qmxserver_httpReqLinkType", "qmxserver_httpStart", "qmxfilename",
        "qmxver", "qmxserver_port", "qmxserver_list", "qmxserver_list_0", "qmxserver_port_0",
        "qmxserver_httpReqLinkType_1"}},
      {"qmxapphttp", {"qmxapp_http_maxage", "qmxapp_http_progbarshow", "qmxapp_http_progbarcolor", "qmxapp_httpsep"}},
      {"qmxappupdate", {"qmxupdate_path", "qmxupdate_ver", "qmxupdate_files"}},
      {"qmxLocalizable", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const auto table =
        platform::StringsTable::fromFile(kBundle + "/qmx_iphone.bundle/" + std::string(c.table) + ".strings");
    // Ends the whole test, since the table is dereferenced below; later tables then go unchecked,
    // whereas a missing key lets the loop go on.
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->empty());
    for (const char* key : c.keys) EXPECT_TRUE(table->contains(key)) << key;
    for (const auto& [key, value] : *table) {
      const std::string& text = value.stringOrEmpty();
      // Servers of the demo are all on loopback.
      if (platform::contains(text, "://") || platform::contains(text, ":170")) {
        EXPECT_TRUE(platform::contains(text, "127.0.0.1")) << key << " = " << text;
      }
    }
  }
}

TEST(qmxDemoBundleTest, StartUpReadsTheDemoTables) {
  testsupport::TempFolder home;
  // Home, main bundle and bundle name are set before KestrumInit, so that start-up finds the
  // demo's tables; they stay set after the test.
  platform::AppFolders::setHome(home.path());
  platform::AppFolders::setMainBundle(kBundle);
  g_nsBundlename = "qmx_iphone";
  KestrumInit();
  EXPECT_EQ(g_nqmxProtocol, 2013);
  EXPECT_EQ(g_qmxLogLevel, 3);  // the built-in default would be 1
  EXPECT_EQ(qmxSessionMaxIndex(), 6);
  EXPECT_EQ(qmxSessionKey(0), "qmxsession_4");
  // The fallback passed is "", so a missing table or key fails the comparison instead of matching
  // by default.
  EXPECT_EQ(qmxAppStringValue("qmxappserver", "qmxserver_list_1", ""), "127.0.0.1:17002");
  EXPECT_EQ(qmxAppStringValue("qmxLocalizable", "Fuction:1001", ""), "行情");
  EXPECT_EQ(qmxAppSysValue("qmxapp_msgbox_title"), "系统提示");
}

}  // namespace
