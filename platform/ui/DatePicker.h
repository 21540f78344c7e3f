#pragma once
// DatePicker: a picker wheel for a moment in time. In date mode its columns are year,
// month and day (day, month, year order follows the locale: year first for Chinese and
// Japanese, month first otherwise); in time mode hour and minute; date-and-time mode has
// both. The columns show the date's wall-clock fields in the picker's time zone. When the
// user turns a column, the date takes the new field (a day past the month's end becomes
// its last day), is kept within the minimum and maximum dates, the wheel turns to what
// the date became, and the targets hear ValueChanged when the date changed.
// Setting the date or the limits keeps the date within the limits and sends nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/TimeZone.h"
#include "platform/core/Value.h"
#include "platform/ui/Control.h"
#include "platform/ui/PickerView.h"

namespace platform {

// The platform's numbering. The countdown mode is not offered.
enum class DatePickerMode { Time = 0, Date = 1, DateAndTime = 2 };

class DatePicker : public Control {
 public:
  QMX_VIEW(DatePicker, Control)

  // A picker made with an empty frame takes the wheel's own size.
  static std::shared_ptr<DatePicker> datePicker(const Rect& frame = {});

  ~DatePicker() override;

  DatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(DatePickerMode mode);
  Date date() const { return date_; }
  void setDate(Date date, bool animated = false);
  // Nothing: no limit on that side.
  const std::optional<Date>& minimumDate() const { return minimumDate_; }
  void setMinimumDate(std::optional<Date> date);
  const std::optional<Date>& maximumDate() const { return maximumDate_; }
  void setMaximumDate(std::optional<Date> date);
  // TimeZone::defaultZone() until set.
  const TimeZone& timeZone() const { return timeZone_; }
  void setTimeZone(const TimeZone& zone);
  // A locale identifier such as "zh_Hans_CN"; empty: the platform's ("en_US").
  const std::string& locale() const { return locale_; }
  void setLocale(std::string locale);

  // The wheel inside, for those that turn it.
  const std::shared_ptr<PickerView>& pickerView() const { return picker_; }

 protected:
  DatePicker() = default;
  void init(const Rect& frame) override;
  void layoutSubviews() override;

 private:
  enum class Field { Year, Month, Day, Hour, Minute };
  class Wheel;
  friend class Wheel;

  // The wall-clock fields of a moment in the picker's zone.
  struct Fields {
    int64_t year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    double second = 0;
  };

  Fields fieldsOf(Date date) const;
  Date dateOf(const Fields& fields) const;
  Date limited(Date date) const;
  void rebuildColumns();
  void syncWheel();
  int64_t firstYear() const;
  int64_t lastYear() const;
  int64_t rowsIn(Field field) const;
  std::string titleOf(Field field, int64_t row) const;
  void userTurned(int64_t column, int64_t row);

  DatePickerMode mode_ = DatePickerMode::DateAndTime;
  Date date_;
  std::optional<Date> minimumDate_;
  std::optional<Date> maximumDate_;
  TimeZone timeZone_ = TimeZone::defaultZone();
  std::string locale_;
  std::vector<Field> columns_;
  std::shared_ptr<PickerView> picker_;
  std::shared_ptr<Wheel> wheel_;  // the picker's data source and delegate
};

}  // namespace platform
