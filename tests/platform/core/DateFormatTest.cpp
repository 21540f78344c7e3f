/*
 * Checks DateFormat in both directions against fixed instants: patterns to text, text to seconds
 * since 1970, and the two chained in a zone other than UTC. The formatting and parsing tests are
 * tables, with one row per rule and a trace naming the row that failed. The fixture pins the
 * process-wide default zone to UTC, so results that name no zone do not depend on the machine. The
 * last test also switches the shared clock to manual time and must switch it back.
 */
#include "platform/core/DateFormat.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"

namespace platform {
namespace {

// 2023-11-14 22:13:27.123 UTC.
constexpr double kMoment = 1700000007.123;

// UTC+8 at every instant used here, so late evening in UTC is already the next day.
TimeZone shanghai() { return TimeZone::named("Asia/Shanghai").value(); }

class DateFormatTest : public testing::Test {
 protected:
  void SetUp() override { TimeZone::setDefault(TimeZone::utc()); }
  void TearDown() override { TimeZone::setDefault(TimeZone::local()); }
};

TEST_F(DateFormatTest, FormatsEveryPatternTheSystemUses) {
  struct Case { const char* pattern; double t; TimeZone zone; const char* want; };
  // The count of letters sets the minimum width: "sss" pads second 27 to "027", while "yMdHms"
  // pads nothing, so 01:46:45 on 2001-09-09 becomes 2001 9 9 1 46 45 run together. Capital "SSS"
  // is the fraction. An instant of -1 must borrow from the previous day, not yield negative
  // fields.
  const Case kCases[] = {
      {"yyyy-MM-dd HH:mm:sss", kMoment, TimeZone::utc(), "2023-11-14 22:13:027"},
      {"yyyy-MM-dd HH:mm:sss", 356645, TimeZone::utc(), "1970-01-05 03:04:005"},
      {"yyyy-MM-dd HH:mm:ss", kMoment, TimeZone::utc(), "2023-11-14 22:13:27"},
      {"yyyyMMdd", kMoment, TimeZone::utc(), "20231114"},
      {"yyyyMMdd", kMoment, shanghai(), "20231115"},
      {"HHmmss", kMoment, TimeZone::utc(), "221327"},
      {"HH:mm", kMoment, shanghai(), "06:13"},
      {"yyyyMMddHHmmss", kMoment, TimeZone::utc(), "20231114221327"},
      {"SSS", kMoment, TimeZone::utc(), "123"},
      {"ss.SSSSSS", 0.000001, TimeZone::utc(), "00.000001"},
      {"yMdHms", 1e9 + 5, TimeZone::utc(), "20019914645"},  // 2001-09-09 01:46:45
      {"y-M-d H:m:s", kMoment, TimeZone::utc(), "2023-11-14 22:13:27"},
      {"yy-M-d", 946684800, TimeZone::utc(), "00-1-1"},
      {"hh:mm a", kMoment, TimeZone::utc(), "10:13 PM"},
      {"h a", 0, TimeZone::utc(), "12 AM"},
      {"'at' HH'h' ''", kMoment, TimeZone::utc(), "at 22h '"},
      {"yyyy-MM-dd HH:mm:ss", -1, TimeZone::utc(), "1969-12-31 23:59:59"},
      {"yyyy-MM-dd HH:mm", kMoment, TimeZone::fixed(-(3 * 3600 + 1800)), "2023-11-14 18:43"},
      {"yyyyMMdd", 951782400, TimeZone::utc(), "20000229"},  // leap day of a century year
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(DateFormat(c.pattern, c.zone).format(c.t), c.want);
  }
  // The only formatting check that passes no zone; it holds because SetUp made UTC the default.
  EXPECT_EQ(DateFormat::format("yyyy-MM-dd HH:mm:sss", Date{kMoment}), "2023-11-14 22:13:027");  // default zone
}

TEST_F(DateFormatTest, ParsesStrictly) {
  struct Case { const char* pattern; const char* text; std::optional<double> want; };
  // Fields the pattern lacks fall back to 1970-01-01 00:00:00, so "06:13" gives 6 * 3600 + 13 * 60
  // = 22380. In 12-hour patterns 12 AM is hour 0, hence 1800 for 12:30 AM. A nullopt row must be
  // refused outright, not rolled over into the next month or minute.
  const Case kCases[] = {
      {"yyyy-MM-dd HH:mm:ss", "2023-11-14 22:13:27", 1700000007},
      {"yyyy-MM-dd HH:mm:sss", "2023-11-14 22:13:027", 1700000007},
      {"y-M-d H:m:s", "2023-11-14 22:13:27", 1700000007},
      {"y-M-d H:m:s", "2023-1-2 3:4:5", 1672628645},
      {"yyyyMMddHHmmss", "20231114221327", 1700000007},
      {"yyyyMMdd", "20240229", 1709164800},
      {"HH:mm", "06:13", 22380},
      {"yyyy-MM-dd HH:mm:ss.SSS", "2023-11-14 22:13:27.500", 1700000007.5},
      {"hh:mm a", "12:30 AM", 1800},
      {"hh:mm a", "12:30 PM", 45000},
      {"y-M-d H:m:s", "2023-13-1 0:0:0", std::nullopt},   // month 13
      {"yyyy-MM-dd", "2023-01-32", std::nullopt},         // day 32
      {"yyyyMMdd", "20230229", std::nullopt},             // not a leap year
      {"yyyy-MM-dd", "2023-04-31", std::nullopt},
      {"yyyyMMdd", "20231114x", std::nullopt},            // trailing junk
      {"yyyyMMdd", "2023111", std::nullopt},              // too short
      {"yyyy-MM-dd HH:mm:ss", "2023-11-14 24:00:00", std::nullopt},
      {"yyyy-MM-dd HH:mm:ss", "2023-11-14 22:60:00", std::nullopt},
      {"yyyy-MM-dd HH:mm:ss", "2023-11-14 22:13:60", std::nullopt},
      {"yyyy-MM-dd", "2023/11/14", std::nullopt},         // wrong literal
      {"yyyy-MM-dd", "", std::nullopt},
      {"yyyy-MM-dd", "2023-11-", std::nullopt},
      {"yyyy-MM-dd", "-2023-11-14", std::nullopt},
      {"hh:mm a", "13:00 PM", std::nullopt},
      {"HH:mm", " 06:13", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " <- " + c.text);
    auto got = DateFormat(c.pattern, TimeZone::utc()).parse(c.text);
    // Stops the test on a mismatch, so *c.want below is read only when it holds a value.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(got->secondsSince1970, *c.want);
    }
  }
}

TEST_F(DateFormatTest, ParseAndFormatRoundTripInAZone) {
  const DateFormat f("yyyy-MM-dd HH:mm:sss", shanghai());
  // Whole seconds only, since the pattern drops fractions.
  for (double t : {0.0, 1700000007.0, 951782399.0, 4102444799.0}) {
    SCOPED_TRACE(t);
    auto back = f.parse(f.format(t));
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->secondsSince1970, t);
  }
  // A round trip would also pass if both directions ignored the zone; this fixed text, eight hours
  // ahead of 22:13:27 UTC, would not.
  EXPECT_DOUBLE_EQ(f.parse("2023-11-15 06:13:027")->secondsSince1970, 1700000007);
}

TEST_F(DateFormatTest, SecondsSinceMidnightAndNow) {
  // 22:13:27.123 is 79200 + 780 + 27.123 seconds. The tolerance absorbs the rounding of a double
  // this large.
  EXPECT_NEAR(DateFormat::secondsSinceUtcMidnight(Date{kMoment}), 80007.123, 1e-6);
  EXPECT_DOUBLE_EQ(DateFormat::secondsSinceUtcMidnight(Date{86400 * 3}), 0);
  Clock::shared().useManualTime(1700000000.0);
  EXPECT_DOUBLE_EQ(DateFormat::now().secondsSince1970, 1700000000.0);
  Clock::shared().advance(2.5);
  EXPECT_EQ(DateFormat("HH:mm:ss.SSS", TimeZone::utc()).formatNow(), "22:13:22.500");
  EXPECT_DOUBLE_EQ(DateFormat::secondsSinceUtcMidnight(), 80002.5);
  // The clock is shared by the whole process, so later tests would otherwise find time standing
  // still.
  Clock::shared().useRealTime();
}

}  // namespace
}  // namespace platform
