/*
 * Counts page resources as they start and end. A failed resource counts like a finished one, so
 * the received count can reach the total even when some fail.
 */
#include "Vantel/foundation/qmxUIWebView.h"

void qmxUIWebView::resourceDidStart(const platform::WebPage::Resource& resource) {
  WebView::resourceDidStart(resource);
  ++ntotals_;
}

void qmxUIWebView::resourceDidFinish(const platform::WebPage::Resource& resource) {
  WebView::resourceDidFinish(resource);
  resourceEnded();
}

void qmxUIWebView::resourceDidFail(const platform::WebPage::Resource& resource, const platform::WebError& error) {
  WebView::resourceDidFail(resource, error);
  resourceEnded();
}

void qmxUIWebView::resourceEnded() {
  // Counted before the delegate is looked up, so the number stays right without one.
  ++nreces_;
  if (auto delegate = qmxdelegate()) delegate->webView_didReceive_totals(*this, nreces_, ntotals_);
}
