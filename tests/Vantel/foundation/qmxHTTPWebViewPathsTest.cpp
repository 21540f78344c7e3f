// The web view container's everyday paths against real local servers on loopback: pages
// opened again, single-view mode, closing all but one, reloads, going back, the 3413
// confirmation and the follow-up chain, the parameter separator, in-page jumps, the
// font-size file, the user agent, frame changes, scrolling to the top, returning to the
// root and the secure pre-flight's redirects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/foundation/qmxHTTPWebView.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/Window.h"
#include "tests/support/BrokerRoad.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WebSiteFiles.h"
#include "tests/Vantel/foundation/qmxHTTPWebViewFixture.h"
#include "tools/broker-sim/FileService.h"

namespace {

using testsupport::LoopbackHttpServer;

// Stands in for the host: it keeps what the container reports and answers its two optional
// questions as each test sets them. The lists and counters grow for the whole test, so a check on
// one step clears `offered` first or compares with a count taken before.
class PathsDelegate : public qmxHTTPWebViewDelegate {
 public:
  void qmxWebView_withTitle(qmxHTTPWebView&, const std::string& title) override { titles.push_back(title); }
  void qmxWebViewDidFinishLoad_fail(qmxHTTPWebView&, bool fail) override { (fail ? failures : finishes)++; }
  std::optional<bool> qmxWebViewIsRoot(qmxHTTPWebView&) override {
    ++rootAsks;
    return isRoot;
  }
  // The link is recorded before the answer is chosen, so a link that the delegate decides still
  // shows up in `offered`. Returning nothing leaves the link to the container's own final handler.
  std::optional<int64_t> qmxWebView_withMsg(qmxHTTPWebView&, const std::string& url, const platform::WebRequest*,
                                            int64_t) override {
    offered.push_back(url);
    if (answerFor && url.find(*answerFor) != std::string::npos) return answer;
    return std::nullopt;
  }

  std::vector<std::string> titles;
  std::vector<std::string> offered;
  int finishes = 0;
  int failures = 0;
  int rootAsks = 0;
  std::optional<bool> isRoot;  // nothing: not answered
  std::optional<std::string> answerFor;  // links holding this text get `answer`
  int64_t answer = 10;
};

class ScrollRecorder : public platform::ScrollViewDelegate {
 public:
  void scrollViewDidScrollToTop(platform::ScrollView&) override { ++toTop; }
  int toTop = 0;
};

class qmxHTTPWebViewPathsTest : public qmxHTTPWebViewFixture<PathsDelegate> {
 protected:
  // The fixture's set-up has to come first, because `window_` is used right after it.
  void SetUp() override {
    qmxHTTPWebViewFixture::SetUp();
    window_->makeKeyAndVisible();
  }

  // Pages /web/<name>.htm titled <name>, with `body` added.
  static void cachePages(const std::vector<std::string>& names, const std::string& body = {}) {
    for (const auto& name : names) cachePage("/web/" + name + ".htm", page(name, body));
  }
  // The title goes into the markup twice and unescaped, so names must be plain text. `body`
  // follows the paragraph, which lets a test add links or scripts without disturbing the title.
  static std::string page(const std::string& title, const std::string& body = {}) {
    return "<html><head><title>" + title + "</title></head><body><p id='p'>" + title + "</p>" + body +
           "</body></html>";
  }
  // In stack mode this is also the key a page is listed under: opened as a.htm?x=1, the page
  // appears in GetAyWebUrls as a.htm.
  std::string key(const std::string& name) const { return local("/web/" + name + ".htm"); }

