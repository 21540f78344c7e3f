/*
 * Checks how a bundle finds files, strings and Info.plist values in a folder, and how the main
 * bundle follows the folder setting. The fixture writes a small bundle tree to a temporary folder
 * and opens it; lookups then pass through the top level and the language folders in order of
 * preference. Preferred languages and the main bundle's folder are process-wide, so the tests put
 * them back. The last test runs in a child process, since it has to exit while another thread is
 * still looking things up.
 */
#include "platform/core/Bundle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/core/AppFolders.h"
#include "platform/core/PropertyList.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

// A main bundle holding the resource bundle "qmx_iphone.bundle":
//   Info.plist                       identifier, version, development region "en"
//   top.txt  zh-Hans.lproj/top.txt   the top-level copy wins
//   zh-Hans.lproj/Localizable.strings, en.lproj/Localizable.strings, en.lproj/enonly.strings
//   Base.lproj/base.strings
//   qmx_iphone.bundle/plist/a.plist, qmx_iphone.bundle/qmxappsys.strings
class BundleTest : public testing::Test {
 protected:
  void SetUp() override {
    Bundle::setPreferredLanguages({"zh-Hans", "en"});
    PropertyList::writeXml(Dictionary{{"CFBundleIdentifier", "com.qmx.demo"},
                                      {"CFBundleVersion", "2.2"},
                                      {"CFBundleDevelopmentRegion", "en"}},
                           dir_.file("Info.plist"));
    dir_.write("top.txt", "top");
    dir_.write("zh-Hans.lproj/top.txt", "localised");
    dir_.write("zh-Hans.lproj/Localizable.strings", "\"title\" = \"行情\";\n\"same\" = \"same\";");
    dir_.write("en.lproj/Localizable.strings", "\"title\" = \"Quotes\";\n\"enonly\" = \"English\";");
    dir_.write("en.lproj/enonly.strings", "\"k\" = \"v\";");
    dir_.write("Base.lproj/base.strings", "\"k\" = \"base\";");
    // The value is missing on purpose, giving the string tests a table that exists but can't be
    // parsed.
    dir_.write("broken.strings", "\"k\" = ");
    dir_.write("qmx_iphone.bundle/plist/a.plist", "<plist><dict/></plist>");
    dir_.write("qmx_iphone.bundle/qmxappsys.strings", "\"qmxapp_loglevel\" = \"3\";");
    bundle_ = Bundle::atPath(dir_.path());
    ASSERT_TRUE(bundle_);
  }
  // One test narrows the languages to English; without this the change would reach later tests in
  // the same process.
  void TearDown() override { Bundle::setPreferredLanguages({"zh-Hans", "en"}); }

  // Declared before the bundle, so it is destroyed after it and the files outlast the fixture's
  // own reference to the bundle.
  testsupport::TempFolder dir_;
  std::shared_ptr<Bundle> bundle_;
};

TEST_F(BundleTest, FindsResourcesInOrder) {
  struct Case { const char* name; const char* type; const char* folder; const char* want; };
  // The type may come with a leading dot or be part of the name. A search doesn't descend into
  // subfolders, so "a.plist" is found only when its folder is given. "../top" from en.lproj would
  // lead to the existing top.txt, so its empty result shows that the path is refused, not that the
  // file is absent.
  const Case kCases[] = {
      {"top", "txt", "", "top.txt"},                               // top level before localisations
      {"Localizable", "strings", "", "zh-Hans.lproj/Localizable.strings"},
      {"enonly", "strings", "", "en.lproj/enonly.strings"},
      {"base", "strings", "", "Base.lproj/base.strings"},
      {"a", "plist", "qmx_iphone.bundle/plist", "qmx_iphone.bundle/plist/a.plist"},
      {"a.plist", "", "qmx_iphone.bundle/plist", "qmx_iphone.bundle/plist/a.plist"},
      {"top", ".txt", "", "top.txt"},
      {"qmx_iphone", "bundle", "", "qmx_iphone.bundle"},
      {"missing", "txt", "", nullptr},
      {"a", "plist", "", nullptr},
      {"../top", "txt", "en.lproj", nullptr},
      {"top", "txt", "/", nullptr},
      {"passwd", "", "/etc", nullptr},
      {"top", "../txt", "", nullptr},
      {"", "txt", "", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.folder) + "|" + c.name + "." + c.type);
    std::string want = c.want ? dir_.file(c.want) : "";
    EXPECT_EQ(bundle_->pathForResource(c.name, c.type, c.folder), want);
  }
  // The already open bundle must follow the new preference: the same lookup gave the zh-Hans file
  // in the table above.
  Bundle::setPreferredLanguages({"en"});
  EXPECT_EQ(bundle_->pathForResource("Localizable", "strings"), dir_.file("en.lproj/Localizable.strings"));
}

