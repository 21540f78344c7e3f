/*
 * Keeps web page views in a stack and drives their loading, closing and progress display. A load
 * goes through setWebView, which moves, reuses or creates the top page; unless that page was
 * merely brought back, the request is then started in it. The pages report back through the
 * delegate methods, which pass titles, load results and back-state changes to the host's delegate.
 * ayWebView_ and ayWebUrl_ are parallel lists that must change together, the last entry being the
 * top page. The refresh tick and the pre-flight finish later and hold the container weakly.
 */
#include "Vantel/foundation/qmxHTTPWebView.h"

#include <algorithm>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxStringPrivate.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "Vantel/foundation/UIWebView_qmxExtern.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Environment.h"
#include "platform/ui/web/WebFetchPool.h"
#include "platform/ui/web/WebUrl.h"

namespace {

constexpr std::string_view kShowIndicatorUrl = "http://action:10049/?show=1";
constexpr std::string_view kCloseIndicatorUrl = "http://action:10049/?show=2";
constexpr double kProgressBarHeight = 1.5;

// Any shared bit counts: a level of 0x0C turns on both the 0x04 and the 0x08 messages.
bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

// substr clamps its length, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string withScheme(const std::string& url) {
  if (startsWith(url, "http://") || startsWith(url, "https://")) return url;
  return "http://" + url;
}

}  // namespace

qmxHTTPWebView::~qmxHTTPWebView() {
  // While listed, the quotes channel holds the container, so nothing is listed here; the
  // pages must still not call back into a container that is gone.
  for (const auto& page : ayWebView_) {
    page->setDelegate({});
    page->setQmxdelegate({});
    page->stopLoading();
  }
}

void qmxHTTPWebView::init(const platform::Rect& frame) {
  View::init(frame);
  // Its pages answer alert and confirm through the methods every web view is given; a host
  // that never names them would otherwise link a container whose pages have no dialogs.
  static const bool dialogs = [] {
    UIWebView_qmxExtern::registerMethods();
    return true;
  }();
  (void)dialogs;
  initialize();
  // Runs after View::init because the progress bar takes its width from bounds().
  initdata();
}

void qmxHTTPWebView::initialize() {
  static const bool once = [] {
    std::string agent = platform::WebPage::defaultUserAgent();
    // The agent is lowered before the search, so a token already there in another letter case is
    // not added twice.
    if (platform::toLowerAscii(agent).find(kUserAgentToken) == std::string::npos) {
      platform::WebPage::setDefaultUserAgent(std::string(kUserAgentToken) + " " + agent);
    }
    return true;
  }();
  (void)once;
}

void qmxHTTPWebView::initdata() {
  qmxDelegate_.reset();
  bGoBack_ = false;
  stacksMade_ = true;
  isAuthed_ = false;
  bounces_ = false;
  bnewviews_ = true;
  bblackground_ = true;
  bNotDelete_ = false;
  bScalesPageToFit_ = false;
  strJsGoBack_ = "GoBackOnLoad();";
  clBackground_.reset();
  riginRequest_.reset();
  // With the setting at 0 no bar is made, so progressBar_ may be null and its users have to check
  // it.
  if (qmxAppStringInt(kHttpTable, "qmxapp_http_progbarshow", 1) == 0) return;
  const platform::Rect barFrame(0, 0, bounds().width(), kProgressBarHeight);
  if (progressBar_) {
    progressBar_->setFrame(barFrame);
  } else {
    progressBar_ = View::create<qmxUIWebViewProgressBar>(barFrame);
    addSubview(progressBar_);
  }
}

std::shared_ptr<qmxHTTPWebView> qmxHTTPWebView::sharedContainer() {
  return std::static_pointer_cast<qmxHTTPWebView>(sharedView());
}

void qmxHTTPWebView::setFrame(const platform::Rect& frame) {
  View::setFrame(frame);
  if (progressBar_) progressBar_->setFrame(platform::Rect(0, 0, bounds().width(), 4));
  // setBounces only stores the flag; pages that already exist get it here, at the next frame
  // change.
  const bool bounceSetting = platform::Environment::current().systemMajorVersion() >= 5;
  for (const auto& page : ayWebView_) {
    page->setFrame(bounds());
    if (bounceSetting) page->scrollView()->setBounces(bounces_);
  }
}

