#include "platform/ui/web/WebPage.h"

#include <zlib.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/Timer.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebScriptBootstrap.h"

namespace platform {

namespace {

constexpr int kMaxRedirects = 10;
// Pages above this size are parsed off the main thread and built in slices of this many
// nodes, for about this long per turn of the main loop.
constexpr size_t kSlicedParseBytes = 256 * 1024;
constexpr size_t kSliceNodes = 2000;
constexpr std::chrono::milliseconds kSliceTime{8};
constexpr int kTooManyRedirects = -1007;
// Decoded bodies are capped like received ones; a gzip bomb stops here.
constexpr size_t kMaxDecodedBytes = HttpClient::kDefaultMaxBodyBytes;

std::mutex userAgentMutex;
std::string userAgentText = "Mozilla/5.0 (Linux) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile";

std::optional<std::string> gunzip(const Data& body) {
  z_stream stream{};
  // 32 + MAX_WBITS: a gzip or a zlib header, found out from the data.
  if (inflateInit2(&stream, 32 + MAX_WBITS) != Z_OK) {
    return std::nullopt;
  }
  std::string out;
  stream.next_in = const_cast<Bytef*>(body.data());
  stream.avail_in = static_cast<uInt>(body.size());
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      break;
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (out.size() > kMaxDecodedBytes) {
      status = Z_MEM_ERROR;
      break;
    }
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      status = Z_DATA_ERROR;  // the stream ended early
    }
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) {
    return std::nullopt;
  }
  return out;
}

// The body as text, decoded as its Content-Encoding says; nothing when it does not decode.
std::optional<std::string> bodyText(const HttpClient::Response& response) {
  const std::string encoding = toLowerAscii(trimWhitespace(response.header("Content-Encoding").value_or("")));
  if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
    return gunzip(response.body);
  }
  if (!encoding.empty() && encoding != "identity") {
    return std::nullopt;
  }
  return std::string(response.body.begin(), response.body.end());
}

