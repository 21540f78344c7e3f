#pragma once
// qmxUIDatePicker: a self-contained date chooser a screen lays over its content: a
// dimmed panel holding a date wheel (Shanghai dates from 1 January 1970 up to the moment
// the panel was made) and, when shown, two buttons below it, "确 定" and "返 回". Every turn
// of the wheel and every touch of the confirm button reports the wheel's date to the
// delegate; the back button hides the panel and tells nobody.
//
// The panel keeps its delegate alive (it is the one form control that does): a delegate
// that holds the panel as well must let go of it, or neither goes away.
//
// Made with init(), then placed with setFrame (which lays the wheel over the screen's
// width and the panel's height), optionally given its buttons (setShowBtn after the
// frame, or setBShowBtn before it). initWithFrame makes the dimmed panel alone: no wheel,
// no buttons, no reports.
//
// Main thread only.

#include <memory>
#include <optional>

#include "Vantel/forms/qmxUIDatePickerDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"

class qmxUIDatePicker : public platform::View {
 public:
  QMX_VIEW(qmxUIDatePicker, platform::View)

  // Width of each button, and the strip below the wheel they stand in.
  static constexpr double kButtonWidth = 80;
  static constexpr double kButtonHeight = 30;
  static constexpr double kButtonStrip = 40;

  // The panel with its wheel and buttons (hidden until setShowBtn YES); no frame yet.
  static std::shared_ptr<qmxUIDatePicker> init();
  // The dimmed panel alone.
  static std::shared_ptr<qmxUIDatePicker> initWithFrame(const platform::Rect& frame);
  ~qmxUIDatePicker() override;

  // Sets the frame, then lays the wheel and the buttons out (addSubControl).
  void setFrame(const platform::Rect& frame) override;
  void addSubControl();
  // Shows or hides the buttons; shown, the wheel leaves a strip for them below it.
  void setShowBtn(bool show);
  // The flag alone; the next layout uses it.
  void setBShowBtn(bool show) { bShowBtn_ = show; }
  bool bShowBtn() const { return bShowBtn_; }
  bool getBNeedBt() const { return bShowBtn_; }
  // The wheel turns to the date (the current moment for none), within its limits.
  void setCurDate(std::optional<platform::Date> date);

  // The wheel's and the confirm button's action: reports the wheel's date.
  void shouldDatePickerChanged();
  // The back button's action.
  void shouldCancel();

  const std::shared_ptr<qmxUIDatePickerDelegate>& qmxdelegate() const { return qmxdelegate_; }
  void setQmxdelegate(std::shared_ptr<qmxUIDatePickerDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  const std::shared_ptr<platform::DatePicker>& qmxDatePicker() const { return qmxDatePicker_; }
  const std::shared_ptr<platform::Button>& surebutton() const { return surebutton_; }
  const std::shared_ptr<platform::Button>& cancelbutton() const { return cancelbutton_; }

 protected:
  qmxUIDatePicker() = default;
  // The frame initialiser's settings.
  void init(const platform::Rect& frame) override;

 private:
  void createControls();
  std::shared_ptr<platform::Button> makeButton(const char* title);

  std::shared_ptr<platform::DatePicker> qmxDatePicker_;
  std::shared_ptr<qmxUIDatePickerDelegate> qmxdelegate_;  // retained, see above
  bool bShowBtn_ = false;
  std::shared_ptr<platform::Button> surebutton_;
  std::shared_ptr<platform::Button> cancelbutton_;
};
