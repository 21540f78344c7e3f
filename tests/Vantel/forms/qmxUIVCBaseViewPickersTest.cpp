// The form container's wheels for date and hour drop lists, driven as a user drives them:
// a tap on the list, turns of the platform date wheel.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/forms/qmxUIDatePickerZone.h"
#include "Vantel/forms/qmxUIDroplistView.h"
#include "Vantel/forms/qmxUIVCBaseView.h"
#include "Vantel/forms/qmxUIVCBaseViewDatePicker.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/Vantel/forms/FormsFixture.h"
#include "tests/support/ManualClock.h"

namespace {

using platform::Date;
using platform::DatePicker;
using platform::DatePickerMode;
using platform::Rect;

constexpr int64_t kDate = qmxUIDroplistView::kListDate;
constexpr int64_t kHour = qmxUIDroplistView::kListHour;

// Formats in the wheel's own time zone, so the expected texts hold on a machine set to any zone.
std::string shanghai(Date date, const char* format = "yyyyMMdd HH:mm") {
  return platform::DateFormat(format, qmxDatePickerTimeZone()).format(date);
}
// The text must match the format: the parsed result is dereferenced without a check.
Date at(const char* text) { return *platform::DateFormat("yyyyMMdd HH:mm", qmxDatePickerTimeZone()).parse(text); }

// The container sits in a separate host view that is also its delegate, so a test can tell whether
// a wheel went to the delegate's view or to the container. Wheels are found in two places: on a
// phone through the container's qmxDatePicker(), on a tablet inside the visible action sheet.
class qmxUIVCBaseViewPickersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::View::create<platform::Window>();
    window->makeKeyAndVisible();
    host = platform::View::create(window->bounds());
    window->addSubview(host);
    container = qmxUIVCBaseView::initWithFrame(Rect(0, 64, window->bounds().width(), 400));
    host->addSubview(container);
    container->setQmxDelegate(host);
  }
  // Open sheets and windows are kept in registries shared by the whole process; left there, they
  // would be found by the next test.
  void TearDown() override {
    platform::Dialog::clearRegistry();
    platform::Application::shared()->removeAllWindows();
  }

  // A list-mode drop list of the container, with the mode bits and the text given.
  std::shared_ptr<qmxUIDroplistView> list(int64_t bits, const std::string& text, const char* rect = "10,40,300,30") {
    auto d = qmxUIDroplistView::initWithProperty(std::string("rect=") + rect);
    d->setDroplistViewType(bits);
    d->setText(text);
    d->setQmxdelegate(container);
    container->addSubview(d);
    // The list's button needs its final frame before a tap can be aimed at its centre.
    window->layoutIfNeeded();
    return d;
  }
  // Sends the tap through the window at the view's centre, so hit testing decides who gets it and
  // a view covered by another is not reached.
  void tap(const platform::View& view) {
    auto w = view.window();
    ASSERT_NE(w, nullptr);
    const Rect r = view.convertRectTo(view.bounds(), w.get());
    w->tap(platform::Point{r.midX(), r.midY()});
  }
  // The user turns a column of a wheel by `rows` rows (positive: later rows).
  void turn(DatePicker& picker, int64_t column, int64_t rows) {
    auto w = picker.window();
    ASSERT_NE(w, nullptr) << "the wheel is not on screen";
    const auto& wheel = picker.pickerView();
    // The column's rectangle is read next and must come from a finished layout, as the wheel may
    // have been added just now.
    w->layoutIfNeeded();
    const Rect r = wheel->rectForComponent(column);
    const platform::Point start = wheel->convertPointTo(platform::Point{r.midX(), r.midY()}, w.get());
    // Later rows lie below, so the finger moves up to reach them: two rows later with rows of
    // height h is a move of -2h.
    const double dy = -static_cast<double>(rows) * wheel->rowSizeForComponent(column).height;
    // The drag ends at the point it moved to, so the distance is exactly the rows asked for.
    w->sendTouch(platform::TouchPhase::Began, start);
    w->sendTouch(platform::TouchPhase::Moved, platform::Point{start.x, start.y + dy});
    w->sendTouch(platform::TouchPhase::Ended, platform::Point{start.x, start.y + dy});
  }
  // Looks at direct subviews and keeps their order, so the last entry is the one added last.
  std::vector<std::shared_ptr<DatePicker>> wheelsIn(const platform::View& view) {
    std::vector<std::shared_ptr<DatePicker>> found;
    for (const auto& v : view.subviews())
      if (auto p = std::dynamic_pointer_cast<DatePicker>(v)) found.push_back(p);
    return found;
  }
  std::shared_ptr<platform::ActionSheet> sheet() {
    auto sheets = platform::ActionSheet::visibleSheets();
    return sheets.empty() ? nullptr : sheets.back();
  }
  // Null when no sheet is open or the sheet holds no wheel; callers assert on it before they turn
  // it.
  std::shared_ptr<DatePicker> sheetWheel() {
    auto s = sheet();
    if (!s) return nullptr;
    auto wheels = wheelsIn(*s);
    return wheels.empty() ? nullptr : wheels.back();
  }

  testsupport::ManualClock clock;  // now: 2023-11-15 06:13:20 in Shanghai
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::View> host;
  std::shared_ptr<qmxUIVCBaseView> container;
};

