#include "Vantel/forms/QMXUITextField.h"

#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "platform/core/NotificationCenter.h"

namespace {

const platform::Color kTouchedBorder(0, 0.33, 0.66);

}  // namespace

std::shared_ptr<QMXUITextField> QMXUITextField::initWithProperty(std::string_view property) {
  auto field = platform::View::create<QMXUITextField>();
  field->setProperty(property);
  return field;
}

platform::Rect QMXUITextField::textRectForBounds(const platform::Rect& bounds) const {
  return platform::Rect(bounds.minX() + 5, bounds.minY(), bounds.width() - 5, bounds.height());
}

platform::Rect QMXUITextField::editingRectForBounds(const platform::Rect& bounds) const {
  return textRectForBounds(bounds);
}

void QMXUITextField::touchesBegan(const platform::Touches& touches) {
  (void)touches;
  layer().setBorderColor(kTouchedBorder);
  setBackgroundColor(platform::Color(0.99, 0.99, 1.0));
}

void QMXUITextField::touchesEnded(const platform::Touches& touches) {
  layer().setBorderColor(kTouchedBorder);
  setBackgroundColor(platform::Color::whiteColor());
  qmxUITextField::touchesEnded(touches);
}

bool QMXUITextField::becomeFirstResponder() {
  const bool ok = qmxUITextField::becomeFirstResponder();
  layer().setBorderColor(platform::Color::gray());
  setBackgroundColor(platform::Color::whiteColor());
  platform::NotificationCenter::defaultCenter().post(std::string(kQmxShowKeyBoardNotification), this);
  setTextAlignment(platform::TextAlignment::Center);
  // The result tells whether the field really has the focus now.
  return ok;
}
