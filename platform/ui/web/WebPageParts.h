#pragma once
// What the parts of WebPage share and its class header keeps to itself: the state of a
// navigation, a parser script and a script timer, the engine's caps, and the helpers for
// requests and replies that navigation, sub-resources and the script bridge all use.
// Included by WebPage's own source files only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/ui/web/WebPage.h"

namespace platform {

namespace webpage {

inline constexpr int kMaxRedirects = 10;
// Pages above this size are parsed off the main thread and built in slices of this many
// nodes, for about this long per turn of the main loop.
inline constexpr size_t kSlicedParseBytes = 256 * 1024;
inline constexpr size_t kSliceNodes = 2000;
inline constexpr std::chrono::milliseconds kSliceTime{8};
inline constexpr int kTooManyRedirects = -1007;
// The longest URL a script may navigate to, as browsers bound it: a longer one goes nowhere.
inline constexpr size_t kMaxNavigationUrlBytes = size_t{2} << 20;
// Decoded bodies are capped like received ones; a gzip bomb stops here.
inline constexpr size_t kMaxDecodedBytes = HttpClient::kDefaultMaxBodyBytes;

std::optional<std::string> gunzip(const Data& body);
// The body of a reply as text, gzip decoded; nothing when it cannot be decoded.
std::optional<std::string> bodyText(const HttpClient::Response& response);
// The body as text (see bodyText), holding what it takes from the page's budget (null: no
// bound) in place of the body's own share, which goes with the body. overBudget: it decoded
// but the budget has no room for it.
struct HeldText {
  std::optional<std::string> text;
  std::shared_ptr<HttpClient::HeldBytes> held;
  bool overBudget = false;
};
HeldText holdBodyText(HttpClient::Response& response, const std::shared_ptr<HttpClient::ByteBudget>& budget);
inline constexpr const char* kOverBudget = "the page holds too much of what it fetched";
// The URL-loading code of a transport failure.
int errorCode(HttpClient::Error error);
bool isRedirect(long status);
// Sec-Fetch-Site of a request from the initiator (nothing: the host) to the target.
std::string fetchSite(const std::optional<WebOrigin>& initiator, const WebOrigin& target);
// Sec-Fetch-Site values in order of distance; a redirect chain keeps the farthest it reached.
enum SiteLevel { kSiteNone = 0, kSiteSameOrigin = 1, kSiteSameSite = 2, kSiteCrossSite = 3 };
int siteLevel(const std::string& site);
const char* siteName(int level);
// The media type of a reply, lower case and without its parameters.
std::string mimeTypeOf(const HttpClient::Response& response);
// Only markup is parsed as a page (see the definition).
bool isMarkupType(const std::string& mimeType);
// What a browser sends across origins without asking the server first.
bool isSimpleRequest(const std::string& method, const HttpClient::Headers& headers);
// Headers a page may not set itself.
bool isForbiddenHeader(const std::string& name);
std::string answerJson(const nlohmann::json& answer);
// A page's sub-resources, fetch and XMLHttpRequest wait as long as the engine lets them.
void subresourceTimeouts(HttpClient::Request& http);
std::string errorJson(const std::string& message);

}  // namespace webpage

struct WebPage::Navigation {
  WebRequest request;
  WebNavigationType type = WebNavigationType::Other;
  std::optional<std::string> html;  // an HTML text instead of a fetch
  std::optional<WebOrigin> initiator;  // the page that started it; nothing: the host
  int siteLevel = 0;  // the farthest Sec-Fetch-Site its redirect chain reached
  // Back/forward/reload: the entry it shows again (its id: entries dropped meanwhile move
  // the others); 0: a new entry.
  uint64_t historyEntry = 0;
  // Its fetches may use the threads kept for the app's own pages: begun by the host, or
  // asked for by a document with powers.
  bool own = true;
  uint64_t documentId = 0;  // the document whose script asked for it; 0: the host
  std::shared_ptr<HttpClient::ByteBudget> budget;  // of the document it brings; null: no bound
  uint64_t epoch = 0;
  uint64_t id = 0;
  uint64_t resource = 0;
};

struct WebPage::ScriptItem {
  uint32_t handle = 0;
  std::string sourceUrl;
  std::optional<std::string> code;  // nothing while its file loads; emptied once run
  std::shared_ptr<HttpClient::HeldBytes> held;  // its file's bytes, held until it runs
  bool failed = false;
};

struct WebPage::ScriptTimer {
  std::shared_ptr<Timer> timer;
  std::shared_ptr<WebScriptFunction> function;
  bool repeats = false;
};

}  // namespace platform