TEST_F(qmxUIVCBaseViewPickersTest, OnAPhoneATapOpensAWheelAlongTheBottomAndEachTurnWritesTheText) {
  struct Case {
    const char* why;
    int64_t bits;
    const char* text;
    DatePickerMode mode;
    const char* opened;  // the list's text once the wheel shows
    const char* wheel;   // what the wheel stands on (Shanghai)
    int64_t column, rows;
    const char* turned;
  };
  // Columns count from 0: year, month, day on a date wheel and hour, minute on a time wheel. A
  // text of the wrong length is not read at all: "2023112" has 7 characters and "9:30" has 4, so
  // both open on the clock's now, and that value is written to the list. A time that is read, such
  // as "09:30", has no day of its own and stands on 1 January 1970.
  const Case cases[] = {
      {"a date list with a date", kDate, "20231120", DatePickerMode::Date, "20231120", "20231120 00:00", 2, 2,
       "20231122"},
      {"a date list without text: today", kDate, "", DatePickerMode::Date, "20231115", "20231115 06:13", 1, 1,
       "20231215"},
      {"a date list with a short text: today", kDate, "2023112", DatePickerMode::Date, "20231115", "20231115 06:13", 0,
       1, "20241115"},
      {"an hour list with a time", kHour, "09:30", DatePickerMode::Time, "09:30", "19700101 09:30", 0, 1, "10:30"},
      {"an hour list with 9:30 (4 characters): now", kHour, "9:30", DatePickerMode::Time, "06:13", "20231115 06:13", 1,
       -3, "06:10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto d = list(c.bits, c.text);
    tap(*d->textbtn());
    auto wheel = container->qmxDatePicker();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->superview(), host) << "the delegate's view holds the wheel";
    // The window is 320 by 568 and the wheel is 216 high, so its top is at 352.
    EXPECT_EQ(wheel->frame(), Rect(0, 568 - 216, 320, 216));
    EXPECT_EQ(wheel->datePickerMode(), c.mode);
    EXPECT_EQ(wheel->locale(), "zh_Hans_CN");
    EXPECT_EQ(wheel->timeZone().name(), "Asia/Shanghai");
    EXPECT_EQ(d->text(), c.opened);
    EXPECT_EQ(shanghai(wheel->date()), c.wheel);
    // The wheel may carry several animation records, so the push is searched for by key, type,
    // direction and duration together.
    bool slid = false;
    for (const auto& r : platform::Animation::recordsFor(*wheel))
      slid = slid || (r.key == "animationID" && r.transitionType == platform::TransitionType::Push &&
                      r.transitionSubtype == platform::TransitionSubtype::FromTop && r.duration == 0.2);
    EXPECT_TRUE(slid) << "pushed in from the top";
    turn(*wheel, c.column, c.rows);
    EXPECT_EQ(d->text(), c.turned);
    // Each case puts its list at the same place; without this the next tap could meet an old list.
    d->removeFromSuperview();
  }
}

