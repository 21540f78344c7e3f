/*
 * Pins down how text turns into numbers and booleans, how Dictionary orders and finds its entries,
 * and how Value compares and converts. The text rules come first because Value's own conversions
 * are expected to follow them. The dictionary is also run side by side with a plain vector of
 * pairs, which serves as the reference for order and contents.
 */
#include "platform/core/Value.h"

#include <gtest/gtest.h>

#include "platform/core/Numbers.h"

namespace platform {
namespace {

TEST(NumbersTest, ReadsLikeThePlatform) {
  struct Case { const char* in; int32_t i; double d; bool b; };
  // Reading skips leading blanks and stops at the first character that does not fit. For "
  // \t-0012.5e1x" the integer stops at the point and gives -12, while the double takes the
  // exponent, -12.5 x 10 = -125, and drops the "x". Integers out of range clamp to the nearest
  // limit, and an exponent without digits, as in "1e", is ignored.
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
  // One past the largest value stays at the limit instead of wrapping to a negative number.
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

// Small and large dictionaries find keys differently; every size, growing and shrinking,
// and copies of each, must agree with a plain list of the same entries.
TEST(ValueTest, DictionaryAgreesWithAListAtEverySize) {
  Dictionary d;
  std::vector<std::pair<std::string, int>> model;
  // A failed ASSERT inside this lambda returns from the lambda only; the test itself carries on
  // with the next step.
  auto check = [](const Dictionary& dict, const std::vector<std::pair<std::string, int>>& want) {
    ASSERT_EQ(dict.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(dict.entries()[i].first, want[i].first);
      const Value* found = dict.find(want[i].first);
      ASSERT_NE(found, nullptr) << want[i].first;
      EXPECT_EQ(found->intValue(), want[i].second) << want[i].first;
    }
    EXPECT_EQ(dict.find("absent"), nullptr);
    EXPECT_EQ(dict.find("k"), nullptr) << "a prefix of every key";
  };
  for (int i = 0; i < 40; ++i) {
    const std::string key = "k" + std::to_string(i);
    d.set(key, i);
    model.emplace_back(key, i);
    // Overwrites the first entry each round, from 100 up to 139, so replacing a value is tried at
    // every size without changing the count.
    d.set("k0", 100 + i);  // an existing key keeps its place
    model[0].second = 100 + i;
    check(d, model);
    const Dictionary copy = d;
    check(copy, model);
  }
  // Erased from the middle, the front and the back down to nothing.
  for (const int i : {20, 0, 39, 5, 6, 7}) {
    const std::string key = "k" + std::to_string(i);
    EXPECT_TRUE(d.erase(key));
    // Erasing the same key again must report that nothing was there.
    EXPECT_FALSE(d.erase(key));
    std::erase_if(model, [&](const auto& entry) { return entry.first == key; });
    check(d, model);
  }
  // Six erasures leave 34 of the 40 entries, removed here from the back one at a time.
  while (!model.empty()) {
    EXPECT_TRUE(d.erase(model.back().first));
    model.pop_back();
    check(d, model);
    Dictionary copy;
    // Assigns to an existing dictionary, where the growing loop above used copy construction.
    copy = d;
    copy.set("new", 1);
    EXPECT_EQ(copy.find("new")->intValue(), 1);
    EXPECT_EQ(d.find("new"), nullptr) << "a copy is independent";
  }
  // A dictionary emptied by erasing must still accept new entries.
  d.set("again", 1);
  check(d, {{"again", 1}});
  d.clear();
  check(d, {});
}

TEST(ValueTest, DeepEquality) {
  Value a = Dictionary{{"x", Array{1, "two", Data{1, 2}}}, {"y", Dictionary{{"z", true}}}};
  // Differs from `a` in key order and in number type: 1 matches true and 1.0 matches 1, so neither
  // counts as a difference.
  Value b = Dictionary{{"y", Dictionary{{"z", 1}}}, {"x", Array{1.0, "two", Data{1, 2}}}};
  EXPECT_EQ(a, b);
  // Only the last data byte differs, two levels down.
  Value c = Dictionary{{"x", Array{1, "two", Data{1, 3}}}, {"y", Dictionary{{"z", true}}}};
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(Value("1") == Value(1));
}

TEST(ValueTest, ConversionsFollowTheNumberRules) {
  EXPECT_EQ(Value("  12x").intValue(), 12);
  EXPECT_EQ(Value(3.9).intValue(), 3);
  // 2^40 does not fit in 32 bits, so the result clamps instead of keeping the low bits, which
  // would be 0.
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