  using qmxHTTPWebViewFixture::eval;
  // Runs the script in a given page, where the fixture's `eval` takes no page. A null page gives
  // the empty string, which cannot be told from a script with an empty result.
  static std::string eval(const std::shared_ptr<qmxUIWebView>& page, const std::string& script) {
    return page ? page->stringByEvaluatingJavaScriptFromString(script) : std::string();
  }
  // Stops at the first page that does not open. On success the stack holds the names in the given
  // order, the last one on top.
  bool openAll(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      if (!open(key(name), name + ".htm")) return false;
    }
    return true;
  }
  // Compares whole URLs, unlike `answerFor`, which matches any link that contains its text.
  bool offeredContains(const std::string& url) const {
    for (const auto& u : delegate_->offered) {
      if (u == url) return true;
    }
    return false;
  }
  // Follows a link of the top page as a tap does, then serves the main queue until
  // `settled` holds.
  void tap(const std::string& id, const std::function<bool()>& settled) {
    // A failed ASSERT returns from this helper only and the calling test runs on, so the link's id
    // is put into the message.
    ASSERT_TRUE(top()->page().clickElement(id)) << id;
    ASSERT_TRUE(serveUntil(settled)) << id;
  }
  // Builds the list to compare with GetAyWebUrls, so names are given from the bottom page to the
  // top one.
  std::vector<std::string> keys(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const auto& name : names) out.push_back(key(name));
    return out;
  }
};

// Page a lies under b and c when it is asked for again with another query. Both modes must end
// with the keys b, c, a; they differ in whether the old page object survives and whether anything
// is loaded.
TEST_F(qmxHTTPWebViewPathsTest, AnEarlierPageOpenedAgainIsMadeAnewOrMovedUp) {
  // The function changes the title only when it is called, so the last title sent tells the two
  // ways apart: "refreshed" for a page moved up, "a" for a page loaded anew.
  cachePages({"a", "b", "c"}, "<script>function OnRefreshWebView() { document.title = 'refreshed'; }</script>");
  for (const bool notDelete : {false, true}) {
    SCOPED_TRACE(notDelete ? "bNotDelete" : "closed and made anew");
    web_->closeAllHTTPWebView();
    web_->setBNotDelete(notDelete);
    ASSERT_TRUE(open(key("a") + "?x=1", "x=1"));
    auto first = top();
    // A variable on `window` lives as long as its document. Finding it later proves that the page
    // was not loaded again, and an empty result shows a new document.
    eval("window.mark = 'kept'");
    ASSERT_TRUE(openAll({"b", "c"}));

    web_->setWebURL(key("a") + "?x=2");
    // Moving a page up loads nothing and is complete when setWebURL returns. Only the mode that
    // makes a new page has to wait, until the new query x=2 is shown.
    if (!notDelete) {
      ASSERT_TRUE(serveUntil([&] { return shows("x=2"); }));
    }
    EXPECT_EQ(web_->GetAyWebUrls(), keys({"b", "c", "a"}));
    ASSERT_EQ(web_->GetAyWebViews().size(), 3u);
    EXPECT_EQ(window_->subviews().empty(), false);
    if (notDelete) {
      EXPECT_EQ(top(), first) << "the old page moved to the top";
      EXPECT_EQ(eval("window.mark"), "kept") << "nothing was loaded";
      EXPECT_NE(top()->page().url().find("x=1"), std::string::npos);
      EXPECT_EQ(delegate_->titles.back(), "refreshed") << "OnRefreshWebView ran and its title was sent";
      // The progress bar may lie above the pages, so either of the two can be the last subview.
      EXPECT_EQ(web_->subviews().back() == top() || web_->subviews().back() == web_->progressBar(), true);
    } else {
      EXPECT_NE(top(), first) << "a new page for the key";
      // `first` still owns the closed page, which is why its superview can be read after the stack
      // has let go of it.
      EXPECT_EQ(first->superview(), nullptr);
      EXPECT_EQ(eval("window.mark"), "");
      EXPECT_EQ(delegate_->titles.back(), "a");
    }
  }
}

