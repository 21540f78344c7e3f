/*
 * Checks the starting values of grid titles and cells, and how a title's text is turned into its
 * sort tag. The text is set first; setTagValue then derives both the tag and the enabled flag from
 * it.
 */
#include "Vantel/qmxTableGrid/QMXGridDataTitle.h"

#include <gtest/gtest.h>

#include "Vantel/qmxTableGrid/QMXGridData.h"

namespace {

TEST(QMXGridDataTitleTest, NewTitlesAndCellsHaveTheirDefaults) {
  QMXGridDataTitle title;
  EXPECT_EQ(title.tag(), -1);
  EXPECT_EQ(title.text(), "");
  EXPECT_EQ(title.textColor(), platform::Color::black());
  EXPECT_FALSE(title.enabled());
  EXPECT_EQ(title.width(), 0);
  EXPECT_EQ(title.order(), 0);
  QMXGridData cell;
  EXPECT_EQ(cell.text(), "");
  EXPECT_EQ(cell.textColor(), platform::Color::whiteColor());
  EXPECT_EQ(cell.cChanged(), 0);
}

TEST(QMXGridDataTitleTest, SortTagComesFromTheWholeTitleText) {
  struct Case {
    const char* text;
    int64_t tag;
  };
  // The whole text decides: 涨幅 gives 0, while 总涨幅, which contains it, gives 7.
  const Case cases[] = {
      {"名称", 7},      {"股票简称", 7},   {"涨幅", 0},     {"今日跌幅", 0},  {"幅度", 0},     {"涨跌幅", 0},
      {"振幅", 1},      {"总手", 2},       {"总量", 2},     {"量比", 3},      {"总额", 4},     {"委比", 5},
      {"换手", 6},      {"换手率", 6},     {"最新", 8},     {"现价", 8},      {"总涨幅", 7},   {"总跌幅", 7},
      {"关注人数", 7},  {"净流入", 41},    {"增仓比例", 50}, {"增仓占比", 50}, {"排名", 60},    {"3日涨幅", 72},
      {"10日涨幅", 73},
      // Neither prefixes nor trimming nor longer texts match.
      {"涨幅 ", -1},    {"最新价", -1},    {"", -1},        {"名", -1},       {"2日涨幅", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QMXGridDataTitle title;
    title.setEnabled(c.tag < 0);  // the opposite, so the call must set it
    // No row expects 99, so the unmatched texts also prove that the tag is reset to -1.
    title.setTag(99);
    title.setText(c.text);
    title.setTagValue();
    EXPECT_EQ(title.tag(), c.tag);
    // Tag 0 is a real match, so only -1 leaves a title disabled.
    EXPECT_EQ(title.enabled(), c.tag >= 0);
  }
}

}  // namespace
