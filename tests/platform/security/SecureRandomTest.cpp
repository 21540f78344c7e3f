#include "platform/security/SecureRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace platform {
namespace {

TEST(SecureRandomTest, FillsWholeBuffersWithFreshBytes) {
  // Large enough that the kernel may hand it back in parts.
  Data big(1 << 20, 0);
  ASSERT_TRUE(SecureRandom::fill(big));
  EXPECT_GT(std::count(big.begin(), big.end(), 0), 0);
  EXPECT_LT(std::count(big.begin(), big.end(), 0), 1 << 13);  // ~4096 expected, never 1M

  auto a = SecureRandom::bytes(32);
  auto b = SecureRandom::bytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(SecureRandom::bytes(0), Data());

  std::set<uint32_t> seen;
  for (int i = 0; i < 16; ++i) {
    seen.insert(SecureRandom::uint32().value_or(0));
  }
  EXPECT_GT(seen.size(), 14u);
}

}  // namespace
}  // namespace platform
