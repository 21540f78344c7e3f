/*
 * Checks a set of indicator parameters, made of a name, a count, a list of names and a list of
 * integers, and its conversion to and from a dictionary. The tests fix which keys the dictionary
 * form has, how a form with missing or oddly typed entries is read, and that a form read back
 * gives an equal form. The last test covers the helper that reads an integer from a saved value of
 * varying type.
 */
#include "Kestrum/base/qmxtechParamSet.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

TEST(qmxtechParamSetTest, TheDictionaryFormHoldsTextsAndNumbersAndLeavesOutAMissingName) {
  const qmxtechParamSet named("KDJ(%d)", 3, {"K", "D", "J"}, {9});
  // The count is written as the text "3", while the parameters stay numbers.
  EXPECT_EQ(named.GetJsonData(), (Dictionary{{"kindName", "KDJ(%d)"},
                                             {"valueNums", "3"},
                                             {"ayNames", Array{"K", "D", "J"}},
                                             {"ayParams", Array{9}}}));
  const qmxtechParamSet unnamed;
  EXPECT_EQ(unnamed.GetJsonData(), (Dictionary{{"valueNums", "0"}, {"ayNames", Array{}}, {"ayParams", Array{}}}));
}

TEST(qmxtechParamSetTest, SettingTheDictionaryFormReplacesTheContents) {
  struct Case {
    const char* why;
    Dictionary form;
    std::string kindName;
    int32_t valueNums;
    std::vector<std::string> names;
    std::vector<int> params;
  };
  const Case cases[] = {
      {"an empty form changes nothing", {}, "MA(%d)", 1, {"%d"}, {5}},
      {"a full form",
       {{"kindName", "X(%d,%d)"}, {"valueNums", "2"}, {"ayNames", Array{"A", "B"}}, {"ayParams", Array{"3", 4}}},
       "X(%d,%d)", 2, {"A", "B"}, {3, 4}},
      {"missing parts empty the name and lists, keep the count", {{"other", "1"}}, "", 1, {}, {}},
      {"an empty count text keeps the count", {{"valueNums", ""}, {"ayParams", Array{"12abc", "x", 2.7}}}, "", 1, {},
       {12, 0, 2}},
      {"elements that are no texts give their text", {{"ayNames", Array{7, "%d"}}, {"valueNums", 4}}, "", 4,
       {"7", "%d"}, {}},
      {"a name that is no text is no name", {{"kindName", 5}, {"ayNames", "not a list"}}, "", 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The set starts filled, so that a part kept can be told from a part emptied. A form with some
    // other key clears the name and both lists but leaves the count at 1, whereas an entirely
    // empty form leaves everything.
    qmxtechParamSet set("MA(%d)", 1, {"%d"}, {5});
    set.setJsonData(c.form);
    EXPECT_EQ(set.kindName(), c.kindName);
    EXPECT_EQ(set.valueNums(), c.valueNums);
    EXPECT_EQ(set.ayNames(), c.names);
    EXPECT_EQ(set.ayParams(), c.params);
  }
}

TEST(qmxtechParamSetTest, TheFormReadsBackToTheSameSet) {
  const qmxtechParamSet original("CR(%d,%d)", 5, {"CR", "A", " "}, {26, 10});
  // The copy starts from the defaults, so what it gives back can come from the form alone.
  qmxtechParamSet copy;
  copy.setJsonData(original.GetJsonData());
  EXPECT_EQ(copy.GetJsonData(), original.GetJsonData());
}

TEST(qmxtechParamSetTest, SavedIntegersComeFromTextsAndNumbers) {
  const Value empty(""), text(" -12x"), number(int64_t{40}), real(2.9), flag(true), list(Array{"1"});
  // No value, an empty text and a list give no integer, which callers can tell from a real 0. For
  // " -12x" the leading space is skipped and reading stops at the x; 2.9 is cut to 2, and true
  // counts as 1.
  EXPECT_EQ(qmxSavedInteger(nullptr), std::nullopt);
  EXPECT_EQ(qmxSavedInteger(&empty), std::nullopt);
  EXPECT_EQ(qmxSavedInteger(&text), -12);
  EXPECT_EQ(qmxSavedInteger(&number), 40);
  EXPECT_EQ(qmxSavedInteger(&real), 2);
  EXPECT_EQ(qmxSavedInteger(&flag), 1);
  EXPECT_EQ(qmxSavedInteger(&list), std::nullopt);
}

}  // namespace