// ---- Trust ----

bool qmxHTTPWebView::isLocalServerUrl(const std::string& url) {
  auto parsed = platform::WebUrl::parse(url);
  if (!parsed || !parsed->isHttp()) return false;
  const std::string& host = parsed->host();
  if (host != "127.0.0.1" && host != "localhost") return false;
  // A local host name is not enough: another program may listen on the same machine, so the port
  // must be one that this process serves.
  return qmxlocalHTTPServer::isRunningLocalPort(parsed->port());
}

// Asks the document for its powers instead of looking at its address.
bool qmxHTTPWebView::isLocalDocument(const qmxUIWebView& page) { return page.page().hasPowers(); }

// ---- Choosing and making page views ----

bool qmxHTTPWebView::setWebView(const std::string& url) {
  if (url.empty()) return false;
  // In single-view mode the view is made once and keeps the key of its first URL; later URLs load
  // into that same view.
  if (!bnewviews_) {
    if (ayWebView_.empty()) CreateWebView(url);
    return false;
  }
  const std::string key = url.substr(0, url.find('?'));
  auto it = std::find(ayWebUrl_.begin(), ayWebUrl_.end(), key);
  if (it == ayWebUrl_.end()) {
    CreateWebView(key);
    return false;
  }
  const size_t i = static_cast<size_t>(it - ayWebUrl_.begin());
  if (i >= ayWebView_.size()) {
    CreateWebView(key);
    return false;
  }
  // Already on top: the view is reused, and false lets the caller load the new address into it.
  if (i + 1 == ayWebView_.size()) return false;
  // This copy of the pointer keeps the page alive once it is erased from the list below.
  auto page = ayWebView_[i];
  // With keys a, b, c and a request for a, the order becomes b, c, a. The old page keeps its
  // content and is told by script to refresh itself, so the caller must not load.
  if (bNotDelete_) {
    ayWebView_.erase(ayWebView_.begin() + static_cast<ptrdiff_t>(i));
    ayWebUrl_.erase(ayWebUrl_.begin() + static_cast<ptrdiff_t>(i));
    ayWebView_.push_back(page);
    ayWebUrl_.push_back(key);
    bringSubviewToFront(page);
    if (progressBar_) bringSubviewToFront(progressBar_);
    runScript(*page, "OnRefreshWebView();");
    sendTitle(*page);
    return true;
  }
  // Otherwise the old page is thrown away and a fresh one goes on top for the caller to load. The
  // delegates are cleared before stopLoading so that stopping cannot report a discarded page to
  // the container.
  page->removeFromSuperview();
  page->setDelegate({});
  page->setQmxdelegate({});
  page->stopLoading();
  ayWebView_.erase(ayWebView_.begin() + static_cast<ptrdiff_t>(i));
  ayWebUrl_.erase(ayWebUrl_.begin() + static_cast<ptrdiff_t>(i));
  CreateWebView(key);
  return false;
}

void qmxHTTPWebView::CreateWebView(const std::string& key) {
  auto page = View::create<qmxUIWebView>(bounds());
  auto self = sharedContainer();
  page->setQmxdelegate(self);
  page->setDelegate(self);
  page->setAutoresizingMask(0x31);
  page->setScalesPageToFit(bScalesPageToFit_);
  page->scrollView()->setBounces(bounces_);
  // An explicit colour wins over the black default and also paints the container itself.
  if (clBackground_) {
    setBackgroundColor(clBackground_);
    page->setBackgroundColor(clBackground_);
  } else if (bblackground_) {
    page->setBackgroundColor(platform::Color::black());
  }
  if (auto delegate = qmxDelegate()) delegate->qmxWebView_addSubView(*this, *page);
  addSubview(page);
  // The page was just added above the bar and would cover it.
  if (progressBar_) bringSubviewToFront(progressBar_);
  bindPowers(*page);
  // A large page is built over several turns of the loop: the bar follows the build, short of
  // its end, which is the resources' count to reach.
  std::weak_ptr<qmxUIWebViewProgressBar> bar = progressBar_;
  // The weak pointer keeps a page's callback from holding the bar alive; a fraction of 1.0 is
  // shown as 0.9.
  page->page().onLoadProgress = [bar](double fraction) {
    if (auto shown = bar.lock()) shown->setProgress(static_cast<float>(std::min(fraction, 0.9)), false);
  };
  installEncrypt(*page);
  ayWebView_.push_back(page);
  ayWebUrl_.push_back(key);
  // A new page ends the refresh registration.
  endRefreshTick();
  // Comes after both lists have grown, so a host that calls canReturnBack from this notice sees
  // the new depth.
  canGoBackChanged();
}

