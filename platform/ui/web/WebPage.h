#pragma once
// WebPage: the page engine a web view hosts. It owns the document of the page shown, its
// script context, the history, a cookie jar and the page's timers and requests, and answers
// the host through the callbacks below. Main thread only; every callback runs there.
//
// Loads (a request, or an HTML text with or without a base URL) are main-queue tasks: the
// call returns at once and the load begins when the main loop next runs. Before anything is
// loaded, every navigation (the host's, a link, a form, back/forward, reload, a script
// setting location) passes shouldStartLoad synchronously; a refused one simply does not
// happen: no load events, no failure. A load that is stopped or replaced by another ends
// quietly too: a cancelled load (code -999) is never reported as a failure.
//
// What a page may do follows a browser's origin rules: its requests carry the cookies of
// the origin they go to (SameSite honoured), fetch and XMLHttpRequest send Origin and
// Sec-Fetch-Site, and the answer to a request for another origin is never readable by the
// page (there is no cross-origin sharing at all; a request a browser would pre-flight is not
// sent). Every navigation carries its initiator (reload and back/forward that of their
// history entry), and a redirect chain that once went across sites stays cross-site. Only
// markup is parsed and run as a page; any other reply is shown as text. Powers belong to a
// document: the host's documentHasPowers judges each one as it is committed, and every
// native and bridge function serves only the document whose script context made it.
//
// The page is laid out with its style sheets (see WebPageLayout) at the width asked for; its
// linked style sheets load as its other sub-resources do, under the same origin rules.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/web/WebCookieJar.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebFetchPool.h"
#include "platform/ui/web/WebScriptContext.h"
#include "platform/ui/web/WebUrl.h"

namespace platform {

class Context;
class Image;
class Timer;
class WebPageLayout;

// The platform's numbering: hosts pass these values on as integers.
enum class WebNavigationType {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

struct WebRequest {
  std::string url;
  std::string method = "GET";
  HttpClient::Headers headers;
  Data body;
  std::chrono::milliseconds timeout{60'000};

  // Where the navigation comes from, filled in by the engine on what it asks the navigation
  // decision; a host's own load begins with none of it (whatever it sets here is dropped).
  // The document that started it; nothing: the host. Reload and back/forward keep the
  // initiator of the history entry, as browsers do.
  std::optional<WebOrigin> initiator;
  // That document had powers (the host always has).
  bool initiatorHasPowers = true;
  // The URLs the navigation passed through before this one, each left by a redirect. A
  // reload or back/forward keeps the chain of its history entry: it asks again for where
  // the chain ended, which whoever redirected there chose.
  std::vector<std::string> redirectChain;
  // The URL as its author wrote it (the link, the Location header, the host's text) when
  // that was absolute; `url` is the same resolved and normalised.
  std::string linkText;
};

// Failure codes are the platform's URL-loading codes.
struct WebError {
  static constexpr int kCancelled = -999;
  static constexpr int kBadURL = -1000;
  static constexpr int kTimedOut = -1001;
  static constexpr int kUnsupportedURL = -1002;
  static constexpr int kCannotFindHost = -1003;
  static constexpr int kCannotConnectToHost = -1004;
  static constexpr int kNetworkConnectionLost = -1005;
  static constexpr int kBadServerResponse = -1011;
  static constexpr int kCannotDecodeContentData = -1016;
  static constexpr int kSecureConnectionFailed = -1200;
  static constexpr int kDataLengthExceedsMaximum = -1103;

  int code = 0;
  std::string url;
  std::string message;
};

class WebPage : public std::enable_shared_from_this<WebPage> {
 public:
  // One resource of a page (the page itself, a script, an image, a style sheet).
  struct Resource {
    uint64_t identifier = 0;  // 1, 2 ... per page
    std::string url;
  };

