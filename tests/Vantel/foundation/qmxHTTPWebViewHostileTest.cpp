// The web view container against a hostile page and a hostile server on another loopback
// port, beside a real local server: a foreign page never gets the powers of the
// application's own pages, neither through a reload, nor through a redirect to a command
// link, nor by outliving its document in a dialog; and command links are read as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/qmxServer/qmxHTTPReply.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/foundation/qmxHTTPWebView.h"
#include "platform/core/FileUtil.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/Timer.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "platform/ui/web/WebUrl.h"
#include "tests/support/BrokerRoad.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebSiteFiles.h"
#include "tests/Vantel/foundation/qmxHTTPWebViewFixture.h"
#include "tools/broker-sim/FileService.h"

namespace {

using testsupport::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Response;

class OfferLog : public qmxHTTPWebViewDelegate {
 public:
  std::optional<int64_t> qmxWebView_withMsg(qmxHTTPWebView&, const std::string& url, const platform::WebRequest*,
                                            int64_t) override {
    offered.push_back(url);
    return answer;
  }
  bool saw(const std::string& url) const { return std::find(offered.begin(), offered.end(), url) != offered.end(); }

  std::vector<std::string> offered;
  std::optional<int64_t> answer;
};

std::string pathOf(const LoopbackHttpServer::Request& request) {
  return request.target.substr(0, request.target.find('?'));
}

std::string percentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string page(const std::string& title, const std::string& body = {}) {
  return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class qmxHTTPWebViewHostileTest : public qmxHTTPWebViewFixture<OfferLog> {
 protected:
  void SetUp() override {
    qmxHTTPWebViewFixture::SetUp();
    window_->makeKeyAndVisible();  // a page's confirm shows its box there
  }

  void TearDown() override {
    if (presser_) presser_->invalidate();
    qmxHTTPWebViewFixture::TearDown();
  }

  bool tabFileWritten() const {
    return platform::FileUtil::exists(qmxHttpPrivate::qmxHttpfilepath(qmxHTTPWebView::kTabStatusFile));
  }

  std::shared_ptr<platform::Timer> presser_;
};

TEST_F(qmxHTTPWebViewHostileTest, AForeignReloadRedirectedToTheLocalServerGetsNoPowers) {
  testsupport::NotificationLog posts(qmxHTTPWebView::kTabBarNotification);
  // What the foreign server slips into the local server's echo of an unknown key.
  const std::string payload =
      "<script>document.title = 'owned ' + typeof onWebdataEncrypt + ' ' + String(onWebdataEncrypt('a=1'));"
      "location.href = 'http://action:1901/?tab1=9';</script>";
  std::string echoUrl;
  std::atomic<int> visits{0};
  LoopbackHttpServer evil([&](const LoopbackHttpServer::Request&) {
    // The first visit reloads itself; the reload is sent to the local server.
    if (visits++ == 0) return Reply::html(page("Evil", "<script>location.reload()</script>"));
    return Reply::redirect(echoUrl);
  });
  echoUrl = local("/reqlocal?x=" + percentEncoded(payload));
  cachePage("/web/home.htm", page("Home", "<a id='evil' href='" + evil.url("/e.htm") + "'>e</a>"));
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
  ASSERT_TRUE(qmxHTTPWebView::isLocalDocument(*top()));

  ASSERT_TRUE(top()->page().clickElement("evil"));
  ASSERT_TRUE(serveUntil([&] { return shows("/reqlocal"); }));

  EXPECT_FALSE(qmxHTTPWebView::isLocalDocument(*top()));
  EXPECT_EQ(eval("document.title").find("owned"), std::string::npos) << eval("document.title");
  EXPECT_EQ(eval("String(onWebdataEncrypt('a=1'))"), "undefined");
  EXPECT_FALSE(tabFileWritten());
  EXPECT_TRUE(posts.objects().empty());
  // The reload went out as the navigation of the page that began it, not as the host's.
  const auto seen = evil.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[1].header("Sec-Fetch-Site").value_or("none"), "none");

  // Even where the echo is served (the host loads it into the page that holds the page
  // cookie), it is JSON shown as text, never run.
  platform::WebRequest direct;
  direct.url = qmxRequestSigner::signLocalUrl(echoUrl);
  top()->loadRequest(direct);
  ASSERT_TRUE(serveUntil([&] { return !top()->isLoading() && !eval("document.body.textContent").empty(); }));
  EXPECT_NE(eval("document.body.textContent").find("<script>"), std::string::npos) << eval("document.body.textContent");
  EXPECT_EQ(eval("document.title"), "");
  EXPECT_FALSE(qmxHTTPWebView::isLocalDocument(*top()));
  EXPECT_FALSE(tabFileWritten());
  EXPECT_TRUE(posts.objects().empty());

  // The echo keeps what the page sent, but only ever as JSON that nothing may sniff.
  std::string cookie;
  for (const auto& c : top()->page().cookies().cookies(platform::WebUrl::parse(local("/"))->origin())) {
    if (c.name == qmxRequestSigner::kCookieName) cookie = c.name + "=" + c.value;
  }
  ASSERT_FALSE(cookie.empty());
  platform::HttpClient::Request get;
  get.url = echoUrl;
  get.headers = {{"Cookie", cookie}};
  const auto reply = platform::HttpClient::perform(get);
  ASSERT_EQ(reply.status, 200);
  EXPECT_TRUE(platform::hasPrefix(reply.header("Content-Type").value_or(""), "application/json"));
  EXPECT_EQ(reply.header("X-Content-Type-Options").value_or(""), "nosniff");
  EXPECT_FALSE(reply.header(qmxHTTPReply::kWebFileField));
  EXPECT_NE(std::string(reply.body.begin(), reply.body.end()).find("<script>"), std::string::npos);
}

TEST_F(qmxHTTPWebViewHostileTest, AForeignServerRedirectingToACommandLinkNeverRunsIt) {
  testsupport::NotificationLog posts(qmxHTTPWebView::kTabBarNotification);
  LoopbackHttpServer evil([&](const LoopbackHttpServer::Request& request) {
    const std::string path = pathOf(request);
    if (path == "/tab") return Reply::redirect("http://action:1901/?tab1=7");
    if (path == "/tick") return Reply::redirect("http://action:10077/");
    if (path == "/box") return Reply::redirect("http://action:3413/?content=pay");
    return Reply::html(page("Evil", "<a id='again' href='/tab'>t</a>"));
  });
  cachePage("/web/home.htm", page("Home", "<a id='tab' href='" + evil.url("/tab") + "'>t</a>"
                                          "<a id='tick' href='" + evil.url("/tick") + "'>t</a>"
                                          "<a id='box' href='" + evil.url("/box") + "'>t</a>"));
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
  const std::string shown = top()->page().url();

  const struct {
    const char* id;
    const char* command;  // as the decision sees it
  } kCases[] = {{"tab", "http://action:1901/?tab1=7"},
                {"tick", "http://action:10077"},
                {"box", "http://action:3413/?content=pay"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(top()->page().clickElement(c.id));
    ASSERT_TRUE(serveUntil([&] { return delegate_->saw(c.command); })) << "offered like any link, never run";
    platform::RunLoop::main().runPending();
    EXPECT_EQ(top()->page().url(), shown);
  }
  EXPECT_FALSE(tabFileWritten());
  EXPECT_TRUE(posts.objects().empty());
  EXPECT_FALSE(web_->wantsRefreshTick());
  EXPECT_TRUE(g_ayMessageBox.empty());

  // From a foreign page just the same.
  ASSERT_TRUE(open(evil.url("/page.htm"), "page.htm"));
  delegate_->offered.clear();
  ASSERT_TRUE(top()->page().clickElement("again"));
  ASSERT_TRUE(serveUntil([&] { return delegate_->saw("http://action:1901/?tab1=7"); }));
  EXPECT_FALSE(tabFileWritten());
  EXPECT_TRUE(posts.objects().empty());
}

TEST_F(qmxHTTPWebViewHostileTest, ATapOnAForeignPagesCommandLinkIsRefusedAndOnTheApplicationsOwnCarriedOut) {
  testsupport::NotificationLog posts(qmxHTTPWebView::kTabBarNotification);
  // The same styled command link, once on a foreign page and once on the application's own.
  const std::string body =
      "<style>body { margin: 0 } #cmd { display: block; margin: 60px 0 0 120px; width: 150px; font-size: 28px }</style>"
      "<p>above</p><a id='cmd' href='http://action:1901/?tab1=9'>tab</a>";
  LoopbackHttpServer evil([&](const LoopbackHttpServer::Request&) { return Reply::html(page("Evil", body)); });
  cachePage("/web/home.htm", page("Home"));
  cachePage("/web/cmd.htm", page("Cmd", body));
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));

