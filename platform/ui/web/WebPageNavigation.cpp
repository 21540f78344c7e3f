// WebPage's navigation: loads, history, the main fetch with its redirects and decisions,
// committing a document and building a large one in slices. Apart from the rest as the
// path every page takes before anything of it runs.

#include "platform/ui/web/WebPage.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/Timer.h"
#include "platform/ui/Image.h"
#include "platform/ui/web/WebPageParts.h"

namespace platform {

using namespace webpage;

// ---------------------------------------------------------------- navigation

void WebPage::loadRequest(WebRequest request) {
  auto navigation = std::make_shared<Navigation>();
  navigation->request = std::move(request);
  navigation->request.method = toUpperAscii(navigation->request.method.empty() ? "GET" : navigation->request.method);
  // The host's own load: no page began it, whatever the request says.
  navigation->request.initiator.reset();
  navigation->request.initiatorHasPowers = true;
  navigation->request.redirectChain.clear();
  navigation->request.linkText = navigation->request.url;
  queueNavigation(std::move(navigation));
}

void WebPage::loadHTMLString(std::string html, std::string baseUrl) {
  auto navigation = std::make_shared<Navigation>();
  navigation->request.url = baseUrl.empty() ? "about:blank" : std::move(baseUrl);
  navigation->request.linkText = navigation->request.url;
  navigation->html = std::move(html);
  queueNavigation(std::move(navigation));
}

void WebPage::reload() {
  reloadEntry(false);
}

void WebPage::reloadEntry(bool byScript) {
  if (historyIndex_ >= 0) {
    goToHistoryIndex(historyIndex_,
                     history_[historyIndex_].request.method == "POST" ? WebNavigationType::FormResubmitted
                                                                      : WebNavigationType::Reload,
                     byScript);
  }
}

bool WebPage::canGoBack() const {
  return historyIndex_ > 0;
}

bool WebPage::canGoForward() const {
  return historyIndex_ >= 0 && historyIndex_ + 1 < static_cast<int>(history_.size());
}

void WebPage::goBack() {
  if (canGoBack()) {
    goToHistoryIndex(historyIndex_ - 1, WebNavigationType::BackForward);
  }
}

void WebPage::goForward() {
  if (canGoForward()) {
    goToHistoryIndex(historyIndex_ + 1, WebNavigationType::BackForward);
  }
}

void WebPage::goToHistoryIndex(int index, WebNavigationType type, bool byScript) {
  auto navigation = std::make_shared<Navigation>();
  navigation->request = history_[index].request;
  // Shown again from where the entry came from: its initiator and its redirect chain, not
  // the host's blank ones, so a reload is no way around the rules of the first visit. The
  // redirects are not taken again (the entry holds where they ended), but the URL asked for
  // is still the one the last of them chose, and new redirects add to the chain.
  navigation->initiator = navigation->request.initiator;
  navigation->request.linkText = navigation->request.url;
  navigation->html = history_[index].html;
  navigation->type = type;
  navigation->historyEntry = history_[index].id;
  if (!byScript) {
    queueNavigation(std::move(navigation));
    return;
  }
  // The entry's initiator stays (its origin rules), but the threads kept for the app's own
  // pages go by who asks now: a page the host once loaded does not keep the host's claim.
  navigation->own = powers_;
  navigation->documentId = documentId_;
  queueScriptNavigation(std::move(navigation));
}

int WebPage::historyIndexOf(uint64_t id) const {
  for (size_t i = 0; i < history_.size(); ++i) {
    if (history_[i].id == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

size_t WebPage::historyBytes(const HistoryEntry& entry) {
  const WebRequest& request = entry.request;
  size_t bytes = sizeof entry + request.url.size() + request.linkText.size() + request.method.size() + request.body.size();
  for (const auto& [name, value] : request.headers) bytes += 2 * sizeof(std::string) + name.size() + value.size();
  for (const std::string& hop : request.redirectChain) bytes += sizeof hop + hop.size();
  return bytes + (entry.html ? entry.html->size() : 0);
}

void WebPage::keepInHistory(HistoryEntry entry, uint64_t replacing) {
  const WebEngineOptions options = WebEngine::options();
  if (entry.request.body.size() > options.historyBodyBytes) {
    // Not sent again: the entry asks for its URL alone, as a new visit would.
    entry.request.body = Data();
    entry.request.method = "GET";
    std::erase_if(entry.request.headers, [](const auto& h) { return equalsIgnoringCase(h.first, "Content-Type"); });
  }
  if (const int index = historyIndexOf(replacing); replacing != 0 && index >= 0) {
    entry.id = replacing;
    historyIndex_ = index;
    history_[index] = std::move(entry);
  } else {
    entry.id = nextHistoryEntry_++;
    history_.resize(historyIndex_ + 1);
    history_.push_back(std::move(entry));
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  }
  const size_t most = std::max<size_t>(options.historyEntries, 1);
  if (history_.size() > most) {
    // A new entry is always the last one: the oldest go.
    const size_t drop = history_.size() - most;
    history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
    historyIndex_ -= static_cast<int>(drop);
  }
  chargeHistory();
}

void WebPage::chargeHistory() {
  historyHeld_.reset();  // given back first: the new charge may be to the same budget
  historyHeld_ = std::make_shared<HttpClient::HeldBytes>(fetchBudget_);
  size_t bytes = 0;
  for (const HistoryEntry& entry : history_) bytes += historyBytes(entry);
  // At most a quarter of the budget: the document shown keeps the rest for what it fetches.
  const size_t most = fetchBudget_ ? fetchBudget_->limit() / 4 : SIZE_MAX;
  while (bytes > most || !historyHeld_->resize(bytes)) {
    // The entries farthest from the one shown go first; the one shown stays, charged or not
    // (its body is within historyBodyBytes and its URL within what a navigation may have).
    if (historyIndex_ > 0) {
      bytes -= historyBytes(history_.front());
      history_.erase(history_.begin());
      --historyIndex_;
    } else if (historyIndex_ + 1 < static_cast<int>(history_.size())) {
      bytes -= historyBytes(history_.back());
      history_.pop_back();
    } else {
      break;
    }
  }
}

WebPage::HistoryHolding WebPage::historyHolding() const {
  HistoryHolding holding;
  holding.entries = history_.size();
  for (const HistoryEntry& entry : history_) {
    holding.bodyBytes += entry.request.body.size();
    holding.heldBytes += historyBytes(entry);
  }
  holding.chargedBytes = historyHeld_ ? historyHeld_->size() : 0;
  return holding;
}

std::shared_ptr<HttpClient::ByteBudget> WebPage::newFetchBudget() {
  const size_t bytes = WebEngine::options().fetchPageBytes;
  return bytes != 0 ? std::make_shared<HttpClient::ByteBudget>(bytes) : nullptr;
}

std::string WebPage::url() const {
  return historyIndex_ < 0 ? std::string() : documentUrl_.text();
}

void WebPage::stopLoading() {
  ++queueEpoch_;
  if (!loading_) {
    return;
  }
  // Quietly: a stopped load is not a failure, and what it still fetches is ended.
  cancelNavigationFetches();
  cancelDocumentFetches();
  endNavigation();
  loading_ = false;
  pendingResources_ = 0;
  setDocumentLoading(false);
}

void WebPage::queueNavigation(std::shared_ptr<Navigation> navigation) {
  navigation->epoch = queueEpoch_;
  RunLoop::main().async([weak = weak_from_this(), navigation = std::move(navigation)] {
    if (auto page = weak.lock(); page && navigation->epoch == page->queueEpoch_) {
      page->beginNavigation(navigation);
    }
  });
}

void WebPage::queueScriptNavigation(std::shared_ptr<Navigation> navigation) {
  // As browsers follow a script's last assignment to location: one not begun yet is
  // replaced, so a loop of a hundred thousand assignments is one task, one decision of the
  // host's and one navigation.
  navigation->epoch = queueEpoch_;
  if (scriptNavigation_ && *scriptNavigation_) {
    *scriptNavigation_ = std::move(navigation);
    return;
  }
  auto slot = std::make_shared<std::shared_ptr<Navigation>>(std::move(navigation));
  scriptNavigation_ = slot;
  RunLoop::main().async([weak = weak_from_this(), slot] {
    const std::shared_ptr<Navigation> navigation = std::exchange(*slot, nullptr);
    auto page = weak.lock();
    if (!page) {
      return;
    }
    if (page->scriptNavigation_ == slot) {
      page->scriptNavigation_.reset();
    }
    // Nothing of a document that is no longer shown, nor what was asked before a stop.
    if (navigation && navigation->epoch == page->queueEpoch_ && navigation->documentId == page->documentId_) {
      page->beginNavigation(navigation);
    }
  });
}

void WebPage::beginNavigation(const std::shared_ptr<Navigation>& navigation) {
  auto self = shared_from_this();  // the host may let go of the page inside a callback
  if (shouldStartLoad && !shouldStartLoad(navigation->request, navigation->type)) {
    return;
  }
  const std::optional<WebUrl> target = WebUrl::parse(navigation->request.url);
  // A jump to a "#" inside the document shown, or back and forth between such jumps, loads nothing.
  if (target && !navigation->html && navigation->request.method == "GET" && historyIndex_ >= 0 &&
      (target->hasFragment() || navigation->type == WebNavigationType::BackForward) &&
      (target->hasFragment() || documentUrl_.hasFragment()) && navigation->type != WebNavigationType::Reload &&
      target->withoutFragment() == documentUrl_.withoutFragment() && !history_[historyIndex_].html) {
    fragmentJump(navigation, *target);
    return;
  }
  ++navigationId_;
  awaitingDocument_.emplace(WebScriptContext::LoadUnderWay::Stage::AwaitingDocument);
  navigation->id = navigationId_;
  // The document it brings has a budget of its own from here on: what the document it
  // replaces holds or has waiting never refuses it.
  navigation->budget = newFetchBudget();
  // Of the navigation this one replaces. The host's loads and those of its own documents
  // may use the threads kept for the app's own pages; a foreign document's may not.
  cancelNavigationFetches(navigation->own);
  loading_ = true;
  if (onLoadStart) {
    onLoadStart();
  }
  if (navigation->id != navigationId_) {
    return;  // the host stopped or replaced it from its callback
  }
  if (navigation->html) {
    commit(navigation, *navigation->html, navigation->request.url,
           DocumentSource{navigation->request.url, 0, "text/html", {}, navigation->request});
    return;
  }
  navigation->resource = startResource(navigation->request.url);
  if (!target) {
    failNavigation(navigation, {WebError::kBadURL, navigation->request.url, "bad URL"});
    return;
  }
  if (target->scheme() == "about") {
    commit(navigation, "", target->text(), DocumentSource{target->text(), 0, "", {}, navigation->request});
    return;
  }
  if (!target->isHttp() || target->origin().opaque) {
    failNavigation(navigation, {WebError::kUnsupportedURL, navigation->request.url, "unsupported URL"});
    return;
  }
  startMainFetch(navigation, navigation->request, 0);
}

HttpClient::Request WebPage::httpRequest(const WebRequest& request, const WebUrl& url,
                                         const WebCookieJar::Context& context, const std::string& site,
                                         const std::string& mode, const std::string& dest) const {
  HttpClient::Request out;
  out.method = request.method == "POST" ? HttpClient::Method::Post : HttpClient::Method::Get;
  out.url = url.withoutFragment();
  out.body = request.body;
  out.totalTimeout = request.timeout;
  out.followRedirects = false;  // each hop passes the origin rules and keeps its cookies
  out.budget = fetchBudget_;
  for (const auto& header : request.headers) {
    out.headers.push_back(header);
  }
  auto has = [&out](std::string_view name) {
    return std::any_of(out.headers.begin(), out.headers.end(),
                       [name](const auto& header) { return equalsIgnoringCase(header.first, name); });
  };
  if (!has("User-Agent")) {
    out.headers.emplace_back("User-Agent", defaultUserAgent());
  }
  if (!has("Accept")) {
    out.headers.emplace_back("Accept", dest == "document" ? "text/html,application/xhtml+xml,*/*;q=0.8" : "*/*");
  }
  out.headers.emplace_back("Accept-Encoding", "gzip");
  out.headers.emplace_back("Sec-Fetch-Site", site);
  out.headers.emplace_back("Sec-Fetch-Mode", mode);
  out.headers.emplace_back("Sec-Fetch-Dest", dest);
  if (const std::string cookie = cookies_.cookieHeader(url, context); !cookie.empty()) {
    out.headers.emplace_back("Cookie", cookie);
  }
  return out;
}

void WebPage::startMainFetch(const std::shared_ptr<Navigation>& navigation, WebRequest request, int redirects) {
  const std::optional<WebUrl> url = WebUrl::parse(request.url);
  if (!url || !url->isHttp()) {
    failNavigation(navigation, {WebError::kUnsupportedURL, request.url, "unsupported URL"});
    return;
  }
  // Each hop is judged against the initiator and against the hop that redirected to it;
  // once the chain went across sites it stays cross-site, for headers and cookies alike.
  const WebOrigin target = url->origin();
  // The whole chain counts: a reload of a redirected entry starts from its kept chain.
  int level = navigation->initiator ? siteLevel(fetchSite(navigation->initiator, target)) : kSiteNone;
  for (size_t i = 0; i < request.redirectChain.size(); ++i) {
    const auto from = WebUrl::parse(request.redirectChain[i]);
    const auto to = i + 1 < request.redirectChain.size() ? WebUrl::parse(request.redirectChain[i + 1]) : url;
    if (from && to) {
      const WebOrigin a = from->origin();
      const WebOrigin b = to->origin();
      level = std::max<int>(level, a.sameOrigin(b) ? kSiteNone : a.sameSite(b) ? kSiteSameSite : kSiteCrossSite);
    }
  }
  navigation->siteLevel = std::max(navigation->siteLevel, level);
  WebCookieJar::Context context{navigation->initiator, request.method == "GET", navigation->siteLevel == kSiteCrossSite};
  HttpClient::Request http = httpRequest(request, *url, context, siteName(navigation->siteLevel), "navigate", "document");
  http.budget = navigation->budget;
  if (request.method == "POST" && navigation->initiator) {
    http.headers.emplace_back("Origin", navigation->initiator->serialize());
  }
  http.connectTimeout = std::chrono::milliseconds(WebEngine::options().fetchConnectTimeoutMilliseconds);
  WebFetchPool::shared().fetch(navigationFetches_, std::move(http),
                           [weak = weak_from_this(), navigation, request = std::move(request),
                            redirects](HttpClient::Response response) {
                             auto page = weak.lock();
                             if (page && navigation->id == page->navigationId_) {
                               page->onMainResponse(navigation, request, std::move(response), redirects);
                             }
                           });
}

void WebPage::onMainResponse(const std::shared_ptr<Navigation>& navigation, const WebRequest& request,
                             HttpClient::Response response, int redirects) {
  auto self = shared_from_this();
  const WebUrl url = *WebUrl::parse(request.url);
  if (!response.ok()) {
    failNavigation(navigation, {errorCode(response.error), request.url, response.message});
    return;
  }
  // The app's: begun by the host or a document with powers (a history entry a page began
  // stays that page's), with every hop on the origin it began from.
  const bool own = navigation->own && request.initiatorHasPowers && navigation->siteLevel <= kSiteSameOrigin;
  storeCookies(url, response, own ? WebCookieJar::Owner::App : WebCookieJar::Owner::Page);
  if (isRedirect(response.status)) {
    const std::optional<WebUrl> next = url.resolve(response.header("Location").value_or(""));
    if (!next) {
      failNavigation(navigation, {WebError::kBadServerResponse, request.url, "redirect without a location"});
      return;
    }
    if (redirects >= kMaxRedirects) {
      failNavigation(navigation, {kTooManyRedirects, request.url, "too many redirects"});
      return;
    }
    WebRequest follow = request;
    follow.url = next->text();
    follow.redirectChain.push_back(request.url);
    const std::string location = trimWhitespace(response.header("Location").value_or(""));
    follow.linkText = WebUrl::hasScheme(location) ? location : follow.url;
    if (response.status == 303 || ((response.status == 301 || response.status == 302) && request.method == "POST")) {
      follow.method = "GET";
      follow.body.clear();
      std::erase_if(follow.headers, [](const auto& h) { return equalsIgnoringCase(h.first, "Content-Type"); });
    }
    if (shouldStartLoad && !shouldStartLoad(follow, WebNavigationType::Other)) {
      // Refused: the load ends as if stopped.
      endNavigation();
      loading_ = false;
      return;
    }
    if (navigation->id == navigationId_) {
      startMainFetch(navigation, std::move(follow), redirects + 1);
    }
    return;
  }
  HeldText held = holdBodyText(response, navigation->budget);
  std::optional<std::string>& text = held.text;
  if (!text) {
    failNavigation(navigation, held.overBudget ? WebError{WebError::kDataLengthExceedsMaximum, request.url, kOverBudget}
                                               : WebError{WebError::kCannotDecodeContentData, request.url,
                                                          "content does not decode"});
    return;
  }
  const std::string type = mimeTypeOf(response);
  if (!isMarkupType(type)) {
    // Shown as the text it is.
    auto plain = WebDocument::parse("");
    WebNode* pre = plain->createElement("pre");
    plain->insertBefore(*plain->body(), *pre, nullptr);
    plain->setTextContent(*pre, *text);
    *text = "<pre>" + WebDocument::innerHTML(*pre) + "</pre>";
  }
  navigation->request = request;
  commit(navigation, *text, request.url, DocumentSource{request.url, response.status, type, response.headers, request});
}

void WebPage::cancelNavigationFetches(bool own) {
  navigationFetches_->cancel();
  navigationFetches_ = WebFetchPool::makeGroup(own);
}

void WebPage::cancelDocumentFetches() {
  documentFetches_->cancel();
  // A document with powers is the app's own page (see commit: set before this is called).
  documentFetches_ = WebFetchPool::makeGroup(powers_);
}

void WebPage::failNavigation(const std::shared_ptr<Navigation>& navigation, const WebError& error) {
  auto self = shared_from_this();
  endNavigation();
  loading_ = false;
  if (navigation->resource != 0 && onResourceFail) {
    onResourceFail({navigation->resource, navigation->request.url}, error);
  }
  if (onLoadFail) {
    onLoadFail(error);
  }
}

void WebPage::fragmentJump(const std::shared_ptr<Navigation>& navigation, const WebUrl& target) {
  endNavigation();
  loading_ = true;
  if (onLoadStart) {
    onLoadStart();
  }
  const uint64_t id = navigationId_;
  if (const int index = historyIndexOf(navigation->historyEntry); index >= 0) {
    historyIndex_ = index;
  } else {
    HistoryEntry entry{history_[historyIndex_].request, std::nullopt};
    entry.request.url = target.text();
    keepInHistory(std::move(entry), 0);
  }
  documentUrl_ = target;
  currentRequest_.url = target.text();
  fireEvent(0, "hashchange", false);
  if (id == navigationId_) {
    loading_ = false;
    if (onLoadFinish) {
      onLoadFinish();
    }
  }
}

void WebPage::commit(const std::shared_ptr<Navigation>& navigation, const std::string& html, const std::string& url,
                     const DocumentSource& source) {
  const bool powers = documentHasPowers && documentHasPowers(source);
  // The document's own budget, which history is charged to as well.
  fetchBudget_ = navigation->budget;
  currentRequest_ = navigation->request;
  currentRequest_.url = url;
  if (currentRequest_.body.size() > WebEngine::options().historyBodyBytes) {
    currentRequest_.body = Data();  // sent already; kept neither here nor in history
  }
  // History first, so a script of the new page sees the right back/forward state.
  HistoryEntry entry{std::move(navigation->request), navigation->html};
  navigation->request = currentRequest_;
  entry.request.url = url;
  keepInHistory(std::move(entry), navigation->historyEntry);
  documentUrl_ = WebUrl::parse(url).value_or(*WebUrl::parse("about:blank"));

  ++documentId_;
  powers_ = powers;
  cancelDocumentFetches();  // of the document this one replaces
  clearTimers();
  images_.clear();
  imagePixels_ = 0;
  styleSheets_.clear();
  heldSheets_.clear();
  scripts_.clear();
  nextScript_ = 0;
  pendingResources_ = 0;
  setDocumentLoading(true);
  if (html.size() > kSlicedParseBytes) {
    // A large page: parsed on a worker and built in slices between turns of the main loop,
    // so timers and channels go on meanwhile. Until it is built the page is blank.
    retireScript();
    script_.reset();
    document_ = WebDocument::parse("");
    contentChanged();
    DispatchQueue::global()->async([weak = weak_from_this(), navigation, html, url, documentId = documentId_] {
      std::shared_ptr<WebDocument::Markup> markup = WebDocument::parseMarkup(html);
      RunLoop::main().async([weak, navigation, url, documentId, markup] {
        if (auto page = weak.lock()) {
          page->buildSlice(navigation, std::make_shared<std::unique_ptr<WebDocument>>(WebDocument::begin(markup)), url,
                           documentId);
        }
      });
    });
    return;
  }
  document_ = WebDocument::parse(html);
  retireScript();
  documentReady(navigation, url);
}

void WebPage::buildSlice(const std::shared_ptr<Navigation>& navigation,
                         const std::shared_ptr<std::unique_ptr<WebDocument>>& building, const std::string& url,
                         uint64_t documentId) {
  if (documentId != documentId_ || navigation->id != navigationId_) {
    return;  // stopped, replaced or unloaded meanwhile
  }
  auto self = shared_from_this();
  const auto until = std::chrono::steady_clock::now() + kSliceTime;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < until) {
    done = (*building)->importSome(kSliceNodes);
  }
  if (!done) {
    if (onLoadProgress) {
      onLoadProgress((*building)->importProgress());
    }
    RunLoop::main().async([weak = weak_from_this(), navigation, building, url, documentId] {
      if (auto page = weak.lock()) {
        page->buildSlice(navigation, building, url, documentId);
      }
    });
    return;
  }
  if (onLoadProgress) {
    onLoadProgress(1);
  }
  if (documentId != documentId_ || navigation->id != navigationId_) {
    return;  // the host stopped it from its callback
  }
  document_ = std::move(*building);
  documentReady(navigation, url);
}

void WebPage::documentReady(const std::shared_ptr<Navigation>& navigation, const std::string& url) {
  // A large document is built over many turns after its commit: until it takes its context
  // here, a context made ahead in those turns is its own.
  const bool scriptReady = setUpScript();
  awaitingDocument_.reset();
  if (!scriptReady) {
    // Not shown: none of its scripts or sub-resources starts, and the load fails.
    document_ = WebDocument::parse("");
    contentChanged();
    unloadHaltedDocument(documentId_, "the page's script engine did not start");
    return;
  }
  contentChanged();

  // Sub-resources start before the page itself counts as received, as in a browser.
  for (WebNode* node : document_->elementsByTag(document_->root(), "*")) {
    node->started = true;
    if (node->tag == "script") {
      onScriptNode(*node, true);
    } else if (node->tag == "img" && node->attribute("src") != nullptr) {
      startSubresource(*node, *node->attribute("src"), false);
    } else if (node->tag == "link" && node->attribute("href") != nullptr && node->attribute("rel") != nullptr &&
               containsIgnoringCase(*node->attribute("rel"), "stylesheet")) {
      startSubresource(*node, *node->attribute("href"), false);
    }
  }
  if (navigation->resource != 0 && onResourceFinish) {
    onResourceFinish({navigation->resource, url});
  }
  runReadyScripts();
}

void WebPage::navigateFromScript(const std::string& reference, WebNavigationType type, const std::string& method,
                                 const std::string& body) {
  std::optional<WebUrl> target = reference.empty() ? WebUrl::parse(documentUrl_.withoutFragment())
                                                   : documentUrl_.resolve(reference);
  if (!target || reference.size() > kMaxNavigationUrlBytes || target->text().size() > kMaxNavigationUrlBytes) {
    return;
  }
  auto navigation = std::make_shared<Navigation>();
  navigation->request.url = target->text();
  navigation->request.method = method == "POST" ? "POST" : "GET";
  navigation->type = type;
  navigation->initiator = documentUrl_.origin();
  navigation->request.initiator = navigation->initiator;
  navigation->request.initiatorHasPowers = powers_;
  navigation->own = powers_;
  navigation->documentId = documentId_;
  navigation->request.linkText = WebUrl::hasScheme(reference) ? reference : target->text();
  if (navigation->request.method == "POST") {
    navigation->request.body.assign(body.begin(), body.end());
    navigation->request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  }
  queueScriptNavigation(std::move(navigation));
}

}  // namespace platform
