#pragma once
// WebView: the view that shows a web page. It owns its page engine (WebPage) and a scroll
// view whose content is the drawn page, and forwards loads, history, stop and script
// evaluation to the engine. It holds its delegate (not retained), which decides every
// navigation and hears load starts, ends and failures, and takes part in invocation by
// method name: the page handlers reach the methods the libraries add to every web view
// (addMethod), and a page's alert and confirm go to "qmxWebViewShowAlert:option:" and
// "qmxWebViewConfirm:option:" on the view itself (nothing, or a false confirm, without
// them). A finger on the page either drags the scroll view (once it moves) or taps the page
// where it lifts: the laid-out page decides what is under it (WebPage::tap), the scroll
// offset counted. Main thread only.

#include <memory>
#include <string>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/WebViewDelegate.h"
#include "platform/ui/web/WebPage.h"

namespace platform {

class WebView : public View {
 public:
  QMX_VIEW(WebView, View)

  static constexpr std::string_view kAlertMethod = "qmxWebViewShowAlert:option:";
  static constexpr std::string_view kConfirmMethod = "qmxWebViewConfirm:option:";

  ~WebView() override;

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Adds (or replaces) a method by name on every web view, those of subclasses too.
  static void addMethod(std::string selector, MethodRegistry::Method method);

  // --- The page ---
  WebPage& page() const { return *page_; }
  const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
  void loadRequest(WebRequest request);
  void loadHTMLString(std::string html, std::string baseUrl = {});
  void stopLoading();
  void reload();
  bool isLoading() const;
  bool canGoBack() const;
  bool canGoForward() const;
  void goBack();
  void goForward();
  // The request of the page shown.
  const WebRequest& request() const;
  // The script's result as text ("" for undefined, an exception or a syntax error).
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  bool scalesPageToFit() const { return scalesPageToFit_; }
  // Recorded only: the page is always laid out at the view's width.
  void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }

 protected:
  WebView() = default;
  void init(const Rect& frame) override;
  void layoutSubviews() override;

  // Per-resource hooks, after the view's own handling; subclasses count resources here.
  virtual void resourceDidStart(const WebPage::Resource& resource) { (void)resource; }
  virtual void resourceDidFinish(const WebPage::Resource& resource) { (void)resource; }
  virtual void resourceDidFail(const WebPage::Resource& resource, const WebError& error) {
    (void)resource;
    (void)error;
  }

 private:
  void connectPage();
  void pageContentChanged();
  // A "#" in the page's URL: the element it names (by id, or an anchor's name) scrolls to the top.
  void scrollToFragment();

  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<WebPage> page_;
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<View> documentView_;  // draws the page; the scroll view's content
  bool scalesPageToFit_ = false;
};

}  // namespace platform
