/*
 * Builds a platform alert from its texts and, for type 0, keeps one close button over its corner.
 * The type goes in through the constructor, so setFrame can test it from the first frame on. The
 * button is found again by its tag instead of being held in a field, and its tap comes back
 * through OnBtn, which ends in the platform's own dismissal.
 */
#include "Vantel/foundation/qmxUIAlertView.h"

#include "Kestrum/base/qmxImagePrivate.h"
#include "platform/ui/Button.h"

std::shared_ptr<qmxUIAlertView> qmxUIAlertView::initWithTitle(std::string title, std::string message,
                                                              std::weak_ptr<platform::AlertViewDelegate> delegate,
                                                              std::string leftTitle, std::string rightTitle,
                                                              int32_t type) {
  auto alert = View::create<qmxUIAlertView>(platform::Rect(), type);
  alert->setTitle(std::move(title));
  alert->setMessage(std::move(message));
  alert->setDelegate(std::move(delegate));
  // Added before the right title so that the cancel button comes first; an empty title adds no
  // button.
  if (!leftTitle.empty()) alert->setCancelButtonIndex(alert->addButtonWithTitle(std::move(leftTitle)));
  if (!rightTitle.empty()) alert->addButtonWithTitle(std::move(rightTitle));
  return alert;
}

void qmxUIAlertView::setFrame(const platform::Rect& frame) {
  AlertView::setFrame(frame);
  if (_nType != 0) return;
  auto close = viewWithTag(kCloseButtonTag);
  // A tag search can answer the view it starts from, which is not the button.
  if (!close || close.get() == this) {
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setBackgroundImage(imageQmxNamed("QMXButtonClose.png"), platform::ControlState::Normal);
    // Weak, because the alert holds the button and the button its action; a strong pointer would
    // close a cycle.
    std::weak_ptr<qmxUIAlertView> weak = std::static_pointer_cast<qmxUIAlertView>(sharedView());
    button->addAction(
        [weak](platform::Control& sender) {
          if (auto alert = weak.lock()) alert->OnBtn(sender.sharedAs<platform::Object>());
        },
        platform::ControlEvent::TouchUpInside);
    button->setTag(kCloseButtonTag);
    addSubview(button);
    close = button;
  }
  close->setFrame(platform::Rect(254, 4, 20, 20));
  bringSubviewToFront(close);
}

void qmxUIAlertView::OnBtn(const std::shared_ptr<platform::Object>& sender) {
  auto view = std::dynamic_pointer_cast<platform::View>(sender);
  if (view && view->tag() == kCloseButtonTag) dismissWithClickedButtonIndex(0, true);
}