TEST_F(qmxUIVCBaseViewPickersTest, OnlyTheHourBitDecidesTheWheelAndTheTextItWrites) {
  struct Case {
    const char* why;
    int64_t bits;
    const char* text;
    DatePickerMode mode;
    const char* turned;  // after one turn of the first column
  };
  // The first column is the year for a date and the hour for a time, so one turn gives 20241120 or
  // 10:30. The date bit changes nothing: with the hour bit set it is overruled, and without any
  // bit the result is a date all the same.
  const Case cases[] = {
      {"date bit", kDate, "20231120", DatePickerMode::Date, "20241120"},
      {"hour bit", kHour, "09:30", DatePickerMode::Time, "10:30"},
      {"both bits: an hour list", kDate | kHour, "09:30", DatePickerMode::Time, "10:30"},
      {"neither bit: a date list", 0, "20231120", DatePickerMode::Date, "20241120"},
      {"edit and hour bits: an hour list", qmxUIDroplistView::kListEdit | kHour, "09:30", DatePickerMode::Time,
       "10:30"},
  };
  for (const bool pad : {false, true}) {
    // The device has to be set before the list asks for its wheel, since it decides between the
    // bottom of the screen and a sheet.
    platform::Environment::Scope device(formstest::device(pad));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (pad ? " on a tablet" : " on a phone"));
      auto d = list(c.bits, c.text);
      // Calls the container directly instead of tapping, so the outcome depends on the mode bits
      // and not on how a list in that mode answers a tap.
      container->qmxDroplistViewWithDataview(*d);
      auto wheel = pad ? sheetWheel() : container->qmxDatePicker();
      ASSERT_NE(wheel, nullptr);
      EXPECT_EQ(wheel->datePickerMode(), c.mode);
      EXPECT_EQ(d->text(), c.text) << "a text of the list's own format is read as it stands";
      turn(*wheel, 0, 1);
      EXPECT_EQ(d->text(), c.turned);
      d->removeFromSuperview();
      // Takes this case's sheet away, so that sheetWheel() can't return its wheel in the next
      // case.
      platform::Dialog::clearRegistry();
    }
  }
}

TEST_F(qmxUIVCBaseViewPickersTest, TheSwitchesNarrowTheDatesOnPhoneAndTablet) {
  struct Case {
    const char* why;
    bool monthAgo, tomorrow, todayEnd;
    std::optional<const char*> earliest, latest;
  };
  // The limits keep the time of day of now, 06:13. A month ago means 30 days, not the same day of
  // the month before: 30 days back from 15 November is 16 October. Ending today without a month
  // ago makes both limits the same moment, so one date is left to choose.
  const Case cases[] = {
      {"no switch: from now on", false, false, false, "20231115 06:13", std::nullopt},
      {"a month ago", true, false, false, "20231016 06:13", std::nullopt},
      {"from tomorrow", false, true, false, "20231116 06:13", std::nullopt},
      {"a month ago wins over tomorrow", true, true, false, "20231016 06:13", std::nullopt},
      {"ending today", false, false, true, "20231115 06:13", "20231115 06:13"},
      {"a month ago up to today", true, false, true, "20231016 06:13", "20231115 06:13"},
  };
  for (const bool pad : {false, true}) {
    platform::Environment::Scope device(formstest::device(pad));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (pad ? " on a tablet" : " on a phone"));
      // The container is shared by all cases, so each switch is written every time, also when it
      // is false; a value left from the case before would move the limits. They are set before the
      // wheel opens.
      container->setIsAMonthAgo(c.monthAgo);
      container->setIsTomorrowBegin(c.tomorrow);
      container->setIsTodayEnd(c.todayEnd);
      // 20 October lies inside the range of the cases that start a month ago, from 16 October, and
      // before the earliest date of the others.
      auto d = list(kDate, "20231020");
      container->qmxDroplistViewWithDataview(*d);
      auto wheel = pad ? sheetWheel() : container->qmxDatePicker();
      ASSERT_NE(wheel, nullptr);
      ASSERT_TRUE(wheel->minimumDate().has_value());
      EXPECT_EQ(shanghai(*wheel->minimumDate()), *c.earliest);
      EXPECT_EQ(wheel->maximumDate().has_value(), c.latest.has_value());
      if (c.latest) {
        EXPECT_EQ(shanghai(*wheel->maximumDate()), *c.latest);
      }
      // No day beyond the limits can be chosen; a turn that moves the wheel writes where
      // it stopped.
      for (const int64_t months : {-12, 2}) {
        // Twelve months back passes the earliest date in each case, so the wheel must stop on it.
        // Two months on from there passes the latest date where there is one, for example from 16
        // October to a limit of 15 November; without a latest date the turn is free.
        const Date before = wheel->date();
        turn(*wheel, 1, months);
        if (months < 0) {
          EXPECT_EQ(shanghai(wheel->date()), *c.earliest);
        } else if (c.latest) {
          EXPECT_EQ(shanghai(wheel->date()), *c.latest);
        }
        // With both limits on 15 November the second turn can't move the wheel, and a wheel that
        // stands still writes no text.
        if (wheel->date() != before) {
          EXPECT_EQ(d->text(), shanghai(wheel->date(), "yyyyMMdd"));
        }
      }
      d->removeFromSuperview();
      platform::Dialog::clearRegistry();
    }
  }
}