TEST_F(BundleTest, LocalizedStringFallbackRule) {
  struct Case { const char* key; const char* fallback; const char* table; const char* want; };
  const Case kCases[] = {
      {"title", "", "", "行情"},
      {"title", "dflt", "Localizable", "行情"},
      {"same", "dflt", "", "same"},           // a value equal to its key is still the value
      {"absent", "dflt", "", "dflt"},         // absent: the fallback when non-empty
      {"absent", "", "", "absent"},           // else the key itself
      {"k", "", "enonly", "v"},
      {"k", "x", "nosuchtable", "x"},
      {"k", "", "nosuchtable", "k"},
      {"k", "", "broken", "k"},               // malformed table: no entries
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.table) + ":" + c.key);
    EXPECT_EQ(bundle_->localizedString(c.key, c.fallback, c.table), c.want);
  }
  ASSERT_TRUE(bundle_->stringsTable(""));
  // Two entries, "title" and "same", come from the zh-Hans file alone. Merging in the English
  // table would add "enonly" and make three.
  EXPECT_EQ(bundle_->stringsTable("")->size(), 2u);
}

TEST_F(BundleTest, InfoValuesAndInnerBundles) {
  EXPECT_EQ(bundle_->bundleIdentifier(), "com.qmx.demo");
  EXPECT_EQ(bundle_->objectForInfoDictionaryKey("CFBundleVersion"), Value("2.2"));
  EXPECT_TRUE(bundle_->objectForInfoDictionaryKey("Missing").isNull());

  auto inner = bundle_->bundleWithName("qmx_iphone", "bundle");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->path(), dir_.file("qmx_iphone.bundle"));
  EXPECT_EQ(inner->localizedString("qmxapp_loglevel", "", "qmxappsys"), "3");
  EXPECT_EQ(inner->pathForResource("a", "plist", "plist"), dir_.file("qmx_iphone.bundle/plist/a.plist"));
  // The inner folder has no Info.plist, so its identifier is empty rather than taken from the
  // bundle around it.
  EXPECT_TRUE(inner->bundleIdentifier().empty());
  // The name has to match in full; "qmx" is only the start of "qmx_iphone". Below, a plain file
  // and a path that doesn't exist both open as null.
  EXPECT_FALSE(bundle_->bundleWithName("qmx", "bundle"));
  EXPECT_FALSE(Bundle::atPath(dir_.file("top.txt")));
  EXPECT_FALSE(Bundle::atPath(dir_.file("nothing")));
}

TEST_F(BundleTest, MainBundleFollowsTheFolderSetting) {
  testsupport::TempFolder other;
  AppFolders::setMainBundle(dir_.path());
  auto first = Bundle::main();
  EXPECT_EQ(first->path(), dir_.path());
  // While the setting stays, repeated calls return the same object, not just an equal path.
  EXPECT_EQ(Bundle::main(), first);
  EXPECT_EQ(first->bundleIdentifier(), "com.qmx.demo");
  AppFolders::setMainBundle(other.path());
  EXPECT_EQ(Bundle::main()->path(), other.path());
  // The second folder is empty, so an identifier here could only be left over from the first
  // bundle.
  EXPECT_TRUE(Bundle::main()->bundleIdentifier().empty());
  AppFolders::reset();
}

}  // namespace
}  // namespace platform

// A thread still looking up the main bundle and the folders while the process exits (a
// socket's or a queue's, which are never joined) finds them intact.
TEST(BundleExitTest, LookupsFromAnotherThreadSurviveTheProcessExit) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The block runs in a child process and must end with status 0; a crash during exit would end it
  // by a signal and fail the test.
  EXPECT_EXIT(
      {
        std::atomic<int> rounds{0};
        std::thread([&rounds] {
          // The loop has no end, so the detached thread is still running while exit destroys
          // static objects. The counter it refers to stays valid, because std::exit doesn't unwind
          // the stack it lives on.
          for (;;) {
            (void)platform::Bundle::main();
            (void)platform::AppFolders::home();
            (void)platform::Bundle::preferredLanguages();
            // Counted after all three lookups, so the exit starts only once each has completed at
            // least 100 times and first-time setup is past.
            ++rounds;
          }
        }).detach();
        while (rounds.load() < 100) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