// With new views switched off, the second address loads into the existing view. The key does not
// follow the content: after b has loaded, the title is "b" while the key still reads a.htm?x=1,
// query included.
TEST_F(qmxHTTPWebViewPathsTest, SingleViewModeLoadsEveryPageIntoOneViewUnderItsFirstKey) {
  cachePages({"a", "b"});
  web_->setBnewviews(false);
  ASSERT_TRUE(open(key("a") + "?x=1", "a.htm"));
  auto only = top();
  ASSERT_TRUE(open(key("b"), "b.htm"));
  EXPECT_EQ(top(), only);
  ASSERT_EQ(web_->GetAyWebViews().size(), 1u);
  EXPECT_EQ(web_->getCurWebViewUrl().value_or(""), key("a") + "?x=1") << "the whole first URL stays the key";
  EXPECT_EQ(web_->getWebTitle(), "b");
  EXPECT_FALSE(web_->canReturnBack() && web_->GetAyWebViews().size() > 1);
  web_->closeCurHTTPWebView();
  EXPECT_EQ(web_->GetAyWebViews().size(), 1u) << "closing the top page is for stack mode only";
}

TEST_F(qmxHTTPWebViewPathsTest, ClosingAllButOnePageKeepsExactlyThatPage) {
  cachePages({"a", "b", "c", "d"});
  struct Case {
    const char* why;
    int keep;  // index of the page to keep; -1 a page from elsewhere; -2 none given
    bool result;
    std::vector<std::string> left;
  };
  // The last two cases return false and still leave nothing behind: no page in the stack matches
  // the one to keep, so all four are closed.
  const Case cases[] = {
      {"the second of four", 1, true, {"b"}},
      {"the top", 3, true, {"d"}},
      {"a page not in the stack", -1, false, {}},
      {"no page", -2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    web_->closeAllHTTPWebView();
    ASSERT_TRUE(openAll({"a", "b", "c", "d"}));
    // This is a copy of the list, taken before the call. It keeps the closed pages alive, so that
    // their superview and delegate can be checked afterwards.
    const auto pages = web_->GetAyWebViews();
    std::shared_ptr<qmxUIWebView> keep;
    if (c.keep >= 0) keep = pages[static_cast<size_t>(c.keep)];
    if (c.keep == -1) keep = platform::View::create<qmxUIWebView>(platform::Rect(0, 0, 10, 10));
    EXPECT_EQ(web_->closeHttpWebViewWithOut(keep), c.result);
    EXPECT_EQ(web_->GetAyWebUrls(), keys(c.left));
    for (const auto& page : pages) {
      // In the cases that return false no page counts as kept, so each of the four must have lost
      // both its superview and its delegate.
      const bool kept = page == keep && c.result;
      EXPECT_EQ(page->superview() != nullptr, kept);
      EXPECT_EQ(page->delegate() != nullptr, kept) << "a closed page no longer reaches the container";
    }
  }
  web_->closeAllHTTPWebView();
  EXPECT_FALSE(web_->closeHttpWebViewWithOut(nullptr)) << "an empty stack";
}

TEST_F(qmxHTTPWebViewPathsTest, RefreshReloadsOnePageOrEveryPageFromItsKey) {
  cachePages({"a", "b", "c"});
  ASSERT_TRUE(open(key("a") + "?x=1", "x=1"));
  ASSERT_TRUE(openAll({"b", "c"}));
  const auto pages = web_->GetAyWebViews();
  // Has to be repeated before each refresh, since a page that was reloaded has lost its mark and
  // would otherwise count as reloaded again at once.
  const auto markAll = [&] {
    for (const auto& page : pages) eval(page, "window.mark = 'old'");
  };
  // Three signs are needed together: loading has ended, the old mark is gone, and the new document
  // has a title. The mark alone could already be missing while the new document is still empty.
  const auto reloaded = [&](size_t i) {
    return !pages[i]->isLoading() && eval(pages[i], "window.mark") != "old" && eval(pages[i], "document.title") != "";
  };

  markAll();
  web_->RefreshWebView(7);  // outside the stack: the bottom page
  ASSERT_TRUE(serveUntil([&] { return reloaded(0); }));
  // The marks on b and c must survive, which shows that an index outside the stack reloads the
  // bottom page alone and does not act like -1.
  EXPECT_EQ(eval(pages[1], "window.mark"), "old");
  EXPECT_EQ(eval(pages[2], "window.mark"), "old");
  EXPECT_EQ(pages[0]->page().url().find("x=1"), std::string::npos) << "reloaded from its key, without the query";
  EXPECT_NE(pages[0]->page().url().find("QMXREQUESTCRC="), std::string::npos) << "and signed again";

  markAll();
  // -1 stands for the whole stack, so all three pages must lose their marks. The call with 1
  // further down reloads just the middle page.
  web_->RefreshWebView(-1);
  ASSERT_TRUE(serveUntil([&] { return reloaded(0) && reloaded(1) && reloaded(2); }));

  markAll();
  web_->RefreshWebView(1);
  ASSERT_TRUE(serveUntil([&] { return reloaded(1); }));
  EXPECT_EQ(eval(pages[0], "window.mark"), "old");
  EXPECT_EQ(eval(pages[2], "window.mark"), "old");
}

TEST_F(qmxHTTPWebViewPathsTest, GoingBackFollowsThePagesAndTheDelegatesRoot) {
  cachePages({"a", "b"});
  struct Case {
    const char* why;
    int pages;
    std::optional<bool> isRoot;
    bool newViews;
    bool canReturn;
  };
  // With one page the delegate's answer decides, and no answer counts as not being the root. With
  // two pages in stack mode going back is possible whatever the delegate says, and in single-view
  // mode it is not possible even with two pages present.
  const Case cases[] = {
      {"no page", 0, std::nullopt, true, false},
      {"one page, root not answered", 1, std::nullopt, true, true},
      {"one page that is the root", 1, true, true, false},
      {"one page that is not the root", 1, false, true, true},
      {"two pages over the root", 2, true, true, true},
      {"two pages in single-view mode", 2, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    web_->closeAllHTTPWebView();
    // The pages must be opened in stack mode, or the second would load into the first one's view.
    // The mode of the case is set only afterwards, for the question itself.
    web_->setBnewviews(true);
    if (c.pages > 0) {
      ASSERT_TRUE(openAll({"a"}));
    }
    if (c.pages > 1) {
      ASSERT_TRUE(openAll({"b"}));
    }
    web_->setBnewviews(c.newViews);
    delegate_->isRoot = c.isRoot;
    const int asksBefore = delegate_->rootAsks;
    EXPECT_EQ(web_->canReturnBack(), c.canReturn);
    EXPECT_EQ(static_cast<size_t>(c.pages), web_->GetAyWebViews().size()) << "asking changes nothing";
    // With any page present, each canReturnBack call asks the delegate exactly once, even where
    // two pages or single-view mode settle the result. For an empty stack the count is left
    // unchecked.
    if (c.pages > 0) {
      EXPECT_EQ(delegate_->rootAsks, asksBefore + 1);
    }
  }

  // One page that is the root: back answers NO and the page stays.
  web_->setBnewviews(true);
  web_->closeAllHTTPWebView();
  ASSERT_TRUE(openAll({"a"}));
  delegate_->isRoot = true;
  EXPECT_FALSE(web_->OnReturnBack());
  EXPECT_EQ(web_->GetAyWebUrls(), keys({"a"}));

  // Without the delegate's answer the one page is popped but left visible.
  delegate_->isRoot.reset();
  // Taken before going back, because the stack no longer holds the page afterwards. OnReturnBack
  // returns false here as it did for the root page, so only the stack shows that this time the
  // page was popped.
  auto last = top();
  EXPECT_FALSE(web_->OnReturnBack());
  EXPECT_TRUE(web_->GetAyWebViews().empty());
  EXPECT_EQ(last->superview(), web_) << "the last page of a container that is not the root stays in place";
  EXPECT_FALSE(last->isHidden());
}

TEST_F(qmxHTTPWebViewPathsTest, ConfirmationOkRunsTheFollowUpChainAndCancelEndsIt) {
  cachePage("/web/ask.htm", page("Ask", "<a id='ask' href='http://action:3413/?title=T&&content=Pay%2010'>a</a>"
                                        "<a id='empty' href='http://action:3413/?title=T&&content='>e</a>"));
  ASSERT_TRUE(open(local("/web/ask.htm"), "ask.htm"));
  const std::string shown = top()->page().url();
  // A dismissed box may still be in the list from the round before, so the list not being empty is
  // not enough: the newest box must also be open.
  const auto boxShown = [] { return !g_ayMessageBox.empty() && !g_ayMessageBox.back()->bDismiss(); };

  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    delegate_->offered.clear();
    // The container settles this command without offering the link, so the box appearing is the
    // only sign that the tap was handled.
    tap("ask", boxShown);
    auto box = g_ayMessageBox.back();
    // The link carries content=Pay%2010 and the box shows "Pay 10", so the parameter is decoded
    // before it is displayed.
    EXPECT_EQ(box->m_nsContent(), "Pay 10");
    EXPECT_EQ(box->m_nsTitle(), "T");
    EXPECT_EQ(box->m_nType(), 3);
    EXPECT_TRUE(delegate_->offered.empty()) << "the command is the container's: " << delegate_->offered.size();
    box->OnButtonClick(ok ? box->buttonOK() : box->buttonCancel());
    EXPECT_TRUE(box->bDismiss());
    // Checked straight after the click, without serving the queue: OK offers the follow-up link to
    // the delegate, and Cancel offers nothing.
    EXPECT_EQ(offeredContains("http://action:3413/?"), ok);
    // The condition never holds, so the queue is served for the full short time. A load that must
    // not happen gets its chance to show before the URL is compared.
    serveUntil([] { return false; }, 0, 0.1);
    EXPECT_EQ(top()->page().url(), shown) << "the follow-up is refused by the final handler";
    EXPECT_EQ(web_->GetAyWebViews().size(), 1u);
  }

  // Without content nothing is shown; the link goes on to the delegate like any other.
  delegate_->offered.clear();
  tap("empty", [&] { return !delegate_->offered.empty(); });
  EXPECT_TRUE(g_ayMessageBox.empty() || g_ayMessageBox.back()->bDismiss());
  EXPECT_TRUE(offeredContains("http://action:3413/?title=T&&content="));
}

TEST_F(qmxHTTPWebViewPathsTest, TheSeparatorSettingSplitsCommandParameters) {
  // Replaces the usual && between parameters. The link's tab1=2|tab3=a%20b must then split at the
  // bar into two entries, with %20 decoded to a space, giving "2" and "a b".
  app_.writeStringsTable("qmxapphttp", {{"qmxapp_httpsep", "|"}});
  testsupport::NotificationLog posts(qmxHTTPWebView::kTabBarNotification);
  cachePage("/web/tabs.htm", page("Tabs", "<a id='tab' href='http://action:1901/?tab1=2|tab3=a%20b'>t</a>"));
  ASSERT_TRUE(open(local("/web/tabs.htm"), "tabs.htm"));
  // The notification is the sign that the command has run, so the file is read only after it has
  // arrived.
  tap("tab", [&] { return posts.objects().size() == 1; });
  const auto file =
      platform::PropertyList::dictionaryFromFile(qmxHttpPrivate::qmxHttpfilepath(qmxHTTPWebView::kTabStatusFile));
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, (platform::Dictionary{{"tab1", platform::Value("2")}, {"tab3", platform::Value("a b")}}));
}