TEST_F(qmxUIVCBaseViewPickersTest, AWheelDoesNotKeepItsListAliveAndWritesNothingOnceItIsGone) {
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    platform::Environment::Scope device(formstest::device(pad));
    auto d = list(kDate, "20231120");
    container->qmxDroplistViewWithDataview(*d);
    auto wheel = pad ? sheetWheel() : container->qmxDatePicker();
    ASSERT_NE(wheel, nullptr);
    // The container's subviews and the local pointer are the owners dropped below. If the weak
    // pointer still finds the list after that, the wheel or its callback owns it.
    std::weak_ptr<qmxUIDroplistView> gone = d;
    d->removeFromSuperview();
    d.reset();
    EXPECT_TRUE(gone.expired()) << "the wheel kept its list alive";
    // The change of date proves that the turn reached the wheel, so its callback really ran
    // without a list.
    const Date before = wheel->date();
    turn(*wheel, 2, 1);  // the wheel still turns; there is no list to write to
    EXPECT_NE(wheel->date(), before);
    platform::Dialog::clearRegistry();
  }
  // A wheel of no list, or none at all, changes nothing.
  auto plain = DatePicker::datePicker();
  container->shouldDatePickerChanged(plain.get());
  container->shouldDatePickerChanged(nullptr);
}

TEST_F(qmxUIVCBaseViewPickersTest, OnAPhoneClosingHidesTheWheelAndTheNextTapReplacesIt) {
  auto first = list(kDate, "20231120");
  // Placed below the first list, which ends at 70, so that a tap on either can't hit the other.
  auto second = list(kHour, "09:30", "10,80,300,30");
  tap(*first->textbtn());
  auto wheel1 = container->qmxDatePicker();
  ASSERT_NE(wheel1, nullptr);

  // A second tap closes the list (the wheel slides down and hides) and opens a new wheel.
  tap(*first->textbtn());
  auto wheel2 = container->qmxDatePicker();
  ASSERT_NE(wheel2, nullptr);
  // The test still owns the first wheel, so a new wheel can't reuse its address and the comparison
  // is sound.
  EXPECT_NE(wheel2, wheel1);
  EXPECT_TRUE(wheel1->isHidden());
  EXPECT_EQ(wheel1->superview(), nullptr) << "the hidden wheel was left in the view";
  bool slidDown = false;
  for (const auto& r : platform::Animation::recordsFor(*wheel1))
    slidDown = slidDown || (r.key == "animationID" && r.transitionSubtype == platform::TransitionSubtype::FromBottom &&
                            r.duration == 0.2);
  EXPECT_TRUE(slidDown);

  tap(*second->textbtn());
  // The list in hour mode takes over from the one in date mode: its wheel replaces the earlier one
  // instead of lying on top of it.
  EXPECT_EQ(wheelsIn(*host).size(), 1u);
  EXPECT_EQ(wheelsIn(*host).front(), container->qmxDatePicker());
  EXPECT_EQ(container->qmxDatePicker()->datePickerMode(), DatePickerMode::Time);

  // Closing from code hides the one wheel shown.
  second->doHideList();
  EXPECT_TRUE(container->qmxDatePicker()->isHidden());
  // Each tap replaces the wheel, so after five taps there must still be a single one in the host.
  for (int i = 0; i < 5; ++i) tap(*first->textbtn());
  EXPECT_EQ(wheelsIn(*host).size(), 1u);
}

