/*
 * Checks a keychain that keeps each value twice: as an archive in a secret store and as an entry
 * of a property list, the mirror, in the documents folder. While g_bUseChainData is on, a save
 * writes both, and a load asks the store first and turns to the mirror when the store gives no
 * item; while it is off, only the mirror is used. The Ex calls with true work on the mirror alone,
 * which lets a test make the two disagree. Entries are named by key, a dash and the main bundle's
 * identifier, so results depend on the current home and bundle. Many tests change the files
 * directly and expect the next load to notice.
 */
#include "Kestrum/base/qmxKeyChain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <barrier>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/security/FileSecretStore.h"
#include "platform/security/MemorySecretStore.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::MemorySecretStore;
using platform::SecretStatus;
using platform::Value;

constexpr const char* kMobileKey = "com.qmx.logmobile";
// The mobile key, a dash and the identifier that SetUp writes into Info.plist. Change one and the
// other has to follow, or the direct lookups in the store and the mirror miss.
constexpr const char* kItemKey = "com.qmx.logmobile-com.example.broker";

// Gives 0 when the file can't be examined, so a missing file fails a comparison with 0600 or 0700.
// The mask drops the file type: 0100600 becomes 0600.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The store and g_bUseChainData are shared by the whole process. Both are set before and after
// each test, so a test may switch the flag off or install another store without putting it back.
class qmxKeyChainTest : public testing::Test {
 protected:
  void SetUp() override {
    // A main bundle of its own: the test application's bundle has read its (missing)
    // Info.plist already.
    platform::PropertyList::writeXml(Value(platform::Dictionary{{"CFBundleIdentifier", "com.example.broker"}}),
                                     mainBundle_.file("Info.plist"));
    platform::AppFolders::setMainBundle(mainBundle_.path());
    // The fixture keeps its own reference to the store, so tests can look into it, script its
    // failures and count its calls.
    qmxKeyChain::setSecretStore(store_);
    g_bUseChainData = true;
  }
  void TearDown() override {
    // Null selects the default store, which keeps its items in a file under the home. It also
    // keeps this test's memory store from serving the next test.
    qmxKeyChain::setSecretStore(nullptr);
    g_bUseChainData = true;
  }

  // Reads the file itself and not through the keychain, so it shows what was really written. A
  // missing or unreadable file comes back as an empty dictionary.
  platform::Dictionary mirror() const {
    return platform::PropertyList::dictionaryFromFile(qmxKeyChain::mirrorFilePath()).value_or(platform::Dictionary{});
  }

  testsupport::TempAppBundle app_;
  testsupport::TempFolder mainBundle_;
  std::shared_ptr<MemorySecretStore> store_ = std::make_shared<MemorySecretStore>();
};

TEST_F(qmxKeyChainTest, QueryNamesAGenericPasswordItem) {
  // Service and account both carry the key, which is why direct calls on the store in these tests
  // pass the item key twice.
  const platform::Dictionary query = qmxKeyChain::getKeychainQuery("k-id");
  EXPECT_EQ(query["class"], Value("genp"));
  EXPECT_EQ(query["svce"], Value("k-id"));
  EXPECT_EQ(query["acct"], Value("k-id"));
  EXPECT_EQ(query["pdmn"], Value("ck"));
}

TEST_F(qmxKeyChainTest, SaveWritesStoreAndPrivateMirror) {
  qmxKeyChain::save(kMobileKey, Value("13800138000"));
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("13800138000"));
  EXPECT_EQ(mirror()[kItemKey], Value("13800138000"));
  EXPECT_TRUE(store_->copyMatching(kItemKey, kItemKey).status == SecretStatus::Success);

  const std::string path = qmxKeyChain::mirrorFilePath();
  EXPECT_EQ(path, platform::FileUtil::join(app_.documents(), "qmxKeyChainFile"));
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(app_.documents()), 0700u);
}

