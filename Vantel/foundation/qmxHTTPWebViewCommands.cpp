// The web view container's navigation decision: the handler chain, the URL commands pages
// send as links ("http://action:<number>/?key=value&&..."), the script function
// "onWebdataEncrypt" and the refresh tick's registration.
#include <algorithm>
#include <string>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxStringPrivate.h"
#include "Kestrum/qmxServer/qmxHTTPReply.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxWebDataEnvelope.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "Vantel/foundation/qmxAfxMessageBox.h"
#include "Vantel/foundation/qmxHTTPWebView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"

namespace {

constexpr std::string_view kActionPrefix = "http://action:";

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }
bool has(int64_t answer, int64_t bit) { return (answer & bit) != 0; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

struct CommandLink {
  int number = 0;
  std::string parameters;  // as received, not decoded
};

// Read from the link as its author wrote it: a parser's normalised form would turn
// "http://action:?x=1" into "http://action/?x=1" and lose the command.
std::optional<CommandLink> commandLink(const std::string& url) {
  if (!startsWith(platform::toLowerAscii(url), kActionPrefix)) return std::nullopt;
  const std::string rest = url.substr(kActionPrefix.size());
  CommandLink link;
  std::string numberText = rest;
  const size_t q = rest.find('?');
  if (q != std::string::npos) {
    link.parameters = rest.substr(q + 1);
    // Pages put "/" before the "?": the character there is never part of the number.
    numberText = q == 0 ? std::string() : rest.substr(0, q - 1);
  }
  size_t digits = 0;
  while (digits < numberText.size() && digits < 9 && numberText[digits] >= '0' && numberText[digits] <= '9') ++digits;
  link.number = digits == 0 ? 0 : std::stoi(numberText.substr(0, digits));
  return link;
}

platform::Dictionary commandParameters(const std::string& text) {
  const std::string separator = qmxAppStringValue(qmxHTTPWebView::kHttpTable, "qmxapp_httpsep", "&&");
  return qmxNSMutableDictionarySeparatedByString(text, separator, true);
}

std::string parameter(const platform::Dictionary& parameters, std::string_view key) {
  const platform::Value* value = qmxObjectForKey(parameters, key);
  return value ? value->stringOrEmpty() : std::string();
}

// The request for the console: the signature and the body never appear.
std::string maskedRequestText(const platform::WebRequest& request) {
  std::string url = request.url;
  const std::string lower = platform::toLowerAscii(url);
  const std::string key = platform::toLowerAscii(std::string(qmxRequestSigner::kSignatureKey)) + "=";
  for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
    if (at > 0 && lower[at - 1] != '?' && lower[at - 1] != '&') continue;
    const size_t start = at + key.size();
    size_t end = url.find_first_of("&#", start);
    if (end == std::string::npos) end = url.size();
    url.replace(start, end - start, std::string(end - start, '*'));
  }
  std::string text = request.method + " " + url;
  if (!request.body.empty()) text += " (body of " + std::to_string(request.body.size()) + " bytes)";
  return text;
}

// Command links are never pages: whatever a handler answers, a link to the host "action"
// (as written, or once parsed) is not loaded.
bool isCommandHost(const std::string& url, const std::optional<platform::WebUrl>& parsed) {
  return startsWith(platform::toLowerAscii(url), kActionPrefix) || (parsed && parsed->host() == "action");
}

bool carriesSignature(const std::string& url) {
  const std::string lower = platform::toLowerAscii(url);
  const std::string key = platform::toLowerAscii(std::string(qmxRequestSigner::kSignatureKey)) + "=";
  return lower.find("&" + key) != std::string::npos || lower.find("?" + key) != std::string::npos;
}

}  // namespace

