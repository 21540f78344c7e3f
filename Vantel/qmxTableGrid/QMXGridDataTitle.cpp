/*
 * Resets a column title and finds its sort tag by comparing its text with a fixed table.
 */
#include "Vantel/qmxTableGrid/QMXGridDataTitle.h"

#include <initializer_list>
#include <string_view>

namespace {

struct SortTitle {
  std::initializer_list<std::string_view> texts;
  int64_t tag;
};

// First match wins. Tag 7 is shared by the name columns and the counting columns.
const SortTitle kSortTitles[] = {
    {{"名称", "股票简称"}, 7},
    {{"幅度", "今日涨幅", "今日跌幅", "涨幅", "涨跌幅"}, 0},
    {{"振幅"}, 1},
    {{"总手", "总量"}, 2},
    {{"量比"}, 3},
    {{"总额"}, 4},
    {{"委比"}, 5},
    {{"换手", "换手率"}, 6},
    {{"最新", "现价"}, 8},
    {{"买入人数", "卖出人数", "关注人数", "上涨天数", "下跌天数", "总涨幅", "总跌幅"}, 7},
    {{"净流入"}, 41},
    {{"增仓比例", "增仓占比"}, 50},
    {{"排名"}, 60},
    {{"3日涨幅"}, 72},
    {{"10日涨幅"}, 73},
};

}  // namespace

void QMXGridDataTitle::initdata() {
  tag_ = -1;
  text_.clear();
  textColor_ = platform::Color::black();
  width_ = 0;
  enabled_ = false;
  order_ = 0;
}

void QMXGridDataTitle::setTagValue() {
  // Whole texts are compared, so "涨幅" gives 0 while "3日涨幅" gives 72.
  for (const SortTitle& entry : kSortTitles) {
    for (std::string_view t : entry.texts) {
      if (t == text_) {
        enabled_ = true;
        tag_ = entry.tag;
        return;
      }
    }
  }
  // Also reached when an earlier text had matched, so no old tag stays behind. An empty text ends
  // here too.
  enabled_ = false;
  tag_ = -1;
}