// The tab command carries a further address in its url parameter. That address is offered to the
// delegate in both rounds; an answer ends the matter there, while no answer lets the container
// open it as a page of its own.
TEST_F(qmxHTTPWebViewPathsTest, ADelegateThatDecidesTheFollowUpLinkStopsTheChain) {
  testsupport::NotificationLog posts(qmxHTTPWebView::kTabBarNotification);
  cachePages({"next"});
  const std::string next = key("next");
  cachePage("/web/tabs.htm", page("Tabs", "<a id='tab' href='http://action:1901/?tab1=1&&url=" + next + "'>t</a>"));
  for (const bool decides : {true, false}) {
    SCOPED_TRACE(decides ? "the delegate answers 10" : "the delegate does not answer");
    web_->closeAllHTTPWebView();
    delegate_->answerFor = decides ? std::optional<std::string>(next) : std::nullopt;
    delegate_->offered.clear();
    ASSERT_TRUE(open(local("/web/tabs.htm"), "tabs.htm"));
    // The log lives across both rounds, so the tap waits for one notification more than there were
    // before instead of a fixed number.
    const size_t postsBefore = posts.objects().size();
    tap("tab", [&] { return posts.objects().size() > postsBefore; });
    EXPECT_TRUE(offeredContains(next));
    if (decides) {
      // Serves the queue for a short while with a condition that is never met, so that a page
      // opened late would still be noticed in the key list.
      serveUntil([] { return false; }, 0, 0.1);
      EXPECT_EQ(web_->GetAyWebUrls(), keys({"tabs"})) << "the final handler did not open the URL";
    } else {
      ASSERT_TRUE(serveUntil([&] { return shows("next.htm"); }));
      EXPECT_EQ(web_->GetAyWebUrls(), keys({"tabs", "next"})) << "opened, signed, as a new page";
    }
  }
}

