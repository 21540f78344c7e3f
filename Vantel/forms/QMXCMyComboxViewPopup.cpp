#include "Vantel/forms/QMXCMyComboxViewPopup.h"

#include "platform/ui/View.h"

std::shared_ptr<QMXCMyComboxViewPopup> QMXCMyComboxViewPopup::alertControllerWithTitle(std::string title,
                                                                                       std::string message,
                                                                                       Style preferredStyle) {
  auto popup = platform::ViewController::create<QMXCMyComboxViewPopup>();
  popup->setTitle(std::move(title));
  popup->message_ = std::move(message);
  popup->preferredStyle_ = preferredStyle;
  return popup;
}

void QMXCMyComboxViewPopup::loadView() {
  auto panel = platform::View::create(platform::Rect(0, 0, kWidth, kHeight));
  panel->setBackgroundColor(platform::Color::whiteColor());
  panel->layer().setCornerRadius(13);
  panel->layer().setMasksToBounds(true);
  setView(std::move(panel));
}
