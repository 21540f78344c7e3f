/*
 * Checks how settings are looked up in the string tables of the app's bundles, how the tables are
 * cached and reset, and how an update table is fetched over HTTP. The tests write tables into a
 * temporary app bundle and then ask the lookup functions, which share one cache. How a table is
 * written matters: writeStringsTable makes new content visible at once, while writeBundleFile
 * changes only the file, so a table already cached stays as it was until qmxAppInitStrings(true).
 * The bundle name is a global, and tests that change it put it back.
 */
#include "Kestrum/base/qmxAppStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempAppBundle.h"

using platform::FileUtil;
using testsupport::LoopbackHttpServer;
using testsupport::TempAppBundle;

namespace {

class qmxAppStringsTest : public testing::Test {
 protected:
  TempAppBundle app;
};

TEST_F(qmxAppStringsTest, StringLookupsFallBackToTheCallersDefault) {
  app.writeStringsTable("qmxappserver", {{"qmxserver_maxnum", "qmxserver_maxnum"},
                                         {"qmxserver_name", "quotes"},
                                         {"qmxserver_empty", ""}});
  struct Case {
    const char* why;
    const char* table;
    const char* key;
    const char* defaultValue;
    const char* want;
  };
  const Case cases[] = {
      {"present value", "qmxappserver", "qmxserver_name", "d", "quotes"},
      {"absent key, default given", "qmxappserver", "qmxserver_none", "d", "d"},
      {"absent key, empty default gives empty, not the key", "qmxappserver", "qmxserver_none", "", ""},
      {"value equal to its key counts as absent", "qmxappserver", "qmxserver_maxnum", "6", "6"},
      {"an empty stored value is a value", "qmxappserver", "qmxserver_empty", "d", ""},
      {"missing table", "qmxappnone", "qmxserver_name", "d", "d"},
      {"empty table name", "", "qmxserver_name", "d", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(qmxAppStringValue(c.table, c.key, c.defaultValue), c.want);
  }
  // These overloads take the key before the table, the reverse of the global function, and give
  // empty text when no default is passed.
  EXPECT_EQ(qmxHttpPrivate::qmxAppStringValue("qmxserver_name", "qmxappserver"), "quotes");
  EXPECT_EQ(qmxHttpPrivate::qmxAppStringValue("qmxserver_none", "qmxappserver"), "");
  EXPECT_EQ(qmxHttpPrivate::qmxAppStringValue("qmxserver_none", "qmxappserver", "d"), "d");
}

// Unlike in the string lookups, an empty stored value gives the default here, as do an absent key
// and a value equal to its key. Text that is present but has no leading number gives 0, not the
// default.
TEST_F(qmxAppStringsTest, IntegerLookupsReadTheLeadingDecimalNumber) {
  app.writeStringsTable("qmxappsys", {{"n_12abc", "12abc"},
                                      {"n_abc", "abc"},
                                      {"n_blank7", " 7"},
                                      {"n_empty", ""},
                                      {"n_neg", "-5x"},
                                      {"n_huge", "99999999999"},
                                      {"n_self", "n_self"}});
  struct Case {
    const char* key;
    int want;
  };
  // 12abc stops at the first letter and gives 12, a leading blank is skipped, and 99999999999 is
  // held at the largest 32-bit int, 2147483647. The default 41 differs from every number stored,
  // so a result of 41 can only be the default.
  const Case cases[] = {{"n_12abc", 12}, {"n_abc", 0},          {"n_blank7", 7},   {"n_empty", 41},
                        {"n_neg", -5},   {"n_huge", 2147483647}, {"n_self", 41},    {"n_absent", 41}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(qmxAppStringInt("qmxappsys", c.key, 41), c.want);
    EXPECT_EQ(qmxAppSysIntValueWithDefault(c.key, 41), c.want);
  }
  EXPECT_EQ(qmxAppSysIntValue("n_absent"), 0);
  EXPECT_EQ(qmxAppSysValue("n_12abc"), "12abc");
  EXPECT_EQ(qmxAppSysValue("n_absent"), "");
  EXPECT_EQ(qmxHttpPrivate::qmxAppStringInt("n_blank7", "qmxappsys"), 7);
  EXPECT_EQ(qmxHttpPrivate::qmxAppStringInt("n_absent", "qmxappsys", 3), 3);
}

// Files are looked for first in the bundle named by g_nsBundlename, then in the fallback bundle
// qmx; both.plist is put into each of them to show the order.
TEST_F(qmxAppStringsTest, TheNamedBundleWinsOverTheFallbackBundle) {
  app.writeBundleFile("plist/both.plist", "named");
  app.writeBundleFile("plist/both.plist", "fallback", "qmx");
  app.writeBundleFile("plist/fallbackOnly.plist", "fallback", "qmx");
  app.writeBundleFile("top.html", "named");

  EXPECT_EQ(GetQmxBundlePlistPath("both"), app.bundlePath() + "/plist/both.plist");
  EXPECT_EQ(GetQmxBundlePlistPath("fallbackOnly"), app.bundlePath("qmx") + "/plist/fallbackOnly.plist");
  EXPECT_EQ(GetQmxBundlePlistPath("nowhere"), std::nullopt);
  EXPECT_EQ(GetQmxBundlePath("top", "html"), app.bundlePath() + "/top.html");
  // top.html lies at the bundle's top level, so asking for it inside the plist folder finds
  // nothing: there is no second try without the folder.
  EXPECT_EQ(GetQmxBundlePath("top", "html", "plist"), std::nullopt);
  EXPECT_EQ(GetQmxBundlePath("", "html"), std::nullopt);
  EXPECT_EQ(GetQmxBundlePath("../app/qmx.bundle/top", "html"), std::nullopt);

  // No reset is needed: file paths are worked out anew with the current name, unlike string
  // tables, which stay cached when the name changes.
  g_nsBundlename = "qmx_ipad";  // not shipped: only the fallback answers
  EXPECT_EQ(GetQmxBundlePlistPath("both"), app.bundlePath("qmx") + "/plist/both.plist");
  // The name is a global that outlives the fixture. The checks above are EXPECT, which go on after
  // a failure, so this line is still reached.
  g_nsBundlename = "qmx_iphone";
}

TEST_F(qmxAppStringsTest, TablesComeFromTheFallbackBundleAndLocalisationFolders) {
  app.writeStringsTable("qmxappserver", {{"qmxserver_maxnum", "3"}}, "qmx");
  app.writeBundleFile("zh-Hans.lproj/qmxapphttp.strings", TempAppBundle::stringsText({{"qmxhttp_port", "8090"}}));
  qmxAppInitStrings(true);
  EXPECT_EQ(qmxAppStringValue("qmxappserver", "qmxserver_maxnum", ""), "3");
  EXPECT_EQ(qmxAppStringValue("qmxapphttp", "qmxhttp_port", ""), "8090");
}

TEST_F(qmxAppStringsTest, InitLoadsOnlyTheNamedTablesOfTheList) {
  // The list is split at each bar and empty pieces are skipped, so this text names two tables,
  // qmxapphttp and qmxappextra.
  app.writeStringsTable("qmxappsys", {{"qmxapp_strings", "qmxapphttp||qmxappextra|"}});
  app.writeStringsTable("qmxapphttp", {{"k", "http"}});
  app.writeStringsTable("qmxappextra", {{"k", "extra"}});
  app.writeStringsTable("qmxapplate", {{"k", "late"}});
  qmxAppInitStrings(true);
  // Listed tables are cached by the init itself: removing their files now changes nothing.
  for (const char* table : {"qmxapphttp", "qmxappextra", "qmxapplate"}) {
    FileUtil::remove(app.bundlePath() + "/" + table + ".strings");
  }
  EXPECT_NE(qmxAppStringBundle("qmxapphttp"), nullptr);
  EXPECT_NE(qmxAppStringBundle("qmxappextra"), nullptr);
  EXPECT_EQ(qmxAppStringBundle("qmxapplate"), nullptr);
  EXPECT_EQ(qmxAppStringBundle(""), nullptr);
}

TEST_F(qmxAppStringsTest, AMissingTableIsLookedForAgainAtTheNextLookup) {
  EXPECT_EQ(qmxAppStringValue("qmxappupdate", "qmxupdate_ver", "1"), "1");
  app.writeBundleFile("qmxappupdate.strings", TempAppBundle::stringsText({{"qmxupdate_ver", "4"}}));
  EXPECT_EQ(qmxAppStringValue("qmxappupdate", "qmxupdate_ver", "1"), "4");
  // A found table is kept: a later change of its file waits for the next reset.
  app.writeBundleFile("qmxappupdate.strings", TempAppBundle::stringsText({{"qmxupdate_ver", "5"}}));
  EXPECT_EQ(qmxAppStringValue("qmxappupdate", "qmxupdate_ver", "1"), "4");
  qmxAppInitStrings(true);
  EXPECT_EQ(qmxAppStringValue("qmxappupdate", "qmxupdate_ver", "1"), "5");
}

TEST_F(qmxAppStringsTest, TheFirstLookupOnAnEmptyCacheLoadsTheBaseTableAndItsList) {
  // The cache is empty (no base table when it was reset); the tables appear afterwards.
  app.writeBundleFile("qmxappsys.strings", TempAppBundle::stringsText({{"qmxapp_strings", "qmxappserver"}}));
  // writeBundleFile is used because writeStringsTable would load the tables before the lookup that
  // is being tested.
  app.writeBundleFile("qmxappserver.strings", TempAppBundle::stringsText({{"qmxserver_3", "1"}}));
  EXPECT_EQ(qmxAppStringInt("qmxappserver", "qmxserver_3", 0), 1);
  EXPECT_NE(qmxAppStringBundle("qmxappsys"), nullptr);
}

// Readers must not see a half-reset cache. Their defaults, 1800 and 1, differ from the stored 60
// and 2, so a lookup that missed its table during a reset would return the wrong number and be
// noticed.
TEST_F(qmxAppStringsTest, LookupsFromManyThreadsSurviveResets) {
  app.writeStringsTable("qmxappsys", {{"qmxapp_strings", "qmxapphttp"}, {"qmxapp_skintype", "2"}});
  app.writeStringsTable("qmxapphttp", {{"qmxapp_http_maxage", "60"}});
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (qmxAppStringInt("qmxapphttp", "qmxapp_http_maxage", 1800) != 60) wrong = true;
        if (qmxAppSysIntValueWithDefault("qmxapp_skintype", 1) != 2) wrong = true;
      }
    });
  }
  for (int i = 0; i < 50; ++i) qmxAppInitStrings(true);
  for (auto& t : threads) t.join();
  EXPECT_FALSE(wrong);
}