// A link to a fragment must stay in the same view and leave the stack at one page, yet it makes a
// history entry. Going back over that entry has to run the script set through setStrJsGoBack.
TEST_F(qmxHTTPWebViewPathsTest, AJumpInsideThePageLoadsInPlaceAndBackArmsTheBackScript) {
  cachePage("/web/long.htm", page("Long", "<a id='jump' href='#part'>j</a><p id='part'>part</p>"));
  ASSERT_TRUE(open(local("/web/long.htm"), "long.htm"));
  auto only = top();
  tap("jump", [&] { return shows("#part"); });
  EXPECT_EQ(top(), only) << "in place, not a new page";
  EXPECT_EQ(web_->GetAyWebViews().size(), 1u);

  web_->setStrJsGoBack("document.title = 'back script ran'");
  ASSERT_TRUE(only->canGoBack());
  // This goes back in the page's own history, not through the container's OnReturnBack. The URL is
  // awaited first and the script's title after it, as the two need not change in the same turn.
  only->goBack();
  ASSERT_TRUE(serveUntil([&] { return !shows("#part") && shows("long.htm"); }));
  ASSERT_TRUE(serveUntil([&] { return web_->getWebTitle() == "back script ran"; }));
}

TEST_F(qmxHTTPWebViewPathsTest, FontSizeScriptsAreKeptInTheFontSizeFile) {
  cachePages({"a"});
  ASSERT_TRUE(openAll({"a"}));
  const std::string path = qmxHttpPrivate::qmxHttpfilepath(qmxHTTPWebView::kFontSizeFile);
  // %25 decodes to a percent sign, so the two copies can be told apart: the file must hold 120%25
  // as given, and the page's title must read 120%.
  const std::string first = "document.title='120%25';document.body.style.webkitTextSizeAdjust='120%25'";
  web_->qmxStringByEvaluatingJavaScriptFromString(first);
  EXPECT_EQ(platform::FileUtil::readTextFile(path, 4096).value_or(""), first) << "the script as given, not decoded";
  EXPECT_EQ(eval("document.title"), "120%") << "the page ran it decoded";

  web_->qmxStringByEvaluatingJavaScriptFromString("document.title='other'");
  EXPECT_EQ(platform::FileUtil::readTextFile(path, 4096).value_or(""), first) << "other scripts leave it";
  // All this script shares with the first is the webkitTextSizeAdjust assignment, and that is
  // enough for it to be stored. The script above, which sets just a title, is not. Switching
  // decoding off does not stop the storing either.
  const std::string second = "document.body.style.webkitTextSizeAdjust='90%25'";
  web_->qmxStringByEvaluatingJavaScriptFromString(second, false);
  EXPECT_EQ(platform::FileUtil::readTextFile(path, 4096).value_or(""), second) << "replaced as a whole";
}