TEST_F(qmxKeyChainTest, ValuesOfEveryListKindComeBack) {
  // The data holds a zero byte and 255, which would not survive being treated as text, and the
  // last value nests a dictionary in an array.
  const Value values[] = {Value(int64_t{42}), Value(2.5), Value(true), Value(platform::Data{0, 1, 255}),
                          Value(platform::Date{1.7e9}),
                          Value(platform::Array{Value("a"), Value(platform::Dictionary{{"b", 1}})})};
  for (const Value& v : values) {
    SCOPED_TRACE(v.description());
    qmxKeyChain::save("kind", v);
    EXPECT_EQ(qmxKeyChain::load("kind"), v);
    // The store's archive and the mirror's list are encoded separately, so each kind has to come
    // back from both.
    EXPECT_EQ(qmxKeyChain::loadEx("kind", true), v);
  }
}

TEST_F(qmxKeyChainTest, SavingNothingRemovesTheValue) {
  qmxKeyChain::save(kMobileKey, Value("13800138000"));
  qmxKeyChain::save(kMobileKey, Value());
  EXPECT_FALSE(mirror().contains(kItemKey));
  // A load falls back to the mirror when the store has no item, so null here needs the value gone
  // from both places.
  EXPECT_TRUE(qmxKeyChain::load(kMobileKey).isNull());
  EXPECT_TRUE(qmxKeyChain::loadEx(kMobileKey, true).isNull());
}

TEST_F(qmxKeyChainTest, StoreWinsAndMirrorAnswersWhenStoreFails) {
  qmxKeyChain::save(kMobileKey, Value("from-store"));
  // Changes the mirror alone. With different values in the two places, each answer below tells
  // where it was read.
  qmxKeyChain::saveEx(kMobileKey, Value("from-file"), true);
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("from-store"));
  EXPECT_EQ(qmxKeyChain::loadEx(kMobileKey, true), Value("from-file"));

  // Fails one lookup only. The load reports the status as -25308 on the error stream and still
  // answers, from the mirror.
  store_->scriptNext(MemorySecretStore::Operation::CopyMatching, SecretStatus::InteractionNotAllowed);
  testing::internal::CaptureStderr();
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("from-file"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("SecItemCopyMatching errorNO:-25308"), std::string::npos);

  // delete_ takes the item key as given: the item goes, the mirror stays.
  qmxKeyChain::delete_(kItemKey);
  // The store still held "from-store" until the delete, so "from-file" shows that the item is gone
  // and the mirror untouched.
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("from-file"));
  EXPECT_TRUE(qmxKeyChain::load("never-saved").isNull());
}

TEST_F(qmxKeyChainTest, ALoadAnswersWhatTheStoreHoldsNow) {
  qmxKeyChain::save("a", Value("first"));
  qmxKeyChain::save("b", Value(platform::Array{Value(1), Value("two")}));
  EXPECT_EQ(qmxKeyChain::load("a"), Value("first"));
  EXPECT_EQ(qmxKeyChain::load("b"), Value(platform::Array{Value(1), Value("two")}));
  // Going back to the first key after loading another shows that a value kept from one load is not
  // handed out for a different key.
  EXPECT_EQ(qmxKeyChain::load("a"), Value("first"));

  qmxKeyChain::save("a", Value("second"));
  EXPECT_EQ(qmxKeyChain::load("a"), Value("second"));

  // Changed in the store behind the keychain: an archive written elsewhere.
  const std::string itemA = "a-com.example.broker";
  // Borrows b's archive, which is known to decode, and puts it under a's item. A load of a then
  // has to give b's array.
  const platform::SecretStore::CopyResult b = store_->copyMatching("b-com.example.broker", "b-com.example.broker");
  ASSERT_EQ(b.status, SecretStatus::Success);
  ASSERT_EQ(store_->update(itemA, itemA, b.value), SecretStatus::Success);
  EXPECT_EQ(qmxKeyChain::load("a"), Value(platform::Array{Value(1), Value("two")}));
  ASSERT_EQ(store_->update(itemA, itemA, platform::Data{'j', 'u', 'n', 'k'}), SecretStatus::Success);
  // The mirror still holds "second" for this key. Null shows that an item which is found but can't
  // be decoded ends the load without a fallback.
  EXPECT_TRUE(qmxKeyChain::load("a").isNull());
}

