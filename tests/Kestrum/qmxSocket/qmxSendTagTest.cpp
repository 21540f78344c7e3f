/*
 * Checks a tag counter that starts at 1, steps before it hands out a tag, goes back to 1 instead
 * of leaving the positive range, and gives concurrent callers different tags.
 */
#include "Kestrum/qmxSocket/qmxSendTag.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(qmxSendTagTest, FirstPacketOfANewSocketGetsTwo) {
  qmxSendTag tag;
  EXPECT_EQ(tag.current(), 1);
  EXPECT_EQ(tag.advance(), 2);
  EXPECT_EQ(tag.advance(), 3);
}

TEST(qmxSendTagTest, StartsAgainAtOneAfterTheTopOfTheRange) {
  struct Case {
    int64_t start;
    int64_t want;
  };
  // Adding 1 to INT64_MAX would overflow, and -7 would step to -6; both must yield 1 instead.
  const Case cases[] = {{INT64_MAX, 1}, {-7, 1}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    qmxSendTag tag(c.start);
    EXPECT_EQ(tag.advance(), c.want);
  }
}

TEST(qmxSendTagTest, ConcurrentSendersGetDistinctTags) {
  qmxSendTag tag;
  std::vector<std::vector<int64_t>> got(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      // Each thread appends only to its own vector, so the counter is the only object they contend
      // for.
      for (int i = 0; i < 1000; ++i) got[t].push_back(tag.advance());
    });
  for (auto& th : threads) th.join();
  std::set<int64_t> all;
  for (const auto& g : got) all.insert(g.begin(), g.end());
  // 4 x 1000 distinct tags that begin at 2 must end at 4001.
  EXPECT_EQ(all.size(), 4000u);
  EXPECT_EQ(*all.begin(), 2);
  EXPECT_EQ(*all.rbegin(), 4001);
}

}  // namespace