TEST_F(qmxHTTPWebViewPathsTest, PagesSeeTheProductTokenOnceInFrontOfTheUserAgent) {
  cachePages({"a"});
  // The set-up is run once more and a second container is made, since either could add the token
  // again. The search from position 1 skips the copy at the front and would find another.
  qmxHTTPWebView::initialize();
  auto again = platform::View::create<qmxHTTPWebView>(platform::Rect(0, 0, 10, 10));
  const std::string agent = platform::WebPage::defaultUserAgent();
  const std::string token = std::string(qmxHTTPWebView::kUserAgentToken) + " ";
  EXPECT_EQ(agent.find(token), 0u) << agent;
  EXPECT_EQ(agent.find(token, 1), std::string::npos) << "once, however many containers: " << agent;
  ASSERT_TRUE(openAll({"a"}));
  EXPECT_EQ(eval("navigator.userAgent"), agent);
}

TEST_F(qmxHTTPWebViewPathsTest, FrameChangesCarryTheBounceSettingToEveryPage) {
  cachePages({"a", "b"});
  ASSERT_TRUE(openAll({"a", "b"}));
  for (const auto& page : web_->GetAyWebViews()) EXPECT_FALSE(page->scrollView()->bounces());
  // The setting is made before the frame change, and the pages are looked at after both, because
  // it is the frame change that has to hand it on.
  web_->setBounces(true);
  // Page frames are relative to the container, so its offset of 20 does not reach them: each page
  // gets origin 0,0 and the full 300 by 400, and the bar the same width with a height of 4.
  web_->setFrame(platform::Rect(0, 20, 300, 400));
  for (const auto& page : web_->GetAyWebViews()) {
    EXPECT_TRUE(page->scrollView()->bounces());
    EXPECT_EQ(page->frame(), platform::Rect(0, 0, 300, 400));
  }
  ASSERT_TRUE(web_->progressBar());
  EXPECT_EQ(web_->progressBar()->frame(), platform::Rect(0, 0, 300, 4));
  web_->setBounces(false);
  web_->setFrame(platform::Rect(0, 0, 320, 500));
  for (const auto& page : web_->GetAyWebViews()) EXPECT_FALSE(page->scrollView()->bounces());
}