// ---- Loading ----

void qmxHTTPWebView::setWebURL(const std::string& url) {
  if (url.empty()) return;
  const std::string full = withScheme(url);
  if (setWebView(full)) return;
  if (auto page = getCurWebView()) setWebViewRequest(page, full);
}

void qmxHTTPWebView::setWebViewRequest(const std::shared_ptr<qmxUIWebView>& page, const std::string& url) {
  if (!page) return;
  // Only the pages of this process's own servers get a signature, whatever the text
  // looks like ("http://127.0.0.1.example.com/" is not one of them).
  std::string target = url;
  if (isLocalServerUrl(url)) {
    target = qmxRequestSigner::signLocalUrl(url);
    // The text is encoded only when its signed form does not parse; an address that is already
    // usable is not escaped again.
    if (!platform::WebUrl::parse(target)) target = qmxRequestSigner::signLocalUrl(qmxencodeURLString(url));
  }
  page->stopLoading();
  platform::WebRequest request;
  request.url = target;
  if (progressBar_) {
    progressBar_->restart();
    bringSubviewToFront(progressBar_);
  }
  // The order matters: the page comes to the front first, then the bar above it.
  bringSubviewToFront(page);
  if (progressBar_) bringSubviewToFront(progressBar_);
  page->loadRequest(std::move(request));
}

void qmxHTTPWebView::setLocalWebURL(const std::string& url) {
  // The address is taken as given, with no scheme added, so in stack mode the page key is this
  // text up to its "?".
  if (url.empty() || setWebView(url)) return;
  auto page = getCurWebView();
  if (!page) return;
  platform::WebRequest request;
  request.url = qmxRequestSigner::signLocalUrl(url);
  if (progressBar_) progressBar_->setHidden(false);
  bringSubviewToFront(page);
  if (progressBar_) bringSubviewToFront(progressBar_);
  page->loadRequest(std::move(request));
}

void qmxHTTPWebView::LoadHtmlData(const std::string& html) {
  if (html.empty()) return;
  // HTML texts share one fixed key, so a second text reuses the HTML page when that is on top
  // instead of stacking another.
  if (setWebView(std::string(kHtmlDataKey))) return;
  if (auto page = getCurWebView()) page->loadHTMLString(html);
}

void qmxHTTPWebView::RefreshWebView(int32_t index) {
  if (index == -1) {
    // Works on copies, because starting a load can call back into the container or its host, which
    // may change the stacks during the loop.
    const PageList pages = ayWebView_;
    const std::vector<std::string> keys = ayWebUrl_;
    for (size_t i = 0; i < pages.size() && i < keys.size(); ++i) setWebViewRequest(pages[i], keys[i]);
    return;
  }
  // With three pages, index 7 becomes 0; the empty stack is caught by the next test, before
  // anything is indexed.
  if (index < 0 || static_cast<size_t>(index) >= ayWebView_.size()) index = 0;
  if (ayWebView_.empty()) return;
  const size_t i = static_cast<size_t>(index);
  setWebViewRequest(ayWebView_[i], ayWebUrl_[i]);
}

void qmxHTTPWebView::stopLoad() {
  if (auto page = getCurWebView()) page->stopLoading();
}

// ---- Back navigation and closing ----

bool qmxHTTPWebView::canReturnBack() {
  auto page = getCurWebView();
  if (!page) return false;
  // The page's own history comes before the stack. After that a root container needs two pages (1
  // > 1 fails, 2 > 1 holds), while any other can still give up its last one (1 > 0). No delegate,
  // or one without an answer, counts as not root.
  if (page->canGoBack()) return true;
  bool isRoot = false;
  if (auto delegate = qmxDelegate()) isRoot = delegate->qmxWebViewIsRoot(*this).value_or(false);
  return ayWebView_.size() > (isRoot ? 1u : 0u) && bnewviews_;
}

