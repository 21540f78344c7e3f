// The web view container against real local servers on loopback: page stack and keys,
// signed local pages, the URL commands and where they are honoured, the encrypt function,
// the progress bar, the pre-flight connection, the refresh tick and the back script.
#include "Vantel/foundation/qmxHTTPWebView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxWebDataEnvelope.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Window.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebUrl.h"
#include "tests/support/BrokerRoad.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebSiteFiles.h"
#include "tests/Vantel/foundation/qmxHTTPWebViewFixture.h"
#include "tools/broker-sim/BrokerServer.h"
#include "tools/broker-sim/FileService.h"

namespace {

using testsupport::LoopbackHttpServer;

// Stands in for the host and writes down titles, offered links and load results. One `answer`
// serves for every link; left empty, it lets the container's own handling of the link take its
// course, which is what these tests observe.
class RecordingDelegate : public qmxHTTPWebViewDelegate {
 public:
  void qmxWebView_withTitle(qmxHTTPWebView&, const std::string& title) override { titles.push_back(title); }
  void qmxWebViewDidFinishLoad_fail(qmxHTTPWebView&, bool fail) override { (fail ? failures : finishes)++; }
  std::optional<int64_t> qmxWebView_withMsg(qmxHTTPWebView&, const std::string& url, const platform::WebRequest*,
                                            int64_t) override {
    offered.push_back(url);
    return answer;
  }

