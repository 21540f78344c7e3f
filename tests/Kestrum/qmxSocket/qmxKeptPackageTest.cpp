/*
 * Checks a slot that holds one packet with its tag, the latest given to keep, until written is
 * told that same tag or drop empties it. The tests follow release by tag, then a resend through a
 * writer that calls back into the slot, then four threads keeping and releasing at once.
 */
#include "Kestrum/qmxSocket/qmxKeptPackage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Kestrum/qmxSocket/qmxSendPackageWriter.h"

namespace {

// A writer that, like a socket starting a connection, touches the slot while it writes.
class ReentrantWriter : public qmxSendPackageWriter {
 public:
  explicit ReentrantWriter(qmxKeptPackage& slot) : slot_(slot) {}
  int64_t onSendHostData(const platform::Data& packet, int64_t tag) override {
    written.push_back(packet);
    slot_.keep(packet, tag);  // would deadlock if the slot held its lock here
    return tag;
  }
  int getnTranstype() const override { return 2; }
  uint64_t writerIdentity() const override { return 1; }

  std::vector<platform::Data> written;

 private:
  qmxKeptPackage& slot_;
};

TEST(qmxKeptPackageTest, KeepsTheLastMarkedPacketUntilItsWriteCompletes) {
  qmxKeptPackage slot;
  EXPECT_EQ(slot.current(), nullptr);
  slot.keep({1}, 2);
  slot.keep({2}, 3);
  ASSERT_NE(slot.current(), nullptr);
  EXPECT_EQ(slot.current()->getTag(), 3);
  EXPECT_EQ(slot.current()->buffer(), platform::Data{2});

  EXPECT_FALSE(slot.written(2));  // an earlier tag does not release the later packet
  EXPECT_NE(slot.current(), nullptr);
  EXPECT_TRUE(slot.written(3));
  EXPECT_EQ(slot.current(), nullptr);
  EXPECT_FALSE(slot.written(3));
}

TEST(qmxKeptPackageTest, ResendWritesWithoutHoldingTheLock) {
  qmxKeptPackage slot;
  ReentrantWriter socket(slot);
  EXPECT_EQ(slot.resend(socket), 0);  // nothing kept
  slot.keep({9, 9}, 5);
  EXPECT_EQ(slot.resend(socket), 5);
  ASSERT_EQ(socket.written.size(), 1u);
  EXPECT_EQ(socket.written[0], (platform::Data{9, 9}));
  slot.drop();
  EXPECT_EQ(slot.current(), nullptr);
}

TEST(qmxKeptPackageTest, SendersOnManyThreadsLeaveOneWholePacket) {
  qmxKeptPackage slot;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&slot, t] {
      for (int i = 0; i < 500; ++i) {
        // Bytes and tag both name the thread: thread 2 fills its packet with 2 and uses tags 2000
        // to 2499, so tag / 1000 gives 2 again. A packet stored with another thread's tag would
        // fail the last check.
        slot.keep(platform::Data(16, static_cast<uint8_t>(t)), t * 1000 + i);
        // This tag is one behind what the thread has just kept, so it can't match and the slot is
        // never empty at the end.
        slot.written(t * 1000 + i - 1);
      }
    });
  for (auto& th : threads) th.join();
  const auto kept = slot.current();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->buffer(), platform::Data(16, static_cast<uint8_t>(kept->getTag() / 1000)));
}

}  // namespace