// The generation must change when a table enters the cache or the cache is reset, and stay the
// same otherwise. The steps run in order and build on each other, so they cannot be reordered
// freely.
TEST_F(qmxAppStringsTest, TheGenerationMovesWithEveryChangeOfTheCacheAndOnlyThen) {
  app.writeStringsTable("qmxappsys", {{"qmxapp_strings", "qmxapphttp"}, {"qmxapp_skintype", "2"}});
  app.writeStringsTable("qmxapphttp", {{"qmxapp_http_maxage", "60"}});
  app.writeStringsTable("qmxappother", {{"k", "other"}}, "qmx_other");
  struct Step {
    const char* why;
    std::function<void()> action;
    bool moves;
  };
  const Step steps[] = {
      {"lookups in cached tables",
       [] {
         EXPECT_EQ(qmxAppSysIntValue("qmxapp_skintype"), 2);
         EXPECT_EQ(qmxAppStringInt("qmxapphttp", "qmxapp_http_maxage", 0), 60);
       },
       false},
      {"lookup in a missing table", [] { qmxAppStringValue("qmxappnone", "k", "d"); }, false},
      {"init without reset when all is loaded", [] { qmxAppInitStrings(false); }, false},
      {"the file of a cached table changes",
       [&] { app.writeBundleFile("qmxappsys.strings", TempAppBundle::stringsText({{"qmxapp_skintype", "3"}})); },
       false},
      {"a missing table turns up and is looked up",
       [&] {
         // Writing the file moves nothing; it is the lookup after it that adds the table to the
         // cache.
         app.writeBundleFile("qmxapplate.strings", TempAppBundle::stringsText({{"k", "late"}}));
         EXPECT_EQ(qmxAppStringValue("qmxapplate", "k", ""), "late");
       },
       true},
      {"the bundle name changes: cached tables stay",
       [] {
         // Left in place for the next step, which finds its table only under this name.
         g_nsBundlename = "qmx_other";
         EXPECT_EQ(qmxAppSysIntValue("qmxapp_skintype"), 2);
       },
       false},
      {"a table only the newly named bundle holds",
       [] { EXPECT_EQ(qmxAppStringValue("qmxappother", "k", ""), "other"); }, true},
      {"reset and reload", [] { qmxAppInitStrings(true); }, true},
  };
  // The listed tables are loaded before the first step, so its lookups and the init without reset
  // have nothing left to load.
  qmxAppInitStrings(true);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    const uint64_t before = qmxAppStringsGeneration();
    step.action();
    EXPECT_EQ(qmxAppStringsGeneration() != before, step.moves);
  }
  g_nsBundlename = "qmx_iphone";
}

