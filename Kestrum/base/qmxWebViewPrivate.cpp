/*
 * Forwards a page's alert and confirm panels to methods looked up by name on the web view, passing
 * the frame on unchanged; only confirm brings an answer back.
 */
#include "Kestrum/base/qmxWebViewPrivate.h"

#include "Kestrum/base/qmxPerformSelector.h"
#include "platform/core/Value.h"

void webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(platform::Object& webView, const std::any& sender,
                                                                 std::string_view message, const std::any& frame) {
  (void)sender;
  qmxperformSelector(&webView, "qmxWebViewShowAlert:option:", platform::Value(message), frame);
}

bool webView_runJavaScriptConfirmPanelWithMessage_initiatedByFrame(platform::Object& webView, const std::any& sender,
                                                                   std::string_view message, const std::any& frame) {
  (void)sender;
  constexpr std::string_view kConfirm = "qmxWebViewConfirm:option:";
  // Checked first so that a web view without the method gives a definite false, with no result to
  // convert.
  if (!platform::responds(&webView, kConfirm)) return false;
  return platform::anyValue(qmxperformSelector(&webView, kConfirm, platform::Value(message), frame)).boolValue();
}
