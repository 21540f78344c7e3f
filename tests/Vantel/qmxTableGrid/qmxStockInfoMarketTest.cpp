/*
 * Pins down how a stock type is cut into its market parts and how those parts mark Hong Kong and
 * US stocks. The tests feed in plain numbers and keep no state, so they can run in any order.
 */
#include "Vantel/qmxTableGrid/qmxStockInfoMarket.h"

#include <gtest/gtest.h>

namespace {

TEST(qmxStockInfoMarketTest, MarketBitsComeFromTheLow16Bits) {
  // The market is the top hexadecimal digit of the low 16 bits, and the main market is the top
  // three: 0x5F4A gives 0x5F40.
  EXPECT_EQ(MakeMarket(0x2105), 0x2000);
  EXPECT_EQ(MakeMarket(0x0fff), 0);
  EXPECT_EQ(MakeMainMarket(0x5F4A), 0x5F40);
  EXPECT_EQ(MakeMainMarket(0x1234), 0x1230);
}

TEST(qmxStockInfoMarketTest, HongKongAndUsTypes) {
  struct Case {
    const char* why;
    int32_t type;
    bool hk;
    bool us;
  };
  // Bits above the low 16 drop out first: 0x12000 becomes 0x2000 and counts as Hong Kong, 0x35F44
  // becomes 0x5F44 and counts as US.
  const Case cases[] = {
      {"old code 110", 110, true, false},
      {"old code 112", 112, true, false},
      {"113 is past the old codes", 113, false, false},
      {"109 is before them", 109, false, false},
      {"market 0x2000", 0x2105, true, false},
      {"only the low 16 bits carry the market", 0x12000, true, false},
      {"a negative type is cut to 16 bits", static_cast<int32_t>(0xFFFF2001), true, false},
      {"first US type", 0x5F40, false, true},
      {"last US type", 0x5F4F, false, true},
      {"the type after the US block", 0x5F50, false, false},
      {"the type before it", 0x5F3F, false, false},
      {"US bits above 16 bits", 0x35F44, false, true},
      {"a Shanghai share", 0x1101, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(MakeHKMarket(c.type), c.hk);
    EXPECT_EQ(MakeUSMarket(c.type), c.us);
  }
  for (int32_t t = 0x5F40; t <= 0x5F4F; ++t) EXPECT_TRUE(MakeUSMarket(t)) << t;
}

}  // namespace
