#include "platform/ui/AlertView.h"

namespace platform {

std::shared_ptr<AlertView> AlertView::withTitle(std::string title, std::string message,
                                                std::weak_ptr<AlertViewDelegate> delegate,
                                                std::string cancelButtonTitle,
                                                const std::vector<std::string>& otherButtonTitles) {
  auto alert = View::create<AlertView>();
  alert->setTitle(std::move(title));
  alert->message_ = std::move(message);
  alert->delegate_ = std::move(delegate);
  if (!cancelButtonTitle.empty()) alert->setCancelButtonIndex(alert->addButtonWithTitle(std::move(cancelButtonTitle)));
  for (const std::string& t : otherButtonTitles) alert->addButtonWithTitle(t);
  return alert;
}

int64_t AlertView::firstOtherButtonIndex() const {
  for (int64_t i = 0; i < numberOfButtons(); ++i)
    if (i != cancelButtonIndex()) return i;
  return -1;
}

void AlertView::didClickButton(int64_t index) {
  if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
  if (completion_) completion_(*this, index);
}

void AlertView::willDismiss(int64_t index) {
  if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*this, index);
}

void AlertView::didDismiss(int64_t index) {
  if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
  return visibleOfKind<AlertView>();
}

std::shared_ptr<AlertView> AlertView::topAlert() {
  auto alerts = visibleAlerts();
  return alerts.empty() ? nullptr : alerts.back();
}

}  // namespace platform