TEST_F(qmxKeyChainTest, ItemsFollowTheCurrentHomeAndBundle) {
  // The memory store knows nothing of folders; the default one lives under the home and so has to
  // move with it.
  qmxKeyChain::setSecretStore(nullptr);
  qmxKeyChain::save(kMobileKey, Value("first-home"));
  const std::string firstMirror = qmxKeyChain::mirrorFilePath();

  testsupport::TempFolder otherHome;
  ASSERT_TRUE(platform::AppFolders::setHome(otherHome.path()));
  EXPECT_EQ(qmxKeyChain::mirrorFilePath(), platform::FileUtil::join(otherHome.path(), "Documents/qmxKeyChainFile"));
  // Neither place holds the key in the new home, so the load prints the store's error; capturing
  // it keeps it out of the test's output.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(qmxKeyChain::load(kMobileKey).isNull());
  testing::internal::GetCapturedStderr();
  qmxKeyChain::save(kMobileKey, Value("other-home"));
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("other-home"));
  EXPECT_EQ(modeOf(platform::FileUtil::join(otherHome.path(), "Library/Keychains")), 0700u);

  // Another main bundle names its items with its own identifier.
  testsupport::TempFolder otherBundle;
  platform::PropertyList::writeXml(Value(platform::Dictionary{{"CFBundleIdentifier", "com.example.other"}}),
                                   otherBundle.file("Info.plist"));
  // The files stay the same but the entry's name now ends in com.example.other, so the value saved
  // under the first identifier is not found.
  platform::AppFolders::setMainBundle(otherBundle.path());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(qmxKeyChain::load(kMobileKey).isNull());
  testing::internal::GetCapturedStderr();
  qmxKeyChain::save(kMobileKey, Value("other-bundle"));
  EXPECT_EQ(qmxKeyChain::loadEx(kMobileKey, true), Value("other-bundle"));
  // Items of both bundles live side by side in the same files: saving "other-bundle" left
  // "other-home" as it was.
  platform::AppFolders::setMainBundle(mainBundle_.path());
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("other-home"));

  ASSERT_TRUE(platform::AppFolders::setHome(app_.home()));
  EXPECT_EQ(qmxKeyChain::mirrorFilePath(), firstMirror);
  // Moving the home neither copies nor erases anything, so the first home still answers with its
  // own value.
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("first-home"));
}

// Loads keep what they derive from the folders between calls: each way a host can move the
// home or the main bundle after a load is followed by the next load.
TEST_F(qmxKeyChainTest, EveryWayOfMovingTheFoldersIsFollowedByTheNextLoad) {
  // The fixture's memory store does not move with the home and would go on answering "here" after
  // a move. With it off, only the mirror decides.
  g_bUseChainData = false;
  testsupport::TempFolder other;
  const std::string otherHome = other.file("home");
  const std::string otherBundle = other.file("bundle");
  platform::PropertyList::writeXml(Value(platform::Dictionary{{"CFBundleIdentifier", "com.example.other"}}),
                                   other.file("bundle/Info.plist"));
  const std::string otherMirror = platform::FileUtil::join(otherHome, "Documents/qmxKeyChainFile");
  const std::string homeArg = "--qmx-home=" + otherHome;
  const std::string bundleArg = "--qmx-bundle=" + otherBundle;
  struct Case {
    const char* name;
    std::function<void()> move;
    bool homeMoved;  // else the bundle
  };
  const Case kCases[] = {
      {"home set", [&] { platform::AppFolders::setHome(otherHome); }, true},
      {"home argument",
       [&] {
         const char* argv[] = {"prog", homeArg.c_str()};
         platform::AppFolders::applyArguments(2, argv);
       },
       true},
      {"home back to the environment's",
       [&] {
         ::setenv("QMX_HOME", otherHome.c_str(), 1);
         ::setenv("QMX_MAIN_BUNDLE", mainBundle_.path().c_str(), 1);
         // Drops the folders set by hand so that the environment decides. The main bundle is given
         // there too, so that only the home moves in this case.
         platform::AppFolders::reset();
       },
       true},
      {"bundle set", [&] { platform::AppFolders::setMainBundle(otherBundle); }, false},
      {"bundle argument",
       [&] {
         const char* argv[] = {"prog", bundleArg.c_str()};
         platform::AppFolders::applyArguments(2, argv);
       },
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    qmxKeyChain::save(kMobileKey, Value("here"));
    ASSERT_EQ(qmxKeyChain::load(kMobileKey), Value("here"));
    c.move();
    const std::string homeMirror = platform::FileUtil::join(app_.documents(), "qmxKeyChainFile");
    // A moved home changes the mirror's path. A moved bundle keeps the path and changes the
    // entry's name instead, and either way the next load must find nothing.
    EXPECT_EQ(qmxKeyChain::mirrorFilePath(), c.homeMoved ? otherMirror : homeMirror);
    EXPECT_TRUE(qmxKeyChain::load(kMobileKey).isNull());
    qmxKeyChain::save(kMobileKey, Value("there"));
    EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("there"));
    // The three home cases share one other home. A value left there would make the next case's
    // load answer "there" where null is expected.
    qmxKeyChain::save(kMobileKey, Value());

    ::unsetenv("QMX_HOME");
    ::unsetenv("QMX_MAIN_BUNDLE");
    // Both folders are set back whichever one moved, and the variables are cleared first so that
    // they can't steer a later case or test.
    ASSERT_TRUE(platform::AppFolders::setHome(app_.home()));
    platform::AppFolders::setMainBundle(mainBundle_.path());
    EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("here"));
  }
}

