#pragma once
// WebViewDelegate: decides a web view's navigations and hears when its page starts,
// finishes or fails loading. Every call is optional: the defaults allow every navigation
// and do nothing else.
//
// The platform's delegate methods share their first name part ("webView:"), so the later
// parts of the two with arguments of their own are joined with "_".

#include "platform/ui/web/WebPage.h"

namespace platform {

class WebView;

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;

  // Asked synchronously before every navigation of the page; false refuses it (no load
  // events, no failure follow).
  virtual bool webView_shouldStartLoadWithRequest_navigationType(WebView& webView, const WebRequest& request,
                                                                 WebNavigationType navigationType) {
    (void)webView;
    (void)request;
    (void)navigationType;
    return true;
  }
  virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
  virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
  // A cancelled load (WebError::kCancelled) is never reported here.
  virtual void webView_didFailLoadWithError(WebView& webView, const WebError& error) {
    (void)webView;
    (void)error;
  }
};

}  // namespace platform
