// The form container's date and time wheels for date and hour drop lists.

#include "Vantel/forms/qmxUIVCBaseView.h"
#include "Vantel/forms/qmxUIVCBaseViewDatePicker.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ViewController.h"

namespace {

using platform::Rect;

// The ranges the switches give, in seconds from the current moment.
constexpr double kAMonth = 2592000;
constexpr double kADay = 86400;

// The sliding in and out of the phone wheel.
constexpr double kSlideDuration = 0.2;
constexpr const char* kSlideKey = "animationID";

// The tablet's sheet and the wheel inside it; the sheet stands this far above the list.
constexpr double kPadWheelWidth = 280;
constexpr double kPadWheelHeight = 300;
constexpr double kPadSheetRise = 218;

void slide(platform::View& view, platform::TransitionSubtype from) {
  platform::Transition t;
  t.type = platform::TransitionType::Push;
  t.subtype = from;
  t.duration = kSlideDuration;
  t.curve = platform::AnimationCurve::Linear;
  view.layer().addTransition(t, kSlideKey);
}

// Where a wheel goes: the delegate when it is a view, the delegate's view when it is a
// screen, else the container itself (also on a tablet, whose sheet needs a view).
std::shared_ptr<platform::View> wheelHost(qmxUIVCBaseView& container) {
  auto delegate = container.qmxDelegate();
  if (auto view = std::dynamic_pointer_cast<platform::View>(delegate)) return view;
  if (auto screen = std::dynamic_pointer_cast<platform::ViewController>(delegate)) return screen->view();
  return container.sharedAs<platform::View>();
}

}  // namespace

void qmxUIVCBaseView::qmxDroplistViewWithDataview(qmxUIDroplistView& droplistView) {
  if (platform::Environment::current().isPad()) {
    qmxDroplistViewWithDataview_Ipad(droplistView);
    return;
  }
  auto list = droplistView.sharedAs<qmxUIDroplistView>();
  if (!list) return;
  const int64_t bits = list->droplistViewType();
  const std::string_view format = qmxUIVCBaseViewDatePicker::formatFor(bits);
  std::optional<platform::Date> initial;
  if (list->text() && list->text()->size() == format.size())
    initial = qmxUIVCBaseViewDatePicker::parse(*list->text(), bits);

  // One wheel at a time: the one shown before (hidden when its list closed) goes, so taps
  // on date lists do not pile wheels up in the view.
  if (auto previous = qmxDatePicker()) previous->removeFromSuperview();
  auto picker = qmxUIVCBaseViewDatePicker::forDroplist(list);
  const double ownHeight = picker->frame().height();
  setQmxDatePicker(picker);
  if (platform::Environment::current().systemMajorVersion() >= 7)
    picker->setBackgroundColor(platform::Color::whiteColor());

  if (initial) {
    picker->setDate(*initial);
  } else {
    const platform::Date now = platform::DateFormat::now();
    picker->setDate(now);
    list->setText(qmxUIVCBaseViewDatePicker::format(now, bits));
  }
  picker->addTarget(
      sharedAs<qmxUIVCBaseView>(),
      [](platform::Object& target, platform::Control& sender) {
        static_cast<qmxUIVCBaseView&>(target).shouldDatePickerChanged(dynamic_cast<platform::DatePicker*>(&sender));
      },
      platform::ControlEvent::ValueChanged);
  if (!picker->isHourList()) setMinAndMaxDatefor(*picker);

  const Rect screen = platform::Environment::current().screenBounds();
  picker->setFrame(Rect(0, screen.height() - ownHeight, screen.width(), ownHeight));
  wheelHost(*this)->addSubview(picker);
  slide(*picker, platform::TransitionSubtype::FromTop);
}

void qmxUIVCBaseView::qmxDroplistViewWithDataview_Ipad(qmxUIDroplistView& droplistView) {
  auto list = droplistView.sharedAs<qmxUIDroplistView>();
  if (!list) return;
  auto sheet = platform::ActionSheet::withTitle(
      "  ", std::weak_ptr<platform::ActionSheetDelegate>(sharedAs<qmxUIVCBaseView>()), "", "");
  for (int i = 0; i < 3; ++i) sheet->addButtonWithTitle("");

  const int64_t bits = list->droplistViewType();
  auto picker = qmxUIVCBaseViewDatePicker::forDroplist(list);
  std::optional<platform::Date> initial;
  if (list->text() && !list->text()->empty()) {
    initial = picker->isHourList() ? qmxUIVCBaseViewDatePicker::parse(*list->text(), bits)
                                   : NSStringToDate(*list->text());
  }
  picker->setDate(initial.value_or(platform::DateFormat::now()));
  if (!picker->isHourList()) setMinAndMaxDatefor(*picker);
  picker->addTarget(
      sharedAs<qmxUIVCBaseView>(),
      [](platform::Object& target, platform::Control& sender) {
        static_cast<qmxUIVCBaseView&>(target).shouldDatePickerChanged(dynamic_cast<platform::DatePicker*>(&sender));
      },
      platform::ControlEvent::ValueChanged);
  picker->setFrame(Rect(0, 0, kPadWheelWidth, kPadWheelHeight));
  sheet->addSubview(picker);

  const Rect frame = list->frame();
  const platform::Point listOrigin = list->listView() ? list->listView()->frame().origin : platform::Point{};
  const platform::Point tableAt = qmxDroplistView_point(*list, listOrigin);
  const Rect from(frame.origin.x + frame.width() / 2 - kPadWheelWidth / 2, tableAt.y - kPadSheetRise, kPadWheelWidth,
                  kPadWheelHeight);
  sheet->showFromRect(from, wheelHost(*this), true);
}

void qmxUIVCBaseView::qmxDroplistViewWithDataviewHide(qmxUIDroplistView&) {
  auto picker = qmxDatePicker();
  if (!picker) return;
  slide(*picker, platform::TransitionSubtype::FromBottom);
  picker->setHidden(true);
}

std::optional<platform::Date> qmxUIVCBaseView::NSStringToDate(std::string_view text) {
  return qmxUIVCBaseViewDatePicker::parse(text, 0);
}

void qmxUIVCBaseView::setMinAndMaxDatefor(platform::DatePicker& picker) const {
  const double now = platform::DateFormat::now().secondsSince1970;
  double earliest = now;
  if (isAMonthAgo()) earliest = now - kAMonth;
  else if (isTomorrowBegin()) earliest = now + kADay;
  picker.setMinimumDate(platform::Date{earliest});
  picker.setMaximumDate(isTodayEnd() ? std::optional<platform::Date>(platform::Date{now}) : std::nullopt);
}

void qmxUIVCBaseView::shouldDatePickerChanged(platform::DatePicker* picker) {
  auto* wheel = dynamic_cast<qmxUIVCBaseViewDatePicker*>(picker);
  if (!wheel) return;
  wheel->writeBack();
}