bool qmxHTTPWebView::OnReturnBack() {
  bool isRoot = false;
  if (auto delegate = qmxDelegate()) isRoot = delegate->qmxWebViewIsRoot(*this).value_or(false);
  // The tick ends even when the page only steps back in its own history or nothing can be closed.
  endRefreshTick();
  auto page = getCurWebView();
  if (!page) return false;
  if (page->canGoBack()) {
    webViewDidCloseActiveIndicator(*page);
    page->goBack();
    return true;
  }
  // Must stay the same rule as in canReturnBack, or the host would offer a return that is then
  // refused.
  if (ayWebView_.size() <= (isRoot ? 1u : 0u) || !bnewviews_) return false;
  webViewDidCloseActiveIndicator(*page);
  bGoBack_ = false;
  // A page may name the script its predecessor runs on return; only the application's
  // own pages may, or any page could make the next one run what it likes.
  if (isLocalDocument(*page)) {
    const std::string script = runScript(*page, "document.getElementById('GoBackOnLoad').value");
    // An empty answer leaves the script set earlier in force.
    if (!script.empty()) strJsGoBack_ = script;
  }
  // The last page leaves the stack but stays in the view, so the screen is not blank while the
  // host reacts to the false returned below.
  if (ayWebView_.size() > 1) {
    page->setHidden(true);
    page->removeFromSuperview();
  }
  ayWebView_.pop_back();
  ayWebUrl_.pop_back();
  canGoBackChanged();
  if (auto top = getCurWebView()) {
    // The uncovered page gets its script right here; the cleared flag keeps webViewDidFinishLoad
    // from running it a second time.
    bGoBack_ = false;
    runScript(*top, strJsGoBack_);
    sendTitle(*top);
  }
  return !ayWebView_.empty();
}

// Detaches the view only; the caller has to take the page and its key out of the two lists.
void qmxHTTPWebView::removePage(const std::shared_ptr<qmxUIWebView>& page, bool stop) {
  if (stop) page->stopLoading();
  page->setHidden(true);
  page->setDelegate({});
  page->setQmxdelegate({});
  page->removeFromSuperview();
}

void qmxHTTPWebView::popTop(bool stop) {
  // The stack must not be empty, since back() and pop_back() are undefined on an empty vector.
  removePage(ayWebView_.back(), stop);
  ayWebView_.pop_back();
  ayWebUrl_.pop_back();
}

void qmxHTTPWebView::closeCurHTTPWebView() {
  // Closes the top page whatever its own history holds, and does nothing in single-view mode.
  // Unlike OnReturnBack it does not ask the closing page for a script, so strJsGoBack_ is used as
  // it stands.
  if (!bnewviews_ || ayWebView_.empty()) return;
  popTop(false);
  canGoBackChanged();
  if (auto top = getCurWebView()) {
    if (auto delegate = qmxDelegate()) delegate->qmxWebView_withTitle(*this, getWebTitle());
    bGoBack_ = false;
    runScript(*top, strJsGoBack_);
  }
}

// Closes from the top down, stopping the loads, and sends the host no title or back-state notice
// of its own.
void qmxHTTPWebView::closeAllHTTPWebView() {
  while (!ayWebView_.empty()) popTop(true);
}

bool qmxHTTPWebView::closeHttpWebViewWithOut(const std::shared_ptr<qmxUIWebView>& page) {
  if (ayWebView_.empty()) return false;
  // Null means that no page is kept.
  if (!page) {
    closeAllHTTPWebView();
    return false;
  }
  // With pages a, b, c and b given, a and c are removed and b remains with its key. A page that is
  // not in the stack matches nothing, so the stack ends up empty and the answer is false.
  bool found = false;
  PageList keptPages;
  std::vector<std::string> keptKeys;
  for (size_t i = 0; i < ayWebView_.size(); ++i) {
    if (ayWebView_[i] == page) {
      found = true;
      keptPages.push_back(ayWebView_[i]);
      keptKeys.push_back(ayWebUrl_[i]);
    } else {
      removePage(ayWebView_[i], true);
    }
  }
  ayWebView_ = std::move(keptPages);
  ayWebUrl_ = std::move(keptKeys);
  return found;
}