  static std::shared_ptr<WebPage> create();
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // --- Callbacks (all optional) ---
  // The navigation decision: false refuses it. Redirect hops are asked too (type Other,
  // with the chain so far in the request).
  std::function<bool(const WebRequest&, WebNavigationType)> shouldStartLoad;
  // What a document about to be committed came from.
  struct DocumentSource {
    std::string url;
    long status = 0;        // 0: not from the network (an HTML text, about:blank)
    std::string mimeType;   // lower case, without parameters; "" when the reply named none
    HttpClient::Headers headers;
    WebRequest request;     // initiator, powers of the initiator and redirect chain included
  };
  // Decides once, as a document is committed, whether it has powers (hasPowers); without
  // it no document has any.
  std::function<bool(const DocumentSource&)> documentHasPowers;
  std::function<void()> onLoadStart;
  // The page, its scripts and its sub-resources are done (also for a "#" jump).
  std::function<void()> onLoadFinish;
  std::function<void(const WebError&)> onLoadFail;
  std::function<void(const Resource&)> onResourceStart;
  std::function<void(const Resource&)> onResourceFinish;
  std::function<void(const Resource&, const WebError&)> onResourceFail;
  // Script dialogs; the host answers synchronously (a confirm without a host answers false).
  // A page that opens dialogs one right after another, without the user tapping it in
  // between, has the rest answered at once (see WebEngineOptions). The time a dialog is up
  // never counts as the page's scripts'.
  std::function<void(const std::string& message)> onAlert;
  std::function<bool(const std::string& message)> onConfirm;
  // console.log and uncaught script errors.
  std::function<void(const std::string& message)> onConsoleMessage;
  // The document changed; what is drawn may differ.
  std::function<void()> onContentChanged;
  // A large page is built in steps between turns of the main loop: the share built, 0 to 1.
  std::function<void(double)> onLoadProgress;

  // --- Loading ---
  void loadRequest(WebRequest request);
  // Without a base URL the page is "about:blank" with an origin of its own.
  void loadHTMLString(std::string html, std::string baseUrl = {});
  void stopLoading();
  void reload();
  bool isLoading() const { return loading_; }
  bool canGoBack() const;
  bool canGoForward() const;
  void goBack();
  void goForward();
  // The URL of the page shown (after redirects), "" before the first page.
  std::string url() const;
  // The request of the page shown.
  const WebRequest& request() const { return currentRequest_; }
  // The document shown was granted powers by documentHasPowers when it was committed.
  bool hasPowers() const { return powers_; }

  // --- Script ---
  // Runs the script in the page now and answers its result as text ("" for undefined,
  // null, an exception or a syntax error; a script ended by the watchdog answers "").
  std::string evaluateScript(const std::string& script);
  // A global function every document of this page gets, answering synchronously with a
  // text (nothing: undefined). Arguments arrive as their texts. Each document's copy is
  // bound to it: called by a script of a document that is no longer shown (one that waited
  // in a dialog while another was committed), it is not called and answers undefined. The
  // same holds for every function of the engine's own bridge.
  using NativeFunction = std::function<std::optional<std::string>(const std::vector<std::string>& args)>;
  void addNativeFunction(const std::string& name, NativeFunction function);
  // How many calls this page's scripts made into the engine's own bridge (for tests and
  // diagnostics: what a DOM call costs in calls).
  uint64_t bridgeCalls() const { return bridgeCalls_; }
  // navigator.userAgent and the User-Agent header of every request.
  static void setDefaultUserAgent(const std::string& userAgent);
  static std::string defaultUserAgent();

  // --- Document ---
  WebDocument& document() { return *document_; }
  std::string title() const { return document_->title(); }
  WebCookieJar& cookies() { return cookies_; }
  // A click on the element with that id, as a user's tap: its click handlers run, then a
  // link is followed or a form submitted unless a handler prevented it. False when there is
  // no such element.
  bool clickElement(const std::string& id);
  // The image the img element with that id shows; nothing before it loaded.
  std::shared_ptr<const Image> imageFor(const std::string& id) const;

