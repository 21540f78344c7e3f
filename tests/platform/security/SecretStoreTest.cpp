/*
 * Runs one set of tests against the file store and the memory store through their common
 * interface, so both must give the same statuses for the same calls. The instantiation at the end
 * supplies a factory for each kind, and the fixture uses it to make a fresh, empty store for every
 * test. The tests cover the life of an item, its key, the size limits and use from several
 * threads.
 */
#include "platform/security/SecretStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/security/FileSecretStore.h"
#include "platform/security/MemorySecretStore.h"
#include "tests/support/TempFolder.h"

// The rules every secret store keeps, checked on each implementation.
namespace platform {
namespace {

// One implementation to test: a label for the test names and a function that makes a store, given
// a folder it may use.
struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<SecretStore>(const std::string& folder)> make;
};

class SecretStoreTest : public testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { store_ = GetParam().make(temp_.file("store")); }

  static Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

  // Declared before the store, so the folder is destroyed after the store that may use it.
  testsupport::TempFolder temp_;
  std::unique_ptr<SecretStore> store_;
};

TEST_P(SecretStoreTest, AddCopyUpdateDeleteFollowTheStatusRules) {
  SecretStore& s = *store_;
  EXPECT_EQ(s.copyMatching("svc", "acct").status, SecretStatus::ItemNotFound);
  EXPECT_EQ(s.update("svc", "acct", bytes("x")), SecretStatus::ItemNotFound);
  EXPECT_EQ(s.delete_("svc", "acct"), SecretStatus::ItemNotFound);

  EXPECT_EQ(s.add("svc", "acct", bytes("13800000000")), SecretStatus::Success);
  EXPECT_EQ(s.add("svc", "acct", bytes("other")), SecretStatus::DuplicateItem);
  auto copy = s.copyMatching("svc", "acct");
  EXPECT_EQ(copy.status, SecretStatus::Success);
  EXPECT_EQ(copy.value, bytes("13800000000"));  // the duplicate add changed nothing

  EXPECT_EQ(s.update("svc", "acct", bytes("new")), SecretStatus::Success);
  EXPECT_EQ(s.copyMatching("svc", "acct").value, bytes("new"));

  EXPECT_EQ(s.delete_("svc", "acct"), SecretStatus::Success);
  EXPECT_EQ(s.copyMatching("svc", "acct").status, SecretStatus::ItemNotFound);
  EXPECT_EQ(s.delete_("svc", "acct"), SecretStatus::ItemNotFound);
  // A deleted name is free again, so this add is not a duplicate.
  EXPECT_EQ(s.add("svc", "acct", bytes("again")), SecretStatus::Success);
}

TEST_P(SecretStoreTest, ItemsAreKeyedByServiceAndAccountTogether) {
  SecretStore& s = *store_;
  // The same two names in swapped roles, and an empty account, must stay three separate items.
  ASSERT_EQ(s.add("a", "b", bytes("1")), SecretStatus::Success);
  ASSERT_EQ(s.add("b", "a", bytes("2")), SecretStatus::Success);
  ASSERT_EQ(s.add("a", "", bytes("3")), SecretStatus::Success);
  // Binary values and names with any bytes survive unchanged.
  const Data binary = {0x00, 0xff, 0x0a, 0x00};
  // The length is given because the text has a zero byte inside; without it the name would end
  // after the first letter.
  const std::string odd("n\0ame\xff", 6);
  ASSERT_EQ(s.add(odd, odd, binary), SecretStatus::Success);
  ASSERT_EQ(s.add("empty", "value", Data()), SecretStatus::Success);

  EXPECT_EQ(s.copyMatching("a", "b").value, bytes("1"));
  EXPECT_EQ(s.copyMatching("b", "a").value, bytes("2"));
  EXPECT_EQ(s.copyMatching("a", "").value, bytes("3"));
  EXPECT_EQ(s.copyMatching(odd, odd).value, binary);
  // An item may hold an empty value, so the status, not the value, tells it from a missing one.
  EXPECT_EQ(s.copyMatching("empty", "value").status, SecretStatus::Success);
  EXPECT_EQ(s.copyMatching("a", "c").status, SecretStatus::ItemNotFound);
}

TEST_P(SecretStoreTest, RefusesValuesAndNamesAboveTheirCaps) {
  SecretStore& s = *store_;
  // One byte over each limit, so the refusals are checked right at the edge; the add of exactly
  // kMaxValueBytes below must succeed.
  const std::string longName(SecretStore::kMaxNameBytes + 1, 'n');
  const Data bigValue(SecretStore::kMaxValueBytes + 1, 1);
  EXPECT_EQ(s.add(longName, "a", bytes("v")), SecretStatus::Param);
  EXPECT_EQ(s.add("s", longName, bytes("v")), SecretStatus::Param);
  EXPECT_EQ(s.add("s", "a", bigValue), SecretStatus::Param);
  // An oversized name is refused even for a lookup, and does not count as merely not found.
  EXPECT_EQ(s.copyMatching(longName, "a").status, SecretStatus::Param);

  ASSERT_EQ(s.add("s", "a", Data(SecretStore::kMaxValueBytes, 1)), SecretStatus::Success);
  EXPECT_EQ(s.update("s", "a", bigValue), SecretStatus::Param);
  // The refused update leaves the old value whole.
  EXPECT_EQ(s.copyMatching("s", "a").value.size(), SecretStore::kMaxValueBytes);

  // The whole store is capped too.
  SecretStatus last = SecretStatus::Success;
  // One value of full size is stored already. Each round adds another until the store refuses,
  // which has to happen within 16 more; the loop ends at the first failure and keeps its status.
  for (int i = 0; i < 16 && last == SecretStatus::Success; ++i) {
    last = s.add("fill", std::to_string(i), Data(SecretStore::kMaxValueBytes, 2));
  }
  EXPECT_EQ(last, SecretStatus::Allocate);
  // Deleting a large item must give its room back, so that a small one fits afterwards.
  EXPECT_EQ(s.delete_("s", "a"), SecretStatus::Success);
  EXPECT_EQ(s.add("small", "one", bytes("fits again")), SecretStatus::Success);
}

// Four threads add five items each under different accounts, such as 2-3, so no add is a
// duplicate. If two threads read the same state and both wrote it back, one item would be lost,
// and the lookups after the join would miss it.
TEST_P(SecretStoreTest, ConcurrentAddsFromSeveralThreadsAreAllKept) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 5; ++i) {
        store_->add("svc", std::to_string(t) + "-" + std::to_string(i), bytes("v"));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(store_->copyMatching("svc", std::to_string(t) + "-" + std::to_string(i)).status,
                SecretStatus::Success);
    }
  }
}

// The label becomes part of each test's name, so it must be unique and use only letters and
// digits. The memory store ignores the folder it is offered.
INSTANTIATE_TEST_SUITE_P(
    Stores, SecretStoreTest,
    testing::Values(StoreKind{"File",
                              [](const std::string& folder) -> std::unique_ptr<SecretStore> {
                                return std::make_unique<FileSecretStore>(folder);
                              }},
                    StoreKind{"Memory",
                              [](const std::string&) -> std::unique_ptr<SecretStore> {
                                return std::make_unique<MemorySecretStore>();
                              }}),
    [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
