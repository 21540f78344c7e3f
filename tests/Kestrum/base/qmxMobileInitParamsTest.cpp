/*
 * Checks that the first shared record made in the process takes its fields from the string table,
 * with built-in fallbacks, and that one made after freeing stays blank.
 */
#include "Kestrum/base/qmxMobileInitParams.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "tests/support/TempAppBundle.h"

namespace {

// One test: the record is filled once per process.
TEST(qmxMobileInitParamsTest, OnlyTheFirstRecordIsFilledAndTheGlobalsStayAsTheyAre) {
  testsupport::TempAppBundle app;
  app.writeStringsTable("qmxappsys", {{"qmxapp_jhaction", "7"}, {"qmxapp_sysfromver", "qmxapp_sysfromver"}});

  auto first = qmxMobileInitParams::getShareInstance();
  EXPECT_EQ(first, qmxMobileInitParams::getShareInstance());
  EXPECT_EQ(first->g_nsBundlename, "qmx_iphone");
  EXPECT_EQ(first->g_nsJhAction, "7");
  EXPECT_EQ(first->g_nsUpVersion, "1.01.001");  // a value equal to its key is absent
  EXPECT_EQ(first->g_nsMessageBoxTitle, "系统提示");
  EXPECT_EQ(first->g_nsOnLineAction, "46");
  EXPECT_EQ(first->g_nsLogMobile, "");
  // The table's 7 reached the record alone: this global still holds its initial 2.
  EXPECT_EQ(g_nsJhAction.get(), "2");
  EXPECT_EQ(g_nsUpVersion.get(), "");

  qmxMobileInitParams::freeShareInstance();
  // The same table is still in place, yet the new record's fields come up empty.
  auto second = qmxMobileInitParams::getShareInstance();
  EXPECT_NE(first, second);
  EXPECT_EQ(second->g_nsBundlename, "");
  EXPECT_EQ(second->g_nsJhAction, "");
  qmxMobileInitParams::freeShareInstance();
}

}  // namespace
