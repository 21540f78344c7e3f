#pragma once
// qmxHTTPWebView: the container in which the application shows its web pages, most of them
// served by the local HTTP servers. Each page lives in a page view of its own
// (qmxUIWebView); the container keeps them in a stack with a key per page, shows only the
// top one and closes them again on back navigation, so a sequence of pages behaves like a
// navigation stack inside one screen. It signs local page addresses before loading them
// (qmxRequestSigner), decides every navigation of its pages through a chain of handlers
// that carries out the URL commands pages send as links, gives secure pages a one-time
// pre-flight connection, shows a thin progress bar, exposes "onWebdataEncrypt" to its
// pages, and can pass the quotes channel's refresh tick into the top page.
//
// Trust: powers (the container's own command actions, "onWebdataEncrypt", link signing and
// the back script read from a closing page) belong to a document, decided once as it is
// committed (grantsPowers): an HTML page that a local server of this process served from its
// web files, reached by a navigation that the host or a page with powers began and that
// never left the local servers on its way. A command link or a local link is judged by the
// navigation that reaches it (navigationHasPowers), also through redirects, never by the page
// on screen. Anything else still has its links offered to the delegate and the hook, but
// never gets a command carried out, a link signed or its own back script run. A link whose
// host is "action" is never loaded.
//
// Page key: in stack mode the URL before its first "?"; in single-view mode the whole URL
// the one page view was made with. ayWebView and ayWebUrl always have the same length.
// Main thread only, except OnRequestData (the quotes channel's timer queue).

#include <any>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "Vantel/foundation/qmxHTTPWebViewDelegate.h"
#include "Vantel/foundation/qmxUIWebView.h"
#include "Vantel/foundation/qmxUIWebViewDelegate.h"
#include "Vantel/foundation/qmxUIWebViewProgressBar.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"
#include "platform/ui/WebViewDelegate.h"