  // --- Drawing ---
  // The size of the laid-out page at that width (for a scroll view's content size).
  Size contentSize(double width) const;
  // Draws the page laid out at rect's width with its top-left at rect's origin; only what
  // meets `visible` (nothing: all of rect) is drawn. A drawing that reaches the engine's
  // drawing bound stops there and answers false: the page then asks its host for another
  // drawing (onContentChanged), in which the rest gets its turn.
  bool draw(Context& context, const Rect& rect, std::optional<Rect> visible = std::nullopt) const;
  // The link, button, form control or label a tap at the point (page coordinates, page laid
  // out at that width) falls on; null for none.
  WebNode* elementAt(Point point, double width) const;
  // A tap at the point (page coordinates, page laid out at that width), as a finger's: the
  // focus goes to the form control or link under it (or away), the element under it gets
  // the click, and then the link, button or other control around it (the one elementAt
  // answers) does what it does, unless a handler prevented it. Navigations it starts carry
  // the document as their initiator, like any link of the page. Answers that control (null:
  // the tap fell on none).
  WebNode* tap(Point point, double width);
  // Where the element with that id (or, for a "#" jump, the anchor with that name) is laid
  // out at that width.
  std::optional<Rect> frameOfElement(const std::string& id, double width) const;
  // The time counted toward the page's share over the script window that ends now: its
  // scripts', and the host's layouts of it (for tests and diagnostics).
  std::chrono::nanoseconds shareUsed() const;
  // What the page's history holds: its entries, the form bodies they keep, all they hold
  // (as charged) and what of it is charged to the shown document's fetch budget now (for
  // tests and diagnostics).
  struct HistoryHolding {
    size_t entries = 0;
    size_t bodyBytes = 0;
    size_t heldBytes = 0;
    size_t chargedBytes = 0;
  };
  HistoryHolding historyHolding() const;
  // Every laid-out element with an id and its border box, in tree order.
  struct ElementBox {
    std::string id;
    Rect frame;
  };
  std::vector<ElementBox> elementBoxes(double width) const;

 private:
  struct HistoryEntry {
    WebRequest request;  // its initiator is the one a reload or back/forward uses again
    std::optional<std::string> html;  // an HTML text load: shown again from the text
    uint64_t id = 0;  // 1, 2 ... per page
  };
  // What an entry holds, as charged to the document shown.
  static size_t historyBytes(const HistoryEntry& entry);
  struct Navigation;
  struct ScriptItem;
  struct ScriptTimer;

  WebPage();

  void queueNavigation(std::shared_ptr<Navigation> navigation);
  // A navigation a script asked for: it replaces the one a script asked for before that has
  // not begun yet.
  void queueScriptNavigation(std::shared_ptr<Navigation> navigation);
  void beginNavigation(const std::shared_ptr<Navigation>& navigation);
  void startMainFetch(const std::shared_ptr<Navigation>& navigation, WebRequest request, int redirects);
  void onMainResponse(const std::shared_ptr<Navigation>& navigation, const WebRequest& request,
                      HttpClient::Response response, int redirects);
  void commit(const std::shared_ptr<Navigation>& navigation, const std::string& html, const std::string& url,
              const DocumentSource& source);
  void buildSlice(const std::shared_ptr<Navigation>& navigation,
                  const std::shared_ptr<std::unique_ptr<WebDocument>>& building, const std::string& url,
                  uint64_t documentId);
  void documentReady(const std::shared_ptr<Navigation>& navigation, const std::string& url);
  void failNavigation(const std::shared_ptr<Navigation>& navigation, const WebError& error);
  // Ends the fetches of the navigation in flight, or of the document shown, and starts a
  // new group for what comes next.
  // own: the navigation was begun by the host or by a document with powers.
  void cancelNavigationFetches(bool own = false);
  void cancelDocumentFetches();
  void fragmentJump(const std::shared_ptr<Navigation>& navigation, const WebUrl& target);
  void navigateFromScript(const std::string& reference, WebNavigationType type, const std::string& method,
                          const std::string& body);
  // byScript: the document shown asked for it (history.back(), location.reload()); it is
  // then that document's, not the host's, whoever began the entry.
  void goToHistoryIndex(int index, WebNavigationType type, bool byScript = false);
  void reloadEntry(bool byScript);
  // Puts the entry in place of the one with that id (0, or gone: a new one after the
  // current) and makes it current, with a large form body left
  // out, and keeps history within its bounds.
  void keepInHistory(HistoryEntry entry, uint64_t replacing);
  // Where the entry with that id is; -1: no longer in history.
  int historyIndexOf(uint64_t id) const;
  // Charges what history holds to the document shown, dropping the entries farthest back
  // (then farthest forward) that do not fit.
  void chargeHistory();
  // A new document's own fetch budget; null: no bound.
  static std::shared_ptr<HttpClient::ByteBudget> newFetchBudget();