TEST_F(qmxUIVCBaseViewPickersTest, TheWheelGoesWhereTheDelegateShowsIt) {
  // The controller's view is put in the window, as the wheel is to appear in it.
  auto screen = platform::ViewController::create();
  window->addSubview(screen->view());
  // Neither a view nor a view controller, so it offers no place for a wheel.
  auto stranger = std::make_shared<platform::Object>();
  struct Case {
    const char* why;
    std::shared_ptr<platform::Object> delegate;
    std::shared_ptr<platform::View> want;
  };
  // The table and the locals own the delegates for the whole test, so none can vanish while the
  // container is using it.
  const Case cases[] = {
      {"a view", host, host},
      {"a view controller: its view", screen, screen->view()},
      {"another object: the container", stranger, container},
      {"none: the container", nullptr, container},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The same container changes its delegate between openings, so the place must be looked up
    // each time a wheel opens.
    container->setQmxDelegate(c.delegate);
    auto d = list(kDate, "20231120");
    container->qmxDroplistViewWithDataview(*d);
    ASSERT_NE(container->qmxDatePicker(), nullptr);
    EXPECT_EQ(container->qmxDatePicker()->superview(), c.want);
    d->removeFromSuperview();
  }
}

TEST_F(qmxUIVCBaseViewPickersTest, OnATabletTheWheelOpensInASheetBesideTheListAndLeavesAnEmptyTextAlone) {
  platform::Environment::Scope device(formstest::device(true));
  auto d = list(kDate, "", "10,300,300,30");
  // The list is 300 wide from x 10, so its centre is 160 and the 280 wide sheet area starts at 20.
  // The row button is 30 - 4 = 26 high, which puts the top at 300 + 26 - 218 = 108.
  tap(*d->textbtn());
  auto s = sheet();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->title(), "  ");
  EXPECT_EQ(s->buttonTitles(), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(s->anchor(), platform::ActionSheet::Anchor::Rect);
  EXPECT_EQ(s->shownInView(), host);
  // Centred on the list, 218 above where its table would open: a row button's height
  // (the row less 2 above and below) under the list's top.
  EXPECT_EQ(s->anchorRect(), Rect(10 + 150 - 140, 300 + 26 - 218, 280, 300));
  auto wheel = sheetWheel();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->frame(), Rect(0, 0, 280, 300));
  EXPECT_EQ(container->qmxDatePicker(), nullptr) << "the tablet's wheel is not the phone's";
  // This differs from the phone, where opening the wheel on an empty list writes today's date at
  // once.
  EXPECT_EQ(d->text(), "") << "the text waits for the wheel to turn";
  EXPECT_EQ(shanghai(wheel->date()), "20231115 06:13");
  // Three days on from the 15th, and the first text the list receives.
  turn(*wheel, 2, 3);
  EXPECT_EQ(d->text(), "20231118");
}