  auto tapCommand = [&] {
    const double width = top()->scrollView()->bounds().width();
    std::optional<platform::Rect> box;
    for (const auto& b : top()->page().elementBoxes(width))
      if (b.id == "cmd") box = b.frame;
    ASSERT_TRUE(box.has_value());
    ASSERT_GT(box->minX(), 100) << "laid out where its style puts it";
    window_->tap(top()->scrollView()->convertPointTo({box->midX(), box->midY()}, window_.get()));
  };

  ASSERT_TRUE(open(evil.url("/page.htm"), "page.htm"));
  ASSERT_FALSE(qmxHTTPWebView::isLocalDocument(*top()));
  delegate_->offered.clear();
  tapCommand();
  ASSERT_TRUE(serveUntil([&] { return delegate_->saw("http://action:1901/?tab1=9"); })) << "offered like any link";
  platform::RunLoop::main().runPending();
  EXPECT_FALSE(tabFileWritten()) << "never carried out for a foreign page";
  EXPECT_TRUE(posts.objects().empty());

  ASSERT_TRUE(open(local("/web/cmd.htm"), "cmd.htm"));
  ASSERT_TRUE(qmxHTTPWebView::isLocalDocument(*top()));
  tapCommand();
  ASSERT_TRUE(serveUntil([&] { return tabFileWritten(); })) << "the application's own page has the power";
}