TEST_F(qmxKeyChainTest, UnreadableItemGivesNothing) {
  store_->add(kItemKey, kItemKey, platform::Data{'j', 'u', 'n', 'k'});
  qmxKeyChain::saveEx(kMobileKey, Value("from-file"), true);
  // The store did find an item, so its failure to decode is final and "from-file" is not used.
  EXPECT_TRUE(qmxKeyChain::load(kMobileKey).isNull());
}

TEST_F(qmxKeyChainTest, StoreOffUsesOnlyTheMirror) {
  qmxKeyChain::save("only-in-store", Value("secret"));
  qmxKeyChain::saveEx("only-in-store", Value(), true);  // mirror forgets, store keeps

  g_bUseChainData = false;
  // Counted after the setup above, which does call the store. An unchanged count proves that loads
  // and saves with the flag off never reach it.
  const size_t callsBefore = store_->calls().size();
  EXPECT_TRUE(qmxKeyChain::load("only-in-store").isNull());
  qmxKeyChain::save("file-only", Value("x"));
  EXPECT_EQ(qmxKeyChain::load("file-only"), Value("x"));
  EXPECT_EQ(store_->calls().size(), callsBefore);

  g_bUseChainData = true;
  EXPECT_EQ(qmxKeyChain::load("only-in-store"), Value("secret"));
}

TEST_F(qmxKeyChainTest, DamagedMirrorReadsAsEmpty) {
  app_.writeDocumentsFile("qmxKeyChainFile", "not a property list");
  // A save to the mirror changes one entry of the whole list. A file that can't be parsed counts
  // as an empty list, so the result holds this entry alone and the damaged text is replaced.
  qmxKeyChain::saveEx("a", Value("1"), true);
  EXPECT_EQ(mirror(), (platform::Dictionary{{"a-com.example.broker", "1"}}));
}

// The mirror read is kept in memory; one changed behind the keychain's back right after a
// load (rewritten, removed) is still read as it now is.
TEST_F(qmxKeyChainTest, AMirrorChangedBehindTheKeychainIsReadAsItNowIs) {
  g_bUseChainData = false;
  qmxKeyChain::save(kMobileKey, Value("13800000001"));
  ASSERT_EQ(qmxKeyChain::load(kMobileKey), Value("13800000001"));

  // The new number is as long as the old one and is written right after the load, so neither the
  // file's size nor a coarse time stamp can be relied on to show the change.
  ASSERT_TRUE(platform::PropertyList::writeXml(Value(platform::Dictionary{{kItemKey, "13800000002"}}),
                                               qmxKeyChain::mirrorFilePath()));
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("13800000002"));

  ASSERT_TRUE(platform::FileUtil::remove(qmxKeyChain::mirrorFilePath()));
  EXPECT_TRUE(qmxKeyChain::load(kMobileKey).isNull());
  // The load itself makes the missing mirror again, and with the private mode rather than the
  // process's default.
  EXPECT_EQ(modeOf(qmxKeyChain::mirrorFilePath()), 0600u);  // made again, empty

  qmxKeyChain::save(kMobileKey, Value("13800000003"));
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("13800000003"));
}