// kept.get runs its maker only when the kept value may be out of date. A default made while there
// is no table is not kept, since the table may turn up without a reset; the second step shows this
// by making it again.
TEST_F(qmxAppStringsTest, AKeptSettingFollowsEveryChangeOfTheTables) {
  const std::string tablePath = app.bundlePath() + "/qmxappsys.strings";
  const auto writeTable = [&](const char* value) {
    app.writeBundleFile("qmxappsys.strings", TempAppBundle::stringsText({{"qmxapp_kepttest", value}}));
  };
  struct Step {
    const char* why;
    std::function<void()> action;
    const char* want;
    bool made;  // the value was made again, not taken from the kept one
  };
  const Step steps[] = {
      {"no table: the default", [] {}, "default", true},
      {"no table yet: never kept", [] {}, "default", true},
      {"the table turns up without a reset", [&] { writeTable("late"); }, "late", true},
      {"nothing changed: kept", [] {}, "late", false},
      {"a lookup in another table changes nothing", [] { qmxAppStringValue("qmxappnone", "k", "d"); }, "late", false},
      {"the table rewritten and reloaded", [&] { app.writeStringsTable("qmxappsys", {{"qmxapp_kepttest", "v2"}}); },
       "v2", true},
      {"reset and reload", [] { qmxAppInitStrings(true); }, "v2", true},
      {"the table removed and the cache reset",
       [&] {
         FileUtil::remove(tablePath);
         qmxAppInitStrings(true);
       },
       "default", true},
      {"and it turns up again", [&] { writeTable("back"); }, "back", true},
  };
  qmxAppInitStrings(true);
  qmxAppSysKept<std::string> kept;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    step.action();
    bool made = false;
    const std::string value = kept.get([&] {
      made = true;
      return qmxAppSysValueWithDefault("qmxapp_kepttest", "default");
    });
    EXPECT_EQ(value, step.want);
    EXPECT_EQ(value, qmxAppSysValueWithDefault("qmxapp_kepttest", "default")) << "the kept value is the table's";
    EXPECT_EQ(made, step.made);
  }
}

