#include "Kestrum/qmxSocket/qmxReceiveBuffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes contents(const qmxReceiveBuffer& buffer) { return Bytes(buffer.bytes().begin(), buffer.bytes().end()); }

TEST(qmxReceiveBufferTest, CutsFromTheFrontAndAppendsAtTheBack) {
  qmxReceiveBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  buffer.append(Bytes{1, 2, 3, 4});
  buffer.consume(1);
  EXPECT_EQ(contents(buffer), (Bytes{2, 3, 4}));
  buffer.append(Bytes{5});
  buffer.consume(2);
  EXPECT_EQ(contents(buffer), (Bytes{4, 5}));
  buffer.consume(10);  // more than held: everything
  EXPECT_TRUE(buffer.empty());
  buffer.append(Bytes{6});
  EXPECT_EQ(contents(buffer), Bytes{6});
  buffer.clear();
  EXPECT_EQ(buffer.size(), 0u);
}

// Reads and cuts of every size against a plain queue: the offset and the compaction never
// lose, repeat or reorder a byte.
TEST(qmxReceiveBufferTest, AgreesWithAQueueOverMixedSizes) {
  qmxReceiveBuffer buffer;
  std::deque<uint8_t> model;
  uint32_t x = 7;
  uint8_t next = 0;
  for (int step = 0; step < 5000; ++step) {
    x = x * 1103515245u + 12345u;
    const size_t n = (x >> 16) % 300;
    if ((x >> 8) % 7 == 0) {
      buffer.reserveFor(buffer.size() + n);
    } else if ((x >> 8) & 1) {
      Bytes in(n);
      for (auto& b : in) model.push_back(b = next++);
      buffer.append(in);
    } else {
      buffer.consume(n);
      model.erase(model.begin(), model.begin() + static_cast<ptrdiff_t>(std::min(n, model.size())));
    }
    ASSERT_EQ(buffer.size(), model.size());
  }
  EXPECT_EQ(contents(buffer), Bytes(model.begin(), model.end()));
}

// A link that carried a large frame keeps its buffer for the next large one; only a run of
// small frames (or a new link) gives the memory back.
TEST(qmxReceiveBufferTest, KeepsItsMemoryForLargeFramesUntilSmallOnesFollow) {
  constexpr size_t kLarge = 4 * qmxReceiveBuffer::kKeepCapacity;
  const Bytes large(kLarge, 0x5A);
  qmxReceiveBuffer buffer;
  for (int frame = 0; frame < 3; ++frame) {
    buffer.reserveFor(kLarge);
    buffer.append(large);
    buffer.consume(kLarge);
    EXPECT_GE(buffer.capacity(), kLarge) << "frame " << frame;
  }
  const Bytes small(100, 1);
  for (unsigned run = 1; run < qmxReceiveBuffer::kSmallFramesBeforeShrink; ++run) {
    buffer.append(small);
    buffer.consume(small.size());
    EXPECT_GE(buffer.capacity(), kLarge) << "small run " << run;
  }
  buffer.append(small);
  buffer.consume(small.size());
  EXPECT_LT(buffer.capacity(), kLarge);

  // A large frame between the small ones starts the count again.
  buffer.reserveFor(kLarge);
  buffer.append(large);
  buffer.consume(kLarge);
  for (unsigned run = 1; run < qmxReceiveBuffer::kSmallFramesBeforeShrink; ++run) {
    buffer.append(small);
    buffer.consume(small.size());
  }
  EXPECT_GE(buffer.capacity(), kLarge);
  buffer.clear();
  EXPECT_EQ(buffer.capacity(), 0u);
}

}  // namespace

namespace {

// Taking bytes out gives them whole whatever their size; a large frame at the front goes
// with the storage itself (no copy), and what followed it stays in the buffer.
TEST(qmxReceiveBufferTest, TakeGivesTheFrontBytesAndKeepsTheRest) {
  struct Case {
    const char* why;
    size_t skip;   // bytes consumed before the frame
    size_t frame;  // bytes taken
    size_t rest;   // bytes behind the frame
    bool handedOver;
  };
  constexpr size_t kLarge = qmxReceiveBuffer::kHandOverBytes;
  const Case cases[] = {
      {"a small frame is copied", 0, 100, 10, false},
      {"a large frame at the front goes with the storage", 0, kLarge, 0, true},
      {"the start of the next frame behind it stays", 0, kLarge, 70, true},
      {"a large frame behind cut bytes is copied", 6, kLarge, 0, false},
      {"more than one read behind it: copied", 0, kLarge, qmxReceiveBuffer::kReadRoom + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Bytes stream(c.skip + c.frame + c.rest);
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7 + 1);
    qmxReceiveBuffer buffer;
    buffer.append(stream);
    buffer.consume(c.skip);
    const uint8_t* front = buffer.bytes().data();
    const Bytes taken = buffer.take(c.frame);
    EXPECT_EQ(taken, Bytes(stream.begin() + c.skip, stream.begin() + c.skip + c.frame));
    EXPECT_EQ(taken.data() == front, c.handedOver);
    EXPECT_EQ(contents(buffer), Bytes(stream.end() - c.rest, stream.end()));
    // The buffer goes on as before.
    buffer.append(Bytes{1, 2, 3});
    EXPECT_EQ(buffer.size(), c.rest + 3);
    buffer.consume(buffer.size());
    EXPECT_TRUE(buffer.empty());
  }
}

}  // namespace
