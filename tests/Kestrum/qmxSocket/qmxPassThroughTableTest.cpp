/*
 * Checks a table that holds one byte block per kind, where an empty block does not overwrite a
 * stored one and readers may run beside a writer.
 */
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(qmxPassThroughTableTest, KeepsTheLastBlockPerKind) {
  qmxPassThroughTable table;
  EXPECT_TRUE(table.blockForKind(2).empty());
  table.replace(2, Bytes{1, 2});
  table.replace(4, Bytes{9});
  table.replace(2, Bytes{});  // an answer without a block keeps the last one
  EXPECT_EQ(table.blockForKind(2), (Bytes{1, 2}));
  table.replace(2, Bytes{3});
  EXPECT_EQ(table.blockForKind(2), Bytes{3});
  EXPECT_EQ(table.blockForKind(4), Bytes{9});
  EXPECT_TRUE(table.blockForKind(1).empty());
}

TEST(qmxPassThroughTableTest, SharedTableIsOneForTheProcess) {
  EXPECT_EQ(&qmxPassThroughTable::shared(), &qmxPassThroughTable::shared());
}

TEST(qmxPassThroughTableTest, ReadersNeverSeeAHalfWrittenBlock) {
  qmxPassThroughTable table;
  std::thread writer([&table] {
    // Each block is 64 copies of one byte, so a read that mixed two writes would show unequal
    // bytes.
    for (int i = 1; i <= 2000; ++i) table.replace(2, Bytes(64, static_cast<uint8_t>(i)));
  });
  for (int i = 0; i < 2000; ++i) {
    const Bytes block = table.blockForKind(2);
    // The reader can get here before the writer's first replace.
    if (block.empty()) continue;
    ASSERT_EQ(block, Bytes(64, block[0]));
  }
  writer.join();
}

}  // namespace