TEST_F(qmxUIVCBaseViewPickersTest, ADateTextReadsAsAShanghaiDay) {
  struct Case {
    const char* text;
    std::optional<const char*> want;
  };
  // The text must have exactly eight characters and name a real day. 2024 is a leap year, so its
  // 29 February is read; that of 2023 gives nothing and does not roll over to 1 March.
  const Case cases[] = {
      {"20231120", "20231120 00:00"}, {"20240229", "20240229 00:00"}, {"20230229", std::nullopt},
      {"2023112", std::nullopt},      {"202311200", std::nullopt},    {"09:30", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto date = qmxUIVCBaseView::NSStringToDate(c.text);
    // Stops here on a mismatch, because the expected text is dereferenced below whenever a date
    // came back.
    ASSERT_EQ(date.has_value(), c.want.has_value());
    if (date) {
      EXPECT_EQ(shanghai(*date), *c.want);
    }
  }
  // Midnight in Shanghai is 16:00 of the day before in UTC.
  EXPECT_EQ(qmxUIVCBaseView::NSStringToDate("20231120")->secondsSince1970, at("20231120 00:00").secondsSince1970);
  // Compares against UTC as well, since the helpers and the tested method share one time zone and
  // would agree even if it were wrong.
  EXPECT_EQ(platform::DateFormat("yyyyMMdd HH:mm", platform::TimeZone::utc()).format(at("20231120 00:00")),
            "20231119 16:00");
}

// The date list of the demo's order form, built by the container from the bundle's list
// file: its tap travels through the form view to the container, and the form reads what
// the wheel wrote by the list's tag.
class qmxUIVCBaseViewPickersFormTest : public formstest::FormsFixture {
 protected:
  // The list file has to be in the bundle before the form gets its name, because the container
  // looks it up there. Copying fails with an exception when the source is absent or the target
  // already exists, so each test needs a fresh bundle folder.
  void SetUp() override {
    FormsFixture::SetUp();
    std::filesystem::create_directories(app.bundlePath() + "/plist");
    std::filesystem::copy_file(std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmx_iphone.bundle/plist/qmxDemoOrderForm.plist",
                               app.bundlePath() + "/plist/qmxDemoOrderForm.plist");
  }
  // Dialogs go first, while the base fixture's window still exists.
  void TearDown() override {
    platform::Dialog::clearRegistry();
    FormsFixture::TearDown();
  }

  testsupport::ManualClock clock;  // now: 2023-11-15 06:13:20 in Shanghai
};

TEST_F(qmxUIVCBaseViewPickersFormTest, TheOrderFormsDateListTakesTheDateChosenOnTheWheel) {
  constexpr int kDateTag = 1205;
  auto screen = platform::ViewController::create();
  window->addSubview(screen->view());
  auto form = qmxUIVCBaseView::initWithFrame(Rect(0, 64, 320, 504));
  // The delegate is a view controller here, so the wheel is expected in the controller's view and
  // not in the form.
  form->setQmxDelegate(screen);
  screen->view()->addSubview(form);
  form->setTableConfig(std::string("qmxDemoOrderForm"));
  // The controls were created by the line above and need their frames before the tap is aimed.
  window->layoutIfNeeded();
  // The cast gives null for a control of another class, so the assertion covers both the tag and
  // the kind of control.
  auto list = std::dynamic_pointer_cast<qmxUIDroplistView>(form->getViewWithTag(kDateTag));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->droplistViewType() & kDate);

  const Rect r = list->textbtn()->convertRectTo(list->textbtn()->bounds(), window.get());
  window->tap(platform::Point{r.midX(), r.midY()});
  auto wheel = form->qmxDatePicker();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->superview(), screen->view());
  EXPECT_EQ(form->getComBoxText(kDateTag), "20231115") << "an empty date list shows today once the wheel opens";

  const auto& columns = wheel->pickerView();
  const Rect day = columns->rectForComponent(2);
  const platform::Point start = columns->convertPointTo(platform::Point{day.midX(), day.midY()}, window.get());
  const double rowHeight = columns->rowSizeForComponent(2).height;
  window->sendTouch(platform::TouchPhase::Began, start);
  // Four rows up on the day column is four days later, from the 15th to the 19th.
  window->sendTouch(platform::TouchPhase::Moved, platform::Point{start.x, start.y - 4 * rowHeight});
  window->sendTouch(platform::TouchPhase::Ended, platform::Point{start.x, start.y - 4 * rowHeight});
  // Read through the form by tag, as a screen would, so the value must have passed from the wheel
  // to the list.
  EXPECT_EQ(form->getComBoxText(kDateTag), "20231119");
}

}  // namespace
