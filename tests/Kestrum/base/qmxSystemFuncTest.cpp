/*
 * Checks the free helper functions of the base module, from rounding and string lookup to dates,
 * server ordering and screen metrics. Many tests feed a table of rows to one function, and
 * SCOPED_TRACE names the row that fails. Helpers that take no clock, zone or device argument read
 * shared state, so the tests set that state first: the time fixture fixes the zone and the clock,
 * and the screen tests install an Environment for the length of a scope.
 */
#include "Kestrum/base/qmxSystemFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/TimeZone.h"
#include "platform/ui/Environment.h"
#include "tests/support/ManualClock.h"

using platform::Array;
using platform::Dictionary;
using platform::Environment;
using platform::InterfaceOrientation;
using platform::TimeZone;
using platform::Value;

namespace {

using Strings = std::vector<std::string>;

TEST(qmxSystemFuncTest, VersionBanner) {
  const std::string banner = GetQmxBaseSDKVer();
  EXPECT_EQ(banner,
            "\r\n" + std::string(18, '*') + "Kestrum.framework 信息:" + std::string(18, '*') +
                "\r\n Version:2.2\r\n BuildDate:2016-01-22\r\n Info:修改测试添加服务器地址后，均衡返回后地址消失的问题\r\n" +
                std::string(64, '*'));
}

TEST(qmxSystemFuncTest, DoubleToLongRoundsHalvesAwayFromZero) {
  struct Case {
    double in;
    long want;
  };
  // Casting 1e300 or NaN straight to long is undefined in C++, so these rows require the function
  // to deal with them first: values out of range clamp to LONG_MAX or LONG_MIN, and NaN gives 0.
  const Case cases[] = {
      {2.5, 3},   {-2.5, -3}, {2.4999, 2},        {-2.4999, -2},       {0.5, 1},          {-0.5, -1},
      {0.0, 0},   {7.0, 7},   {1e300, LONG_MAX}, {-1e300, LONG_MIN}, {std::nan(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(doubletolong(c.in), c.want);
  }
}

TEST(qmxSystemFuncTest, FindStringGivesFirstIndexOrMinusOne) {
  struct Case {
    Strings array;
    const char* string;
    int want;
  };
  const Case cases[] = {
      {{"a", "b", "a"}, "a", 0}, {{"a", "b", "a"}, "b", 1}, {{"a", "b"}, "A", -1},
      {{}, "a", -1},             {{"", "x"}, "", 0},        {{"ab"}, "a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.string);
    EXPECT_EQ(FindStringByArray(c.array, c.string), c.want);
    // The Array overload has to agree with the one for plain strings, so each row runs through
    // both.
    Array values(c.array.begin(), c.array.end());
    EXPECT_EQ(FindStringByArray(values, c.string), c.want);
  }
  // The number 1 at index 0 is passed over and the text "1" at index 1 is found, so values are not
  // turned into text before comparing.
  EXPECT_EQ(FindStringByArray(Array{Value(1), Value("1")}, "1"), 1);
}

TEST(qmxSystemFuncTest, MargenKeepsFirstArrayAndAddsNewOnesFromSecond) {
  Strings out{"old"};
  // Duplicates inside the first array stay. From the second, "a" is already there and the repeated
  // "b" is added once, giving a, a, b; the earlier "old" is gone because the output is replaced,
  // not extended.
  EXPECT_TRUE(MargenStringArray(Strings{"a", "a"}, Strings{"a", "b", "b"}, out));
  EXPECT_EQ(out, (Strings{"a", "a", "b"}));

  // The output still holds three strings here, so an empty result shows it is cleared even when
  // there is nothing to merge.
  EXPECT_TRUE(MargenStringArray(Strings{}, Strings{}, out));
  EXPECT_TRUE(out.empty());

  Array values{Value("old")};
  EXPECT_TRUE(MargenStringArray(Array{Value("a"), Value("a")}, Array{Value("a"), Value("b")}, values));
  EXPECT_EQ(values, (Array{Value("a"), Value("a"), Value("b")}));
}

// Device zone UTC+8 and the wall clock at 2016-01-22 20:30:45 UTC, which is already
// 2016-01-23 04:30:45 on the device.
class qmxSystemFuncTimeTest : public testing::Test {
 protected:
  // Seconds since 1970 in UTC: 1453420800 is midnight on 22 January, plus 73845 seconds for
  // 20:30:45.
  static constexpr double kNow = 1453494645;

  void SetUp() override { TimeZone::setDefault(TimeZone::fixed(8 * 3600)); }
  void TearDown() override { TimeZone::setDefault(previousZone_); }

  // Initialised when the fixture is constructed, before SetUp changes the zone, so TearDown can
  // put the earlier one back.
  TimeZone previousZone_ = TimeZone::defaultZone();
  testsupport::ManualClock clock_{kNow};
};

TEST_F(qmxSystemFuncTimeTest, FormatsInTheDeviceZone) {
  struct Case {
    const char* format;
    double time;
    const char* want;
  };
  // A time of 0 stands for the current clock, not 1970. The three s letters pad 45 seconds to 045.
  // An empty format joins the unpadded parts 2016, 1, 23, 4, 30 and 45.
  const Case cases[] = {
      {"yyyy-MM-dd HH:mm:sss", kNow, "2016-01-23 04:30:045"},
      {"yyyy-MM-dd HH:mm:sss", 0, "2016-01-23 04:30:045"},
      {"", kNow, "201612343045"},
      {"yyyyMMdd", kNow - 86400, "20160122"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(TimeToFormatString(c.format, c.time), c.want);
  }
}

TEST_F(qmxSystemFuncTimeTest, FormattedTimeAsLeadingInteger) {
  // The formatted text is read as an integer up to the first character that does not fit:
  // "2016-01" gives 2016, "0430" loses its zero, and "T04" has no leading digits and gives 0.
  EXPECT_EQ(GetFormatTime("yyyy-MM", kNow), 2016);
  EXPECT_EQ(GetFormatTime("HHmm", kNow), 430);
  EXPECT_EQ(GetFormatTime("'T'HH", kNow), 0);
  EXPECT_EQ(QMXGetCurrentDate(), 20160123);
  EXPECT_EQ(QMXGetCurrentTime(), 43045);

  // The same instant is 15:30:45 on the 22nd at UTC-5. The new results require the zone to be
  // looked up on each call, not remembered from the first.
  TimeZone::setDefault(TimeZone::fixed(-5 * 3600));
  EXPECT_EQ(QMXGetCurrentDate(), 20160122);
  EXPECT_EQ(QMXGetCurrentTime(), 153045);
}

TEST_F(qmxSystemFuncTimeTest, StringToTimeReadsLocalTimeOrGivesZero) {
  struct Case {
    int y, mo, d, h, mi, s;
    double want;
  };
  // The fields are local, so 08:00 on the 22nd at UTC+8 is midnight UTC. Impossible dates are not
  // rolled over into the next month or day: month 13, 29 February 2015 and hour 24 all give 0,
  // which callers have to treat as failure.
  const Case cases[] = {
      {2016, 1, 23, 4, 30, 45, kNow},
      {2016, 1, 22, 8, 0, 0, 1453420800},  // midnight UTC
      {2016, 2, 29, 0, 0, 0, 1456675200},
      {2016, 13, 1, 0, 0, 0, 0},
      {2015, 2, 29, 0, 0, 0, 0},
      {2016, 1, 1, 24, 0, 0, 0},
      {2016, 0, 1, 0, 0, 0, 0},
      {2016, -1, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h);
    EXPECT_DOUBLE_EQ(qmxStringToTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.want);
  }
}

TEST(qmxSystemFuncTest, CompareServerDateCount) {
  struct Case {
    const char* why;
    Dictionary a, b;
    int want;
  };
  // Text and numbers are compared by numeric value: as text, "30" would sort before "4". The 0.1
  // row also rules out cutting to whole numbers, which would make the two sides equal.
  const Case cases[] = {
      {"smaller first", {{"DateCount", "1.5"}}, {{"DateCount", 2}}, -1},
      {"larger first", {{"DateCount", 30}}, {{"DateCount", "4"}}, 1},
      {"equal", {{"DateCount", "2.0"}}, {{"DateCount", 2}}, 0},
      {"neither has one", {{"x", 1}}, {}, 0},
      {"missing counts as 0", {}, {{"DateCount", "0.1"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(compareServerDateCount(c.a, c.b), c.want);
    EXPECT_EQ(compareServerDateCount(Value(c.a), Value(c.b)), c.want);
  }
  // A value that is no dictionary counts as one without DateCount, so this compares 0 with 1.
  EXPECT_EQ(compareServerDateCount(Value("x"), Value(Dictionary{{"DateCount", 1}})), -1);

  Array servers{Value(Dictionary{{"DateCount", 9}}), Value(Dictionary{{"DateCount", 1}}),
                Value(Dictionary{{"DateCount", 5}})};
  // The test for a negative result turns the three-way answer into the strict "less than" that
  // stable_sort requires; 9, 1, 5 becomes 1, 5, 9.
  std::stable_sort(servers.begin(), servers.end(),
                   [](const Value& a, const Value& b) { return compareServerDateCount(a, b) < 0; });
  EXPECT_EQ(servers[0].asDictionary()->find("DateCount")->intValue(), 1);
  EXPECT_EQ(servers[2].asDictionary()->find("DateCount")->intValue(), 9);
}

TEST(qmxSystemFuncTest, ElementByIndexOrNothing) {
  const Array array{Value("a"), Value("b")};
  // Comparing addresses shows that the result points into the array itself, so it is valid only
  // while the array lives and keeps its elements in place.
  EXPECT_EQ(qmxGetDataInArrayByIndex(array, 0), &array[0]);
  EXPECT_EQ(qmxGetDataInArrayByIndex(array, 1), &array[1]);
  EXPECT_EQ(qmxGetDataInArrayByIndex(array, -1), nullptr);
  EXPECT_EQ(qmxGetDataInArrayByIndex(array, 2), nullptr);
  EXPECT_EQ(qmxGetDataInArrayByIndex(Array{}, 0), nullptr);
}

TEST(qmxSystemFuncTest, ScreenFollowsStatusBarOrientation) {
  struct Case {
    InterfaceOrientation orientation;
    bool hidden;
    double boundsWidth, boundsHeight, statusBar;
  };
  // The environment's screen size stays 320 x 480 in each row; landscape swaps the sides in the
  // bounds. A hidden status bar reports height 0 although the environment still says 20.
  const Case cases[] = {
      {InterfaceOrientation::Portrait, false, 320, 480, 20},
      {InterfaceOrientation::PortraitUpsideDown, false, 320, 480, 20},
      {InterfaceOrientation::LandscapeRight, false, 480, 320, 20},
      {InterfaceOrientation::LandscapeLeft, false, 480, 320, 20},
      {InterfaceOrientation::LandscapeLeft, true, 480, 320, 0},
      {InterfaceOrientation::Portrait, true, 320, 480, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.orientation) << (c.hidden ? " hidden" : ""));
    Environment env;
    env.screenSize = {320, 480};
    env.screenScale = 2;
    env.statusBarOrientation = c.orientation;
    env.statusBarHidden = c.hidden;
    env.statusBarHeight = 20;
    Environment::Scope scope(env);

    EXPECT_EQ(qmxInterfaceOrientation(), c.orientation);
    EXPECT_EQ(qmxScreenBounds(), platform::Rect(0, 0, c.boundsWidth, c.boundsHeight));
    EXPECT_EQ(qmxStatusBarHeight(), c.statusBar);
    // The screen mode is the panel's own pixel size, whatever the orientation.
    EXPECT_EQ(qmxScreenModeSize(), (platform::Size{640, 960}));
    EXPECT_EQ(qmxScreenModeStrSize(), "640_960");
  }
}

TEST(qmxSystemFuncTest, ScreenModeStringUsesWholePixels) {
  Environment env;
  env.screenSize = {414, 736};
  env.screenScale = 3;
  Environment::Scope scope(env);
  // 414 x 3 and 736 x 3, written without decimals.
  EXPECT_EQ(qmxScreenModeStrSize(), "1242_2208");
}

}  // namespace
