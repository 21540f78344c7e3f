/*
 * Answers a web page's script alert and confirm with the message-box functions. The alert returns
 * once its message has been handed over, while the confirm turns the main run loop until the box
 * is gone and then reads the answer its callback stored. Both are also registered by name on
 * platform::WebView, with wrappers that unpack the loosely typed arguments.
 */
#include "Vantel/foundation/UIWebView_qmxExtern.h"

#include <memory>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/foundation/qmxAfxMessageBox.h"
#include "platform/core/Clock.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/WebView.h"

namespace UIWebView_qmxExtern {

namespace {

constexpr double kWaitStep = 0.01;

// The constant exists for its initialiser's side effect, which registers the methods during static
// initialisation.
const bool g_methodsRegistered = [] {
  registerMethods();
  return true;
}();

}  // namespace

void qmxWebViewShowAlert(platform::WebView& webView, const std::string& message) {
  (void)webView;
  qmxAfxMessageBox(message);
}

bool qmxWebViewConfirm(platform::WebView& webView, const std::string& message) {
  (void)webView;
  // Shared with the callback, which may be kept longer than this call lasts. It starts as false,
  // so a box closed without a button press reads as NO; index 0 (OK) makes it true and index 1
  // (Cancel) leaves it false.
  auto result = std::make_shared<bool>(false);
  // Held for the whole wait, so the box lives until it has answered.
  const std::shared_ptr<platform::View> shown =
      qmxAfxMessageBlock(message, g_nsMessageBoxTitle.get(), {}, 3, [result](int64_t index) { *result = index == 0; });
  if (!shown) return false;
  std::function<bool()> answered;
  // The tablet's alert and the phone's box report their end differently, so the cast picks the
  // matching test for the loop below.
  if (auto alert = std::dynamic_pointer_cast<platform::AlertView>(shown)) {
    answered = [alert] { return !alert->isVisible(); };
  } else if (auto box = std::dynamic_pointer_cast<QMXUIMessageBox>(shown)) {
    answered = [box] { return box->bDismiss(); };
  } else {
    return false;
  }
  // The loop is turned here because simply blocking the main thread would also hold up the touches
  // that answer the box. Other main-thread work can therefore run before this function returns.
  platform::RunLoop& loop = platform::RunLoop::main();
  platform::Clock& clock = platform::Clock::shared();
  while (!answered()) loop.runUntil(clock.now() + platform::Clock::seconds(kWaitStep), answered);
  return *result;
}

void registerMethods() {
  (void)g_methodsRegistered;
  platform::WebView::addMethod("qmxWebViewShowAlert:option:",
                               [](platform::Object& self, const std::any& message, const std::any&) {
                                 if (auto* web = dynamic_cast<platform::WebView*>(&self))
                                   qmxWebViewShowAlert(*web, platform::anyValue(message).stringOrEmpty());
                                 return std::any();
                               });
  platform::WebView::addMethod("qmxWebViewConfirm:option:",
                               [](platform::Object& self, const std::any& message, const std::any&) {
                                 auto* web = dynamic_cast<platform::WebView*>(&self);
                                 // The && stops at a null pointer, so a receiver that is not a web
                                 // view answers NO without showing a box.
                                 const bool yes =
                                     web && qmxWebViewConfirm(*web, platform::anyValue(message).stringOrEmpty());
                                 return std::any(platform::Value(yes));
                               });
}

}  // namespace UIWebView_qmxExtern
