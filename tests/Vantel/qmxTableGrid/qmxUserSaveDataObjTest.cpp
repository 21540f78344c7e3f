/*
 * Checks the shared store of user values, which saves into the platform's standard user defaults
 * and hands values back as text. The tests write through the store, drop the defaults held in
 * memory and read again, so that the answers have to come from the saved file.
 */
#include "Vantel/qmxTableGrid/qmxUserSaveDataObj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/core/UserDefaults.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Value;
using Text = std::optional<std::string>;

class qmxUserSaveDataObjTest : public ::testing::Test {
 protected:
  // Must stay above store, so that the fresh home folder exists before the instance is fetched.
  // The instance is shared by the whole process, so the separation between tests comes from this
  // member.
  testsupport::TempAppBundle app;  // a fresh home folder and standard store per test
  std::shared_ptr<qmxUserSaveDataObj> store = qmxUserSaveDataObj::getShareInstance();
};

TEST_F(qmxUserSaveDataObjTest, ValuesSurviveARestartOfTheStore) {
  store->setUserDataValue(Value("800001"), "lastStock");
  store->setUserDataValue(Value(int64_t{3}), "lastTab");
  const std::string file = platform::UserDefaults::standard()->file();
  EXPECT_EQ(store->getUserDataValueForKey("lastStock"), Text("800001"));

  // Forget the store in memory: the next read opens the file again, as after a restart.
  platform::UserDefaults::resetStandard();
  ASSERT_TRUE(std::filesystem::exists(file));
  // Opening the file directly shows that the value is on disk, apart from what the shared store
  // answers.
  EXPECT_EQ(platform::UserDefaults::open(file)->stringForKey("lastStock"), Text("800001"));
  EXPECT_EQ(store->getUserDataValueForKey("lastStock"), Text("800001"));
  // The number 3 was stored, and it is read back as the text "3".
  EXPECT_EQ(store->getUserDataValueForKey("lastTab"), Text("3"));
}

TEST_F(qmxUserSaveDataObjTest, MissingValueOrKeyChangesNothing) {
  store->setUserDataValue(Value("甲"), "choice");
  // An empty value does not delete the entry: the earlier text must still be there after the
  // reload.
  store->setUserDataValue(Value(), "choice");
  store->setUserDataValue(Value("乙"), std::nullopt);
  platform::UserDefaults::resetStandard();
  EXPECT_EQ(store->getUserDataValueForKey("choice"), Text("甲"));
  EXPECT_EQ(store->getUserDataValueForKey(std::nullopt), std::nullopt);
  EXPECT_EQ(store->getUserDataValueForKey("never"), std::nullopt);
  // A count of one shows that neither the write without a key nor the reads of absent keys left an
  // entry behind.
  EXPECT_EQ(platform::UserDefaults::standard()->dictionaryRepresentation().size(), 1u);
}

TEST_F(qmxUserSaveDataObjTest, EveryThreadGetsTheOneInstance) {
  std::vector<std::shared_ptr<qmxUserSaveDataObj>> seen(8);
  std::vector<std::thread> threads;
  // The vector has its full size beforehand and each thread writes its own element, so no lock is
  // needed. The results are read after every thread has been joined.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = qmxUserSaveDataObj::getShareInstance(); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, store);
}

}  // namespace
