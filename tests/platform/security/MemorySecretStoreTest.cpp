/*
 * Checks the scripting and the call record of the in-memory store, which let other tests force a
 * status and see what was asked. A scripted status replaces the real operation for one call and
 * leaves the items as they were.
 */
#include "platform/security/MemorySecretStore.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Op = MemorySecretStore::Operation;

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

TEST(MemorySecretStoreTest, ScriptedStatusesAreUsedUpInOrderAndLeaveItemsAlone) {
  MemorySecretStore store;
  // Statuses wait per operation: the two for Add are used in the order given, while the one for
  // CopyMatching waits until the first copy.
  store.scriptNext(Op::Add, SecretStatus::InteractionNotAllowed);
  store.scriptNext(Op::Add, SecretStatus::DuplicateItem);
  store.scriptNext(Op::CopyMatching, SecretStatus::NotAvailable);

  EXPECT_EQ(store.add("s", "a", bytes("1")), SecretStatus::InteractionNotAllowed);
  EXPECT_EQ(store.add("s", "a", bytes("1")), SecretStatus::DuplicateItem);
  EXPECT_EQ(store.add("s", "a", bytes("1")), SecretStatus::Success);  // script used up

  auto scripted = store.copyMatching("s", "a");
  EXPECT_EQ(scripted.status, SecretStatus::NotAvailable);
  // The item exists by now, but a scripted failure must not hand out its value.
  EXPECT_TRUE(scripted.value.empty());
  EXPECT_EQ(store.copyMatching("s", "a").value, bytes("1"));

  store.scriptNext(Op::Delete, SecretStatus::IO);
  store.scriptNext(Op::Update, SecretStatus::Param);
  EXPECT_EQ(store.delete_("s", "a"), SecretStatus::IO);
  EXPECT_EQ(store.update("s", "a", bytes("2")), SecretStatus::Param);
  EXPECT_EQ(store.copyMatching("s", "a").value, bytes("1"));  // neither touched the item
}

TEST(MemorySecretStoreTest, RecordsEveryCallInOrder) {
  MemorySecretStore store;
  store.scriptNext(Op::Delete, SecretStatus::ItemNotFound);
  store.delete_("s", "a");
  store.add("s", "a", bytes("1"));
  store.copyMatching("s", "a");
  store.update("s", "a", bytes("2"));
  // Calls answered from the script are recorded like real ones, as the leading Delete shows;
  // scriptNext itself leaves no entry.
  EXPECT_EQ(store.calls(), (std::vector<Op>{Op::Delete, Op::Add, Op::CopyMatching, Op::Update}));
}

}  // namespace
}  // namespace platform