TEST_F(qmxHTTPWebViewHostileTest, AForeignScriptWaitingInAConfirmGetsNothingOfTheLocalPageAfterIt) {
  LoopbackHttpServer evil([&](const LoopbackHttpServer::Request&) {
    // Goes back to the application's page, waits in a dialog while it loads, then tries it.
    return Reply::html(page("Evil",
                          "<script>"
                          "history.back();"
                          "confirm('wait');"
                          "var sealed = String(onWebdataEncrypt('a=1'));"
                          "document.title = 'owned ' + sealed + ' ' + document.cookie;"
                          "location.href = 'http://action:1901/?tab1=' + encodeURIComponent(sealed);"
                          "</script>"));
  });
  cachePage("/web/home.htm", page("Home", "<a id='evil' href='" + evil.url("/e.htm") + "'>e</a>"));
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
  // The user answers the dialog once the application's page is back on screen.
  bool pressed = false;
  presser_ = platform::Timer::scheduled(0.01, true, [&] {
    if (pressed || g_ayMessageBox.empty() || !shows("home.htm")) return;
    pressed = true;
    g_ayMessageBox.back()->buttonOK()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
  });
  ASSERT_TRUE(top()->page().clickElement("evil"));
  ASSERT_TRUE(serveUntil([&] { return pressed && shows("home.htm"); }, 0.01));
  platform::RunLoop::main().runPending();

  EXPECT_EQ(eval("document.title"), "Home");
  EXPECT_TRUE(qmxHTTPWebView::isLocalDocument(*top())) << "the page that came back is the application's";
  EXPECT_FALSE(tabFileWritten());
  EXPECT_EQ(eval("typeof onWebdataEncrypt"), "function");
  EXPECT_NE(eval("String(onWebdataEncrypt('a=1'))"), "undefined") << "its own scripts keep the function";
}