bool qmxHTTPWebView::webView_shouldStartLoadWithRequest_navigationType(platform::WebView& webView,
                                                                       const platform::WebRequest& request,
                                                                       platform::WebNavigationType navigationType) {
  auto& page = static_cast<qmxUIWebView&>(webView);
  const int64_t type = static_cast<int64_t>(navigationType);
  const auto parsed = platform::WebUrl::parse(request.url);
  if (logBit(0x04)) qmxConsoleLog(maskedRequestText(request));
  if (logBit(0x08)) qmxConsoleLog("scheme = " + (parsed ? parsed->scheme() : std::string()));
  // The URL text is the link as written when it was absolute; the engine's own text otherwise.
  std::string url = !request.linkText.empty() ? request.linkText : parsed ? parsed->text() : request.url;
  const bool command = isCommandHost(url, parsed);
  if (!command && parsed && platform::toLowerAscii(parsed->scheme()) == "https" && !isAuthed_) {
    startPreflight(request, page);
    return false;
  }
  if (!url.empty() && url.back() == '/') url.pop_back();

  int64_t a = onPreqmxWebURL(page, url, &request, type);
  if (has(a, kDecided)) return has(a, kLoad) && !command;
  if (auto delegate = qmxDelegate()) {
    if (auto answer = delegate->qmxWebView_withMsg(*this, url, &request, type)) {
      a = *answer;
      if (has(a, kDecided)) return has(a, kLoad) && !command;
    }
  }
  a = onqmxWebURL(page, url, &request, type);
  if (has(a, kDecided)) return has(a, kLoad) && !command;
  a = onfinishqmxWebURL(page, url, &request, type);
  if (has(a, kLoad)) webViewDidCloseActiveIndicator(page);
  return has(a, kLoad) && !command;
}

bool qmxHTTPWebView::navigationHasPowers(const platform::WebRequest* request) {
  if (!request || (request->initiator && !request->initiatorHasPowers)) return false;
  // A foreign server that redirects decides where the navigation goes, so it began there.
  return std::all_of(request->redirectChain.begin(), request->redirectChain.end(), isLocalServerUrl);
}

// The local server marks what it serves from its web files (qmxHTTPReply::kWebFileField): on
// its origin it also answers commands (JSON that echoes what a page sent), loads any file or
// URL on request ("/reqloadfile") and shows a 404 page, none of which may act as the
// application's page. The mark, an HTML type, the status 200 and the origin together say
// that the document is one of the web files, whatever its path looks like.
bool qmxHTTPWebView::grantsPowers(const platform::WebPage::DocumentSource& source) {
  if (!navigationHasPowers(&source.request)) return false;
  if (source.status != 200 || source.mimeType != "text/html" || !isLocalServerUrl(source.url)) return false;
  for (const auto& [name, value] : source.headers) {
    if (platform::equalsIgnoringCase(name, qmxHTTPReply::kWebFileField)) return platform::trimWhitespace(value) == "1";
  }
  return false;
}

void qmxHTTPWebView::bindPowers(qmxUIWebView& page) {
  page.page().documentHasPowers = &qmxHTTPWebView::grantsPowers;
}

int64_t qmxHTTPWebView::onPreqmxWebURL(qmxUIWebView& page, const std::string& url, const platform::WebRequest* request,
                                       int64_t navigationType) {
  if (!commandLink(url)) return kGoOn | kLoad;
  return runCommand(page, url, request, navigationType);
}

int64_t qmxHTTPWebView::runCommand(qmxUIWebView& page, const std::string& url, const platform::WebRequest* request,
                                   int64_t navigationType) {
  const CommandLink link = *commandLink(url);
  if (link.number == 1964) {
    closeCurHTTPWebView();
    return kGoOn | kLoad;
  }
  if (link.number != 3413 && link.number != 1901 && link.number != 10077) return kGoOn | kLoad;
  // These act with the application's rights (files, notifications, the quotes channel,
  // a message box in the application's name): only a navigation its own pages began, and
  // that no foreign server redirected, may ask for them.
  if (!navigationHasPowers(request)) return kGoOn | kLoad;

  const platform::Dictionary parameters = commandParameters(link.parameters);
  if (link.number == 3413) {
    const std::string content = parameter(parameters, "content");
    if (content.empty()) return kGoOn | kLoad;
    std::optional<platform::WebRequest> kept;
    if (request) kept = *request;
    qmxAfxMessageBlockAnimated(
        content, parameter(parameters, "title"), {}, 3,
        [self = sharedContainer(), pageRef = page.sharedAs<qmxUIWebView>(), kept, navigationType](int64_t button) {
          if (button != 0 || !pageRef) return;
          self->runFollowUpChain(*pageRef, "http://action:3413/?", kept ? &*kept : nullptr, navigationType);
        },
        true);
    return kDecided | kNoLoad;
  }
  if (link.number == 1901) {
    const std::string path = qmxHttpPrivate::qmxHttpfilepath(kTabStatusFile);
    if (path.empty() || !platform::PropertyList::writeXml(platform::Value(parameters), path)) {
      if (logBit(0x04)) qmxConsoleLog("Action:1901,写文件出错，原因：" + (path.empty() ? std::string("no web root") : path));
    }
    platform::NotificationCenter::defaultCenter().post(std::string(kTabBarNotification), this,
                                                       platform::Value(link.parameters));
    const std::string next = parameter(parameters, "url");
    if (!next.empty()) runFollowUpChain(page, next, request, navigationType);
    return kDecided | kNoLoad;
  }
  registerRefreshTick();
  return kGoOn | kLoad;
}

