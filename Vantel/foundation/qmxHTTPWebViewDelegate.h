#pragma once
// qmxHTTPWebViewDelegate: how the screen hosting a web view container learns titles, load
// results and navigations. Every operation is optional; the container sends each only to a
// delegate that is set (it is not retained).
//
// Three operations share the first name part "qmxWebView:", so their later parts are
// joined with "_".

#include <cstdint>
#include <optional>
#include <string>

class qmxHTTPWebView;
class qmxUIWebView;
namespace platform {
struct WebRequest;
}

class qmxHTTPWebViewDelegate {
 public:
  virtual ~qmxHTTPWebViewDelegate() = default;

  // A page view was made, just before it is added to the container.
  virtual void qmxWebView_addSubView(qmxHTTPWebView& webView, qmxUIWebView& page) {
    (void)webView;
    (void)page;
  }
  // The stack changed or a load finished; the answer is not used.
  virtual bool qmxWebViewCanGoBack(qmxHTTPWebView& webView) {
    (void)webView;
    return false;
  }
  // YES when the container's bottom page is the screen's root page, which back navigation
  // never closes; nothing: not answered (counts as NO).
  virtual std::optional<bool> qmxWebViewIsRoot(qmxHTTPWebView& webView) {
    (void)webView;
    return std::nullopt;
  }
  virtual void qmxWebView_withTitle(qmxHTTPWebView& webView, const std::string& title) {
    (void)webView;
    (void)title;
  }
  // fail NO: a page finished loading (or all its resources ended); YES: a load failed.
  virtual void qmxWebViewDidFinishLoad_fail(qmxHTTPWebView& webView, bool fail) {
    (void)webView;
    (void)fail;
  }
  // A navigation the container's own commands did not settle: a navigation answer (bits
  // 1 load, 2 do not load, 4 go on, 8 decided); nothing: not answered. `request` is null
  // where there is none.
  virtual std::optional<int64_t> qmxWebView_withMsg(qmxHTTPWebView& webView, const std::string& url,
                                                    const platform::WebRequest* request, int64_t navigationType) {
    (void)webView;
    (void)url;
    (void)request;
    (void)navigationType;
    return std::nullopt;
  }
};
