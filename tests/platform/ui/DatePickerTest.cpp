/*
 * Tests a date picker by turning its wheel with simulated touches and reading back the date, the
 * selected rows and the drawn titles. The fixture puts a picker in a window with a manual clock, a
 * fixed zone and a fixed locale, so results do not depend on the machine. A turned column changes
 * one field, after which the date is fitted to the month's length and to the limits. User turns
 * that change the date raise ValueChanged, counted in changes, while setters stay silent.
 */
#include "platform/ui/DatePicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/DateFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

// Starts each test with a picker in date mode, with Chinese column order and Shanghai time. The
// picker fills the bottom 216 points of the window, since 352 + 216 = 568, so touches sent to the
// window can reach it.
class DatePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>(Rect(0, 0, 320, 568));
    picker = DatePicker::datePicker();
    picker->setFrame(Rect(0, 352, 320, 216));
    window->addSubview(picker);
    picker->setLocale("zh_Hans_CN");
    picker->setTimeZone(shanghai);
    picker->setDatePickerMode(DatePickerMode::Date);
    picker->addAction([this](Control&) { ++changes; }, ControlEvent::ValueChanged);
  }
  void TearDown() override { Application::shared()->removeAllWindows(); }

  // The text must match the pattern exactly, because the parse result is dereferenced without a
  // check.
  Date at(const char* text) { return *DateFormat("yyyyMMdd HH:mm", shanghai).parse(text); }
  // Seconds are dropped, so a date held at 06:13:20 reads as 06:13.
  std::string shown() { return DateFormat("yyyyMMdd HH:mm", shanghai).format(picker->date()); }
  // The user turns a column by `rows` rows (positive: to later rows).
  void turn(int64_t column, int64_t rows) {
    // Layout has to be up to date before the column's rectangle is read. The centre is then
    // converted to window coordinates, because the touches go to the window.
    const auto& wheel = picker->pickerView();
    wheel->layoutIfNeeded();
    const Rect r = wheel->rectForComponent(column);
    const Point start = wheel->convertPointTo(Point{r.midX(), r.midY()}, nullptr);
    // Later rows lie further down, so the finger moves up to reach them: rows = 3 gives a dy of
    // minus three row heights.
    const double dy = -static_cast<double>(rows) * wheel->rowSizeForComponent(column).height;
    window->sendTouch(TouchPhase::Began, start);
    window->sendTouch(TouchPhase::Moved, Point{start.x, start.y + dy});
    window->sendTouch(TouchPhase::Ended, Point{start.x, start.y + dy});
  }

  // Declared first, so the clock is in place before SetUp creates the picker, which starts at the
  // current time.
  testsupport::ManualClock clock;  // now: 2023-11-15 06:13:20 in Shanghai
  TimeZone shanghai = *TimeZone::named("Asia/Shanghai");
  std::shared_ptr<Window> window;
  std::shared_ptr<DatePicker> picker;
  int changes = 0;
};

TEST_F(DatePickerTest, MadeWithAnEmptyFrameItTakesTheWheelsSizeAndShowsNow) {
  auto fresh = DatePicker::datePicker();
  EXPECT_EQ(fresh->frame(), Rect(0, 0, 320, 216));
  EXPECT_EQ(fresh->date().secondsSince1970, testsupport::ManualClock::kDefaultWallTime);
  EXPECT_EQ(fresh->datePickerMode(), DatePickerMode::DateAndTime);
  // Date and time together take five columns: year, month, day, hour and minute.
  EXPECT_EQ(fresh->pickerView()->numberOfComponents(), 5);
}

TEST_F(DatePickerTest, TurningAColumnChangesThatFieldWithinTheLimits) {
  struct Case {
    const char* why;
    const char* start;
    int64_t column;  // 0 year, 1 month, 2 day
    int64_t rows;
    const char* want;
    int changes;
  };
  // The field is changed first and the result fitted afterwards. 31 March turned back a month
  // would be 31 February and becomes the 29th in 2020. 29 February plus two days is fitted back to
  // the 29th, so nothing changed and no event is sent. 20 October 2023 plus a month passes the
  // latest date and stops there, while ten years on from 2020 stops at 2023, where the column
  // ends.
  const Case cases[] = {
      {"a later day", "20200210 12:00", 2, 3, "20200213 12:00", 1},
      {"a day past the month's end is its last day", "20200229 12:00", 2, 2, "20200229 12:00", 0},
      {"a year without the 29th of February", "20200229 12:00", 0, 1, "20210228 12:00", 1},
      {"an earlier month", "20200331 08:30", 1, -1, "20200229 08:30", 1},
      {"past the latest date: held at it", "20231020 12:00", 1, 1, "20231115 06:13", 1},
      {"the year column ends at the latest year", "20200101 00:00", 0, 10, "20230101 00:00", 1},
      {"before the earliest date: held at it", "20000205 12:00", 1, -1, "20000110 09:00", 1},
  };
  picker->setMinimumDate(at("20000110 09:00"));
  picker->setMaximumDate(Date{testsupport::ManualClock::kDefaultWallTime});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    picker->setDate(at(c.start));
    ASSERT_EQ(shown(), c.start);
    // Reset after setDate, so that the count covers the turn alone.
    changes = 0;
    turn(c.column, c.rows);
    EXPECT_EQ(shown().substr(0, 14), std::string(c.want).substr(0, 14));
    EXPECT_EQ(changes, c.changes);
    // The wheel shows what the date became.
    const std::string w = shown();
    const auto& wheel = picker->pickerView();
    // Rows count from 0 but months and days from 1. This also shows that the wheel moves back when
    // the date was fitted, for instance from row 30 to row 28 for 29 February.
    EXPECT_EQ(wheel->selectedRowInComponent(1) + 1, std::stoi(w.substr(4, 2)));
    EXPECT_EQ(wheel->selectedRowInComponent(2) + 1, std::stoi(w.substr(6, 2)));
  }
}