class qmxUpdateBundleTest : public qmxAppStringsTest {
 protected:
  using Progress = std::vector<std::pair<int, int>>;

  // Collects each report as a pair of total and current. The callback writes into a local by
  // reference, so the reports must all come before qmxUpdateBundle returns.
  Progress update() {
    Progress seen;
    qmxUpdateBundle([&](int total, int current) { seen.emplace_back(total, current); });
    return seen;
  }
  std::string target() const { return app.documents() + "/qmx_iphone.bundle/qmxappupdate.strings"; }
};

TEST_F(qmxUpdateBundleTest, AnEmptyPathFetchesNothingAndReportsNothing) {
  // Files are listed but qmxupdate_path is absent, and that alone stops the update before its
  // first report.
  app.writeStringsTable("qmxappupdate", {{"qmxupdate_files", "a|b"}});
  EXPECT_TRUE(update().empty());
}

TEST_F(qmxUpdateBundleTest, FetchesTheVersionedTableAndReportsProgressOverTheFiles) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Response r;
    r.body = "\"qmxupdate_ver\" = \"4\";\n";
    return r;
  });
  ASSERT_NE(server.port(), 0);
  app.writeStringsTable("qmxappupdate", {{"qmxupdate_path", server.url("/upd")},
                                         {"qmxupdate_ver", "3"},
                                         {"qmxupdate_files", "a.zip||b.zip|c.zip|"}});
  // The fetched table is stored only if this folder exists already; the update does not create it.
  ASSERT_TRUE(FileUtil::createPrivateFolder(app.documents() + "/qmx_iphone.bundle"));

  // Read after writeStringsTable, which reloads the tables itself and would move the number.
  const uint64_t before = qmxAppStringsGeneration();
  // The list holds three names once the empty pieces are dropped. Zero is reported twice before
  // the first file, then one report follows for each file, so three files give five reports.
  EXPECT_EQ(update(), (Progress{{3, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}));
  EXPECT_NE(qmxAppStringsGeneration(), before) << "the fetched table reloads the tables";
  // One request for three listed files: the reports count the files, but only the table is
  // fetched. Its address is the path, then qmxappupdate_ with the stored version 3, then .strings.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].target, "/upd/qmxappupdate_3.strings");
  auto written = FileUtil::readTextFile(target(), 1 << 20);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, "\"qmxupdate_ver\" = \"4\";\n");
}

