/*
 * Shows a date as columns of a PickerView and turns the user's choices back into a date. date_ is
 * the source of truth: the setters change it, or the limits, zone, mode or locale around it, and
 * syncWheel then reloads the rows and selects the ones that match. A turn travels through Wheel to
 * userTurned, which splits date_ into wall clock fields, replaces one, joins them again and
 * applies the limits. columns_ maps column numbers to fields, so it is rebuilt before syncing when
 * the mode or locale changes. Of these routes, only a user's turn sends ValueChanged.
 */
#include "platform/ui/DatePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/CivilCalendar.h"
#include "platform/core/DateFormat.h"

namespace platform {

namespace {

using civil::civilFromDays;
using civil::daysFromCivil;
using civil::daysInMonth;

constexpr double kSecondsPerDay = 86400;
// Years offered when no limit says otherwise (the date's own year always is).
constexpr int64_t kFirstYear = 1900;
constexpr int64_t kLastYear = 2100;

std::string twoDigits(int64_t v) {
  // Room for the longest long long, 20 characters with its sign, and the terminator; a value above
  // 99 keeps all its digits.
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}

// Tests only the start of the name, so zh, zh-Hans and ja_JP all match.
bool isChineseOrJapanese(const std::string& locale) { return locale.rfind("zh", 0) == 0 || locale.rfind("ja", 0) == 0; }

}  // namespace

// Feeds the wheel from the picker's columns and hands the user's turns back.
class DatePicker::Wheel : public PickerViewDataSource, public PickerViewDelegate {
 public:
  explicit Wheel(DatePicker& owner) : owner_(owner) {}

  int64_t numberOfComponentsInPickerView(PickerView&) override {
    return static_cast<int64_t>(owner_.columns_.size());
  }
  int64_t pickerView_numberOfRowsInComponent(PickerView&, int64_t component) override {
    return owner_.rowsIn(owner_.columns_[static_cast<size_t>(component)]);
  }
  std::optional<std::string> pickerView_titleForRow_forComponent(PickerView&, int64_t row, int64_t component) override {
    return owner_.titleOf(owner_.columns_[static_cast<size_t>(component)], row);
  }
  void pickerView_didSelectRow_inComponent(PickerView&, int64_t row, int64_t component) override {
    owner_.userTurned(component, row);
  }

 private:
  DatePicker& owner_;  // owns the wheel
};

std::shared_ptr<DatePicker> DatePicker::datePicker(const Rect& frame) { return View::create<DatePicker>(frame); }

DatePicker::~DatePicker() = default;

void DatePicker::init(const Rect& frame) {
  // An empty frame keeps its origin but gets the wheel's default size; a null frame's origin is
  // not used, and the picker goes to 0, 0.
  const Rect own = frame.isEmpty() ? Rect(frame.isNull() ? Point{} : frame.origin,
                                          Size{PickerView::kDefaultWidth, PickerView::kDefaultHeight})
                                   : frame;
  Control::init(own);
  // Set before the wheel is connected, because the year rows and titles are worked out from date_.
  date_ = DateFormat::now();
  wheel_ = std::make_shared<Wheel>(*this);
  picker_ = PickerView::pickerView(bounds());
  picker_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  picker_->setShowsSelectionIndicator(true);
  picker_->setDataSource(wheel_);
  picker_->setDelegate(wheel_);
  addSubview(picker_);
  rebuildColumns();
}

void DatePicker::layoutSubviews() {
  Control::layoutSubviews();
  picker_->setFrame(bounds());
}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  rebuildColumns();
}

void DatePicker::setDate(Date date, bool animated) {
  (void)animated;
  // Limited before the comparison: with date_ already at the maximum, a later date comes down to
  // the same value and nothing is reloaded.
  date = limited(date);
  if (date == date_) return;
  date_ = date;
  syncWheel();
}

void DatePicker::setMinimumDate(std::optional<Date> date) {
  minimumDate_ = date;
  date_ = limited(date_);
  // Synced even when date_ stays the same, because the limit also decides which years are offered
  // and so which row each year has.
  syncWheel();
}

void DatePicker::setMaximumDate(std::optional<Date> date) {
  maximumDate_ = date;
  date_ = limited(date_);
  syncWheel();
}

void DatePicker::setTimeZone(const TimeZone& zone) {
  // The instant in date_ stays; only the fields shown for it change.
  timeZone_ = zone;
  syncWheel();
}

void DatePicker::setLocale(std::string locale) {
  if (locale == locale_) return;
  locale_ = std::move(locale);
  rebuildColumns();
}

Date DatePicker::limited(Date date) const {
  // A maximum below the minimum leaves the minimum in force.
  if (maximumDate_ && date.secondsSince1970 > maximumDate_->secondsSince1970) date = *maximumDate_;
  if (minimumDate_ && date.secondsSince1970 < minimumDate_->secondsSince1970) date = *minimumDate_;
  return date;
}

