/*
 * Shows a QMXUIMessageBox through a chain of overloads in which the shorter forms fill in defaults
 * and pass the call on, so the work is done once, in the nine-argument form. That form settles the
 * title, type and button texts, fills the box and only then shows it. The delegate stays a weak
 * pointer all the way, so the caller must keep it alive for as long as it wants answers.
 */
#include "Vantel/foundation/UIView_qmxExtern.h"

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxUINavigationController.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"

namespace UIView_qmxExtern {

std::shared_ptr<QMXUIMessageBox> showMessageBox_delegate(platform::View& view, const std::string& message,
                                                         int32_t type,
                                                         std::weak_ptr<QMXUIMessageBoxDelegate> delegate) {
  return showMessageBox(view, message, type, 0, std::move(delegate));
}

std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag) {
  // The empty weak pointer locks to null, so the box has no delegate to answer.
  return showMessageBox(view, message, type, tag, {});
}

std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag, std::weak_ptr<QMXUIMessageBoxDelegate> delegate) {
  return showMessageBox(view, message, type, tag, std::move(delegate), "");
}

std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag, std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                const std::string& title) {
  return showMessageBox(view, message, type, tag, std::move(delegate), title, "", "");
}

std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag, std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                const std::string& title, const std::string& ok,
                                                const std::string& cancel) {
  return showMessageBox(view, message, type, tag, std::move(delegate), title, ok, cancel, true);
}

std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag, std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                const std::string& title, const std::string& ok,
                                                const std::string& cancel, bool animated) {
  (void)view;
  // Tested before a box is made, so callers must be ready for a null result.
  if (message.empty()) return nullptr;
  const std::string shownTitle = title.empty() ? platform::format("%@", g_nsMessageBoxTitle.get()) : title;
  // Only type 0 is raised: with the global at 1, type 0 becomes 1 and type 3 stays 3.
  if (type == 0 && g_nqmxHaveBtnOK.load() != 0) type = 1;
  // No callback is passed, so the answer reaches the delegate alone unless the caller sets one on
  // the returned box.
  auto box = QMXUIMessageBox::initWithFrame(platform::Environment::current().screenBounds(), type, std::move(delegate));
  box->setTag(tag);
  box->setM_nsContent(message);
  // Each text falls back by itself, as setButtonText supplies no defaults: "Yes" with an empty
  // cancel gives "Yes" and "取消".
  box->setButtonText(ok.empty() ? "确定" : ok, cancel.empty() ? "取消" : cancel);
  box->setM_nsTitle(shownTitle);
  std::shared_ptr<platform::View> top;
  // Without a navigation controller or a top controller the view stays null, which changes
  // nothing, because the box goes onto the key window whatever view it is given.
  if (auto nav = g_navigationController.get())
    if (auto controller = nav->topViewController()) top = controller->view();
  box->showForView(top, animated);
  return box;
}

}  // namespace UIView_qmxExtern
