/*
 * Assembles a date panel from a wheel and two buttons and computes where they stand. The init
 * without arguments creates the controls, and a later setFrame runs addSubControl, which gives the
 * wheel the full height and then lets setShowBtn shorten it if buttons are wanted. The flag
 * bShowBtn_ carries that wish between calls. Wheel turns and the confirm button share one path to
 * the delegate, while the back button just hides the panel.
 */
#include "Vantel/forms/qmxUIDatePicker.h"

#include <cmath>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/forms/qmxUIDatePickerZone.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Environment.h"

namespace {

using platform::Rect;

constexpr const char* kButtonImage = "QMXButtonBackSmall.png";

double screenWidth() { return platform::Environment::current().screenBounds().width(); }

}  // namespace

std::shared_ptr<qmxUIDatePicker> qmxUIDatePicker::init() {
  auto panel = platform::View::create<qmxUIDatePicker>();
  panel->bShowBtn_ = false;
  panel->createControls();
  return panel;
}

std::shared_ptr<qmxUIDatePicker> qmxUIDatePicker::initWithFrame(const Rect& frame) {
  return platform::View::create<qmxUIDatePicker>(frame);
}

qmxUIDatePicker::~qmxUIDatePicker() {
  qmxDatePicker_.reset();
  qmxdelegate_.reset();
}

// No controls exist yet at this point, so setShowBtn merely stores the flag; its null tests make
// that call possible.
void qmxUIDatePicker::init(const Rect& frame) {
  platform::View::init(frame);
  qmxdelegate_.reset();
  setBackgroundColor(platform::Color::white(0, 0.3));
  bShowBtn_ = false;
  setShowBtn(false);
}

// Creates what is still missing, so a second call adds neither controls nor targets. The upper
// date limit is read once here and does not move on while the panel lives.
void qmxUIDatePicker::createControls() {
  auto self = sharedAs<qmxUIDatePicker>();
  const auto changed = [](platform::Object& t, platform::Control&) {
    static_cast<qmxUIDatePicker&>(t).shouldDatePickerChanged();
  };
  if (!qmxDatePicker_) {
    qmxDatePicker_ = platform::DatePicker::datePicker();
    qmxDatePicker_->setDatePickerMode(platform::DatePickerMode::Date);
    qmxDatePicker_->setLocale(std::string(kQmxDatePickerLocale));
    qmxDatePicker_->setTimeZone(qmxDatePickerTimeZone());
    qmxDatePicker_->setMinimumDate(platform::Date{0});
    qmxDatePicker_->setMaximumDate(platform::DateFormat::now());
    qmxDatePicker_->setAlpha(1);
    // The wheel takes the skin's face and text, so it reads in the black skin as well.
    qmxDatePicker_->setBackgroundColor(qmxThemeBackgroundColor());
    qmxDatePicker_->pickerView()->setTextColor(qmxThemeTextColorLabel());
    qmxDatePicker_->addTarget(self, changed, platform::ControlEvent::ValueChanged);
    addSubview(qmxDatePicker_);
  }
  if (!surebutton_) {
    surebutton_ = makeButton("确 定");
    surebutton_->addTarget(self, changed, platform::ControlEvent::TouchUpInside);
  }
  if (!cancelbutton_) {
    cancelbutton_ = makeButton("返 回");
    cancelbutton_->addTarget(
        self, [](platform::Object& t, platform::Control&) { static_cast<qmxUIDatePicker&>(t).shouldCancel(); },
        platform::ControlEvent::TouchUpInside);
  }
  // The buttons follow the flag (hidden after init) until the next layout places them.
  surebutton_->setHidden(!bShowBtn_);
  cancelbutton_->setHidden(!bShowBtn_);
}

// The button is added without a frame; setShowBtn places it once the buttons are shown.
std::shared_ptr<platform::Button> qmxUIDatePicker::makeButton(const char* title) {
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  setQmxBackgroundImage(*button, imageQmxNamed(kButtonImage));
  setQmxTitleColor(*button, platform::Color::black());
  setQmxTitle(*button, title);
  addSubview(button);
  return button;
}

void qmxUIDatePicker::setFrame(const Rect& frame) {
  platform::View::setFrame(frame);
  addSubControl();
}

// The wheel must get its full size before setShowBtn, which takes the gap between the buttons from
// this width.
void qmxUIDatePicker::addSubControl() {
  if (qmxDatePicker_) qmxDatePicker_->setFrame(Rect(0, 0, screenWidth(), bounds().height()));
  setShowBtn(bShowBtn_);
}

// Spreads the buttons in thirds of the free width. With panel and screen 320 wide and the panel
// 256 high, x1 is (320 - 160) / 3, cut to 53; the wheel shrinks to 216, the buttons stand at y
// 221, and x2 is 53 + 80 + 53.3, cut to 186. The strip of 40 holds 5 above, 30 of button and 5
// below.
void qmxUIDatePicker::setShowBtn(bool show) {
  bShowBtn_ = show;
  if (surebutton_) surebutton_->setHidden(!show);
  if (cancelbutton_) cancelbutton_->setHidden(!show);
  // The gap comes from the wheel's width before it takes the panel's bounds.
  const Rect before = qmxDatePicker_ ? qmxDatePicker_->frame() : Rect();
  const double x1 = std::trunc(before.origin.x + (before.width() - 2 * kButtonWidth) / 3);
  // Hiding leaves the frames as they are; the wheel gets its full height back at the next
  // addSubControl.
  if (!show) return;
  Rect wheel = bounds();
  wheel.size.height -= kButtonStrip;
  if (qmxDatePicker_) qmxDatePicker_->setFrame(wheel);
  // A panel made with its frame alone has no wheel: its buttons sit at the top.
  const Rect placed = qmxDatePicker_ ? qmxDatePicker_->frame() : Rect();
  const double y = placed.origin.y + placed.height() + 5;
  if (surebutton_) surebutton_->setFrame(Rect(x1, y, kButtonWidth, kButtonHeight));
  const double x2 = std::trunc(x1 + kButtonWidth + (placed.width() - 2 * kButtonWidth) / 3);
  if (cancelbutton_) cancelbutton_->setFrame(Rect(x2, y, kButtonWidth, kButtonHeight));
}

// Without a wheel, as in a panel made from its frame alone, the date is dropped.
void qmxUIDatePicker::setCurDate(std::optional<platform::Date> date) {
  if (!qmxDatePicker_) return;
  qmxDatePicker_->setDate(date.value_or(platform::DateFormat::now()), false);
}

void qmxUIDatePicker::shouldDatePickerChanged() {
  // Both held for the call: the delegate may replace itself or drop the panel's last owner.
  auto self = sharedAs<qmxUIDatePicker>();
  auto delegate = qmxdelegate_;
  if (delegate && qmxDatePicker_) delegate->qmxUIDatePicker_selectDate(*this, qmxDatePicker_->date());
}

// The panel stays in its parent with its date and delegate, so the owner can show it again by
// clearing the hidden flag.
void qmxUIDatePicker::shouldCancel() { setHidden(true); }
