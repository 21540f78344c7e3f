/*
 * Covers helpers that treat a dictionary as a property store whose lookups and removals tolerate
 * differences in case. Property text of the form "key=value|" is parsed into a dictionary and
 * written back, and the lookups return pointers to the stored values. The setters skip missing
 * values, and the upper-key forms change the key before storing.
 */
#include "Kestrum/base/qmxDictionaryPrivate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/DictionaryEntries.h"

using platform::Dictionary;
using platform::Value;

namespace {

using Pairs = testsupport::EntryTexts;
using testsupport::entryTexts;

std::vector<std::string> keysOf(const Dictionary& dict) { return dict.keys(); }

TEST(qmxDictionaryPrivateTest, PropertyStringReplacesContents) {
  struct Case {
    const char* why;
    const char* text;
    Pairs want;
  };
  // Keys are lowercased and the text is split at bars, then at the first equals sign. In the first
  // case the empty segment and the bare "C" are dropped, "=x" is stored under an empty key, and
  // "a=2" replaces the 1 from "A=1".
  const Case cases[] = {
      {"empty and keyless segments, later key wins",
       "A=1||B=|C|=x|a=2",
       {{"a", "2"}, {"b", ""}, {"", "x"}}},
      {"value keeps further equals signs, last bar optional",
       "Tag=1|Rect=0,0,100,30|text=a=b",
       {{"tag", "1"}, {"rect", "0,0,100,30"}, {"text", "a=b"}}},
      {"nothing trimmed", " K = v |", {{" k ", " v "}}},
      {"empty text empties", "", {}},
      {"only separators", "|||", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The old entry must vanish in all cases, even for empty text: parsing replaces the content
    // and does not merge into it.
    Dictionary dict{{"old", "gone"}};
    setqmxProperty(dict, c.text);
    EXPECT_EQ(entryTexts(dict), c.want);
  }
}

TEST(qmxDictionaryPrivateTest, PropertyStringWrittenBackSkipsNonStrings) {
  Dictionary dict{{"rect", "0,0,1,1"}, {"n", 5}, {"list", platform::Array{Value("a")}}, {"text", "a=b"}};
  // The number and the list are left out, not converted to text, so a round trip loses them. A bar
  // also follows the last pair.
  EXPECT_EQ(getqmxProperty(dict), "rect=0,0,1,1|text=a=b|");
  EXPECT_EQ(getqmxProperty(Dictionary{{"n", 5}}), "");
  EXPECT_EQ(getqmxProperty(Dictionary{}), "");

  Dictionary back;
  setqmxProperty(back, getqmxProperty(dict));
  EXPECT_EQ(entryTexts(back), (Pairs{{"rect", "0,0,1,1"}, {"text", "a=b"}}));
}

TEST(qmxDictionaryPrivateTest, LookupFallsBackToLaterCaseVariant) {
  struct Case {
    const char* why;
    Dictionary dict;
    const char* key;
    const char* want;  // description of the value found, nullptr for nothing
  };
  // An exact key wins wherever it stands. Failing that, the last key in listing order that matches
  // without regard to case is taken, so swapping two variants changes the answer.
  const Case cases[] = {
      {"exact", {{"Reqno", "1"}}, "Reqno", "1"},
      {"case variant", {{"Reqno", "1"}}, "reqno", "1"},
      {"later listed variant wins", {{"REQNO", "a"}, {"Reqno", "b"}}, "reqno", "b"},
      {"later listed variant wins, reversed", {{"Reqno", "b"}, {"REQNO", "a"}}, "reqno", "a"},
      {"exact beats a later variant", {{"reqno", "x"}, {"REQNO", "y"}}, "reqno", "x"},
      {"no match", {{"Reqno", "1"}}, "req", nullptr},
      {"empty dictionary", {}, "reqno", nullptr},
      {"empty key is a key", {{"", "e"}}, "", "e"},
      {"at-sign key is ordinary", {{"@count", "c"}}, "@COUNT", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const Value* found : {qmxObjectForKey(c.dict, c.key), qmxValueForKey(c.dict, c.key)}) {
      if (!c.want) {
        EXPECT_EQ(found, nullptr);
      } else {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->description(), c.want);
      }
    }
  }
}

TEST(qmxDictionaryPrivateTest, LookupPointsIntoTheDictionary) {
  Dictionary dict{{"Body", Dictionary{{"GRID0", "x"}}}};
  const Value* found = qmxObjectForKey(dict, "BODY");
  // The pointer is the dictionary's own entry, not a copy, so it is good only as long as that
  // entry stays in place.
  EXPECT_EQ(found, dict.find("Body"));
  // A null dictionary yields null, which lets a nested lookup pass on the result of asDictionary()
  // without a check in between.
  EXPECT_EQ(qmxObjectForKey(static_cast<const Dictionary*>(nullptr), "Body"), nullptr);
  EXPECT_EQ(qmxValueForKey(found->asDictionary(), "grid0"), found->asDictionary()->find("GRID0"));
}

TEST(qmxDictionaryPrivateTest, ValueWithDefault) {
  Dictionary dict{{"Port", 7778}};
  EXPECT_EQ(qmxValuedefault(dict, Value(1), "port").intValue(), 7778);
  EXPECT_EQ(qmxValuedefault(dict, Value("none"), "host").description(), "none");
}

TEST(qmxDictionaryPrivateTest, RemovalTakesEveryCaseVariant) {
  struct Case {
    const char* why;
    Dictionary dict;
    std::vector<std::string> want;
  };
  // Unlike a lookup, which settles on one entry, removal takes out all case variants; a longer key
  // such as "tokens" stays.
  const Case cases[] = {
      {"all variants", {{"Token", 1}, {"TOKEN", 2}, {"other", 3}}, {"other"}},
      {"only key", {{"token", 1}}, {}},
      {"order of the rest kept", {{"a", 1}, {"TOKEN", 2}, {"b", 3}, {"token", 4}, {"c", 5}}, {"a", "b", "c"}},
      {"empty stays empty", {}, {}},
      {"no match", {{"tokens", 1}}, {"tokens"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Dictionary dict = c.dict;
    removeQmxObjectForKey(dict, "token");
    EXPECT_EQ(keysOf(dict), c.want);
  }
}

TEST(qmxDictionaryPrivateTest, SettersIgnoreMissingValues) {
  Dictionary dict{{"Action", "1"}};
  // A missing value, given as an empty Value or a null pointer, leaves the existing entry alone.
  // Setting nothing is therefore no way to delete a key.
  setQmxObject(dict, Value(), "Action");
  setQmxValue(dict, Value(nullptr), "Action");
  setQmxObject(dict, static_cast<const Value*>(nullptr), "Action");
  setObject_forUpperKey(dict, Value(), "action");
  setValue_forUpperKey(dict, static_cast<Value*>(nullptr), "action");
  EXPECT_EQ(entryTexts(dict), (Pairs{{"Action", "1"}}));

  // A literal 0 is the number, not a missing value.
  setQmxObject(dict, 0, "Zero");
  const Value two(2);
  setQmxValue(dict, &two, "Two");
  setQmxObject(dict, "x", "Action");
  EXPECT_EQ(entryTexts(dict), (Pairs{{"Action", "x"}, {"Zero", "0"}, {"Two", "2"}}));
}

TEST(qmxDictionaryPrivateTest, UpperKeySettersStoreUnderUpperCaseKey) {
  Dictionary dict;
  setObject_forUpperKey(dict, Value("failed"), "ErrorMessage");
  setValue_forUpperKey(dict, Value(-1), "errorno");
  const Value kept("k");
  setObject_forUpperKey(dict, &kept, "mixed_Key1");
  // Letters are raised while digits and underscores stay: "mixed_Key1" is stored as "MIXED_KEY1".
  EXPECT_EQ(entryTexts(dict), (Pairs{{"ERRORMESSAGE", "failed"}, {"ERRORNO", "-1"}, {"MIXED_KEY1", "k"}}));
}

}  // namespace