int errorCode(HttpClient::Error error) {
  switch (error) {
    case HttpClient::Error::None: return 0;
    case HttpClient::Error::InvalidRequest: return WebError::kBadURL;
    case HttpClient::Error::UnsupportedScheme: return WebError::kUnsupportedURL;
    case HttpClient::Error::Resolve: return WebError::kCannotFindHost;
    case HttpClient::Error::Connect: return WebError::kCannotConnectToHost;
    case HttpClient::Error::Timeout: return WebError::kTimedOut;
    case HttpClient::Error::Tls: return WebError::kSecureConnectionFailed;
    case HttpClient::Error::BodyTooLarge: return WebError::kDataLengthExceedsMaximum;
    case HttpClient::Error::HeadersTooLarge: return WebError::kBadServerResponse;
    case HttpClient::Error::TooManyRedirects: return kTooManyRedirects;
    case HttpClient::Error::Transfer: return WebError::kNetworkConnectionLost;
    case HttpClient::Error::Cancelled: return WebError::kCancelled;
  }
  return WebError::kNetworkConnectionLost;
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string fetchSite(const std::optional<WebOrigin>& initiator, const WebOrigin& target) {
  if (!initiator) {
    return "none";
  }
  if (initiator->sameOrigin(target)) {
    return "same-origin";
  }
  return initiator->sameSite(target) ? "same-site" : "cross-site";
}

// Sec-Fetch-Site values in order of distance; a redirect chain keeps the farthest it reached.
enum SiteLevel { kSiteNone = 0, kSiteSameOrigin = 1, kSiteSameSite = 2, kSiteCrossSite = 3 };

int siteLevel(const std::string& site) {
  return site == "same-origin" ? kSiteSameOrigin : site == "same-site" ? kSiteSameSite
                                                 : site == "cross-site" ? kSiteCrossSite : kSiteNone;
}

const char* siteName(int level) {
  static const char* const kNames[] = {"none", "same-origin", "same-site", "cross-site"};
  return kNames[std::clamp(level, 0, 3)];
}

// The media type of a reply, lower case and without its parameters.
std::string mimeTypeOf(const HttpClient::Response& response) {
  const std::string type = response.header("Content-Type").value_or("");
  return toLowerAscii(trimWhitespace(split(type, ";")[0]));
}

// Only markup is parsed as a page; a reply that names no type is taken as one, as a
// browser sniffs it. JSON, text and everything else are shown as text and never run.
bool isMarkupType(const std::string& mimeType) {
  return mimeType.empty() || mimeType == "text/html" || mimeType == "application/xhtml+xml";
}

// What a browser sends across origins without asking the server first.
bool isSimpleRequest(const std::string& method, const HttpClient::Headers& headers) {
  if (method != "GET" && method != "HEAD" && method != "POST") {
    return false;
  }
  for (const auto& [name, value] : headers) {
    const std::string key = toLowerAscii(name);
    if (key == "accept" || key == "accept-language" || key == "content-language") {
      continue;
    }
    if (key == "content-type") {
      const std::string type = toLowerAscii(trimWhitespace(split(value, ";")[0]));
      if (type == "application/x-www-form-urlencoded" || type == "multipart/form-data" || type == "text/plain") {
        continue;
      }
    }
    return false;
  }
  return true;
}

// Headers a page may not set itself.
bool isForbiddenHeader(const std::string& name) {
  static const char* const kForbidden[] = {"host", "cookie", "cookie2", "origin", "referer", "connection",
                                           "content-length", "user-agent", "accept-encoding", "te", "trailer",
                                           "transfer-encoding", "upgrade", "keep-alive", "expect", "via", "date"};
  const std::string key = toLowerAscii(name);
  if (hasPrefix(key, "sec-") || hasPrefix(key, "proxy-")) {
    return true;
  }
  return std::any_of(std::begin(kForbidden), std::end(kForbidden), [&key](const char* f) { return key == f; });
}

std::string answerJson(const nlohmann::json& answer) {
  // Bodies that are not UTF-8 still make a valid answer.
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A page's sub-resources, fetch and XMLHttpRequest wait as long as the engine lets them.
void subresourceTimeouts(HttpClient::Request& http) {
  const WebEngineOptions options = WebEngine::options();
  http.connectTimeout = std::chrono::milliseconds(options.fetchConnectTimeoutMilliseconds);
  http.totalTimeout = std::chrono::milliseconds(options.fetchTimeoutMilliseconds);
}

std::string errorJson(const std::string& message) {
  return answerJson(nlohmann::json{{"error", message}});
}

}  // namespace

struct WebPage::Navigation {
  WebRequest request;
  WebNavigationType type = WebNavigationType::Other;
  std::optional<std::string> html;  // an HTML text instead of a fetch
  std::optional<WebOrigin> initiator;  // the page that started it; nothing: the host
  int siteLevel = 0;  // the farthest Sec-Fetch-Site its redirect chain reached
  int historyIndex = -1;  // back/forward/reload: the entry it shows again; -1: a new entry
  uint64_t epoch = 0;
  uint64_t id = 0;
  uint64_t resource = 0;
};

struct WebPage::ScriptItem {
  uint32_t handle = 0;
  std::string sourceUrl;
  std::optional<std::string> code;  // nothing while its file loads
  bool failed = false;
};

struct WebPage::ScriptTimer {
  std::shared_ptr<Timer> timer;
  std::shared_ptr<WebScriptFunction> function;
  bool repeats = false;
};

std::shared_ptr<WebPage> WebPage::create() {
  return std::shared_ptr<WebPage>(new WebPage());
}

WebPage::WebPage()
    : document_(WebDocument::parse("")), documentUrl_(*WebUrl::parse("about:blank")),
      layout_(std::make_unique<WebPageLayout>()) {
  layout_->setResources(&images_, &styleSheets_);
  // A page whose layout went past the engine's bounds is halted as one past its memory
  // budget; the layout asked from inside a script waits until that script has returned.
  layout_->onOverrun = [this](const std::string& why) {
    if (onConsoleMessage) {
      onConsoleMessage("page stopped: " + why);
    }
    unloadHaltedDocument(documentId_, "the page's layout went past its bounds (" + why + ")");
  };
  currentRequest_.url = "";
}

WebPage::~WebPage() {
  clearTimers();
  // A closed view leaves nothing of its own behind on the fetch pool.
  navigationFetches_->cancel();
  documentFetches_->cancel();
}

void WebPage::setDefaultUserAgent(const std::string& userAgent) {
  std::lock_guard lock(userAgentMutex);
  userAgentText = userAgent;
}

std::string WebPage::defaultUserAgent() {
  std::lock_guard lock(userAgentMutex);
  return userAgentText;
}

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
  if (historyIndex_ >= 0) {
    goToHistoryIndex(historyIndex_, history_[historyIndex_].request.method == "POST" ? WebNavigationType::FormResubmitted
                                                                                     : WebNavigationType::Reload);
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

void WebPage::goToHistoryIndex(int index, WebNavigationType type) {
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
  navigation->historyIndex = index;
  queueNavigation(std::move(navigation));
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
  ++navigationId_;
  loading_ = false;
  pendingResources_ = 0;
  loadEventFired_ = true;
}

void WebPage::queueNavigation(std::shared_ptr<Navigation> navigation) {
  navigation->epoch = queueEpoch_;
  RunLoop::main().async([weak = weak_from_this(), navigation = std::move(navigation)] {
    if (auto page = weak.lock(); page && navigation->epoch == page->queueEpoch_) {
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
  navigation->id = navigationId_;
  cancelNavigationFetches();  // of the navigation this one replaces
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
  storeCookies(url, response);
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
      ++navigationId_;
      loading_ = false;
      return;
    }
    if (navigation->id == navigationId_) {
      startMainFetch(navigation, std::move(follow), redirects + 1);
    }
    return;
  }
  std::optional<std::string> text = bodyText(response);
  if (!text) {
    failNavigation(navigation, {WebError::kCannotDecodeContentData, request.url, "content does not decode"});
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

void WebPage::cancelNavigationFetches() {
  navigationFetches_->cancel();
  navigationFetches_ = WebFetchPool::makeGroup();
}

void WebPage::cancelDocumentFetches() {
  documentFetches_->cancel();
  documentFetches_ = WebFetchPool::makeGroup();
}

void WebPage::failNavigation(const std::shared_ptr<Navigation>& navigation, const WebError& error) {
  auto self = shared_from_this();
  ++navigationId_;
  loading_ = false;
  if (navigation->resource != 0 && onResourceFail) {
    onResourceFail({navigation->resource, navigation->request.url}, error);
  }
  if (onLoadFail) {
    onLoadFail(error);
  }
}

void WebPage::fragmentJump(const std::shared_ptr<Navigation>& navigation, const WebUrl& target) {
  ++navigationId_;
  loading_ = true;
  if (onLoadStart) {
    onLoadStart();
  }
  const uint64_t id = navigationId_;
  if (navigation->historyIndex >= 0) {
    historyIndex_ = navigation->historyIndex;
  } else {
    history_.resize(historyIndex_ + 1);
    HistoryEntry entry{history_[historyIndex_].request, std::nullopt};
    entry.request.url = target.text();
    history_.push_back(std::move(entry));
    historyIndex_ = static_cast<int>(history_.size()) - 1;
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
  // History first, so a script of the new page sees the right back/forward state.
  HistoryEntry entry{navigation->request, navigation->html};
  entry.request.url = url;
  if (navigation->historyIndex >= 0 && navigation->historyIndex < static_cast<int>(history_.size())) {
    historyIndex_ = navigation->historyIndex;
    history_[historyIndex_] = std::move(entry);
  } else {
    history_.resize(historyIndex_ + 1);
    history_.push_back(std::move(entry));
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  }
  currentRequest_ = navigation->request;
  currentRequest_.url = url;
  documentUrl_ = WebUrl::parse(url).value_or(*WebUrl::parse("about:blank"));

  ++documentId_;
  powers_ = powers;
  cancelDocumentFetches();  // of the document this one replaces
  clearTimers();
  images_.clear();
  styleSheets_.clear();
  scripts_.clear();
  nextScript_ = 0;
  pendingResources_ = 0;
  loadEventFired_ = false;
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
  setUpScript();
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
  if (!target) {
    return;
  }
  auto navigation = std::make_shared<Navigation>();
  navigation->request.url = target->text();
  navigation->request.method = method == "POST" ? "POST" : "GET";
  navigation->type = type;
  navigation->initiator = documentUrl_.origin();
  navigation->request.initiator = navigation->initiator;
  navigation->request.initiatorHasPowers = powers_;
  navigation->request.linkText = WebUrl::hasScheme(reference) ? reference : target->text();
  if (navigation->request.method == "POST") {
    navigation->request.body.assign(body.begin(), body.end());
    navigation->request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  }
  queueNavigation(std::move(navigation));
}

// ---------------------------------------------------------------- sub-resources and scripts

uint64_t WebPage::startResource(const std::string& url) {
  const uint64_t id = nextResource_++;
  if (onResourceStart) {
    onResourceStart({id, url});
  }
  return id;
}

void WebPage::startSubresource(WebNode& node, const std::string& reference, bool isScript) {
  const std::optional<WebUrl> url = documentUrl_.resolve(reference);
  const std::string text = url ? url->text() : reference;
  const uint64_t resource = startResource(text);
  ++pendingResources_;
  const uint64_t documentId = documentId_;
  const uint64_t navigationId = navigationId_;
  const uint32_t handle = node.handle;
  const bool isSheet = !isScript && node.tag == "link";
  auto done = [weak = weak_from_this(), documentId, navigationId, handle, resource, text, isScript, isSheet](
                  std::optional<std::string> body, std::shared_ptr<const Image> image, const WebError& error) {
    auto page = weak.lock();
    if (!page || documentId != page->documentId_ || (page->loading_ && navigationId != page->navigationId_)) {
      return;
    }
    if (page->pendingResources_ > 0) {
      --page->pendingResources_;
    }
    if (body && page->onResourceFinish) {
      page->onResourceFinish({resource, text});
    } else if (!body && page->onResourceFail) {
      page->onResourceFail({resource, text}, error);
    }
    if (image) {
      page->images_[handle] = std::move(image);
      page->contentChanged();
    }
    if (isSheet && body) {
      // Cut at the cap on one sheet: a page's styles may not cost without bound.
      page->styleSheets_[handle] = body->substr(0, WebPageLayout::kMaxStyleSheetBytes);
      page->contentChanged();
    }
    if (isScript) {
      for (const auto& item : page->scripts_) {
        if (item->handle == handle && !item->code) {
          item->code = body.value_or(std::string());
          item->failed = !body;
        }
      }
      page->runReadyScripts();
    } else if (!isScript) {
      const bool isImage = page->document_->node(handle) != nullptr && page->document_->node(handle)->tag == "img";
      if (isImage) {
        page->fireEvent(handle, body ? "load" : "error", false);
      }
    }
    page->finishIfDone();
  };
  if (!url || !url->isHttp() || url->origin().opaque) {
    RunLoop::main().async([done] { done(std::nullopt, nullptr, {WebError::kUnsupportedURL, "", "unsupported URL"}); });
    return;
  }
  const WebOrigin page = documentUrl_.origin();
  WebRequest request;
  request.url = url->text();
  const std::optional<WebOrigin> initiator = page;
  HttpClient::Request http = httpRequest(request, *url, {initiator, false}, fetchSite(initiator, url->origin()),
                                         "no-cors", isScript ? "script" : (node.tag == "img" ? "image" : "style"));
  const bool isImage = node.tag == "img";
  subresourceTimeouts(http);
  WebFetchPool::shared().fetch(documentFetches_, std::move(http),
                           [weak = weak_from_this(), url = *url, done, isImage](HttpClient::Response response) {
                             auto owner = weak.lock();
                             if (!owner) {
                               return;
                             }
                             if (!response.ok()) {
                               done(std::nullopt, nullptr, {errorCode(response.error), url.text(), response.message});
                               return;
                             }
                             owner->storeCookies(url, response);
                             std::optional<std::string> text = bodyText(response);
                             if (!text || response.status >= 400) {
                               done(std::nullopt, nullptr,
                                    {WebError::kBadServerResponse, url.text(), "status " + std::to_string(response.status)});
                               return;
                             }
                             std::shared_ptr<const Image> image;
                             if (isImage) {
                               image = Image::fromData(Data(text->begin(), text->end()));
                             }
                             done(std::move(text), std::move(image), {});
                           });
}

void WebPage::onScriptNode(WebNode& node, bool fromParser) {
  const std::string* type = node.attribute("type");
  if (type != nullptr && !type->empty() && !containsIgnoringCase(*type, "javascript") &&
      !equalsIgnoringCase(*type, "module")) {
    return;  // a data block, not a script
  }
  auto item = std::make_shared<ScriptItem>();
  item->handle = node.handle;
  item->sourceUrl = documentUrl_.text();
  if (node.attribute("src") == nullptr) {
    item->code = WebDocument::textContent(node);
  }
  if (fromParser) {
    scripts_.push_back(item);
    if (node.attribute("src") != nullptr) {
      startSubresource(node, *node.attribute("src"), true);
    }
    return;
  }
  // A script a page inserts runs once it is in the document: at once, or when its file arrives.
  if (item->code) {
    runScriptText(*item->code, item->sourceUrl, item->handle);
    return;
  }
  scripts_.push_back(item);
  startSubresource(node, *node.attribute("src"), true);
}

void WebPage::runReadyScripts() {
  const uint64_t documentId = documentId_;
  while (nextScript_ < scripts_.size() && scripts_[nextScript_]->code) {
    const auto item = scripts_[nextScript_++];
    if (!item->failed) {
      runScriptText(*item->code, item->sourceUrl, item->handle);
    } else {
      fireEvent(item->handle, "error", false);
    }
    if (documentId != documentId_) {
      return;
    }
    if (const WebNode* node = document_->node(item->handle); node != nullptr && node->attribute("src") != nullptr && !item->failed) {
      fireEvent(item->handle, "load", false);
    }
  }
  finishIfDone();
}

void WebPage::runScriptText(const std::string& code, const std::string& sourceUrl, uint32_t handle) {
  if (!script_) {
    return;
  }
  script_->evaluate("__qmxCurrentScript(" + std::to_string(handle) + ")");
  script_->evaluate(code, sourceUrl);
  script_->evaluate("__qmxCurrentScript(-1)");
}

void WebPage::finishIfDone() {
  if (loadEventFired_ || nextScript_ < scripts_.size() || pendingResources_ > 0) {
    return;
  }
  if (script_ && script_->isHalted()) {
    return;  // its unloading reports the failure
  }
  auto self = shared_from_this();
  loadEventFired_ = true;
  const uint64_t documentId = documentId_;
  const bool wasLoading = loading_;
  fireEvent(1, "DOMContentLoaded", true);
  fireEvent(0, "load", false);
  if (documentId != documentId_ || !wasLoading || !loading_) {
    return;
  }
  loading_ = false;
  if (onLoadFinish) {
    onLoadFinish();
  }
}

void WebPage::fireEvent(uint32_t handle, const std::string& type, bool bubbles) {
  if (script_) {
    script_->evaluate("__qmxFire(" + std::to_string(handle) + ",\"" + type + "\"," + (bubbles ? "true" : "false") + ")");
  }
}

bool WebPage::clickElement(const std::string& id) {
  WebNode* node = document_->elementById(id);
  if (node == nullptr || !script_) {
    return false;
  }
  script_->evaluate("(function(){var e=document.getElementById(" + answerJson(id) + ");if(e)e.click();})()");
  return true;
}

std::shared_ptr<const Image> WebPage::imageFor(const std::string& id) const {
  const WebNode* node = document_->elementById(id);
  const auto it = node != nullptr ? images_.find(node->handle) : images_.end();
  return it == images_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- script

std::string WebPage::evaluateScript(const std::string& script) {
  if (!script_) {
    setUpScript();
  }
  auto self = shared_from_this();
  return script_->evaluate(script);
}

void WebPage::addNativeFunction(const std::string& name, NativeFunction function) {
  natives_[name] = function;
  if (!script_) {
    return;
  }
  script_->defineFunction("", name, [weak = weak_from_this(), documentId = documentId_,
                                     function](const std::vector<WebScriptArg>& args) -> WebScriptValue {
    auto page = weak.lock();
    if (!page) {
      return std::monostate{};
    }
    return page->callForDocument(documentId, [&]() -> WebScriptValue {
      std::vector<std::string> texts;
      for (const WebScriptArg& arg : args) {
        texts.push_back(arg.kind == WebScriptArg::Kind::Undefined ? "undefined" : arg.text);
      }
      if (std::optional<std::string> result = function(texts)) {
        return *result;
      }
      return std::monostate{};
    });
  });
}

WebScriptValue WebPage::callForDocument(uint64_t documentId, const std::function<WebScriptValue()>& call) {
  // Bound to the document it was made for: an old script gets nothing of a newer one.
  if (documentId_ != documentId) {
    return std::monostate{};
  }
  ++nativeDepth_;
  WebScriptValue result = call();
  nativeCallEnded();
  return result;
}

void WebPage::retireScript() {
  // A script of the old document may still be on the stack, waiting in a native call; its
  // context must outlive that call, though it no longer serves anything.
  if (script_ && nativeDepth_ > 0) {
    retiredScripts_.push_back(std::move(script_));
  }
}

void WebPage::nativeCallEnded() {
  if (--nativeDepth_ > 0 || retiredScripts_.empty()) {
    return;
  }
  // Freed from the loop, once the script that made the call has returned too.
  RunLoop::main().async([weak = weak_from_this()] {
    if (auto page = weak.lock(); page && page->nativeDepth_ == 0) {
      page->retiredScripts_.clear();
    }
  });
}

void WebPage::setUpScript() {
  script_ = WebScriptContext::create();
  script_->setErrorHandler([weak = weak_from_this()](const std::string& message) {
    if (auto page = weak.lock(); page && page->onConsoleMessage) {
      page->onConsoleMessage(message);
    }
  });
  script_->setOverrunHandler([weak = weak_from_this()](WebScriptContext::Overrun overrun) {
    if (auto page = weak.lock()) {
      page->scriptOverrun(overrun);
    }
  });
  defineBridge();
  script_->evaluate(webScriptBootstrap(), "qmx:bootstrap");
  const auto natives = natives_;
  for (const auto& [name, function] : natives) {
    addNativeFunction(name, function);
  }
}

void WebPage::scriptOverrun(WebScriptContext::Overrun overrun) {
  // Whatever overran, nothing the page scheduled runs again on its own.
  clearTimers();
  if (onConsoleMessage) {
    onConsoleMessage(overrun == WebScriptContext::Overrun::Time
                         ? "timers stopped: the page's scripts took too much time"
                         : "page stopped: its scripts used too much memory");
  }
  if (overrun == WebScriptContext::Overrun::Memory) {
    unloadHaltedDocument(documentId_);
  }
}

bool WebPage::runDialog(const std::function<void()>& show) {
  const WebEngineOptions& options = script_->options();
  const auto now = Clock::shared().now();
  if (dialogs_.documentId != documentId_) {
    dialogs_ = Dialogs();
    dialogs_.documentId = documentId_;
  }
  if (dialogs_.stopped) {
    return false;
  }
  const auto since = dialogs_.lastEnd ? now - *dialogs_.lastEnd : std::chrono::steady_clock::duration::max();
  dialogs_.inARow = since < std::chrono::milliseconds(options.dialogGapMilliseconds) ? dialogs_.inARow + 1 : 1;
  if (dialogs_.inARow > options.dialogsInARow) {
    // As a browser's "prevent this page from creating more dialogs", for the user who
    // cannot get out of a page that opens one as soon as the last one closes.
    dialogs_.stopped = true;
    if (onConsoleMessage) {
      onConsoleMessage("dialogs stopped: the page opened too many in a row");
    }
    return false;
  }
  // A dialog after a quiet spell is the user's time; one that follows another within the
  // window is the page's, so spacing them out does not keep the user answering for ever.
  const bool follows = since < std::chrono::milliseconds(options.scriptWindowMilliseconds);
  const uint64_t documentId = documentId_;
  {
    const WebScriptContext::WaitScope wait(follows ? WebScriptContext::WaitScope::Time::Page
                                                   : WebScriptContext::WaitScope::Time::User);
    show();
  }
  if (documentId == documentId_) {
    dialogs_.lastEnd = Clock::shared().now();
  }
  return true;
}

void WebPage::unloadHaltedDocument(uint64_t documentId, std::string why) {
  // Later, from the main loop: the context that overran is still on the stack here, and
  // may be again inside a nested loop (a dialog), so its end waits until it has returned.
  RunLoop::main().async([weak = weak_from_this(), documentId, why = std::move(why)] {
    auto page = weak.lock();
    if (!page || documentId != page->documentId_) {
      return;
    }
    if (page->script_ && page->script_->isRunning()) {
      page->unloadHaltedDocument(documentId, why);
      return;
    }
    const std::string url = page->documentUrl_.text();
    ++page->documentId_;  // answers still on their way belong to the old document
    page->cancelDocumentFetches();
    if (!page->loadEventFired_) {
      // It was still loading; a later navigation of the host's is left to go on.
      ++page->navigationId_;
      page->loading_ = false;
      page->loadEventFired_ = true;
    }
    page->pendingResources_ = 0;
    page->scripts_.clear();
    page->nextScript_ = 0;
    page->images_.clear();
    page->styleSheets_.clear();
    page->powers_ = false;
    page->retireScript();
    page->script_.reset();
    page->document_ = WebDocument::parse("");
    page->contentChanged();
    if (page->onLoadFail) {
      page->onLoadFail({WebError::kDataLengthExceedsMaximum, url, why});
    }
  });
}

void WebPage::clearTimers() {
  auto timers = std::move(timers_);
  timers_.clear();
  for (auto& [id, timer] : timers) {
    timer->timer->invalidate();
  }
}

void WebPage::contentChanged() {
  if (contentChangeQueued_) {
    return;
  }
  contentChangeQueued_ = true;
  // One notice per burst of changes (a script may change many nodes in a row).
  RunLoop::main().async([weak = weak_from_this()] {
    if (auto page = weak.lock()) {
      page->contentChangeQueued_ = false;
      if (page->onContentChanged) {
        page->onContentChanged();
      }
    }
  });
}

void WebPage::storeCookies(const WebUrl& url, const HttpClient::Response& response) {
  for (const auto& [name, value] : response.headers) {
    if (equalsIgnoringCase(name, "Set-Cookie")) {
      cookies_.setCookie(url, value);
    }
  }
}

void WebPage::defineBridge() {
  std::weak_ptr<WebPage> weak = weak_from_this();
  auto define = [this, weak](const std::string& name, std::function<WebScriptValue(WebPage&, const std::vector<WebScriptArg>&)> fn) {
    // Every bridge function serves the document whose context it was made in, and no other:
    // a script that outlived its document (it waited in a confirm while another was
    // committed) reaches neither the new document, its cookies nor its requests.
    script_->defineFunction("__qmx", name, [weak, documentId = documentId_, fn = std::move(fn)](
                                               const std::vector<WebScriptArg>& args) -> WebScriptValue {
      auto page = weak.lock();
      if (!page) {
        return std::monostate{};
      }
      return page->callForDocument(documentId, [&] { return fn(*page, args); });
    });
  };
  auto arg = [](const std::vector<WebScriptArg>& args, size_t i) -> const WebScriptArg& {
    static const WebScriptArg kUndefined;
    return i < args.size() ? args[i] : kUndefined;
  };
  auto handleArg = [arg](const std::vector<WebScriptArg>& args, size_t i) {
    const WebScriptArg& a = arg(args, i);
    return a.kind == WebScriptArg::Kind::Number && a.number >= 0 ? static_cast<uint32_t>(a.number) : 0u;
  };
  auto handles = [](const std::vector<WebNode*>& nodes) {
    std::vector<double> out;
    for (const WebNode* node : nodes) {
      out.push_back(node->handle);
    }
    return out;
  };
  auto changed = [](WebPage& page) { page.contentChanged(); };

  // The element's boxes, laid out first when the page changed (see scriptGeometry).
  define("box", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    return page.scriptGeometry(handleArg(args, 0));
  });
  define("nodeType", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    if (node == nullptr) {
      return 0.0;
    }
    switch (node->kind) {
      case WebNode::Kind::Element: return 1.0;
      case WebNode::Kind::Text: return 3.0;
      case WebNode::Kind::Comment: return 8.0;
      case WebNode::Kind::Document: return 9.0;
    }
    return 0.0;
  });
  define("special", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const std::string& which = arg(args, 0).text;
    const WebNode* node = which == "html"   ? page.document_->documentElement()
                          : which == "head" ? page.document_->head()
                          : which == "body" ? page.document_->body()
                                            : &page.document_->root();
    return node != nullptr ? static_cast<double>(node->handle) : -1.0;
  });
  define("parent", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr && node->parent != nullptr ? static_cast<double>(node->parent->handle) : -1.0;
  });
  define("connected", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr && page.document_->isConnected(*node);
  });
  define("childNodes", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    std::vector<double> out;
    if (const WebNode* node = page.document_->node(handleArg(args, 0))) {
      for (const auto& child : node->children) {
        out.push_back(child->handle);
      }
    }
    return out;
  });
  define("text", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    if (node == nullptr) {
      return std::string();
    }
    return node->kind == WebNode::Kind::Comment ? node->text : WebDocument::textContent(*node);
  });
  define("setText", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setTextContent(*node, arg(args, 1).text);
      changed(page);
    }
    return std::monostate{};
  });
  define("tag", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr ? node->tag : std::string();
  });
  define("attr", [handleArg, arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    const std::string* value = node != nullptr ? node->attribute(toLowerAscii(arg(args, 1).text)) : nullptr;
    if (value == nullptr) {
      return nullptr;
    }
    return *value;
  });
  define("setAttr", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setAttribute(*node, arg(args, 1).text, arg(args, 2).text);
      changed(page);
    }
    return std::monostate{};
  });
  define("removeAttr", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->removeAttribute(*node, arg(args, 1).text);
      changed(page);
    }
    return std::monostate{};
  });
  define("insert", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    WebNode* parent = page.document_->node(handleArg(args, 0));
    WebNode* child = page.document_->node(handleArg(args, 1));
    WebNode* before = arg(args, 2).number >= 0 ? page.document_->node(handleArg(args, 2)) : nullptr;
    if (parent == nullptr || child == nullptr || (arg(args, 2).number >= 0 && before == nullptr) ||
        !page.document_->insertBefore(*parent, *child, before)) {
      return false;
    }
    changed(page);
    // Scripts and images a page inserts load as the parser's do.
    std::vector<WebNode*> inserted{child};
    const auto below = page.document_->elementsByTag(*child, "*");
    inserted.insert(inserted.end(), below.begin(), below.end());
    if (page.document_->isConnected(*child)) {
      for (WebNode* node : inserted) {
        if (node->tag == "script" && !node->started) {
          node->started = true;
          page.onScriptNode(*node, false);
        } else if (node->tag == "img" && node->attribute("src") != nullptr && !node->started) {
          node->started = true;
          page.startSubresource(*node, *node->attribute("src"), false);
        }
      }
    }
    return true;
  });
  define("removeChild", [handleArg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    WebNode* parent = page.document_->node(handleArg(args, 0));
    WebNode* child = page.document_->node(handleArg(args, 1));
    if (parent == nullptr || child == nullptr || !page.document_->removeChild(*parent, *child)) {
      return false;
    }
    changed(page);
    return true;
  });
  define("innerHTML", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr ? WebDocument::innerHTML(*node) : std::string();
  });
  define("setInnerHTML", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setInnerHTML(*node, arg(args, 1).text);
      // Scripts put in through markup never run, as in a browser.
      for (WebNode* script : page.document_->elementsByTag(*node, "script")) {
        script->started = true;
      }
      changed(page);
    }
    return std::monostate{};
  });
  define("value", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr ? WebDocument::value(*node) : std::string();
  });
  define("setValue", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setValue(*node, arg(args, 1).text);
      changed(page);
    }
    return std::monostate{};
  });
  define("checked", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr && WebDocument::checked(*node);
  });
  define("setChecked", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setChecked(*node, arg(args, 1).number != 0);
      changed(page);
    }
    return std::monostate{};
  });
  define("byId", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->elementById(arg(args, 0).text);
    return node != nullptr ? static_cast<double>(node->handle) : -1.0;
  });
  define("byTag", [handleArg, arg, handles](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr ? handles(page.document_->elementsByTag(*node, arg(args, 1).text)) : std::vector<double>();
  });
  define("byClass", [handleArg, arg, handles](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr ? handles(page.document_->elementsByClass(*node, arg(args, 1).text)) : std::vector<double>();
  });
  define("create", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->createElement(arg(args, 0).text);
    return node != nullptr ? static_cast<double>(node->handle) : -1.0;
  });
  define("createText", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->createText(arg(args, 0).text);
    return node != nullptr ? static_cast<double>(node->handle) : -1.0;
  });
  define("title", [](WebPage& page, const auto&) -> WebScriptValue { return page.document_->title(); });
  define("setTitle", [arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    page.document_->setTitle(arg(args, 0).text);
    changed(page);
    return std::monostate{};
  });
  define("readyState", [](WebPage& page, const auto&) -> WebScriptValue {
    return std::string(page.loadEventFired_ ? "complete" : "interactive");
  });
  define("resolve", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const std::string& reference = arg(args, 0).text;
    const auto url = reference.empty() ? WebUrl::parse(page.documentUrl_.text()) : page.documentUrl_.resolve(reference);
    return url ? url->text() : reference;
  });
  define("location", [](WebPage& page, const auto&) -> WebScriptValue { return page.documentUrl_.text(); });
  define("origin", [](WebPage& page, const auto&) -> WebScriptValue { return page.documentUrl_.origin().serialize(); });
  define("navigate", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const int type = static_cast<int>(arg(args, 1).number);
    page.navigateFromScript(arg(args, 0).text, static_cast<WebNavigationType>(std::clamp(type, 0, 5)),
                            arg(args, 2).text, arg(args, 3).text);
    return std::monostate{};
  });
  define("reload", [](WebPage& page, const auto&) -> WebScriptValue {
    page.reload();
    return std::monostate{};
  });
  define("historyGo", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const int index = page.historyIndex_ + static_cast<int>(arg(args, 0).number);
    if (index == page.historyIndex_) {
      page.reload();
    } else if (index >= 0 && index < static_cast<int>(page.history_.size())) {
      page.goToHistoryIndex(index, WebNavigationType::BackForward);
    }
    return std::monostate{};
  });
  define("historyLength", [](WebPage& page, const auto&) -> WebScriptValue {
    return static_cast<double>(std::max<size_t>(page.history_.size(), 1));
  });
  define("cookie", [](WebPage& page, const auto&) -> WebScriptValue {
    return page.cookies_.scriptCookies(page.documentUrl_);
  });
  define("setCookie", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    page.cookies_.setCookie(page.documentUrl_, arg(args, 0).text, true);
    return std::monostate{};
  });
  define("userAgent", [](WebPage&, const auto&) -> WebScriptValue { return defaultUserAgent(); });
  define("log", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    if (page.onConsoleMessage) {
      page.onConsoleMessage(arg(args, 0).text == "log" ? arg(args, 1).text : arg(args, 0).text + ": " + arg(args, 1).text);
    }
    return std::monostate{};
  });
  define("alert", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    auto self = page.shared_from_this();
    if (page.onAlert) {
      page.runDialog([&page, &message = arg(args, 0).text] { page.onAlert(message); });
    }
    return std::monostate{};
  });
  define("confirm", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    auto self = page.shared_from_this();
    bool answer = false;
    if (page.onConfirm) {
      page.runDialog([&page, &answer, &message = arg(args, 0).text] { answer = page.onConfirm(message); });
    }
    return answer;
  });
  define("allocationLimit", [](WebPage& page, const auto&) -> WebScriptValue {
    return static_cast<double>(page.script_->allocationLimit());
  });
  define("setTimer", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebScriptArg& handler = arg(args, 0);
    if (handler.kind != WebScriptArg::Kind::Function) {
      return 0.0;
    }
    const bool repeats = arg(args, 2).number != 0;
    // As browsers do: no negative delays, and an interval of at least a millisecond.
    const double ms = std::max(arg(args, 1).number, repeats ? 1.0 : 0.0);
    const double id = page.nextTimerId_++;
    auto timer = std::make_shared<ScriptTimer>();
    timer->function = handler.function;
    timer->repeats = repeats;
    std::weak_ptr<WebPage> owner = page.weak_from_this();
    const uint64_t documentId = page.documentId_;
    timer->timer = Timer::scheduled(ms / 1000.0, repeats, [owner, id, documentId] {
      auto self = owner.lock();
      if (!self || documentId != self->documentId_) {
        return;
      }
      const auto it = self->timers_.find(id);
      if (it == self->timers_.end()) {
        return;
      }
      const auto entry = it->second;
      if (!entry->repeats) {
        self->timers_.erase(it);
      }
      self->script_->call(*entry->function, {});
    });
    page.timers_[id] = timer;
    return id;
  });
  define("clearTimer", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const auto it = page.timers_.find(arg(args, 0).number);
    if (it != page.timers_.end()) {
      it->second->timer->invalidate();
      page.timers_.erase(it);
    }
    return std::monostate{};
  });
  define("request", [](WebPage& page, const auto& args) -> WebScriptValue {
    page.scriptRequest(args);
    return std::monostate{};
  });
}

