#pragma once
// The web view's two script panel handlers. The page engine calls them when a page calls
// alert or confirm; both hand the panel to the interface library by method name on the
// web view itself, so this library never links against it. Main thread only.
//
// The two handlers share their first name part and argument count, so the later parts
// of their names are joined with "_".

#include <any>
#include <string_view>

#include "platform/core/Object.h"

// Performs "qmxWebViewShowAlert:option:" on the web view with the message and the page
// frame; nothing when the web view lacks it. `sender` is the page engine's view (unused).
void webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(platform::Object& webView, const std::any& sender,
                                                                 std::string_view message, const std::any& frame);
// The boolean answer of "qmxWebViewConfirm:option:" for the message and the page frame;
// NO (the page's confirm gets false) when the web view lacks it.
bool webView_runJavaScriptConfirmPanelWithMessage_initiatedByFrame(platform::Object& webView, const std::any& sender,
                                                                   std::string_view message, const std::any& frame);
