/*
 * Checks a packet object that keeps its own tag, type and send count, using a writer that records
 * each write instead of touching a network. The type decides whether a resend reaches the writer
 * at all, the writer's answer becomes the result, and counting depends on both the type and a
 * matching tag.
 */
#include "Kestrum/qmxSocket/qmxSendPackage.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kestrum/qmxSocket/qmxSendPackageWriter.h"

namespace {

struct Write {
  platform::Data packet;
  int64_t tag;
};

class RecordingWriter : public qmxSendPackageWriter {
 public:
  int64_t onSendHostData(const platform::Data& packet, int64_t tag) override {
    // Recorded before the connection is looked at, so a write that fails still shows up in writes.
    writes.push_back({packet, tag});
    return connected ? tag : 0;
  }
  int getnTranstype() const override { return 2; }
  uint64_t writerIdentity() const override { return 77; }

  std::vector<Write> writes;
  bool connected = true;
};

const platform::Data kPacket{0xDD, 0x07, 0x02, 0x00, 0x00, 0x00, 0x2E, 0x00};

TEST(qmxSendPackageTest, ResendsOnlyWhenTheTypeAllowsIt) {
  struct Case {
    const char* why;
    int64_t type;
    bool resent;
  };
  // 17 is 0x11 and 16 is 0x10: they differ only in bit 0, and the first is resent while the second
  // is not.
  const Case cases[] = {
      {"default type 17", qmxSendPackage::kDefaultType, true},
      {"type 16: low bits zero", 16, false},
      {"type 1", 1, true},
      {"type 0", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordingWriter socket;
    qmxSendPackage pack(kPacket, 9, c.type);
    EXPECT_EQ(pack.ReSendData(socket), c.resent ? 9 : 0);
    EXPECT_EQ(pack.count(), c.resent ? 1 : 0);
    ASSERT_EQ(socket.writes.size(), c.resent ? 1u : 0u);
    if (c.resent) {
      EXPECT_EQ(socket.writes[0].packet, kPacket);
      EXPECT_EQ(socket.writes[0].tag, 9);
    }
  }
}

TEST(qmxSendPackageTest, ResendResultIsTheWritersResult) {
  RecordingWriter socket;
  socket.connected = false;
  qmxSendPackage pack(kPacket, 4);
  EXPECT_EQ(pack.type(), 17);
  EXPECT_EQ(pack.ReSendData(socket), 0);
  EXPECT_EQ(socket.writes.size(), 1u);  // the writer was asked; it had no connection
  EXPECT_EQ(pack.count(), 1);
}

TEST(qmxSendPackageTest, ChecksAndCountsItsOwnTagOnly) {
  qmxSendPackage pack(kPacket, 5);
  EXPECT_EQ(pack.getTag(), 5);
  EXPECT_TRUE(pack.OnCheckPackage(5));
  EXPECT_FALSE(pack.OnCheckPackage(6));
  // A foreign tag returns 0 and leaves the count alone; a matching one returns the count after
  // adding, 1 and then 2.
  EXPECT_EQ(pack.OnSendPackage(6), 0);
  EXPECT_EQ(pack.count(), 0);
  EXPECT_EQ(pack.OnSendPackage(5), 1);
  EXPECT_EQ(pack.OnSendPackage(5), 2);

  qmxSendPackage fixed(kPacket, 5, 0x10);
  EXPECT_EQ(fixed.OnSendPackage(5), 0);
  EXPECT_EQ(fixed.count(), 0);
}

}  // namespace