// Closes pages until one is left: three pages lose the upper two, while a stack of one or none is
// unchanged.
void qmxHTTPWebView::returnRootWebViewEx(bool runScriptOnRoot) {
  while (ayWebView_.size() > 1) popTop(false);
  bGoBack_ = false;
  canGoBackChanged();
  auto top = getCurWebView();
  if (top && runScriptOnRoot) runScript(*top, strJsGoBack_);
  if (top) {
    sendTitle(*top);
  } else if (auto delegate = qmxDelegate()) {
    // The host still learns that the title is gone.
    delegate->qmxWebView_withTitle(*this, std::string());
  }
}

// ---- Queries ----

std::shared_ptr<qmxUIWebView> qmxHTTPWebView::getCurWebView() const {
  return ayWebView_.empty() ? nullptr : ayWebView_.back();
}

std::optional<std::string> qmxHTTPWebView::getCurWebViewUrl() const {
  if (ayWebUrl_.empty()) return std::nullopt;
  return ayWebUrl_.back();
}

std::shared_ptr<qmxUIWebView> qmxHTTPWebView::webViewWithURL(const std::string& url) const {
  // The whole text is compared, query included. Keys in stack mode have none, so pass the address
  // without its "?" part.
  const std::string key = withScheme(url);
  for (size_t i = 0; i < ayWebUrl_.size() && i < ayWebView_.size(); ++i) {
    if (ayWebUrl_[i] == key) return ayWebView_[i];
  }
  return nullptr;
}

std::string qmxHTTPWebView::getWebTitle() const {
  auto page = getCurWebView();
  return page ? page->stringByEvaluatingJavaScriptFromString("document.title") : std::string();
}

void qmxHTTPWebView::scrollToTop() {
  auto page = getCurWebView();
  if (!page) return;
  const std::shared_ptr<platform::ScrollView>& scroll = page->scrollView();
  scroll->setContentOffset({0, 0});
  // Calls the scroll delegate by hand, so that it treats this jump like any other scroll to the
  // top.
  if (auto delegate = scroll->delegate()) delegate->scrollViewDidScrollToTop(*scroll);
}

void qmxHTTPWebView::setScrollEnable(bool enabled) {
  if (auto page = getCurWebView()) page->scrollView()->setScrollEnabled(enabled);
}

void qmxHTTPWebView::qmxStringByEvaluatingJavaScriptFromString(const std::string& script, bool decode) {
  auto page = getCurWebView();
  if (script.empty() || !page) return;
  std::string text = script;
  if (decode) {
    auto decoded = qmxdecodeURLString(script);
    // A text that cannot be decoded is not run at all, nor stored below.
    if (!decoded) return;
    text = std::move(*decoded);
  }
  // Results can hold whatever the page keeps (tokens, account data): the console only
  // learns that a result came back.
  const std::string result = page->stringByEvaluatingJavaScriptFromString(text);
  if (logBit(0x04)) qmxConsoleLog(result.empty() ? std::string() : std::string(kqmxMaskedValue));
  // A script that sets the text size is also kept in a file. What is written is the text as passed
  // in, so with decode on the file holds the escaped form.
  if (script.find("webkitTextSizeAdjust") != std::string::npos) {
    const std::string path = qmxHttpPrivate::qmxHttpfilepath(kFontSizeFile);
    if (!path.empty()) platform::FileUtil::writeAtomically(path, script);
  }
}

std::string qmxHTTPWebView::runScript(qmxUIWebView& page, const std::string& script) {
  if (script.empty()) return {};
  return page.stringByEvaluatingJavaScriptFromString(script);
}

void qmxHTTPWebView::sendTitle(qmxUIWebView& page) {
  if (auto delegate = qmxDelegate()) {
    delegate->qmxWebView_withTitle(*this, page.stringByEvaluatingJavaScriptFromString("document.title"));
  }
}

void qmxHTTPWebView::canGoBackChanged() {
  if (auto delegate = qmxDelegate()) delegate->qmxWebViewCanGoBack(*this);
}

// ---- Loading states and progress ----

void qmxHTTPWebView::webViewDidCloseActiveIndicator(qmxUIWebView& page) {
  // Nothing is loaded here: the fixed address goes straight to the hook with a null request, which
  // overrides must accept.
  onqmxWebURL(page, std::string(kCloseIndicatorUrl), nullptr, 0);
}