DatePicker::Fields DatePicker::fieldsOf(Date date) const {
  // Shifts the instant by the zone's offset at that moment, so plain day arithmetic gives local
  // fields.
  const double wall = date.secondsSince1970 + timeZone_.offsetAt(date.secondsSince1970);
  // Floor, not truncation, keeps times before 1970 right: a wall time of -3600 is day -1 with
  // 82800 seconds into it, so 23:00.
  const double dayStart = std::floor(wall / kSecondsPerDay);
  Fields f;
  civilFromDays(static_cast<int64_t>(dayStart), f.year, f.month, f.day);
  const double inDay = wall - dayStart * kSecondsPerDay;
  f.hour = static_cast<int>(inDay / 3600);
  f.minute = static_cast<int>((inDay - f.hour * 3600.0) / 60);
  // Keeps the fraction. No column shows seconds, but dateOf adds them back, so a turn of another
  // column does not lose them.
  f.second = inDay - f.hour * 3600.0 - f.minute * 60.0;
  return f;
}

Date DatePicker::dateOf(const Fields& f) const {
  const double wall = static_cast<double>(daysFromCivil(f.year, f.month, f.day)) * kSecondsPerDay + f.hour * 3600.0 +
                      f.minute * 60.0 + f.second;
  return Date{timeZone_.fromWallClock(wall)};
}

void DatePicker::rebuildColumns() {
  columns_.clear();
  // The two tests overlap on purpose: a mode that is neither Time nor Date passes both and gets
  // five columns.
  if (mode_ != DatePickerMode::Time) {
    if (isChineseOrJapanese(locale_)) columns_ = {Field::Year, Field::Month, Field::Day};
    else columns_ = {Field::Month, Field::Day, Field::Year};
  }
  if (mode_ != DatePickerMode::Date) {
    columns_.push_back(Field::Hour);
    columns_.push_back(Field::Minute);
  }
  syncWheel();
}

int64_t DatePicker::firstYear() const {
  const int64_t own = fieldsOf(date_).year;
  // The date's own year widens the range, so its row always exists: with no minimum, a date in
  // 1850 makes 1850 the first row. The row numbers of all years shift with it.
  return std::min(own, minimumDate_ ? fieldsOf(*minimumDate_).year : kFirstYear);
}

int64_t DatePicker::lastYear() const {
  const int64_t own = fieldsOf(date_).year;
  return std::max(own, maximumDate_ ? fieldsOf(*maximumDate_).year : kLastYear);
}

int64_t DatePicker::rowsIn(Field field) const {
  switch (field) {
    // Both ends count: 1900 to 2100 gives 201 rows.
    case Field::Year: return lastYear() - firstYear() + 1;
    case Field::Month: return 12;
    // The same 31 rows for every month; userTurned brings a day that is too high back into the
    // month.
    case Field::Day: return 31;
    case Field::Hour: return 24;
    case Field::Minute: return 60;
  }
  return 0;
}

std::string DatePicker::titleOf(Field field, int64_t row) const {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  const bool cjk = isChineseOrJapanese(locale_);
  switch (field) {
    case Field::Year: return std::to_string(firstYear() + row) + (cjk ? "年" : "");
    // The range test guards the table of names against a row outside 0 to 11.
    case Field::Month: return cjk ? std::to_string(row + 1) + "月" : (row >= 0 && row < 12 ? kMonths[row] : "");
    case Field::Day: return std::to_string(row + 1) + (cjk ? "日" : "");
    case Field::Hour: return twoDigits(row);
    case Field::Minute: return twoDigits(row);
  }
  return "";
}

void DatePicker::syncWheel() {
  if (!picker_) return;
  // Reloaded before any row is selected, because the number of years and the columns themselves
  // may have changed.
  picker_->reloadAllComponents();
  const Fields f = fieldsOf(date_);
  for (size_t i = 0; i < columns_.size(); ++i) {
    int64_t row = 0;
    switch (columns_[i]) {
      case Field::Year: row = f.year - firstYear(); break;
      case Field::Month: row = f.month - 1; break;
      case Field::Day: row = f.day - 1; break;
      case Field::Hour: row = f.hour; break;
      case Field::Minute: row = f.minute; break;
    }
    picker_->selectRow(row, static_cast<int64_t>(i), false);
  }
}

void DatePicker::userTurned(int64_t column, int64_t row) {
  if (column < 0 || column >= static_cast<int64_t>(columns_.size())) return;
  // Holds the picker until this method returns, as an action run at the end may drop the last
  // other reference.
  const std::shared_ptr<View> keep = sharedView();
  Fields f = fieldsOf(date_);
  switch (columns_[static_cast<size_t>(column)]) {
    // Read while date_ is still the old date, which the visible rows were built from: with 1900 as
    // first year, row 124 means 2024.
    case Field::Year: f.year = firstYear() + row; break;
    case Field::Month: f.month = static_cast<int>(row) + 1; break;
    case Field::Day: f.day = static_cast<int>(row) + 1; break;
    case Field::Hour: f.hour = static_cast<int>(row); break;
    case Field::Minute: f.minute = static_cast<int>(row); break;
  }
  // Turning 31 January to February gives the 28th, or the 29th in a leap year. It comes after the
  // switch because a new year or month can shorten the month as well.
  f.day = std::min(f.day, daysInMonth(f.year, f.month));
  const Date old = date_;
  date_ = limited(dateOf(f));
  // Needed even when the date ends up unchanged: a turn past a limit, or to day 31 in a short
  // month, leaves the wheel on a row that does not match date_.
  syncWheel();
  // Compared after limiting, so a turn that is taken back in full sends nothing. The wheel is
  // already in step when the actions run.
  if (date_ != old) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace platform
