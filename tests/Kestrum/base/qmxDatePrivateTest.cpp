/*
 * Sets a manual clock to fixed times and checks that timeIntervalSinceToday counts seconds from
 * UTC midnight.
 */
#include "Kestrum/base/qmxDatePrivate.h"

#include <gtest/gtest.h>

#include "tests/support/ManualClock.h"

namespace {

TEST(qmxDatePrivateTest, SecondsSinceUtcMidnight) {
  const double kReferenceDate = 978307200;  // 2001-01-01 00:00 UTC
  struct Case {
    double wall;
    double want;
  };
  // Whole days drop out: 5 days plus 3723.25 seconds leaves 3723.25, with the fraction kept.
  const Case cases[] = {
      {kReferenceDate, 0},
      {kReferenceDate + 5 * 86400 + 3723.25, 3723.25},
      {kReferenceDate + 86399.5, 86399.5},
      {1453465845.125, 45045.125},  // 2016-01-22 12:30:45.125 UTC
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wall);
    testsupport::ManualClock clock(c.wall);
    EXPECT_DOUBLE_EQ(timeIntervalSinceToday(), c.want);
  }
}

}  // namespace