class qmxHTTPWebView : public platform::View,
                       public qmxSocketDataDelegate,
                       public platform::WebViewDelegate,
                       public qmxUIWebViewDelegate {
 public:
  QMX_VIEW(qmxHTTPWebView, platform::View)

  // Navigation answer bits of the handlers and the delegate.
  static constexpr int64_t kLoad = 1;
  static constexpr int64_t kNoLoad = 2;
  static constexpr int64_t kGoOn = 4;
  static constexpr int64_t kDecided = 8;

  static constexpr std::string_view kHttpTable = "qmxapphttp";
  static constexpr std::string_view kTabStatusFile = "qmxTabbarStatusFile";
  static constexpr std::string_view kFontSizeFile = "qmxFontSize";
  static constexpr std::string_view kTabBarNotification = "QMXNotifi_ChangeTabBarStatus";
  static constexpr std::string_view kHtmlDataKey = "http://loadhtmldata";
  // The product token in front of the engine's user agent.
  static constexpr std::string_view kUserAgentToken = "qmxapp";

  ~qmxHTTPWebView() override;

  // Sets every option to its initial value, makes the stacks that are missing and sets up
  // the progress bar; the stacks and the bar of an earlier run are kept.
  void initdata();
  // The engine's user agent gets the product token in front (once per process).
  static void initialize();

  // --- Options ---
  std::shared_ptr<qmxHTTPWebViewDelegate> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<qmxHTTPWebViewDelegate> delegate) { qmxDelegate_ = std::move(delegate); }
  bool isAuthed() const { return isAuthed_; }
  bool bounces() const { return bounces_; }
  void setBounces(bool on) { bounces_ = on; }
  bool bnewviews() const { return bnewviews_; }
  void setBnewviews(bool on) { bnewviews_ = on; }
  bool bblackground() const { return bblackground_; }
  void setBblackground(bool on) { bblackground_ = on; }
  bool bNotDelete() const { return bNotDelete_; }
  void setBNotDelete(bool on) { bNotDelete_ = on; }
  bool bScalesPageToFit() const { return bScalesPageToFit_; }
  void setBScalesPageToFit(bool on) { bScalesPageToFit_ = on; }
  const std::string& strJsGoBack() const { return strJsGoBack_; }
  void setStrJsGoBack(std::string script) { strJsGoBack_ = std::move(script); }
  const std::optional<platform::Color>& clBackground() const { return clBackground_; }
  void setClBackground(std::optional<platform::Color> color) { clBackground_ = std::move(color); }
  const std::optional<platform::WebRequest>& riginRequest() const { return riginRequest_; }
  void setRiginRequest(std::optional<platform::WebRequest> request) { riginRequest_ = std::move(request); }
  // Null when the setting "qmxapp_http_progbarshow" is 0.
  const std::shared_ptr<qmxUIWebViewProgressBar>& progressBar() const { return progressBar_; }

  void setFrame(const platform::Rect& frame) override;

  // --- Loading ---
  // Opens a URL ("http://" put in front of a text without a scheme), signed when it is a
  // local server's.
  void setWebURL(const std::string& url);
  // Opens a URL, signed whenever its host is local, into the page the stack rules choose.
  void setLocalWebURL(const std::string& url);
  // Shows an HTML text as a page (page key "http://loadhtmldata"), without a base URL.
  void LoadHtmlData(const std::string& html);
  // Chooses or makes the page view for a URL; true when an earlier page was moved to the
  // top and nothing is to be loaded.
  bool setWebView(const std::string& url);
  void setWebViewRequest(const std::shared_ptr<qmxUIWebView>& page, const std::string& url);
  void CreateWebView(const std::string& key);
  // -1 reloads every page; another index outside the stack counts as 0.
  void RefreshWebView(int32_t index);
  void stopLoad();

  // --- Back navigation and closing ---
  bool canReturnBack();
  bool OnReturnBack();
  void closeCurHTTPWebView();
  void closeAllHTTPWebView();
  bool closeHttpWebViewWithOut(const std::shared_ptr<qmxUIWebView>& page);
  void returnRootWebViewEx(bool runScript);
  void returnRootWebView() { returnRootWebViewEx(true); }

  // --- Queries and page actions ---
  std::shared_ptr<qmxUIWebView> getCurWebView() const;
  std::optional<std::string> getCurWebViewUrl() const;
  const std::vector<std::shared_ptr<qmxUIWebView>>& GetAyWebViews() const { return ayWebView_; }
  const std::vector<std::string>& GetAyWebUrls() const { return ayWebUrl_; }
  bool IsHaveWebView() const { return !ayWebView_.empty(); }
  std::shared_ptr<qmxUIWebView> webViewWithURL(const std::string& url) const;
  std::string getWebTitle() const;
  void scrollToTop();
  void setScrollEnable(bool enabled);
  // Runs a script in the top page; with decode it is URL-decoded first ("+" a blank, then
  // the escapes). The host's call: the container's own scripts are never decoded.
  void qmxStringByEvaluatingJavaScriptFromString(const std::string& script, bool decode);
  void qmxStringByEvaluatingJavaScriptFromString(const std::string& script) {
    qmxStringByEvaluatingJavaScriptFromString(script, true);
  }
  // Accepted and ignored.
  void qmxSetNextUrl(bool next) { (void)next; }
  void qmxSetNextUrl(bool next, const std::any& resValue) {
    (void)next;
    (void)resValue;
  }

  // --- Navigation handlers (a derived class may replace them) ---
  // The container's URL commands.
  virtual int64_t onPreqmxWebURL(qmxUIWebView& page, const std::string& url, const platform::WebRequest* request,
                                 int64_t navigationType);
  // The hook for derived classes: the base answers 5.
  virtual int64_t onqmxWebURL(qmxUIWebView& page, const std::string& url, const platform::WebRequest* request,
                              int64_t navigationType);
  // The final handler.
  virtual int64_t onfinishqmxWebURL(qmxUIWebView& page, const std::string& url, const platform::WebRequest* request,
                                    int64_t navigationType);
  void webViewDidCloseActiveIndicator(qmxUIWebView& page);

  // --- Page view delegate ---
  bool webView_shouldStartLoadWithRequest_navigationType(platform::WebView& webView,
                                                         const platform::WebRequest& request,
                                                         platform::WebNavigationType navigationType) override;
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webView_didFailLoadWithError(platform::WebView& webView, const platform::WebError& error) override;
  void webView_didReceive_totals(qmxUIWebView& webView, int32_t received, int32_t total) override;

  // --- Refresh tick ---
  // From the quotes channel's timer queue: schedules dealRefreshTimer on the main thread.
  uintptr_t OnRequestData(uintptr_t wParam, uintptr_t lParam) override;
  void dealRefreshTimer();
  // Asked for by command 10077 and not yet ended.
  bool wantsRefreshTick() const { return wantsRefreshTick_; }

  // True when `url` parses to http(s) on 127.0.0.1 or localhost at the port of a running
  // local server of this process.
  static bool isLocalServerUrl(const std::string& url);
  // The document shown in the page view has powers.
  static bool isLocalDocument(const qmxUIWebView& page);
  // Whether a document about to be committed gets powers (see Trust above).
  static bool grantsPowers(const platform::WebPage::DocumentSource& source);
  // Whether a navigation may have a command carried out or a local link signed: the host or
  // a page with powers began it and every hop so far was on a local server.
  static bool navigationHasPowers(const platform::WebRequest* request);

 protected:
  qmxHTTPWebView() = default;
  void init(const platform::Rect& frame) override;
  void didMoveToSuperview() override;

 private:
  using PageList = std::vector<std::shared_ptr<qmxUIWebView>>;

  std::shared_ptr<qmxHTTPWebView> sharedContainer();
  // Runs a script of the container's own in a page (never decoded).
  std::string runScript(qmxUIWebView& page, const std::string& script);
  void sendTitle(qmxUIWebView& page);
  void canGoBackChanged();
  void removePage(const std::shared_ptr<qmxUIWebView>& page, bool stop);
  void popTop(bool stop);
  void startPreflight(const platform::WebRequest& request, qmxUIWebView& page);
  void preflightTo(const std::string& url, long redirectsLeft, std::chrono::milliseconds timeout);
  int64_t runFollowUpChain(qmxUIWebView& page, const std::string& url, const platform::WebRequest* request,
                           int64_t navigationType);
  int64_t runCommand(qmxUIWebView& page, const std::string& url, const platform::WebRequest* request,
                     int64_t navigationType);
  void installEncrypt(qmxUIWebView& page);
  void bindPowers(qmxUIWebView& page);
  // Quotes-channel registration for the refresh tick.
  void registerRefreshTick();
  void endRefreshTick();
  void leaveQuotesChannel();

  std::weak_ptr<qmxHTTPWebViewDelegate> qmxDelegate_;
  bool bGoBack_ = false;
  PageList ayWebView_;
  std::vector<std::string> ayWebUrl_;
  bool stacksMade_ = false;
  bool isAuthed_ = false;
  std::shared_ptr<qmxUIWebViewProgressBar> progressBar_;
  bool bounces_ = false;
  bool bnewviews_ = true;
  bool bblackground_ = true;
  bool bNotDelete_ = false;
  bool bScalesPageToFit_ = false;
  std::string strJsGoBack_ = "GoBackOnLoad();";
  std::optional<platform::Color> clBackground_;
  std::optional<platform::WebRequest> riginRequest_;
  bool preflightRunning_ = false;
  bool wantsRefreshTick_ = false;  // command 10077 asked for it
  bool inQuotesChannel_ = false;   // listed among the quotes channel's observers
};