TEST_F(qmxHTTPWebViewPathsTest, ScrollingToTheTopTellsTheScrollViewsDelegate) {
  web_->scrollToTop();  // no page: nothing to do
  // The content has to be taller than the view, so that an offset of 200 is a real scrolled
  // position to return from.
  cachePage("/web/tall.htm", page("Tall", "<div style='height:3000px'>x</div>"));
  ASSERT_TRUE(open(local("/web/tall.htm"), "tall.htm"));
  auto scroll = top()->scrollView();
  auto recorder = std::make_shared<ScrollRecorder>();
  scroll->setDelegate(recorder);
  scroll->setContentOffset({0, 200});
  web_->scrollToTop();
  EXPECT_EQ(scroll->contentOffset(), (platform::Point{0, 0}));
  EXPECT_EQ(recorder->toTop, 1);
}

TEST_F(qmxHTTPWebViewPathsTest, ReturningToTheRootSendsTheTitleAlsoWhenNoPageIsLeft) {
  cachePages({"a", "b", "c"});
  ASSERT_TRUE(openAll({"a", "b", "c"}));
  // The same script tells the two calls apart. The call with false goes down to page a and sends
  // its plain title; returnRootWebView, already at the root, runs the script and sends "root
  // again".
  web_->setStrJsGoBack("document.title = 'root again'");
  web_->returnRootWebViewEx(false);
  EXPECT_EQ(web_->GetAyWebUrls(), keys({"a"}));
  EXPECT_EQ(delegate_->titles.back(), "a") << "without the back script";
  web_->returnRootWebView();
  EXPECT_EQ(delegate_->titles.back(), "root again");

  web_->closeAllHTTPWebView();
  // Counted after the stack was closed, so titles sent by the closing itself are left out and the
  // single empty title must come from the return to the root.
  const size_t before = delegate_->titles.size();
  web_->returnRootWebViewEx(true);
  ASSERT_EQ(delegate_->titles.size(), before + 1) << "the host learns the title is gone";
  EXPECT_EQ(delegate_->titles.back(), "");
}

