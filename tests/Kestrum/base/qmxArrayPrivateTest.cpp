/*
 * Checks the array helpers: appending only strings that are new and not empty, and moving one
 * element within a list, both on plain string lists and on arrays of mixed values.
 */
#include "Kestrum/base/qmxArrayPrivate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Array;
using platform::Value;

namespace {

using Strings = std::vector<std::string>;

TEST(qmxArrayPrivateTest, AppendsNewNonEmptyStringsOnce) {
  Strings list{"a"};
  appendstrArray(list, Strings{"b", "", "a", "b"});
  EXPECT_EQ(list, (Strings{"a", "b"}));

  Strings empty;
  appendstrArray(empty, Strings{"x", "X", "x"});
  EXPECT_EQ(empty, (Strings{"x", "X"}));
}

TEST(qmxArrayPrivateTest, AppendsOnlyStringsToValueArrays) {
  Array list{Value("a"), Value(1)};
  // The text 1 is added although the number 1 is already there, because a string and a number are
  // not equal; the number 2 is passed over.
  appendstrArray(list, Array{Value("b"), Value(""), Value(2), Value("1"), Value("a"), Value("b")});
  EXPECT_EQ(list, (Array{Value("a"), Value(1), Value("b"), Value("1")}));
}

TEST(qmxArrayPrivateTest, MovesOneElement) {
  struct Case {
    size_t from, to;
    Strings want;
  };
  const Case cases[] = {
      {0, 2, {"y", "z", "x"}}, {2, 0, {"z", "x", "y"}}, {0, 1, {"y", "x", "z"}}, {1, 2, {"x", "z", "y"}},
      {2, 1, {"x", "z", "y"}}, {1, 1, {"x", "y", "z"}}, {0, 3, {"x", "y", "z"}}, {3, 0, {"x", "y", "z"}},
      {static_cast<size_t>(-1), 0, {"x", "y", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    Strings list{"x", "y", "z"};
    // The target is the index the element has afterwards: 0 to 2 turns x, y, z into y, z, x. An
    // index past the end on either side leaves the list alone.
    moveObjectFromIndex(list, c.from, c.to);
    EXPECT_EQ(list, c.want);
  }
  Array values{Value(1), Value("two"), Value(3)};
  moveObjectFromIndex(values, 0, 2);
  EXPECT_EQ(values, (Array{Value("two"), Value(3), Value(1)}));
}

}  // namespace