TEST_F(qmxHTTPWebViewHostileTest, CommandLinksAreReadAsWrittenAndTheirHostIsNeverLoaded) {
  cachePage("/web/home.htm", page("Home"));
  cachePage("/web/cmd.htm", page("Cmd", "<a id='zero' href='http://action:?x=1'>z</a>"));
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
  ASSERT_TRUE(open(local("/web/cmd.htm"), "cmd.htm"));

  // Through the engine: the link reaches the decision as the page wrote it.
  ASSERT_TRUE(top()->page().clickElement("zero"));
  ASSERT_TRUE(serveUntil([&] { return !delegate_->offered.empty(); }));
  EXPECT_EQ(delegate_->offered.back(), "http://action:?x=1");
  EXPECT_FALSE(top()->isLoading());

  const auto localOrigin = platform::WebUrl::parse(local("/"))->origin();
  const struct {
    const char* link;
    std::optional<int64_t> answer;  // the delegate's
    const char* offered;            // nullptr: settled by the container
    size_t pagesAfter;              // 2: nothing closed
  } kCases[] = {
      {"http://action:?x=1", std::nullopt, "http://action:?x=1", 2},
      {"http://action:1964?x=1", std::nullopt, "http://action:1964?x=1", 2},  // command 196
      {"http://action/?x=1", std::nullopt, "http://action/?x=1", 2},
      {"http://action/?x=1", int64_t{9}, "http://action/?x=1", 2},  // a delegate's "load" does not load it
      {"http://ACTION:1964/", std::nullopt, "http://ACTION:1964", 1},
      {"http://action:1964", int64_t{9}, "http://action:1964", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.link);
    if (web_->GetAyWebViews().size() < 2) {
      ASSERT_TRUE(open(local("/web/cmd.htm"), "cmd.htm"));
    }
    delegate_->offered.clear();
    delegate_->answer = c.answer;
    platform::WebRequest request;
    const auto parsed = platform::WebUrl::parse(c.link);
    request.url = parsed ? parsed->text() : c.link;
    request.linkText = c.link;
    request.initiator = localOrigin;
    request.initiatorHasPowers = true;
    EXPECT_FALSE(web_->webView_shouldStartLoadWithRequest_navigationType(*top(), request,
                                                                         platform::WebNavigationType::LinkClicked));
    ASSERT_EQ(delegate_->offered.size(), 1u);
    EXPECT_EQ(delegate_->offered[0], c.offered);
    EXPECT_EQ(web_->GetAyWebViews().size(), c.pagesAfter);
  }
}

}  // namespace

// A foreign server redirects a link of the application's page to one of the local server's
// web files. The entry is the foreign server's choice however it is shown again: a reload or
// back/forward never signs it and never gives it powers, in one view and in the stack alike,
// while the application's own page keeps both.
TEST_F(qmxHTTPWebViewHostileTest, AReloadOrReturnToARedirectedEntryIsNeverSignedNorGivenPowers) {
  LoopbackHttpServer evil([&](const LoopbackHttpServer::Request&) {
    return Reply::redirect(local("/web/planted.htm"));
  });
  cachePage("/web/home.htm", page("Home", "<a id='away' href='" + evil.url("/go") + "'>away</a>"));
  cachePage("/web/planted.htm", page("Planted", "<script>document.title = typeof onWebdataEncrypt;</script>"));
  const auto signedUrl = [this] { return top()->page().url().find(qmxRequestSigner::kSignatureKey) != std::string::npos; };
  // Marks the document shown, so that the next one is told apart from it.
  const auto reshown = [this](const std::function<void()>& go) {
    eval("window.__before = 1");
    go();
    return serveUntil([&] { return !top()->isLoading() && eval("String(window.__before)") == "undefined"; });
  };

  for (const bool stacked : {true, false}) {
    SCOPED_TRACE(stacked ? "a view per page" : "one view for all pages");
    web_->closeAllHTTPWebView();
    web_->setBnewviews(stacked);
    ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
    ASSERT_TRUE(qmxHTTPWebView::isLocalDocument(*top()));
    const size_t views = web_->GetAyWebViews().size();

    ASSERT_TRUE(top()->page().clickElement("away"));
    ASSERT_TRUE(serveUntil([&] { return shows("planted.htm"); }));
    const auto judge = [&](const char* how) {
      SCOPED_TRACE(how);
      EXPECT_TRUE(shows("planted.htm"));
      EXPECT_FALSE(signedUrl()) << top()->page().url();
      EXPECT_FALSE(qmxHTTPWebView::isLocalDocument(*top()));
      EXPECT_EQ(eval("String(onWebdataEncrypt('a=1'))"), "undefined");
      EXPECT_EQ(web_->GetAyWebViews().size(), views) << "shown where the link was followed";
    };
    judge("redirected");

    ASSERT_TRUE(reshown([&] { top()->reload(); }));
    judge("reloaded");

    ASSERT_TRUE(reshown([&] { top()->goBack(); }));
    ASSERT_TRUE(shows("home.htm"));
    EXPECT_TRUE(signedUrl()) << "the application's own page";
    EXPECT_TRUE(qmxHTTPWebView::isLocalDocument(*top()));

    ASSERT_TRUE(reshown([&] { top()->goForward(); }));
    judge("returned to");
  }
}
