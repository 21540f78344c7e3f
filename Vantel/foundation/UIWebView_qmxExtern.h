#pragma once
// A web page's script alert and confirm, answered with the message box. Every web view
// has them by name ("qmxWebViewShowAlert:option:", "qmxWebViewConfirm:option:"), which
// is how the page handlers of the base services reach them; the page frame argument is
// not used. Main thread only.

#include <string>

namespace platform {
class WebView;
}

namespace UIWebView_qmxExtern {

// Shows the message (qmxAfxMessageBox) and returns at once: the script goes on.
void qmxWebViewShowAlert(platform::WebView& webView, const std::string& message);
// Shows the message with OK and Cancel and waits, turning the main run loop in steps of
// 0.01 s (timers, answers and other work keep running), until it is answered or closed:
// YES for OK. The box (or the tablet's alert) is kept alive until then. An empty message,
// or a box that could not be shown, answers NO at once.
bool qmxWebViewConfirm(platform::WebView& webView, const std::string& message);

// Adds both methods by name to every web view; done once before main as well.
void registerMethods();

}  // namespace UIWebView_qmxExtern