  uint64_t startResource(const std::string& url);
  void startSubresource(WebNode& node, const std::string& reference, bool isScript);
  // An image's bytes arrived: checked by its header against the image bounds, then decoded
  // off the main loop; done gets the pixels (or the refusal) on the main loop.
  using ImageDone = std::function<void(std::optional<std::string>, std::shared_ptr<const Image>, const WebError&)>;
  void decodeImage(std::string bytes, const std::string& url, const ImageDone& done);
  void onScriptNode(WebNode& node, bool fromParser);
  void runReadyScripts();
  // False when the text was refused before it ran (too large to compile): its error event fired.
  bool runScriptText(const std::string& code, const std::string& sourceUrl, uint32_t handle);
  // Inserted scripts past what one turn runs wait for later turns (WebPageResources.cpp).
  void queueInsertedTurn();
  void runWaitingScripts();
  void finishIfDone();
  void fireEvent(uint32_t handle, const std::string& type, bool bubbles);

  // Makes the document's script context and runs the engine's start in it; false when the
  // start did not complete (the context is then halted).
  bool setUpScript();
  void retireScript();
  // Runs a native or bridge call made for that document, if it is still the one shown.
  WebScriptValue callForDocument(uint64_t documentId, const std::function<WebScriptValue()>& call);
  void nativeCallEnded();
  void defineBridge();
  void scriptRequest(const std::vector<WebScriptArg>& args);
  HttpClient::Request httpRequest(const WebRequest& request, const WebUrl& url, const WebCookieJar::Context& context,
                                  const std::string& fetchSite, const std::string& mode, const std::string& dest) const;
  // owner: App for the answer to a navigation the host or a document with powers began, while
  // its hops stay on the origin it began from, or to a request of a document with powers for
  // its own origin (see WebCookieJar).
  void storeCookies(const WebUrl& url, const HttpClient::Response& response, WebCookieJar::Owner owner);
  void contentChanged() const;
  void clearTimers();
  void scriptOverrun(WebScriptContext::Overrun overrun);
  // Shows a script dialog through the host, unless the page's dialogs were stopped: false
  // then, and nothing shown.
  bool runDialog(const std::function<void()>& show);
  // The user tapped or clicked the page: a dialog after it starts a new row.
  void userActed();
  void unloadHaltedDocument(uint64_t documentId, std::string why = "the page's scripts used too much memory");
  // The boxes of the element as a script reads them (laid out first if the page changed);
  // empty when it is not laid out.
  std::vector<double> scriptGeometry(uint32_t handle);
  // A layout the host asked for waited for the page's share of time: the host is asked for
  // another drawing once some share is back (one request at a time).
  void relayoutWhenShareReturns() const;
  // The width the page is laid out at for scripts and what they see of it (see viewport_).
  double viewportWidth() const;
  Size viewportSize() const;

