#pragma once
// WebViewDelegate: hears when a web view's page starts and finishes loading. Every call is
// optional: the defaults do nothing.

namespace platform {

class WebView;

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;

  virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
  virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
};

}  // namespace platform