void WebPage::scriptRequest(const std::vector<WebScriptArg>& args) {
  if (args.size() < 5 || args[4].kind != WebScriptArg::Kind::Function) {
    return;
  }
  const std::shared_ptr<WebScriptFunction> callback = args[4].function;
  const uint64_t documentId = documentId_;
  std::weak_ptr<WebPage> weak = weak_from_this();
  // Answers always arrive later, from the main loop, never inside the call that asked.
  auto answer = [weak, documentId, callback](const std::string& json) {
    RunLoop::main().async([weak, documentId, callback, json] {
      auto page = weak.lock();
      if (page && documentId == page->documentId_ && page->script_) {
        page->script_->call(*callback, {json});
      }
    });
  };

  WebRequest request;
  request.method = toUpperAscii(args[0].text);
  const std::optional<WebUrl> url = documentUrl_.resolve(args[1].text);
  if (!url || !url->isHttp() || url->origin().opaque) {
    answer(errorJson("Failed to fetch: unsupported URL"));
    return;
  }
  try {
    for (const auto& pair : nlohmann::json::parse(args[2].text)) {
      const std::string name = pair.at(0).get<std::string>();
      if (!isForbiddenHeader(name)) {
        request.headers.emplace_back(name, pair.at(1).get<std::string>());
      }
    }
  } catch (const nlohmann::json::exception&) {
    answer(errorJson("Failed to fetch: bad headers"));
    return;
  }
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
    answer(errorJson("Failed to fetch: method not supported"));
    return;
  }
  if (request.method == "POST") {
    request.body.assign(args[3].text.begin(), args[3].text.end());
  }
  const WebOrigin page = documentUrl_.origin();
  const WebOrigin target = url->origin();
  const bool sameOrigin = page.sameOrigin(target);
  if (!sameOrigin && !isSimpleRequest(request.method, request.headers)) {
    // A browser would ask the server first, and no answer permits another origin: not sent.
    answer(errorJson("Failed to fetch: cross-origin request refused"));
    return;
  }
  const std::optional<WebOrigin> initiator = page;
  HttpClient::Request http = httpRequest(request, *url, {initiator, false}, fetchSite(initiator, target), "cors", "empty");
  // Cookies go only to the page's own origin: no answer from another is ever shared with it.
  if (!sameOrigin) {
    std::erase_if(http.headers, [](const auto& h) { return equalsIgnoringCase(h.first, "Cookie"); });
  }
  if (request.method == "HEAD") {
    http.method = HttpClient::Method::Get;
  }
  if (!sameOrigin || (request.method != "GET" && request.method != "HEAD")) {
    http.headers.emplace_back("Origin", page.serialize());
  }
  subresourceTimeouts(http);
  WebFetchPool::shared().fetch(documentFetches_, std::move(http),
                           [weak, url = *url, sameOrigin, answer, method = request.method](HttpClient::Response response) {
                             auto owner = weak.lock();
                             if (!owner) {
                               return;
                             }
                             if (!response.ok()) {
                               answer(errorJson("Failed to fetch: " + response.message));
                               return;
                             }
                             if (!sameOrigin) {
                               answer(errorJson("Failed to fetch: the answer of another origin cannot be read"));
                               return;
                             }
                             owner->storeCookies(url, response);
                             if (isRedirect(response.status)) {
                               // Followed by hand would need each hop's origin checked; a page gets
                               // the redirect refused instead of a silently different answer.
                               answer(errorJson("Failed to fetch: redirected"));
                               return;
                             }
                             std::optional<std::string> body = bodyText(response);
                             if (!body) {
                               answer(errorJson("Failed to fetch: content does not decode"));
                               return;
                             }
                             nlohmann::json headers = nlohmann::json::array();
                             for (const auto& [name, value] : response.headers) {
                               if (!equalsIgnoringCase(name, "Set-Cookie") && !equalsIgnoringCase(name, "Set-Cookie2")) {
                                 headers.push_back({toLowerAscii(name), value});
                               }
                             }
                             answer(answerJson(nlohmann::json{{"status", response.status},
                                                              {"url", url.text()},
                                                              {"headers", headers},
                                                              {"body", method == "HEAD" ? std::string() : *body}}));
                           });
}

