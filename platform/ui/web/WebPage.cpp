// WebPage's core: the page's life (made, let go), its user agent, the helpers for requests
// and replies its parts share, and its script context: set up per document, native
// functions, dialogs, overruns and unloading a halted document. The rest of WebPage lives in
// files of its own, one per concern (navigation, resources, bridge, drawing).

#include "platform/ui/web/WebPage.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/Timer.h"
#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageParts.h"
#include "platform/ui/web/WebScriptBootstrap.h"

namespace platform {

namespace webpage {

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

HeldText holdBodyText(HttpClient::Response& response, const std::shared_ptr<HttpClient::ByteBudget>& budget) {
  HeldText out;
  out.text = bodyText(response);
  response.body = Data();
  out.held = response.held ? std::move(response.held) : std::make_shared<HttpClient::HeldBytes>(budget);
  response.held.reset();
  if (out.text && !out.held->resize(out.text->capacity())) {
    out.text.reset();
    out.overBudget = true;
  }
  return out;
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

}  // namespace webpage

using namespace webpage;

namespace {

std::mutex userAgentMutex;
std::string userAgentText = "Mozilla/5.0 (Linux) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile";

}  // namespace

std::shared_ptr<WebPage> WebPage::create() {
  // Its first page's script context, made on the first idle turn if none is kept.
  WebScriptContext::prepareSpare();
  return std::shared_ptr<WebPage>(new WebPage());
}

WebPage::WebPage()
    : document_(WebDocument::parse("")), documentUrl_(*WebUrl::parse("about:blank")),
      layout_(std::make_unique<WebPageLayout>()) {
  layout_->setResources(&images_, &styleSheets_);
  fetchBudget_ = newFetchBudget();
  // A page whose layout went past the engine's bounds is halted as one past its memory
  // budget; the layout asked from inside a script waits until that script has returned.
  // The host's layouts of a page count toward its scripts' share of time, as browsers
  // count a tab's rendering with its scripts.
  layout_->shareOf = [this] { return script_.get(); };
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

bool WebPage::setUpScript() {
  bool capsRan = false;
  script_ = WebScriptContext::createForPage(capsRan);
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
  // Text that eval, Function and its kin hand the engine is sized first, as the page's own
  // scripts are (the bootstrap takes these before any script of the page runs).
  script_->defineBoundsCalls();
  if (!script_->evaluateOwnCode(webScriptBootstrap(script_->boundsBuiltIns() && !capsRan), "qmx:bootstrap")) {
    // Without its start the document would run with neither its DOM nor its caps.
    script_->halt();
    return false;
  }
  const auto natives = natives_;
  for (const auto& [name, function] : natives) {
    addNativeFunction(name, function);
  }
  return true;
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
  const bool follows = since < std::chrono::milliseconds(options.dialogGapMilliseconds) && !dialogs_.userSince;
  dialogs_.inARow = follows ? dialogs_.inARow + 1 : 1;
  dialogs_.userSince = false;
  if (dialogs_.inARow > options.dialogsInARow) {
    // As a browser's "prevent this page from creating more dialogs", for the user who
    // cannot get out of a page that opens one as soon as the last one closes.
    dialogs_.stopped = true;
    if (onConsoleMessage) {
      onConsoleMessage("dialogs stopped: the page opened too many in a row");
    }
    return false;
  }
  const uint64_t documentId = documentId_;
  {
    // However long the user takes, it is not the page's scripts' time.
    const WebScriptContext::WaitScope wait;
    show();
  }
  if (documentId == documentId_) {
    dialogs_.lastEnd = Clock::shared().now();
  }
  return true;
}

void WebPage::userActed() {
  dialogs_.userSince = true;
  scriptNavigation_.reset();  // what the act asks for is a navigation of its own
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
    // Its powers go before anything is made for what follows it: the new fetch group too.
    page->powers_ = false;
    page->cancelDocumentFetches();
    // What it held goes with it; history is charged to the blank page that follows.
    page->fetchBudget_ = newFetchBudget();
    page->chargeHistory();
    if (!page->loadEventFired_) {
      // It was still loading; a later navigation of the host's is left to go on.
      page->endNavigation();
      page->loading_ = false;
      page->setDocumentLoading(false);
    }
    page->pendingResources_ = 0;
    page->scripts_.clear();
    page->nextScript_ = 0;
    page->images_.clear();
    page->imagePixels_ = 0;
    page->styleSheets_.clear();
    page->heldSheets_.clear();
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
  waitingScripts_.clear();  // inserted scripts waiting for their turn go with the timers
  auto timers = std::move(timers_);
  timers_.clear();
  for (auto& [id, timer] : timers) {
    timer->timer->invalidate();
  }
}

void WebPage::contentChanged() const {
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

void WebPage::storeCookies(const WebUrl& url, const HttpClient::Response& response, WebCookieJar::Owner owner) {
  for (const auto& [name, value] : response.headers) {
    if (equalsIgnoringCase(name, "Set-Cookie")) {
      cookies_.setCookie(url, value, false, owner);
    }
  }
}

}  // namespace platform