TEST_F(qmxUpdateBundleTest, WritesNothingWithoutTheDocumentsBundleFolderOrOnAnErrorAnswer) {
  int status = 200;
  // status is captured by reference, so the change to 404 below reaches the running server.
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Response r;
    r.status = status;
    r.body = "not a table";
    return r;
  });
  app.writeStringsTable("qmxappupdate", {{"qmxupdate_path", server.url("")}, {"qmxupdate_files", "a.zip"}});

  // The progress is reported even when there is no folder to store the table in: one file gives
  // three reports.
  EXPECT_EQ(update(), (Progress{{1, 0}, {1, 0}, {1, 1}}));
  EXPECT_FALSE(FileUtil::exists(target()));

  // From here the folder exists, so only the error answer can keep the file from being written.
  ASSERT_TRUE(FileUtil::createPrivateFolder(app.documents() + "/qmx_iphone.bundle"));
  status = 404;
  const uint64_t before = qmxAppStringsGeneration();
  EXPECT_EQ(update().size(), 3u);
  EXPECT_EQ(qmxAppStringsGeneration(), before) << "an error answer reloads nothing";
  EXPECT_FALSE(FileUtil::exists(target()));
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(qmxUpdateBundleTest, DownloadingOneFileIsNotSupported) { EXPECT_FALSE(onDownLoadZipFile("a.zip", "http://x")); }

}  // namespace