TEST_F(qmxHTTPWebViewPathsTest, PreflightRedirectsAreFollowedAndTracedAtTheDebugBit) {
  testsupport::TempFolder certFolder;
  const auto certs = brokersim::FileService::makeTestCertificates(certFolder.path());
  // The certificates are made with the openssl command; without it the test is skipped, not
  // failed.
  if (!certs) GTEST_SKIP() << "the openssl command is missing";
  brokersim::FileService::Config config;
  config.certificateFile = certs->certificateFile;
  config.privateKeyFile = certs->privateKeyFile;
  auto secure = brokersim::FileService::start(config);
  ASSERT_TRUE(secure);
  LoopbackHttpServer landing([](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Response response;
    response.headers = {{"Content-Type", "text/html"}};
    response.body = "<title>landed</title>";
    return response;
  });
  // The redirect is registered without the /download prefix that the requested address carries.
  // Its target has a query, so the trace can be checked for leaving that out.
  secure->setRedirect("/secure.htm.d", landing.url("/landing.htm?token=abc"));
  const std::string secureUrl = secure->origin() + "/download/secure.htm.d";

  const int32_t savedLevel = g_qmxLogLevel.load();
  for (const bool traced : {true, false}) {
    SCOPED_TRACE(traced ? "debug bit set" : "debug bit clear");
    g_qmxLogLevel = traced ? 8 : 0;
    // Set again in each round, because the round's clean-up takes the extra CA away.
    ASSERT_TRUE(platform::HttpClient::setExtraCAFile(certs->caFile));
    // Each round gets a container and a delegate of its own, so what the first round left in
    // isAuthed or `offered` cannot end the second one's wait early.
    auto web = platform::View::create<qmxHTTPWebView>(platform::Rect(0, 0, 320, 500));
    window_->addSubview(web);
    auto watcher = std::make_shared<PathsDelegate>();
    web->setQmxDelegate(watcher);
    const size_t before = landing.requests().size();
    testing::internal::CaptureStderr();
    web->setWebURL(secureUrl);
    // The result is only stored here. An ASSERT at this point could leave the test with stderr
    // still captured and the container still in the window, so it is checked after both are put
    // right.
    const bool authed = serveUntil([&] { return web->isAuthed() && !watcher->offered.empty(); }, 0, 30);
    const std::string console = testing::internal::GetCapturedStderr();
    // Trusted, the page itself now loads; the extra CA goes away while that may be under way.
    ASSERT_TRUE(platform::HttpClient::setExtraCAFile(""));
    ASSERT_TRUE(serveUntil([&] { return web->getCurWebView() && !web->getCurWebView()->isLoading(); }, 0, 30));
    web->closeAllHTTPWebView();
    web->removeFromSuperview();
    ASSERT_TRUE(authed);
    ASSERT_GT(landing.requests().size(), before) << "the redirect was followed";
    // The traced address ends in ?... in place of the query: the redirect to
    // /landing.htm?token=abc is logged as /landing.htm?... and only while the debug bit is set.
    const std::string line = "GET " + landing.url("/landing.htm") + "?...";
    EXPECT_EQ(console.find(line) != std::string::npos, traced) << console;
    EXPECT_EQ(console.find("token=abc"), std::string::npos) << "the query is not traced";
  }
  g_qmxLogLevel = savedLevel;
}

}  // namespace
