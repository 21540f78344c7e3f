/*
 * Checks how session kinds, which are single-bit numbers, map to indexes and to text keys. An
 * index selects the bit to set, the server table sets the highest index and the default, and a
 * kind of zero or less falls back to that default when a key is built.
 */
#include "Kestrum/base/qmxSession.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/TempAppBundle.h"

namespace {

TEST(qmxSessionTest, IndexOfAKindIsItsHighestBit) {
  struct Case {
    int kind;
    int want;
  };
  // For 12, binary 1100, the highest set bit is bit 3. INT_MAX fills bits 0 to 30 and gives 30,
  // while zero and negative kinds have no index and give -1.
  const Case cases[] = {{1, 0}, {2, 1}, {4, 2}, {32, 5}, {12, 3}, {INT_MAX, 30}, {0, -1}, {-4, -1}, {INT_MIN, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(qmxIndexOfSession(c.kind), c.want);
  }
}

struct TableCase {
  const char* why;
  testsupport::TempAppBundle::Entries server;  // "qmxappserver"; empty = no table
  int maxIndex;
  std::vector<std::pair<int, int>> indexToKind;
  std::vector<std::pair<int, std::string>> kindToKey;
};

TEST(qmxSessionTest, NumberingFollowsTheServerTable) {
  // An index above the maximum is cut to it, so with a maximum of 4 index 5 gives 1 << 4 = 16.
  // Index -1 means the default link type, 2 without a table, so 1 << 2 = 4. Whatever the table
  // says, the shift stays within 0 to 30: index 35 gives 1 << 30 and a default of -3 gives 1.
  const TableCase cases[] = {
      {"no table: the defaults",
       {},
       6,
       {{-1, 4}, {0, 1}, {1, 2}, {5, 32}, {6, 64}, {9, 64}},
       {{0, "qmxsession_4"}, {-3, "qmxsession_4"}, {8, "qmxsession_8"}, {2, "qmxsession_2"}}},
      {"two servers and load balancing: index 4 stays reachable",
       {{"qmxserver_maxnum", "2"}, {"qmxserver_3", "1"}},
       4,
       {{4, 16}, {5, 16}, {-1, 4}},
       {}},
      {"two servers without load balancing", {{"qmxserver_maxnum", "2"}, {"qmxserver_3", "0"}}, 2, {{4, 4}}, {}},
      {"five servers and load balancing", {{"qmxserver_maxnum", "5"}, {"qmxserver_3", "1"}}, 5, {{5, 32}, {6, 32}}, {}},
      {"another default link type",
       {{"qmxserver_httpReqLinkType", "1"}},
       6,
       {{-1, 2}},
       {{0, "qmxsession_2"}, {-1, "qmxsession_2"}}},
      {"the default is capped too", {{"qmxserver_maxnum", "1"}, {"qmxserver_httpReqLinkType", "3"}}, 1, {{-1, 2}}, {}},
      {"a value equal to its key counts as absent", {{"qmxserver_maxnum", "qmxserver_maxnum"}}, 6, {{9, 64}}, {}},
      {"a misconfigured table still gives one-bit kinds",
       {{"qmxserver_maxnum", "40"}, {"qmxserver_httpReqLinkType", "-3"}},
       40,
       {{35, 1 << 30}, {-1, 1}},
       {{0, "qmxsession_1"}}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::TempAppBundle app;
    if (!c.server.empty()) app.writeStringsTable("qmxappserver", c.server);
    EXPECT_EQ(qmxSessionMaxIndex(), c.maxIndex);
    for (const auto& [index, kind] : c.indexToKind) EXPECT_EQ(qmxSessionOfIndex(index), kind) << "index " << index;
    for (const auto& [kind, key] : c.kindToKey) EXPECT_EQ(qmxSessionKey(kind), key) << "kind " << kind;
  }
}

TEST(qmxSessionTest, TheTableIsReadAtEveryCall) {
  testsupport::TempAppBundle app;
  EXPECT_EQ(qmxSessionKey(0), "qmxsession_4");
  // No start-up call comes between the two reads, yet the key changes from 4 to 1.
  app.writeStringsTable("qmxappserver", {{"qmxserver_httpReqLinkType", "0"}});
  EXPECT_EQ(qmxSessionKey(0), "qmxsession_1");
}

}  // namespace