TEST_F(qmxKeyChainTest, ConcurrentSavesKeepEveryValue) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread has ten keys of its own: thread 3 in round 4 saves 4 under "key34". All of
      // them go into one mirror file, so a save that read the list before another finished writing
      // would drop the other's entry.
      for (int r = 0; r < kRounds; ++r) qmxKeyChain::save("key" + std::to_string(t * kRounds + r), Value(r));
    });
  }
  for (auto& thread : threads) thread.join();
  const platform::Dictionary saved = mirror();
  EXPECT_EQ(saved.size(), static_cast<size_t>(kThreads * kRounds));
  for (int i = 0; i < kThreads * kRounds; ++i) {
    // The remainder gives back the round: for 34 it is 4, the value saved under "key34".
    EXPECT_EQ(saved["key" + std::to_string(i) + "-com.example.broker"], Value(i % kRounds)) << i;
  }
}

// With the default store, a load looks at the store's file and then the mirror; both are kept
// in memory, and whatever another process (or this one) wrote to either before the load is
// what it answers.
TEST_F(qmxKeyChainTest, EveryLoadAnswersWhatTheFilesHoldNow) {
  qmxKeyChain::setSecretStore(nullptr);
  const std::string storeFile = platform::FileUtil::join(app_.home(), "Library/Keychains/secret-items.plist");
  testsupport::TempFolder elsewhere;
  // Copies `from` over `to` from another process.
  const auto copiedByAnotherProcess = [](const std::string& from, const std::string& to) {
    // The assertion leaves only this lambda, so a failed copy marks the test as failed but the
    // test goes on. The single quotes hold for paths that contain no quote themselves.
    ASSERT_EQ(std::system(("cp '" + from + "' '" + to + "'").c_str()), 0);
  };
  // The file is made elsewhere and then copied over the real one. These helpers use EXPECT because
  // ASSERT can't be used in a function that returns a value.
  const auto mirrorHolding = [&](const char* value) {
    const std::string path = elsewhere.file(std::string("mirror-") + value);
    EXPECT_TRUE(platform::PropertyList::writeXml(Value(platform::Dictionary{{kItemKey, value}}), path));
    return path;
  };
  const auto storeHolding = [&](const char* value) {
    platform::FileSecretStore other(elsewhere.file(std::string("store-") + value));
    // An archive is a binary property list with the value under "root"; a load can decode an item
    // added by hand only in this form.
    const auto archive = platform::PropertyList::toBinary(Value(platform::Dictionary{{"root", value}}));
    EXPECT_TRUE(archive);
    EXPECT_EQ(other.add(kItemKey, kItemKey, archive.value_or(platform::Data{})), SecretStatus::Success);
    return other.filePath();
  };
  // A load of an item the store lacks prints the store's answer once.
  const auto load = [](std::string* printed = nullptr) {
    testing::internal::CaptureStderr();
    Value value = qmxKeyChain::load(kMobileKey);
    const std::string err = testing::internal::GetCapturedStderr();
    if (printed) *printed = err;
    return value;
  };

  std::string printed;
  EXPECT_TRUE(load(&printed).isNull());
  // The store's file does not exist yet, which is reported as -25300, item not found. The text is
  // compared whole, so a second report in the same load would fail.
  EXPECT_EQ(printed, "----------qmxKeyChain Error!!!!! SecItemCopyMatching errorNO:-25300------------\n");
  EXPECT_TRUE(load().isNull());

  copiedByAnotherProcess(mirrorHolding("13800000001"), qmxKeyChain::mirrorFilePath());
  EXPECT_EQ(load(&printed), Value("13800000001")) << "the mirror, read in the same moment as the store";
  EXPECT_EQ(printed, "----------qmxKeyChain Error!!!!! SecItemCopyMatching errorNO:-25300------------\n");
  copiedByAnotherProcess(mirrorHolding("13800000002"), qmxKeyChain::mirrorFilePath());
  EXPECT_EQ(load(), Value("13800000002"));

  // No save has gone through the default store in this test, so the folder has to be made before
  // the copy can land in it.
  ASSERT_TRUE(platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(storeFile)));
  copiedByAnotherProcess(storeHolding("13900000001"), storeFile);
  EXPECT_EQ(load(&printed), Value("13900000001"));
  // The store now has the item, so nothing is reported, and its number wins over the 13800000002
  // still in the mirror.
  EXPECT_EQ(printed, "");
  copiedByAnotherProcess(storeHolding("13900000002"), storeFile);
  EXPECT_EQ(load(), Value("13900000002"));

  qmxKeyChain::save(kMobileKey, Value("13700000001"));
  EXPECT_EQ(load(), Value("13700000001")) << "saved through the keychain";

  // The save just above also put 13700000001 into the mirror, replacing 13800000002. That is why
  // the same number is still the answer without the store's file.
  ASSERT_EQ(std::system(("rm '" + storeFile + "'").c_str()), 0);
  EXPECT_EQ(load(), Value("13700000001")) << "the store's file gone: the mirror answers";
  copiedByAnotherProcess(mirrorHolding("13800000003"), qmxKeyChain::mirrorFilePath());
  EXPECT_EQ(load(), Value("13800000003"));
}

