/*
 * Turns one call into a visible message, through a chain of functions that add defaults and end in
 * qmxAfxMessageBlockAndCloseAnimated. That last function chooses between the platform's alert on a
 * tablet and a QMXUIMessageBox elsewhere. Callback and delegate are moved down the chain; the box
 * takes both, the alert only the callback. The result is typed as a plain view, so a caller that
 * must know which of the two it got has to cast it.
 */
#include "Vantel/foundation/qmxAfxMessageBox.h"

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/foundation/qmxblock.h"
#include "platform/core/Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Window.h"

std::shared_ptr<platform::View> qmxAfxMessageBox(const std::string& message) {
  return qmxAfxMessageBoxAnimated(message, true);
}

std::shared_ptr<platform::View> qmxAfxMessageBoxAnimated(const std::string& message, bool animated) {
  return qmxAfxMessageTitleAnimated(message, "", animated);
}

std::shared_ptr<platform::View> qmxAfxMessageTitle(const std::string& message, const std::string& title) {
  return qmxAfxMessageTitleAnimated(message, title, true);
}

std::shared_ptr<platform::View> qmxAfxMessageTitleAnimated(const std::string& message, const std::string& title,
                                                           bool animated) {
  // The global is read at each call, so a change takes effect from the next message on. Any
  // non-zero value gives an OK button; zero gives a box without buttons that a touch closes.
  return qmxAfxMessageBlockAnimated(message, title, {}, g_nqmxHaveBtnOK.load() != 0 ? 1 : 0, {}, animated);
}

std::shared_ptr<platform::View> qmxAfxMessageBlock(const std::string& message, const std::string& title,
                                                   const std::vector<std::string>& buttonTitles, int32_t type,
                                                   qmxMessageBoxCompletion block) {
  // The callback was taken by value and this is its last use here, so it is moved on rather than
  // copied. An empty one passes through as empty.
  return qmxAfxMessageBlockAnimated(message, title, buttonTitles, type, std::move(block), true);
}

std::shared_ptr<platform::View> qmxAfxMessageBlockAnimated(const std::string& message, const std::string& title,
                                                           const std::vector<std::string>& buttonTitles, int32_t type,
                                                           qmxMessageBoxCompletion block, bool animated) {
  return qmxAfxMessageBlockWithDelegateAnimated(message, title, buttonTitles, type, {}, std::move(block), animated);
}

std::shared_ptr<platform::View> qmxAfxMessageBlockWithDelegate(const std::string& message, const std::string& title,
                                                               const std::vector<std::string>& buttonTitles,
                                                               int32_t type,
                                                               std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                               qmxMessageBoxCompletion block) {
  return qmxAfxMessageBlockWithDelegateAnimated(message, title, buttonTitles, type, std::move(delegate),
                                                std::move(block), true);
}

std::shared_ptr<platform::View> qmxAfxMessageBlockWithDelegateAnimated(
    const std::string& message, const std::string& title, const std::vector<std::string>& buttonTitles, int32_t type,
    std::weak_ptr<QMXUIMessageBoxDelegate> delegate, qmxMessageBoxCompletion block, bool animated) {
  // The false is the close flag: boxes from this form and the shorter ones that lead here are made
  // without the close button.
  return qmxAfxMessageBlockAndCloseAnimated(message, title, buttonTitles, type, std::move(delegate), false,
                                            std::move(block), animated);
}

std::shared_ptr<platform::View> qmxAfxMessageBlockAndClose(const std::string& message, const std::string& title,
                                                           const std::vector<std::string>& buttonTitles, int32_t type,
                                                           std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                           bool close, qmxMessageBoxCompletion block) {
  return qmxAfxMessageBlockAndCloseAnimated(message, title, buttonTitles, type, std::move(delegate), close,
                                            std::move(block), true);
}

std::shared_ptr<platform::View> qmxAfxMessageBlockAndCloseAnimated(
    const std::string& message, const std::string& title, const std::vector<std::string>& buttonTitles, int32_t type,
    std::weak_ptr<QMXUIMessageBoxDelegate> delegate, bool close, qmxMessageBoxCompletion block, bool animated) {
  // The callback is dropped uncalled in this case, so a caller that waits for an answer must check
  // the result for null first.
  if (message.empty()) return nullptr;
  // The fallback title is read now, so changing the global later does not alter this message.
  const std::string shownTitle = title.empty() ? platform::format("%@", g_nsMessageBoxTitle.get()) : title;
  std::string ok = "确定";
  std::string cancel = "取消";
  // Titles go by position, whatever the type: {"Yes"} gives "Yes" and "取消", {"Yes", "No"} replaces
  // both, and a third entry is ignored. An empty string in the list counts as given and is used as
  // it stands.
  if (!buttonTitles.empty()) ok = buttonTitles[0];
  if (buttonTitles.size() > 1) cancel = buttonTitles[1];

  const platform::Environment env = platform::Environment::current();
  if (env.isPad()) {
    std::vector<std::string> others;
    // Only type 3 adds a second button. The ok text is passed for the other types too, so a type 0
    // message, which has no button on a phone, still has one here.
    if (type == 3) others.push_back(cancel);
    auto alert = platform::AlertView::withTitle(shownTitle, message, {}, ok, others);
    // This call both attaches the callback and shows the alert, so no separate show follows.
    qmxblock::qmxshowWithCompletionHandler(*alert, std::move(block));
    return alert;
  }
  // The box gets its delegate and callback at creation, and its texts and close flag before
  // showForView, because the panel's height is computed when it is shown.
  auto box = QMXUIMessageBox::initWithFrame(env.screenBounds(), type, std::move(delegate), std::move(block));
  box->setM_nsContent(message);
  box->setButtonText(ok, cancel);
  box->setM_nsTitle(shownTitle);
  box->setBHasClose(close);
  // The box finds the key window itself and does not use this argument.
  box->showForView(platform::Window::keyWindow(), animated);
  // The box comes back even when it could not be shown; bDismiss() then already answers true.
  return box;
}