void qmxHTTPWebView::webViewDidStartLoad(platform::WebView& webView) {
  // The cast relies on the reporting view being a qmxUIWebView, as the ones from CreateWebView
  // are.
  auto& page = static_cast<qmxUIWebView&>(webView);
  qmxMoblieStockComm::setNetworkActivityIndicatorVisible(true);
  onqmxWebURL(page, std::string(kShowIndicatorUrl), nullptr, 0);
  if (progressBar_) {
    progressBar_->restart();
    bringSubviewToFront(progressBar_);
  }
}

void qmxHTTPWebView::webViewDidFinishLoad(platform::WebView& webView) {
  auto& page = static_cast<qmxUIWebView&>(webView);
  // A lower page may finish later than the top one; its title must not replace the one on show.
  if (getCurWebView().get() == &page) sendTitle(page);
  if (auto delegate = qmxDelegate()) delegate->qmxWebViewDidFinishLoad_fail(*this, false);
  canGoBackChanged();
  if (bGoBack_) {
    // Cleared before the script runs, so a load started by that script does not run it again.
    bGoBack_ = false;
    runScript(page, strJsGoBack_);
    if (logBit(0x04)) qmxConsoleLog(kqmxMaskedValue);
  }
  webViewDidCloseActiveIndicator(page);
  qmxMoblieStockComm::setNetworkActivityIndicatorVisible(false);
}

void qmxHTTPWebView::webView_didFailLoadWithError(platform::WebView& webView, const platform::WebError& error) {
  // Stopping a page to load something else ends in a cancel, which is no failure: bGoBack_ and the
  // indicators are left to the load that follows.
  if (error.code == platform::WebError::kCancelled) return;
  auto& page = static_cast<qmxUIWebView&>(webView);
  if (logBit(0x04)) {
    qmxConsoleLog("webView didFailLoadWithError:\r\n" + std::to_string(error.code) + " " + error.message);
  }
  webViewDidCloseActiveIndicator(page);
  if (auto delegate = qmxDelegate()) delegate->qmxWebViewDidFinishLoad_fail(*this, true);
  bGoBack_ = false;
  qmxMoblieStockComm::setNetworkActivityIndicatorVisible(false);
}

void qmxHTTPWebView::webView_didReceive_totals(qmxUIWebView& webView, int32_t received, int32_t total) {
  // No resource started: there is no fraction to show and nothing finished.
  if (total <= 0) return;
  // Both counts are converted first, as 3 / 4 in integers would be 0 instead of 0.75.
  if (progressBar_) progressBar_->setProgress(static_cast<float>(received) / static_cast<float>(total), false);
  if (received == total) {
    // The page's counts start afresh for its next load. The host is told of success here as well
    // as in webViewDidFinishLoad, so it must cope with hearing it more than once.
    webView.resetCounts();
    if (auto delegate = qmxDelegate()) delegate->qmxWebViewDidFinishLoad_fail(*this, false);
  }
}

// ---- Secure pages ----

void qmxHTTPWebView::startPreflight(const platform::WebRequest& request, qmxUIWebView& page) {
  // Stored even while a probe is running: that probe then opens the newest request when it ends,
  // and no second one is started.
  riginRequest_ = request;
  page.stopLoading();
  if (preflightRunning_) return;
  preflightRunning_ = true;
  preflightTo(request.url, platform::HttpClient::kMaxRedirects, request.timeout);
}