// What is kept of the mirror is shared by loads on every thread: a change written before a
// round of loads is what each of them answers.
TEST_F(qmxKeyChainTest, LoadsOnManyThreadsAnswerWhatTheMirrorHoldsNow) {
  g_bUseChainData = false;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  // The extra place is for the main thread. The first barrier holds the loads until the round's
  // value is written; the second holds the next write until every thread has finished loading.
  std::barrier written(kThreads + 1);
  std::barrier loaded(kThreads + 1);
  // Sized before the threads start, and each thread appends only to its own list, so the lists
  // need no lock.
  std::vector<std::vector<Value>> answers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        written.arrive_and_wait();
        answers[t].push_back(qmxKeyChain::load(kMobileKey));
        // The first load of a round may have to read the changed file again; the second can be
        // served from what was kept. Both must give the new value.
        answers[t].push_back(qmxKeyChain::load(kMobileKey));
        loaded.arrive_and_wait();
      }
    });
  }
  for (int r = 0; r < kRounds; ++r) {
    // Every other round the file is written behind the keychain, else saved through it.
    const std::string value = "1380000" + std::to_string(1000 + r);
    if (r % 2 == 0) {
      // Not ASSERT: the loading threads wait for every round.
      EXPECT_TRUE(platform::PropertyList::writeXml(Value(platform::Dictionary{{kItemKey, value}}),
                                                   qmxKeyChain::mirrorFilePath()));
    } else {
      qmxKeyChain::save(kMobileKey, Value(value));
    }
    written.arrive_and_wait();
    loaded.arrive_and_wait();
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(answers[t].size(), static_cast<size_t>(2 * kRounds));
    for (int r = 0; r < kRounds; ++r) {
      const Value want("1380000" + std::to_string(1000 + r));
      // Each round adds two answers per thread: round 7 is found at 14 and 15, and both must be
      // "13800001007".
      EXPECT_EQ(answers[t][2 * r], want) << "thread " << t << " round " << r;
      EXPECT_EQ(answers[t][2 * r + 1], want) << "thread " << t << " round " << r;
    }
  }
}

TEST_F(qmxKeyChainTest, DefaultStoreLivesInAPrivateFolderOfTheHome) {
  qmxKeyChain::setSecretStore(nullptr);
  qmxKeyChain::save(kMobileKey, Value("13900000000"));
  // Empties the mirror only, so the number loaded next can have come from nowhere but the default
  // store's file.
  qmxKeyChain::saveEx(kMobileKey, Value(), true);
  EXPECT_EQ(qmxKeyChain::load(kMobileKey), Value("13900000000"));
  const std::string folder = platform::FileUtil::join(app_.home(), "Library/Keychains");
  EXPECT_EQ(modeOf(folder), 0700u);
}

}  // namespace
