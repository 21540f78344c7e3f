/*
 * Checks how a cell string of the form image|text|id is split into a record. A string with fewer
 * than three fields changes nothing, so what the record then holds depends on how it was made.
 */
#include "Vantel/widgets/qmxNineCellData.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Text = std::optional<std::string>;

TEST(qmxNineCellDataTest, ParsesCellStrings) {
  struct Case {
    const char* why;
    const char* cell;
    Text image;
    Text text;
    // Declared with 64 bits, yet the value stops at the 32-bit limit: 99999999999 reads as
    // 2147483647.
    int64_t cmdid;
    Text cmdparam;
  };
  const Case cases[] = {
      {"three fields", "buy.png|买入|1201", "buy.png", "买入", 1201, "buy.png|买入|1201"},
      {"further fields kept whole", "a.png|text|123|x|y", "a.png", "text", 123, "a.png|text|123|x|y"},
      {"no image name", "|撤单|1203", "", "撤单", 1203, "|撤单|1203"},
      {"an empty id reads 0", "a|b|", "a", "b", 0, "a|b|"},
      {"leading blanks and trailing text", "a|b|  42x", "a", "b", 42, "a|b|  42x"},
      {"a negative id", "a|b|-5", "a", "b", -5, "a|b|-5"},
      {"an id over 32 bits saturates", "a|b|99999999999", "a", "b", 2147483647, "a|b|99999999999"},
      {"two fields keep the defaults", "buy.png|买入", "Icon.png", "", 0, ""},
      {"empty keeps the defaults", "", "Icon.png", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // init supplies the defaults, "Icon.png" and an empty text, which the short strings must leave
    // in place.
    auto data = qmxNineCellData::init();
    data->setCellData(c.cell);
    EXPECT_EQ(data->image(), c.image);
    EXPECT_EQ(data->highimage(), c.image);
    EXPECT_EQ(data->text(), c.text);
    EXPECT_EQ(data->cmdid(), c.cmdid);
    EXPECT_EQ(data->cmdparam(), c.cmdparam);
  }
}

// Made straight from a string, a record gets no defaults: image and text are unset, not "Icon.png"
// and "".
TEST(qmxNineCellDataTest, MadeFromAShortStringHasNoDefaults) {
  auto data = qmxNineCellData::initwithCellData("buy.png|买入");
  EXPECT_EQ(data->image(), std::nullopt);
  EXPECT_EQ(data->text(), std::nullopt);
  EXPECT_EQ(data->cmdid(), 0);
  EXPECT_FALSE(data->hasImageName());
  EXPECT_EQ(qmxNineCellData::initwithCellData("x|y|5")->cmdid(), 5);
}

}  // namespace