  std::vector<std::string> titles;
  std::vector<std::string> offered;
  int finishes = 0;
  int failures = 0;
  std::optional<int64_t> answer;  // nothing: the delegate does not answer
};

class qmxHTTPWebViewTest : public qmxHTTPWebViewFixture<RecordingDelegate> {
 protected:
  bool offeredContains(const std::string& url) const {
    for (const auto& u : delegate_->offered) {
      if (u == url) return true;
    }
    return false;
  }
  // Looks for the container among the channel's observers. The cast gives the container's address
  // as that interface, which is the form the observers are held in; a missing channel counts as
  // not registered.
  bool inQuotesChannel() const {
    auto channel = qmxMoblieStockComm::getInstance(1);
    if (!channel) return false;
    for (const auto& observer : channel->ayObjList()) {
      if (observer.get() == static_cast<qmxSocketDataDelegate*>(web_.get())) return true;
    }
    return false;
  }
  // Follows a link of the top page as a tap does and serves the main queue until the
  // delegate was offered `url` (it sees every navigation the commands do not settle).
  // A command the container decides is offered to nobody: then `settled` says when it ran.
  void tap(const std::string& id, const std::function<bool()>& settled = {}) {
    // Taken before the click, because `offered` is not cleared between taps and only a link added
    // by this one may end the wait.
    const size_t before = delegate_->offered.size();
    ASSERT_TRUE(top()->page().clickElement(id)) << id;
    ASSERT_TRUE(serveUntil(settled ? settled : [&] { return delegate_->offered.size() > before; }));
  }
};

constexpr const char* kPage = "<html><head><title>%T</title></head><body><p id='p'>%T</p></body></html>";

std::string page(const std::string& title, const std::string& body = {}) {
  std::string html = kPage;
  // Replaces the marks one by one until none is left, so the title itself must not contain %T, or
  // the loop would never end. The body is put in afterwards and is not searched for marks.
  for (size_t at; (at = html.find("%T")) != std::string::npos;) html.replace(at, 2, title);
  html.insert(html.find("</body>"), body);
  return html;
}

TEST_F(qmxHTTPWebViewTest, OnlyParsedLocalServerAddressesCountAsLocal) {
  // A second server on the same loopback address, so that one case differs from a local address in
  // nothing but the port.
  LoopbackHttpServer other([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{}; });
  const std::string p = std::to_string(port_);
  const struct {
    std::string url;
    bool local;
  } kCases[] = {
      {"http://127.0.0.1:" + p + "/web/a.htm", true},
      {"http://localhost:" + p + "/web/a.htm?x=1", true},
      {"https://127.0.0.1:" + p + "/", true},
      {"http://127.0.0.1:" + std::to_string(other.port()) + "/web/a.htm", false},
      {"http://127.0.0.1." + std::string("example.com:") + p + "/a.htm", false},
      {"http://example.com/?127.0.0.1:" + p, false},
      {"http://user@example.com:" + p + "/#127.0.0.1:" + p, false},
      {"ftp://127.0.0.1:" + p + "/a", false},
      {"127.0.0.1:" + p + "/a", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(qmxHTTPWebView::isLocalServerUrl(c.url), c.local);
  }
}

TEST_F(qmxHTTPWebViewTest, LocalPagesAreSignedAndKeyedWithoutTheirQuery) {
  cachePage("/web/a.htm", page("A"));
  cachePage("/web/b.htm", page("B"));

  ASSERT_TRUE(open(local("/web/a.htm?x=1"), "x=1"));
  auto first = top();
  const auto url = platform::WebUrl::parse(first->request().url);
  ASSERT_TRUE(url);
  // The signature comes after the page's own query, giving x=1&QMXREQUESTCRC=... in the request,
  // while the key checked below has neither part.
  EXPECT_NE(url->query().find("x=1&QMXREQUESTCRC="), std::string::npos) << url->text();
  EXPECT_TRUE(qmxRequestSigner::isSignedTarget(url->pathAndQuery()));
  EXPECT_EQ(web_->getCurWebViewUrl().value_or(""), local("/web/a.htm"));
  EXPECT_EQ(delegate_->titles.back(), "A");
  EXPECT_EQ(web_->getWebTitle(), "A");

  // The key equals that of the top page, so the new query is loaded into the same view and the
  // stack does not grow.
  ASSERT_TRUE(open(local("/web/a.htm?x=2"), "x=2"));
  EXPECT_EQ(web_->GetAyWebViews().size(), 1u) << "same key, same page";
  EXPECT_EQ(top(), first);

  ASSERT_TRUE(open(local("/web/b.htm"), "b.htm"));
  EXPECT_EQ(web_->GetAyWebViews().size(), 2u);
  // The lookup also finds a page when the address is given without its scheme.
  EXPECT_EQ(web_->webViewWithURL("127.0.0.1:" + std::to_string(port_) + "/web/b.htm"), top());

  // An earlier key opened again: closed and made anew on top.
  ASSERT_TRUE(open(local("/web/a.htm?x=3"), "x=3"));
  // The keys were a, b before. Opening a again takes its old entry out of the bottom and puts a
  // new page on top, so the order becomes b, a and the view is a different object.
  ASSERT_EQ(web_->GetAyWebUrls(), (std::vector<std::string>{local("/web/b.htm"), local("/web/a.htm")}));
  EXPECT_NE(top(), first);
}

TEST_F(qmxHTTPWebViewTest, CommandsOfALocalPageAreCarriedOutAndNeverLoaded) {
  testsupport::NotificationLog posts(qmxHTTPWebView::kTabBarNotification);
  cachePage("/web/home.htm", page("Home"));
  cachePage("/web/cmd.htm", page("Cmd", "<a id='tab' href='http://action:1901/?tab1=2&&tab3=1'>t</a>"
                                        "<a id='tab2' href='http://action:1901/?tab2=5'>t</a>"
                                        "<a id='tel' href='tel:12345'>t</a>"
                                        "<a id='close' href='HTTP://ACTION:1964/'>c</a>"));
  // Home goes underneath first, so that the close command at the end has a page to come back to.
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
  ASSERT_TRUE(open(local("/web/cmd.htm"), "cmd.htm"));
  const std::string shown = top()->page().url();

  // Waits for the notification, because the container settles 1901 itself and the default wait for
  // an offered link would never end.
  tap("tab", [&] { return posts.objects().size() == 1; });
  const auto file = platform::PropertyList::dictionaryFromFile(
      qmxHttpPrivate::qmxHttpfilepath(qmxHTTPWebView::kTabStatusFile));
  ASSERT_TRUE(file);
  // tab1=2&&tab3=1 becomes two entries with text values, while the notification carries the
  // parameter text unsplit.
  EXPECT_EQ(*file, (platform::Dictionary{{"tab1", platform::Value("2")}, {"tab3", platform::Value("1")}}));
  ASSERT_EQ(posts.objects(), std::vector<std::string>{"tab1=2&&tab3=1"});
  EXPECT_FALSE(offeredContains("http://action:1901/?tab1=2&&tab3=1")) << "1901 is decided by the container";
  EXPECT_EQ(top()->page().url(), shown) << "a command is never loaded";

  // This command names tab2 only. The file must then hold tab2 alone, without tab1 and tab3 from
  // the command before.
  tap("tab2", [&] { return posts.objects().size() == 2; });
  EXPECT_EQ(*platform::PropertyList::dictionaryFromFile(
                qmxHttpPrivate::qmxHttpfilepath(qmxHTTPWebView::kTabStatusFile)),
            (platform::Dictionary{{"tab2", platform::Value("5")}}))
      << "the file is replaced as a whole";

  tap("tel");
  EXPECT_TRUE(offeredContains("tel:12345"));
  EXPECT_EQ(top()->page().url(), shown);

  tap("close");
  // The link is written in capitals and still closes the page, so commands are recognised whatever
  // their case. The delegate sees the original spelling, less the final slash.
  EXPECT_TRUE(offeredContains("HTTP://ACTION:1964")) << "seen as written, without the trailing slash";
  ASSERT_EQ(web_->GetAyWebViews().size(), 1u);
  EXPECT_EQ(web_->getWebTitle(), "Home");
}

TEST_F(qmxHTTPWebViewTest, AForeignPageGetsNoCommandNoEnvelopeNoSignatureAndNoAnswers) {
  testsupport::NotificationLog posts(qmxHTTPWebView::kTabBarNotification);
  brokersim::BrokerConfig config;
  config.kind = 2;
  auto trading = brokersim::BrokerServer::start(config);
  ASSERT_TRUE(trading);
  // The trading address leads to a broker that records its requests. If the foreign page's post
  // were passed on, it would turn up there, so the empty list checked later means something.
  QMXServerListDeal::initShareClass()->SetAddressInfo(2, address(*trading));
  cachePage("/web/b.htm", page("B"));
  cachePage("/web/home.htm", page("Home", "<input id='GoBackOnLoad' value='document.title=\"local\"'>"));
  // The page tries each way into the application: a back script, three commands, a local link, and
  // two requests to the local server. Every request ends by replacing "waiting" with either "got"
  // and the text or "failed", so the test can tell when both are over.
  const std::string evilHtml =
      page("Evil",
           "<input id='GoBackOnLoad' value='document.title=\"evil\"'>"
           "<a id='tab' href='http://action:1901/?tab1=9'>t</a>"
           "<a id='tick' href='http://action:10077/'>t</a>"
           "<a id='box' href='http://action:3413/?content=pay&&title=T'>t</a>"
           "<a id='local' href='" + local("/web/b.htm") + "'>l</a>"
           "<div id='xml'>waiting</div><div id='map'>waiting</div><script>"
           "function show(id, p) { p.then(r => r.text()).then(t => { document.getElementById(id).textContent = 'got ' + t; })"
           "  .catch(e => { document.getElementById(id).textContent = 'failed'; }); }"
           "show('xml', fetch('" + local("/reqxml?Action=1004") + "', {method: 'POST', body: 'Code=1', credentials: 'include'}));"
           "show('map', fetch('" + local("/reqreadmap?key=a") + "', {credentials: 'include'}));"
           "</script>");
  LoopbackHttpServer evil([&](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Response response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    response.body = evilHtml;
    return response;
  });
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
  // A check in the other direction: on a local page the function yields an envelope that decrypts
  // back to a=1. The undefined result on the foreign page is therefore a refusal and not a
  // function that does not work.
  EXPECT_EQ(qmxHttpPrivate::qmxDescryptData(eval("onWebdataEncrypt('a=1')")).value_or(""), "a=1")
      << "the application's own page gets the envelope";
  ASSERT_TRUE(open(evil.url("/evil.htm"), "evil.htm"));
  ASSERT_EQ(web_->GetAyWebViews().size(), 2u);
  const std::string evilUrl = top()->page().url();
  EXPECT_EQ(top()->request().url.find("QMXREQUESTCRC"), std::string::npos);

  EXPECT_EQ(eval("typeof onWebdataEncrypt"), "function");
  EXPECT_EQ(eval("String(onWebdataEncrypt('a=1'))"), "undefined");
  // Both requests must have ended one way or the other before their results are compared, as they
  // were started by the page's script and finish in their own time.
  ASSERT_TRUE(serveUntil([&] { return eval("document.getElementById('xml').textContent") != "waiting" &&
                                      eval("document.getElementById('map').textContent") != "waiting"; }));
  EXPECT_EQ(eval("document.getElementById('xml').textContent"), "failed");
  EXPECT_EQ(eval("document.getElementById('map').textContent"), "failed");
  EXPECT_TRUE(trading->requests(1004).empty());

  // Each link reaches the delegate, which gives no answer, and the page must still show its own
  // address afterwards. None of the commands may leave a trace in the tab file, the notifications,
  // the tick or the quotes channel.
  for (const char* id : {"tab", "tick", "box"}) {
    SCOPED_TRACE(id);
    tap(id);
    EXPECT_EQ(top()->page().url(), evilUrl) << "offered, never loaded";
  }
  EXPECT_TRUE(offeredContains("http://action:1901/?tab1=9"));
  EXPECT_TRUE(offeredContains("http://action:3413/?content=pay&&title=T"));
  EXPECT_FALSE(platform::FileUtil::exists(qmxHttpPrivate::qmxHttpfilepath(qmxHTTPWebView::kTabStatusFile)));
  EXPECT_TRUE(posts.objects().empty());
  EXPECT_FALSE(web_->wantsRefreshTick());
  EXPECT_FALSE(inQuotesChannel());

  // A local link in the foreign page is not opened signed through the container.
  ASSERT_TRUE(top()->page().clickElement("local"));
  ASSERT_TRUE(serveUntil([&] { return shows("b.htm"); }));
  // The page is loaded as an ordinary navigation inside the foreign page's view. The stack stays
  // at two, and the request carries no signature.
  EXPECT_EQ(web_->GetAyWebViews().size(), 2u);
  EXPECT_EQ(top()->request().url.find("QMXREQUESTCRC"), std::string::npos);

  // Back from a page that is not the application's: its back script is not taken.
  top()->page().goBack();
  ASSERT_TRUE(serveUntil([&] { return shows("evil.htm"); }));
  ASSERT_TRUE(web_->OnReturnBack());
  // The foreign page offers a back script in its input field. The container keeps its standard
  // call instead, and the title stays "Home", so the field was neither taken over nor run.
  EXPECT_EQ(web_->strJsGoBack(), "GoBackOnLoad();");
  EXPECT_EQ(web_->getWebTitle(), "Home");
}

TEST_F(qmxHTTPWebViewTest, BackScriptOfALocalPageRunsUndecodedInThePageBelow) {
  cachePage("/web/home.htm", page("Home"));
  // The script to run on going back is the value of the field named GoBackOnLoad. It belongs to
  // the page being closed and takes effect in the page below it.
  cachePage("/web/next.htm", page("Next", "<input id='GoBackOnLoad' value='document.title=\"a+b\"'>"));
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
  ASSERT_TRUE(open(local("/web/next.htm"), "next.htm"));

  ASSERT_TRUE(web_->OnReturnBack());
  // The plus sign is the test: URL-decoding would turn a+b into "a b", so the title shows whether
  // the script was decoded.
  EXPECT_EQ(web_->strJsGoBack(), "document.title=\"a+b\"");
  EXPECT_EQ(web_->getWebTitle(), "a+b") << "the container's own scripts are not URL-decoded";
  EXPECT_EQ(delegate_->titles.back(), "a+b");

  // The host's one-argument call decodes.
  web_->qmxStringByEvaluatingJavaScriptFromString("document.title='c+d%21'");
  EXPECT_EQ(web_->getWebTitle(), "c d!");
  web_->qmxStringByEvaluatingJavaScriptFromString("document.title='e+f'", false);
  EXPECT_EQ(web_->getWebTitle(), "e+f");
}

TEST_F(qmxHTTPWebViewTest, ProgressNeverGoesBackIgnoresAnEmptyTotalAndFadesAfterItsEnd) {
  web_->LoadHtmlData("<p>x</p>");
  auto pageView = top();
  auto bar = web_->progressBar();
  ASSERT_TRUE(bar && pageView);
  // The page's own load must be over first, because its progress reports would mix with the ones
  // made by hand below. The restart then puts the bar back to 0.
  serveUntil([&] { return !pageView->isLoading() && delegate_->finishes > 0; });
  bar->restart();
  const int finishesBefore = delegate_->finishes;

  web_->webView_didReceive_totals(*pageView, 0, 0);
  EXPECT_EQ(bar->progress(), 0.0f);
  EXPECT_EQ(delegate_->finishes, finishesBefore) << "a total of 0 is no finished load";

  // 4 of 5 moves the bar to 0.8. The next report, 2 of 4, would be 0.5 and is ignored because it
  // is lower.
  web_->webView_didReceive_totals(*pageView, 4, 5);
  web_->webView_didReceive_totals(*pageView, 2, 4);
  EXPECT_FLOAT_EQ(bar->progress(), 0.8f);
  EXPECT_FALSE(bar->isFadePending());

  // 5 of 5 reaches 1.0, which counts as one finished load and starts the wait before the bar
  // fades.
  web_->webView_didReceive_totals(*pageView, 5, 5);
  EXPECT_FLOAT_EQ(bar->progress(), 1.0f);
  EXPECT_EQ(delegate_->finishes, finishesBefore + 1);
  EXPECT_TRUE(bar->isFadePending());
  // The test moves the clock itself, so no real time passes. At 0.29 the bar is still visible, and
  // at 0.31 in total it is hidden with nothing left pending.
  clock_.advance(0.29);
  EXPECT_FALSE(bar->isHidden());
  clock_.advance(0.02);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(bar->isFadePending());

  bar->restart();
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->progress(), 0.0f);
}

TEST_F(qmxHTTPWebViewTest, ALargePageMovesTheBarWhileItIsBuilt) {
  // Big enough to be built in slices between turns of the loop.
  std::string html;
  while (html.size() < 1'200'000) html += "<div><p>row of a long page</p></div>";
  html += "<p id='last'>end</p>";
  web_->LoadHtmlData(html);
  auto pageView = top();
  auto bar = web_->progressBar();
  ASSERT_TRUE(bar && pageView);
  // What the bar shows while the page is still being built.
  float shownBeforeTheEnd = 0;
  auto shows = pageView->page().onLoadProgress;
  ASSERT_TRUE(shows);
  // Wraps the handler already on the page. That one is called first, so the bar has taken in the
  // new fraction by the time it is read.
  pageView->page().onLoadProgress = [&](double fraction) {
    shows(fraction);
    // Values count only while the page is loading. The final 1.0 would otherwise hide a bar that
    // had not moved before the end, and the upper limit of 0.9 below could not hold.
    if (pageView->isLoading()) shownBeforeTheEnd = std::max(shownBeforeTheEnd, bar->progress());
  };
  ASSERT_TRUE(serveUntil([&] { return !pageView->isLoading() && delegate_->finishes > 0; }));
  // Built whole, read from the document itself: under the sanitizers on a loaded machine the
  // layout of 1.2 MB can use up the page's share of script time, and a script would be refused.
  const platform::WebNode* last = pageView->page().document().elementById("last");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(platform::WebDocument::textContent(*last), "end");
  EXPECT_GT(shownBeforeTheEnd, 0.0f) << "the bar stays still while the page is built";
  EXPECT_LE(shownBeforeTheEnd, 0.9f);
}

TEST_F(qmxHTTPWebViewTest, FailedPreflightReportsALoadFailureAndGrantsNoTrust) {
  // This server speaks plain HTTP, so the secure connection to its port cannot be set up and the
  // pre-flight has to fail.
  LoopbackHttpServer plain([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{}; });
  cachePage("/web/home.htm", page("Home"));
  ASSERT_TRUE(open(local("/web/home.htm"), "home.htm"));
  web_->setWebURL("https://127.0.0.1:" + std::to_string(plain.port()) + "/secure.htm");

  ASSERT_TRUE(serveUntil([&] { return delegate_->failures > 0; }, 0, 60));
  EXPECT_FALSE(web_->isAuthed());
  // The request that was asked for is still kept after the failure, although no trust was granted.
  ASSERT_TRUE(web_->riginRequest());
  EXPECT_EQ(web_->riginRequest()->url.find("https://127.0.0.1:"), 0u);
}

TEST_F(qmxHTTPWebViewTest, RefreshTickReachesTheTopPageOnlyWhileRegisteredAndInAWindow) {
  cachePage("/web/tick.htm", page("Tick", "<a id='tick' href='http://action:10077/'>t</a>"
                                          "<script>var ticks = 0; function dealRefreshTimer() { ticks++; }</script>"));
  ASSERT_TRUE(open(local("/web/tick.htm"), "tick.htm"));
  auto tickFromChannel = [&] {
    // The tick is delivered from another thread, as a channel's timer would do it. After the join
    // the main queue is served for a moment, since the page's function has to run from there
    // before `ticks` is read.
    std::thread channelTimer([&] { EXPECT_EQ(web_->OnRequestData(1, 0), 1u); });
    channelTimer.join();
    serveUntil([] { return false; }, 0, 0.05);
  };

  tickFromChannel();
  EXPECT_EQ(eval("ticks"), "0") << "no tick without command 10077";

  // From here on the page wants ticks, and the container joins the quotes channel at once because
  // it is in a window.
  tap("tick");
  ASSERT_TRUE(web_->wantsRefreshTick());
  EXPECT_TRUE(inQuotesChannel());
  tickFromChannel();
  EXPECT_EQ(eval("ticks"), "1");

  // Leaving the window ends the registration but not the page's wish for ticks, so adding the view
  // again registers it without a second command. The count stays at 1 meanwhile and goes to 2
  // afterwards.
  web_->removeFromSuperview();
  EXPECT_FALSE(inQuotesChannel()) << "off-screen, the channel must not keep the container";
  tickFromChannel();
  EXPECT_EQ(eval("ticks"), "1");
  window_->addSubview(web_);
  EXPECT_TRUE(inQuotesChannel()) << "back in a window, registered again";
  tickFromChannel();
  EXPECT_EQ(eval("ticks"), "2");

  // Going back from the only page returns false but still pops it, and with it go both the wish
  // for ticks and the place in the channel.
  EXPECT_FALSE(web_->OnReturnBack());
  EXPECT_FALSE(inQuotesChannel());
  EXPECT_FALSE(web_->wantsRefreshTick());
}

TEST_F(qmxHTTPWebViewTest, DemoPagePostsThroughTheLocalServerToTheBrokerAndShowsTheAnswer) {
  brokersim::BrokerConfig config;
  config.kind = 1;
  auto quotes = brokersim::BrokerServer::start(config);
  ASSERT_TRUE(quotes);
  // Must be set before the page is opened, since the page sends its request without any tap from
  // the test.
  QMXServerListDeal::initShareClass()->SetAddressInfo(1, address(*quotes));
  std::ifstream in(std::string(QMX_SOURCE_DIR) + "/demo/web/qmxdemo.htm");
  std::stringstream source;
  source << in.rdbuf();
  std::string html = source.str();
  // A file that could not be opened reads as empty text, so this stops the test with a clear cause
  // before a blank page is served.
  ASSERT_FALSE(html.empty());
  // The style sheet comes from the file service in the demo; none runs here.
  const size_t link = html.find("<link rel=\"stylesheet\"");
  // Cuts from the start of the tag up to and including its closing bracket, hence the + 1: with
  // the tag at 100 and the bracket at 150, 51 characters go.
  if (link != std::string::npos) html.erase(link, html.find('>', link) + 1 - link);
  cachePage("/web/qmxdemo.htm", html);

  ASSERT_TRUE(open(local("/web/qmxdemo.htm"), "qmxdemo.htm"));
  // The answer field keeps the state "waiting" until the page has dealt with the reply, so a
  // changed state ends the wait for a failed request as well; the checks below tell which it was.
  ASSERT_TRUE(serveUntil([&] { return eval("document.getElementById('answer').getAttribute('data-state')") != "waiting"; },
                         0, 15));

  EXPECT_EQ(eval("document.getElementById('status').textContent"), "answered");
  const std::string answer = eval("document.getElementById('answer').textContent");
  EXPECT_NE(answer.find("\"ACTION\":\"1001\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"ERRORNO\":\"0\""), std::string::npos) << answer;
  const auto received = quotes->requests(1001);
  // Exactly one request may arrive, so a page that posts twice fails here. The stock code in it
  // shows that the page's own parameters reached the broker through the local server.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].field("StockCode").value_or(""), "800001");
  EXPECT_EQ(web_->getWebTitle(), "Kestrum 演示");
}

}  // namespace
