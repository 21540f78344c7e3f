#include "platform/core/Value.h"

#include <gtest/gtest.h>

#include "platform/core/Numbers.h"

namespace platform {
namespace {

TEST(NumbersTest, ReadsLikeThePlatform) {
  struct Case { const char* in; int32_t i; double d; bool b; };
  const Case kCases[] = {
      {"", 0, 0, false},
      {"  42abc", 42, 42, true},
      {"-17", -17, -17, true},
      {"+8", 8, 8, true},
      {"abc", 0, 0, false},
      {" \t-0012.5e1x", -12, -125, true},
      {"99999999999", 2147483647, 99999999999.0, true},
      {"-99999999999", -2147483647 - 1, -99999999999.0, true},
      {"YES", 0, 0, true},
      {"no", 0, 0, false},
      {"true", 0, 0, true},
      {"000", 0, 0, false},
      {".5", 0, 0.5, false},
      {"1e", 1, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(intValue(c.in), c.i);
    EXPECT_DOUBLE_EQ(doubleValue(c.in), c.d);
    EXPECT_EQ(boolValue(c.in), c.b);
  }
  EXPECT_EQ(longLongValue("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(longLongValue("9223372036854775808"), INT64_MAX);
  EXPECT_EQ(longLongValue("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(longLongValue("-99999999999999999999"), INT64_MIN);
}

TEST(ValueTest, DictionaryKeepsInsertionOrder) {
  Dictionary d;
  d.set("b", 1);
  d.set("a", 2);
  d.set("c", 3);
  d.set("b", 4);  // keeps its place
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(d["b"].intValue(), 4);
  d.erase("a");
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(d["c"].intValue(), 3);
  EXPECT_TRUE(d["missing"].isNull());
}

TEST(ValueTest, DeepEquality) {
  Value a = Dictionary{{"x", Array{1, "two", Data{1, 2}}}, {"y", Dictionary{{"z", true}}}};
  Value b = Dictionary{{"y", Dictionary{{"z", 1}}}, {"x", Array{1.0, "two", Data{1, 2}}}};
  EXPECT_EQ(a, b);
  Value c = Dictionary{{"x", Array{1, "two", Data{1, 3}}}, {"y", Dictionary{{"z", true}}}};
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(Value("1") == Value(1));
}

TEST(ValueTest, ConversionsFollowTheNumberRules) {
  EXPECT_EQ(Value("  12x").intValue(), 12);
  EXPECT_EQ(Value(3.9).intValue(), 3);
  EXPECT_EQ(Value(int64_t{1} << 40).intValue(), INT32_MAX);
  EXPECT_EQ(Value(1e30).intValue(), INT32_MAX);
  EXPECT_TRUE(Value("y").boolValue());
  EXPECT_EQ(Value().intValue(), 0);
  EXPECT_EQ(Value(Array{}).intValue(), 0);
  EXPECT_EQ(Value().description(), "(null)");
  EXPECT_EQ(Value(0.5).description(), "0.5");
  EXPECT_EQ(Value(7).description(), "7");
}

}  // namespace
}  // namespace platform
