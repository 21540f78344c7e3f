/*
 * Checks the stock record and its exchange with a dictionary in both directions. Writing carries
 * name, code and type but leaves the trade unit out; reading takes the same three back and leaves
 * the trade unit as it was. A text can be empty or absent, and the tests keep the two apart, since
 * a new record starts with empty texts while a missing key makes them absent.
 */
#include "Vantel/qmxTableGrid/qmxStockInfo.h"

#include <gtest/gtest.h>

#include "tests/support/DictionaryEntries.h"

namespace {

using platform::Dictionary;
using platform::Value;
using Text = qmxStockInfo::Text;

TEST(qmxStockInfoTest, ANewRecordHasEmptyCodeAndNameAndTypeZero) {
  qmxStockInfo info;
  EXPECT_EQ(info.stockCode(), Text(""));
  EXPECT_EQ(info.stockName(), Text(""));
  EXPECT_EQ(info.stockType(), 0);
  EXPECT_EQ(info.tradeUnit(), std::nullopt);
  EXPECT_EQ(info.appointmentSerial(), std::nullopt);
  EXPECT_FALSE(info.isVaildStock());
  // The name is still empty and the type still 0, so the code alone makes the record valid.
  info.setStockCode("800001");
  EXPECT_TRUE(info.isVaildStock());
  info.setStockCode(std::nullopt);
  EXPECT_FALSE(info.isVaildStock());
}

TEST(qmxStockInfoTest, DictionaryFormCarriesNameCodeAndType) {
  qmxStockInfo info;
  info.setStockName("演示科技");
  info.setStockCode("800001");
  info.setStockType(-4096);
  info.setTradeUnit("100");
  EXPECT_EQ(testsupport::entryTexts(info.GetStockDict()),
            (testsupport::EntryTexts{{"Name", "演示科技"}, {"Code", "800001"}, {"StockType", "-4096"}}));
  // An absent text leaves its key out of the dictionary instead of writing an empty value.
  info.setStockName(std::nullopt);
  info.setStockCode(std::nullopt);
  EXPECT_EQ(testsupport::entryTexts(info.GetStockDict()), (testsupport::EntryTexts{{"StockType", "-4096"}}));
}

TEST(qmxStockInfoTest, SetStockDictReadsKeysInAnyCase) {
  struct Case {
    const char* why;
    Dictionary dict;
    Text name;
    Text code;
    int32_t type;
  };
  // A type given as text is read from its leading digits after blanks: "  12abc" gives 12, and
  // "0x10" stops at the x and gives 0. An empty text keeps the earlier type, and a number given as
  // the code turns into text.
  const Case cases[] = {
      {"exact keys", {{"Name", Value("甲")}, {"Code", Value("1")}, {"StockType", Value("  12abc")}}, "甲", "1", 12},
      {"other case", {{"NAME", Value("乙")}, {"code", Value("2")}, {"stocktype", Value("0x10")}}, "乙", "2", 0},
      {"missing keys clear, empty type keeps", {{"StockType", Value("")}}, std::nullopt, std::nullopt, 7},
      {"number values", {{"Code", Value(int64_t{800001})}, {"StockType", Value(int64_t{4352})}}, std::nullopt,
       "800001", 4352},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    qmxStockInfo info;
    // The 7 differs from the default 0, so a type that was kept can be told from one that was
    // reset.
    info.setStockType(7);
    info.setTradeUnit("100");
    info.setStockDict(c.dict);
    EXPECT_EQ(info.stockName(), c.name);
    EXPECT_EQ(info.stockCode(), c.code);
    EXPECT_EQ(info.stockType(), c.type);
    EXPECT_EQ(info.tradeUnit(), Text("100"));
  }
}

}  // namespace
