#include "platform/core/TimeZone.h"

#include <gtest/gtest.h>

#include "platform/core/DateFormat.h"

namespace platform {
namespace {

TEST(TimeZoneTest, NamedZonesFollowTheirTransitions) {
  auto ny = TimeZone::named("America/New_York");
  ASSERT_TRUE(ny);
  EXPECT_EQ(ny->name(), "America/New_York");
  EXPECT_EQ(ny->offsetAt(1689000000), -4 * 3600);  // July 2023
  EXPECT_EQ(ny->offsetAt(1700000000), -5 * 3600);  // November 2023
  const DateFormat f("yyyy-MM-dd HH:mm", *ny);
  // 02:30 on the spring-forward day does not exist: taken with the offset before.
  EXPECT_DOUBLE_EQ(f.parse("2023-03-12 02:30")->secondsSince1970, 1678606200);
  // 01:30 on the fall-back day happens twice: the earlier moment.
  EXPECT_DOUBLE_EQ(f.parse("2023-11-05 01:30")->secondsSince1970, 1699162200);
  EXPECT_EQ(TimeZone::named("Asia/Shanghai")->offsetAt(1700000000), 8 * 3600);
  EXPECT_EQ(TimeZone::fixed(19800).name(), "GMT+0530");
  EXPECT_EQ(TimeZone::fixed(-3600).offsetAt(0), -3600);
  for (const char* bad : {"", "No/Such_Zone", "../../etc/passwd", "/etc/localtime", "Asia/../Asia/Shanghai"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(TimeZone::named(bad).has_value());
  }
}

TEST(TimeZoneTest, LocalFollowsTzAndDefaultIsSettable) {
  // The process's local zone is read once; here it is whatever the machine says,
  // so only check that it is usable and that the default can be switched.
  EXPECT_FALSE(TimeZone::local().name().empty());
  TimeZone::setDefault(TimeZone::fixed(3600));
  EXPECT_EQ(TimeZone::defaultZone().offsetAt(0), 3600);
  EXPECT_EQ(DateFormat("HH").format(0), "01");
  TimeZone::setDefault(TimeZone::utc());
  EXPECT_EQ(DateFormat("HH").format(0), "00");
}

}  // namespace
}  // namespace platform
