#pragma once
// qmxUIWebViewDelegate: hears a page view's resource counts after each resource that
// finished or failed. Optional; the default does nothing.

#include <cstdint>

class qmxUIWebView;

class qmxUIWebViewDelegate {
 public:
  virtual ~qmxUIWebViewDelegate() = default;
  virtual void webView_didReceive_totals(qmxUIWebView& webView, int32_t received, int32_t total) {
    (void)webView;
    (void)received;
    (void)total;
  }
};
