/*
 * Pins the text form of a request key in both directions: whole numbers joined by "=", then the
 * time of day in seconds, then optional page data. Tests that check exact key text put a
 * ManualClock in scope first, because the key takes its time from that clock. The reading tests
 * expect defaults, not an error, for absent or malformed fields. A record that is read and written
 * again keeps its numbers but gets the current time.
 */
#include "Kestrum/qmxSocket/qmxNewReqno.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ManualClock.h"

namespace {

// 2023-11-14 22:13:20.125 UTC: 80000.125 seconds after midnight.
constexpr double kWall = 1700000000.125;

TEST(qmxNewReqnoTest, WritesEachForm) {
  testsupport::ManualClock clock(kWall);
  struct Case {
    const char* why;
    std::string key;
    const char* want;
  };
  const Case cases[] = {
      {"requester and number", qmxNewReqno::key(4096, 7), "4096=7=0=0=0=80000.125"},
      {"token kind and index", qmxNewReqno::key(4096, 7, 3, 2), "4096=7=3=2=0=80000.125"},
      {"default flag", qmxNewReqno::key(-5, -1, 3, 2, 1), "-5=-1=3=2=1=80000.125"},
      {"page data as written", qmxNewReqno::key(1, 2, 3, 4, 5, "p=1"), "1=2=3=4=5=80000.125=p=1"},
      {"empty page data ends in =", qmxNewReqno::key(1, 2, 3, 4, 5, ""), "1=2=3=4=5=80000.125="},
      {"64-bit requester", qmxNewReqno::key(INT64_MAX, 1), "9223372036854775807=1=0=0=0=80000.125"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.key, c.want);
  }
}

TEST(qmxNewReqnoTest, TimeHasThreeDecimalsAndStaysBelowOneDay) {
  struct Case {
    double wall;
    const char* wantTime;
  };
  // 1699920000 is 19675 * 86400, a midnight, so 1700000000.5 lies 80000.5 seconds into its day.
  // The middle case is 86399.9996 seconds: plain rounding to three places would print 86400.000.
  const Case cases[] = {
      {1699920000.0, "0.000"},         // midnight
      {1699920000.0 - 0.0004, "86399.999"},  // rounding must not reach 86400
      {1700000000.5, "80000.500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantTime);
    testsupport::ManualClock clock(c.wall);
    const std::string key = qmxNewReqno::key(1, 1);
    // Without page data the time is the last field, so it starts after the last "=".
    EXPECT_EQ(key.substr(key.rfind('=') + 1), c.wantTime);
  }
}

TEST(qmxNewReqnoTest, ReadsKeysWithDefaults) {
  struct Case {
    const char* text;
    int64_t iphonekey;
    int32_t reqno, tokenkind, tokenindex, reqdefone;
    const char* pageData;
  };
  // A leading number is enough: "12.9" gives 12, " 8x" gives 8 and "1e3" gives 1000, while
  // 99999999999 stops at INT32_MAX. The size of -9007199254740993 is 2^53 + 1, so passing it
  // through a double would change its last digit.
  const Case cases[] = {
      {"", 0, 0, 0, 1, 0, ""},
      {"4096=7", 4096, 7, 0, 1, 0, ""},
      {"4096=7=3=2=1=80000.125", 4096, 7, 3, 2, 1, ""},
      {"4096=7=3=2=1=80000.125=a=b", 4096, 7, 3, 2, 1, "a"},
      {"1=2=3=4=5=6=", 1, 2, 3, 4, 5, ""},
      {"-5=x", -5, 0, 0, 1, 0, ""},
      {"abc", 0, 0, 0, 1, 0, ""},
      {"=", 0, 0, 0, 1, 0, ""},
      {"12.9= 8x=-3", 12, 8, -3, 1, 0, ""},
      {"1e3=99999999999", 1000, INT32_MAX, 0, 1, 0, ""},
      {"9223372036854775807=1", INT64_MAX, 1, 0, 1, 0, ""},
      {"123456789012345678=1", 123456789012345678, 1, 0, 1, 0, ""},
      {"-9007199254740993=2=0=0=0=1.5=page", -9007199254740993, 2, 0, 0, 0, "page"},
      {"+42=1", 42, 1, 0, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const qmxNewReqno r = qmxNewReqno::reqnoWithString(c.text);
    EXPECT_EQ(r.getIphoneKey(), c.iphonekey);
    EXPECT_EQ(r.getReqno(), c.reqno);
    EXPECT_EQ(r.getTokenKind(), c.tokenkind);
    EXPECT_EQ(r.getTokenIndex(), c.tokenindex);
    EXPECT_EQ(r.getReqdefOne(), c.reqdefone);
    EXPECT_EQ(r.getPageData(), c.pageData);
  }
}

TEST(qmxNewReqnoTest, InitResetsAnEarlierReading) {
  qmxNewReqno r = qmxNewReqno::reqnoWithString("1=2=3=4=5=6=p");
  r.initwithString("9");
  EXPECT_EQ(r.getIphoneKey(), 9);
  EXPECT_EQ(r.getReqno(), 0);
  EXPECT_EQ(r.getTokenIndex(), 1);
  EXPECT_EQ(r.getPageData(), "");
}

TEST(qmxNewReqnoTest, WritesTheRecordAgainWithAFreshTime) {
  testsupport::ManualClock clock(kWall);
  const qmxNewReqno r = qmxNewReqno::reqnoWithString("1=2=3=4=5=6.000");
  EXPECT_EQ(r.getReqnoValue(), "1=2=3=4=5=80000.125=");
  qmxNewReqno paged = r;
  paged.setPageData("p7");
  EXPECT_EQ(paged.getReqnoValue(), "1=2=3=4=5=80000.125=p7");
  EXPECT_EQ(qmxNewReqno::reqnoWithString(paged.getReqnoValue()).getPageData(), "p7");
}

TEST(qmxNewReqnoTest, SameMillisecondGivesTheSameKey) {
  testsupport::ManualClock clock(kWall);
  const std::string first = qmxNewReqno::key(5, 1);
  EXPECT_EQ(qmxNewReqno::key(5, 1), first);
  // Only the time separates two keys made from the same arguments, and its last decimal is one
  // millisecond.
  clock.advance(0.001);
  EXPECT_NE(qmxNewReqno::key(5, 1), first);
}

}  // namespace