// ---------------------------------------------------------------- drawing

// Laying out is work for the page: what it costs in memory is on the page's account.
Size WebPage::contentSize(double width) const {
  viewport_.width = width;
  const WebScriptContext::ChargeScope charge(script_.get());
  return layout_->contentSize(*document_, width);
}

void WebPage::draw(Context& context, const Rect& rect, std::optional<Rect> visible) const {
  viewport_.width = rect.width();
  const Rect shown = visible ? visible->intersection(rect) : rect;
  if (!shown.isNull()) {
    viewport_.height = shown.height();
    viewport_.scroll = {shown.minX() - rect.minX(), shown.minY() - rect.minY()};
  }
  const WebScriptContext::ChargeScope charge(script_.get());
  layout_->draw(*document_, context, rect, visible);
}

double WebPage::viewportWidth() const {
  return viewport_.width > 0 ? viewport_.width : Environment::current().screenBounds().width();
}

Size WebPage::viewportSize() const {
  return {viewportWidth(), viewport_.height > 0 ? viewport_.height : Environment::current().screenBounds().height()};
}

std::vector<double> WebPage::scriptGeometry(uint32_t handle) {
  const WebNode* node = document_->node(handle);
  if (node == nullptr || !node->isElement()) return {};
  // Within the running script: its entry counts the memory, and the layout ends with it.
  const WebScriptContext::ChargeScope charge(script_.get());
  const double width = viewportWidth();
  const std::optional<WebPageLayout::Geometry> geometry =
      layout_->geometryOf(*document_, width, handle, WebScriptContext::scriptDeadline());
  if (!geometry) return {};
  const Rect& border = geometry->border;
  const Rect& client = geometry->client;
  const Point scroll = viewport_.scroll;
  Rect clientArea(client.origin, client.size);
  Size scrollSize = geometry->scrollSize;
  if (node->tag == "html") {
    // The root's client area is the viewport, and it scrolls over the whole page, as in a
    // browser.
    const Size viewport = viewportSize();
    clientArea = Rect(0, 0, viewport.width, viewport.height);
    const Size page = layout_->contentSize(*document_, width);
    scrollSize = {std::max(viewport.width, std::max(page.width, scrollSize.width)),
                  std::max(viewport.height, std::max(page.height, scrollSize.height))};
  }
  // The order the bootstrap reads them in.
  return {border.minX() - scroll.x,
          border.minY() - scroll.y,
          border.width(),
          border.height(),
          border.minX() - geometry->offsetOrigin.x,
          border.minY() - geometry->offsetOrigin.y,
          geometry->offsetParent ? static_cast<double>(*geometry->offsetParent) : -1.0,
          node->tag == "html" ? 0.0 : client.minX() - border.minX(),
          node->tag == "html" ? 0.0 : client.minY() - border.minY(),
          clientArea.width(),
          clientArea.height(),
          scrollSize.width,
          scrollSize.height};
}

