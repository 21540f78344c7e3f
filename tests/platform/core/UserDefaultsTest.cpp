/*
 * Checks a preferences store backed by a property list file: what it writes, what it refuses and
 * how it recovers from unusable contents. Most tests set values through one store and then open
 * the same path again to see what was kept. Each works in its own temporary folder; the last also
 * redirects the process-wide application folders and has to restore them.
 */
#include "platform/core/UserDefaults.h"

#include <sys/stat.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/AppFolders.h"
#include "platform/core/PropertyList.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

TEST(UserDefaultsTest, SetWritesThroughAtOnce) {
  testsupport::TempFolder dir;
  std::string file = dir.file("prefs.plist");
  auto d = UserDefaults::open(file);
  ASSERT_TRUE(d->set("name", "qmx"));
  ASSERT_TRUE(d->set("count", 3));
  ASSERT_TRUE(d->set("list", Array{"a", Dictionary{{"b", Data{1}}}}));
  // The file holds the values before any explicit save.
  EXPECT_EQ(PropertyList::dictionaryFromFile(file),
            std::optional<Dictionary>(Dictionary{{"name", "qmx"}, {"count", 3}, {"list", Array{"a", Dictionary{{"b", Data{1}}}}}}));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask leaves only the permission bits: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto again = UserDefaults::open(file);
  EXPECT_EQ(again->stringForKey("name"), std::optional<std::string>("qmx"));
  EXPECT_EQ(again->stringForKey("count"), std::optional<std::string>("3"));  // numbers as text
  EXPECT_FALSE(again->stringForKey("list").has_value());
  EXPECT_FALSE(again->stringForKey("absent").has_value());
  EXPECT_EQ(again->integerForKey("count"), 3);
  EXPECT_TRUE(again->boolForKey("count"));

  ASSERT_TRUE(again->set("name", nullptr));  // null removes
  EXPECT_FALSE(UserDefaults::open(file)->objectForKey("name"));
}

TEST(UserDefaultsTest, NonPlistValueIsRefusedAndChangesNothing) {
  testsupport::TempFolder dir;
  auto d = UserDefaults::open(dir.file("prefs.plist"));
  ASSERT_TRUE(d->set("keep", 1));
  // The array itself would be storable, but the null inside it is not, so the check has to look
  // into containers.
  EXPECT_FALSE(d->set("bad", Array{Value()}));
  EXPECT_FALSE(d->objectForKey("bad"));
  EXPECT_EQ(UserDefaults::open(d->file())->dictionaryRepresentation(), (Dictionary{{"keep", 1}}));
  // A folder that cannot hold the file: the value stays in memory, the write fails.
  auto lost = UserDefaults::open(dir.file("missing/prefs.plist"));
  EXPECT_FALSE(lost->set("k", 1));
  EXPECT_EQ(lost->integerForKey("k"), 1);
}

TEST(UserDefaultsTest, CorruptFileLoadsEmptyAndIsReplaced) {
  testsupport::TempFolder dir;
  // The third text is a well-formed list whose root is an array; a store needs a dictionary at the
  // root, so it counts as unusable too.
  for (const char* contents : {"", "garbage", "<plist><array><integer>1</integer></array></plist>"}) {
    SCOPED_TRACE(contents);
    std::string file = dir.write("prefs.plist", contents);
    auto d = UserDefaults::open(file);
    EXPECT_TRUE(d->dictionaryRepresentation().empty());
    ASSERT_TRUE(d->set("k", "v"));
    EXPECT_EQ(UserDefaults::open(file)->objectForKey("k"), Value("v"));
  }
}

TEST(UserDefaultsTest, ConcurrentSetsAllLand) {
  testsupport::TempFolder dir;
  auto d = UserDefaults::open(dir.file("prefs.plist"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The store pointer is captured by value, so each thread shares ownership of it. The keys run
    // from "k0_0" to "k3_9" without overlap, so 4 x 10 sets must leave 40 entries and a lost
    // update would show as a smaller count.
    threads.emplace_back([d, t] {
      for (int i = 0; i < 10; ++i) d->set("k" + std::to_string(t) + "_" + std::to_string(i), i);
    });
  }
  // All writers must finish before the file is read back for the count.
  for (auto& th : threads) th.join();
  EXPECT_EQ(UserDefaults::open(d->file())->dictionaryRepresentation().size(), 40u);
}

TEST(UserDefaultsTest, StandardStoreLivesInPreferences) {
  testsupport::TempFolder dir;
  AppFolders::setHome(dir.file("home"));
  AppFolders::setMainBundle(dir.file("nobundle"));
  // Drops any standard store made earlier in the process, so the next standard() call picks up the
  // folders set just above.
  UserDefaults::resetStandard();
  auto s = UserDefaults::standard();
  EXPECT_EQ(s->file(), dir.file("home/Library/Preferences/qmxapp.plist"));
  EXPECT_EQ(UserDefaults::standard(), s);
  ASSERT_TRUE(s->set("guide", true));
  // Forces a new standard store, so the value checked next has to come from the file rather than
  // from memory.
  UserDefaults::resetStandard();
  EXPECT_TRUE(UserDefaults::standard()->boolForKey("guide"));
  // The standard store and the folders outlive this test, so both are put back before the
  // temporary folder goes away.
  UserDefaults::resetStandard();
  AppFolders::reset();
}

}  // namespace
}  // namespace platform