TEST_F(DatePickerTest, SettingTheDateOrTheLimitsKeepsItWithinAndTellsNobody) {
  picker->setMaximumDate(at("20231115 06:13"));
  picker->setDate(at("20300101 00:00"));
  EXPECT_EQ(shown(), "20231115 06:13");
  picker->setDate(at("20200505 10:00"));
  // Moving a limit past the current date pulls the date along: 5 May 2020 becomes 1 January 2021.
  picker->setMinimumDate(at("20210101 00:00"));
  EXPECT_EQ(shown(), "20210101 00:00");
  picker->setMinimumDate(std::nullopt);
  picker->setMaximumDate(std::nullopt);
  picker->setDate(at("18500101 00:00"));
  EXPECT_EQ(shown(), "18500101 00:00") << "without limits any date";
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(0), 0) << "the years start at the date's own";
  EXPECT_EQ(changes, 0);
}

TEST_F(DatePickerTest, TheColumnsFollowTheModeAndTheLocale) {
  picker->setDate(at("20240514 09:41"));
  struct Case {
    DatePickerMode mode;
    const char* locale;
    std::vector<std::string> band;  // the titles in the middle band, column by column
  };
  // The locale decides both the order of the columns and the titles, so English puts the month
  // first. Hours and minutes are padded to two digits, months and days are not.
  const Case cases[] = {
      {DatePickerMode::Date, "zh_Hans_CN", {"2024年", "5月", "14日"}},
      {DatePickerMode::Date, "en_US", {"May", "14", "2024"}},
      {DatePickerMode::Time, "zh_Hans_CN", {"09", "41"}},
      {DatePickerMode::DateAndTime, "zh_Hans_CN", {"2024年", "5月", "14日", "09", "41"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    picker->setDatePickerMode(c.mode);
    picker->setLocale(c.locale);
    const auto& wheel = picker->pickerView();
    wheel->layoutIfNeeded();
    RecordingContext context;
    wheel->drawRect(context, wheel->bounds());
    std::vector<std::string> band;
    // A title is in the band if its rectangle crosses the wheel's middle line. That picks one
    // title per column, and the texts are compared in the order they were drawn.
    const double middle = wheel->bounds().midY();
    for (const auto& op : context.operationsOf(RecordingContext::Kind::Text))
      if (op.rect.minY() < middle && op.rect.maxY() > middle) band.push_back(op.text);
    EXPECT_EQ(band, c.band);
  }
}

TEST_F(DatePickerTest, TimeModeTurnsTheTimeOfTheSameDay) {
  picker->setDatePickerMode(DatePickerMode::Time);
  picker->setDate(at("20240514 09:41"));
  // In time mode column 0 is the hour and column 1 the minute, so the same indices mean other
  // fields than in date mode.
  turn(0, 2);
  EXPECT_EQ(shown(), "20240514 11:41");
  turn(1, -41);
  EXPECT_EQ(shown(), "20240514 11:00");
  EXPECT_EQ(changes, 2);
  // The limits hold in time mode too.
  picker->setMaximumDate(at("20240514 12:30"));
  // 11:00 plus three hours is 14:00, past the limit, so the time is held at 12:30 and the minutes
  // change too.
  turn(0, 3);
  EXPECT_EQ(shown(), "20240514 12:30");
}

TEST_F(DatePickerTest, TheZoneDecidesTheFieldsShown) {
  picker->setDatePickerMode(DatePickerMode::DateAndTime);
  // Second 0 is midnight UTC on 1 January 1970, eight hours earlier than the Shanghai clock.
  // Column 3 is the hour, and its row equals the hour because both start at 0.
  picker->setDate(Date{0});
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(3), 8) << "08:00 in Shanghai";
  picker->setTimeZone(TimeZone::utc());
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(3), 0);
  EXPECT_EQ(picker->date().secondsSince1970, 0) << "the moment stays";
}

}  // namespace
}  // namespace platform
