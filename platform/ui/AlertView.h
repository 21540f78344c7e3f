#pragma once
// AlertView: a modal alert with a title, a message and buttons, the cancel button
// first. show() records it where tests find it (Dialog::visibleDialogs, or
// AlertView::visibleAlerts); pressing a button tells the delegate (not retained),
// then the completion, then closes the alert.
//
// On screen it is a panel kWidth wide in the middle of the screen: the title, the
// message, then the buttons: two side by side (the cancel button left), else one
// under the other.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Dialog.h"

namespace platform {

class AlertView : public Dialog {
 public:
  QMX_VIEW(AlertView, Dialog)

  using Completion = std::function<void(AlertView& alertView, int64_t buttonIndex)>;

  // The platform's initialiser: the cancel button (when its title is not empty) is
  // button 0, the other buttons follow in order.
  static std::shared_ptr<AlertView> withTitle(std::string title, std::string message,
                                              std::weak_ptr<AlertViewDelegate> delegate,
                                              std::string cancelButtonTitle,
                                              const std::vector<std::string>& otherButtonTitles = {});

  const std::string& message() const { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // Runs after the delegate when a button is pressed.
  void setCompletion(Completion completion) { completion_ = std::move(completion); }
  // The first button after the cancel button; -1 when there is none.
  int64_t firstOtherButtonIndex() const;

  void show() { present(); }

  static constexpr double kWidth = 284;
  static constexpr double kButtonHeight = 44;

  std::vector<Rect> buttonRects() const override;
  void drawRect(Context& context, const Rect& rect) const override;

  // The alerts on screen, oldest first.
  static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
  // The alert shown last that is still on screen, or nothing.
  static std::shared_ptr<AlertView> topAlert();

 protected:
  AlertView() = default;
  void placeOnScreen(const Rect& screen) override;
  void didClickButton(int64_t index) override;
  void willDismiss(int64_t index) override;
  void didDismiss(int64_t index) override;

 private:
  // Heights of the title and the message as drawn, and where the buttons begin.
  struct Metrics {
    double title = 0;
    double message = 0;
    double buttonsTop = 0;
    double height = 0;
  };
  Metrics metrics() const;

  std::string message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  Completion completion_;
};

}  // namespace platform