int64_t qmxHTTPWebView::runFollowUpChain(qmxUIWebView& page, const std::string& url,
                                         const platform::WebRequest* request, int64_t navigationType) {
  int64_t a = kGoOn | kLoad;
  if (auto delegate = qmxDelegate()) {
    if (auto answer = delegate->qmxWebView_withMsg(*this, url, request, navigationType)) {
      a = *answer;
      if (has(a, kDecided)) return a;
    }
  }
  a = onqmxWebURL(page, url, request, navigationType);
  if (has(a, kDecided)) return a;
  a = onfinishqmxWebURL(page, url, request, navigationType);
  if (has(a, kLoad)) webViewDidCloseActiveIndicator(page);
  return a;
}

int64_t qmxHTTPWebView::onqmxWebURL(qmxUIWebView& page, const std::string& url, const platform::WebRequest* request,
                                    int64_t navigationType) {
  (void)page;
  (void)url;
  (void)request;
  (void)navigationType;
  return kGoOn | kLoad;
}

int64_t qmxHTTPWebView::onfinishqmxWebURL(qmxUIWebView& page, const std::string& url,
                                          const platform::WebRequest* request, int64_t navigationType) {
  const std::string lower = platform::toLowerAscii(url);
  if (startsWith(lower, kActionPrefix) || startsWith(lower, "http://tel:") || startsWith(lower, "tel:") ||
      startsWith(lower, "http://stock:")) {
    return kDecided | kNoLoad;
  }
  const size_t hash = url.find('#');
  if (hash != std::string::npos && startsWith(page.request().url, url.substr(0, hash))) {
    if (navigationType == static_cast<int64_t>(platform::WebNavigationType::BackForward)) bGoBack_ = true;
    return kGoOn | kLoad;
  }
  // An unsigned link to one of this process's own servers opens through the container,
  // signed; a link in a page from elsewhere (or a redirect of another server) is never
  // signed on its behalf.
  if (!carriesSignature(url) && isLocalServerUrl(url) && navigationHasPowers(request)) {
    if (logBit(0x02)) qmxConsoleLog("New WebView");
    webViewDidCloseActiveIndicator(page);
    setWebURL(url);
    return 0;
  }
  if (navigationType == static_cast<int64_t>(platform::WebNavigationType::BackForward)) bGoBack_ = true;
  return kGoOn | kLoad;
}

void qmxHTTPWebView::installEncrypt(qmxUIWebView& page) {
  if (platform::Environment::current().systemVersionNumber() < 7) return;
  std::weak_ptr<qmxUIWebView> weak = page.sharedAs<qmxUIWebView>();
  page.page().addNativeFunction("onWebdataEncrypt", [weak](const std::vector<std::string>& args)
                                                        -> std::optional<std::string> {
    auto page = weak.lock();
    // The envelope is sealed with the application's key: only its own pages get it.
    if (!page || !isLocalDocument(*page)) return std::nullopt;
    return qmxHttpPrivate::qmxEncryptData(args.empty() ? std::string() : args[0]);
  });
}