void qmxHTTPWebView::preflightTo(const std::string& url, long redirectsLeft, std::chrono::milliseconds timeout) {
  platform::HttpClient::Request probe;
  probe.url = url;
  probe.totalTimeout = timeout;
  // Redirects are followed here, one by one, so that each can be traced.
  probe.followRedirects = false;
  std::weak_ptr<qmxHTTPWebView> weak = sharedContainer();
  // A page chose the address: it waits on the pages' fetch pool, never on the shared queue.
  platform::WebFetchPool::shared().fetch(platform::WebFetchPool::makeGroup(), std::move(probe),
                                     [weak, url, redirectsLeft, timeout](platform::HttpClient::Response response) {
    auto self = weak.lock();
    if (!self) return;
    const auto location = response.header("Location");
    // 304 lies in the 3xx range but is not a redirect, and a 3xx answer without a Location counts
    // as the final one.
    if (response.ok() && response.status >= 300 && response.status < 400 && response.status != 304 && location) {
      const auto base = platform::WebUrl::parse(url);
      const auto next = base ? base->resolve(*location) : std::nullopt;
      if (next && redirectsLeft > 0) {
        // The query of the next address may carry what a trace must not show.
        if (logBit(0x08)) {
          const std::string& text = next->text();
          const size_t query = text.find('?');
          qmxConsoleLog("GET " + text.substr(0, query) + (query == std::string::npos ? "" : "?..."));
        }
        // preflightRunning_ stays true across the hops. Each hop uses up one redirect, so with 0
        // left a further one is an error.
        self->preflightTo(next->text(), redirectsLeft - 1, timeout);
        return;
      }
      // Recorded as an error so that the failure branch below reports it: a usable next address
      // means the redirects ran out, none means it could not be resolved.
      response.error = next ? platform::HttpClient::Error::TooManyRedirects : platform::HttpClient::Error::InvalidRequest;
      response.message = next ? "too many redirects" : "a redirect without a usable address";
    }
    self->preflightRunning_ = false;
    if (!response.ok()) {
      // The platform's trust evaluation (or the connection) failed: no trust is granted
      // and the host hears of a failed load.
      qmxConsoleLog("pre-flight connection failed: " + response.message);
      if (auto delegate = self->qmxDelegate()) delegate->qmxWebViewDidFinishLoad_fail(*self, true);
      return;
    }
    // Only an answer that came through a verified connection makes secure pages trusted.
    self->isAuthed_ = true;
    // Opens the address first asked for, not the last hop, and so goes through page choice and
    // signing again. There may be none if the host has cleared it meanwhile.
    if (self->riginRequest_) self->setWebURL(self->riginRequest_->url);
  });
}

// ---- Refresh tick ----

uintptr_t qmxHTTPWebView::OnRequestData(uintptr_t wParam, uintptr_t lParam) {
  (void)wParam;
  (void)lParam;
  // Only a weak pointer crosses to the main thread, so a container freed before the block runs is
  // skipped.
  std::weak_ptr<qmxHTTPWebView> weak = sharedAs<qmxHTTPWebView>();
  platform::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->dealRefreshTimer();
  });
  return 1;
}

void qmxHTTPWebView::dealRefreshTimer() {
  // A container that left its window must not stay alive in the channel's list.
  if (inQuotesChannel_ && !window()) leaveQuotesChannel();
  // Also drops a tick that was queued before the container left the channel.
  if (!inQuotesChannel_) return;
  auto page = getCurWebView();
  // A tick that meets a loading page is not made up for; the page waits for the next one.
  if (!page || page->isLoading()) return;
  runScript(*page, "dealRefreshTimer();");
}

void qmxHTTPWebView::registerRefreshTick() {
  // The wish is kept even without a window, and didMoveToSuperview registers once there is one.
  wantsRefreshTick_ = true;
  if (inQuotesChannel_ || !window()) return;
  if (auto channel = qmxMoblieStockComm::getSharehqInstance()) {
    channel->addObj(sharedContainer());
    // Set only after a real registration, so without a channel a later call can try again.
    inQuotesChannel_ = true;
  }
}

void qmxHTTPWebView::leaveQuotesChannel() {
  if (!inQuotesChannel_) return;
  // The flag falls before the call, so no member is touched after removeObj, which gives up the
  // channel's hold on the container.
  inQuotesChannel_ = false;
  if (auto channel = qmxMoblieStockComm::getSharehqInstance()) channel->removeObj(this);
}

void qmxHTTPWebView::endRefreshTick() {
  // Clearing the wish is what makes this final; leaveQuotesChannel alone lets the container
  // register again when it returns to a window.
  wantsRefreshTick_ = false;
  leaveQuotesChannel();
}

void qmxHTTPWebView::didMoveToSuperview() {
  View::didMoveToSuperview();
  if (!window()) {
    leaveQuotesChannel();
  } else if (wantsRefreshTick_) {
    registerRefreshTick();
  }
}