std::vector<WebPage::ElementBox> WebPage::elementBoxes(double width) const {
  viewport_.width = width;
  std::vector<ElementBox> boxes;
  const WebScriptContext::ChargeScope charge(script_.get());
  for (auto& box : layout_->boxesWithId(*document_, width)) boxes.push_back({std::move(box.id), box.frame});
  return boxes;
}

WebNode* WebPage::elementAt(Point point, double width) const {
  viewport_.width = width;
  const WebScriptContext::ChargeScope charge(script_.get());
  const std::optional<uint32_t> handle = layout_->elementAt(*document_, width, point);
  for (WebNode* node = handle ? document_->node(*handle) : nullptr; node != nullptr; node = node->parent) {
    if (!node->isElement()) continue;
    const std::string& tag = node->tag;
    if ((tag == "a" && node->attribute("href") != nullptr) || tag == "button" || tag == "input" || tag == "select" ||
        tag == "textarea" || tag == "label" || node->attribute("onclick") != nullptr) {
      return node;
    }
  }
  return nullptr;
}

WebNode* WebPage::tap(Point point, double width) {
  auto self = shared_from_this();  // the page's handlers may make the host let go of it
  WebNode* control = elementAt(point, width);
  if (!script_) return control;
  const std::optional<uint32_t> hit = [&] {
    const WebScriptContext::ChargeScope charge(script_.get());
    return layout_->elementAt(*document_, width, point);
  }();
  const uint64_t documentId = documentId_;
  script_->evaluate("__qmxTap(" + std::to_string(hit.value_or(0)) + ")");
  return documentId == documentId_ ? control : nullptr;
}

std::optional<Rect> WebPage::frameOfElement(const std::string& id, double width) const {
  const WebNode* node = document_->elementById(id);
  if (node == nullptr) {
    for (const WebNode* anchor : document_->elementsByTag(document_->root(), "a")) {
      if (anchor->attribute("name") != nullptr && *anchor->attribute("name") == id) {
        node = anchor;
        break;
      }
    }
  }
  if (node == nullptr) return std::nullopt;
  viewport_.width = width;
  const WebScriptContext::ChargeScope charge(script_.get());
  return layout_->frameOf(*document_, width, node->handle);
}

}  // namespace platform