  std::unique_ptr<WebDocument> document_;
  std::unique_ptr<WebScriptContext> script_;
  // Contexts of documents replaced while one of their scripts waited inside a native call
  // (a dialog's nested wait): they live until no native call is under way any more.
  std::vector<std::unique_ptr<WebScriptContext>> retiredScripts_;
  int nativeDepth_ = 0;  // native calls (bridge and host functions) under way
  WebUrl documentUrl_;
  WebRequest currentRequest_;
  WebCookieJar cookies_;
  std::vector<HistoryEntry> history_;
  int historyIndex_ = -1;
  uint64_t nextHistoryEntry_ = 1;
  std::shared_ptr<HttpClient::HeldBytes> historyHeld_;  // what history holds, in the shown document's budget
  // What scripts asked for since the user last acted, if not begun yet: the one navigation
  // the task queued for them will begin. Each act of the user's starts anew, so two taps on
  // two links are two navigations, as two taps are.
  std::shared_ptr<std::shared_ptr<Navigation>> scriptNavigation_;
  bool loading_ = false;
  bool loadEventFired_ = true;
  // The load under way as the making of the next page's script context sees it: the
  // navigation's wait for its document (from its start until the document takes its context,
  // or the navigation ends), and the document's own load (while loadEventFired_ is
  // false).
  std::optional<WebScriptContext::LoadUnderWay> awaitingDocument_;
  std::optional<WebScriptContext::LoadUnderWay> documentLoading_;
  // Each keeps the field and the token that mirrors it together.
  void endNavigation() {  // replaced, stopped, refused or failed: no document is waited for
    ++navigationId_;
    awaitingDocument_.reset();
  }
  void setDocumentLoading(bool loading) {
    loadEventFired_ = !loading;
    if (loading) {
      documentLoading_.emplace(WebScriptContext::LoadUnderWay::Stage::DocumentLoading);
    } else {
      documentLoading_.reset();
    }
  }
  uint64_t queueEpoch_ = 0;     // bumped by stopLoading: drops navigations not yet begun
  uint64_t navigationId_ = 0;   // the navigation in flight; bumped when it is replaced or stopped
  uint64_t documentId_ = 0;     // the document shown; bumped when another is committed
  uint64_t bridgeCalls_ = 0;
  bool powers_ = false;         // of the document shown
  uint64_t nextResource_ = 1;
  size_t pendingResources_ = 0;  // sub-resources of the document still loading
  // What the navigation in flight and the document shown are fetching, on the fetch pool;
  // cancelled when they are replaced, stopped or the page goes.
  std::shared_ptr<WebFetchPool::Group> navigationFetches_ = WebFetchPool::makeGroup();
  std::shared_ptr<WebFetchPool::Group> documentFetches_ = WebFetchPool::makeGroup();
  std::vector<std::shared_ptr<ScriptItem>> scripts_;  // the parser's scripts, in order
  size_t nextScript_ = 0;
  std::deque<std::shared_ptr<ScriptItem>> waitingScripts_;  // inserted, for a later turn
  unsigned insertedThisTurn_ = 0;  // inserted scripts run in this turn of the main loop
  bool insertedTurnQueued_ = false;
  mutable bool contentChangeQueued_ = false;
  mutable bool relayoutQueued_ = false;  // waiting for the share to come back
  std::map<std::string, NativeFunction> natives_;
  std::map<double, std::shared_ptr<ScriptTimer>> timers_;
  double nextTimerId_ = 1;
  std::map<uint32_t, std::shared_ptr<const Image>> images_;  // by img element
  uint64_t imagePixels_ = 0;  // the document's images admitted for decoding, by their cost
  std::map<uint32_t, std::string> styleSheets_;  // by link element
  std::map<uint32_t, std::shared_ptr<HttpClient::HeldBytes>> heldSheets_;  // their bytes, by link element
  // What the document shown holds of what it fetched, bodies and waiting requests alike, and
  // what history holds; null: no bound. Each document has its own, made with its navigation.
  std::shared_ptr<HttpClient::ByteBudget> fetchBudget_;
  std::unique_ptr<WebPageLayout> layout_;
  // What the host last showed of the page: the width it laid the page out at, and the part
  // it drew (where the page was scrolled to, and how tall the view is). Scripts measure
  // against it as against a browser's viewport; before the host's first layout, the screen.
  struct Viewport {
    double width = -1;
    double height = -1;
    Point scroll;
  };
  mutable Viewport viewport_;
  // The dialogs of the document shown.
  struct Dialogs {
    uint64_t documentId = 0;
    unsigned inARow = 0;  // each opened within the gap of the end of the one before
    bool userSince = false;  // the user tapped the page since the last one
    bool stopped = false;
    std::optional<std::chrono::steady_clock::time_point> lastEnd;
  };
  Dialogs dialogs_;
};

}  // namespace platform
