// The web view's page layout with style sheets: sheets linked by a page load through the
// page's loader and apply; what the layout engine cannot lay out stays readable; the page's
// background, hit-testing and "#" jumps follow the laid-out boxes; hostile styles cost no
// more than their caps and never crash the engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/WebView.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebPageLayout.h"
#include "tests/support/LoopbackHttpServer.h"

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;

// Loads small pages into a WebPage, runs the main run loop until the page reports that it has
// finished, then checks element boxes, recorded drawing operations or the element found at a
// point. The fixture counts finishes, and its load helpers wait for the count to pass the value
// they read beforehand, so one test can load several pages in turn. Pages that need a real address
// come from loopback servers, and the fragment test goes through a WebView and its delegate
// instead of the fixture's page. Box coordinates hold only for the width they were laid out at, so
// later calls must use the same one.
class WebPageStyleTest : public testing::Test {
 protected:
  void SetUp() override {
    page_ = WebPage::create();
    page_->onLoadFinish = [this] { ++finished_; };
  }
  bool load(const std::string& html, const std::string& base = {}) {
    // Read before the load starts: if the page finished during the call, a count taken afterwards
    // would already include it and the wait would run to its deadline.
    const int before = finished_;
    page_->loadHTMLString(html, base);
    return RunLoop::main().runUntil(Clock::shared().after(10), [&] { return finished_ > before; });
  }
  bool loadUrl(const std::string& url) {
    const int before = finished_;
    WebRequest request;
    request.url = url;
    page_->loadRequest(request);
    return RunLoop::main().runUntil(Clock::shared().after(10), [&] { return finished_ > before; });
  }
  // Asks the page anew on each call, so a map taken before a script change keeps the old boxes. If
  // two elements share an id, the later one in the list wins.
  std::map<std::string, Rect> boxes(double width = 640) {
    std::map<std::string, Rect> out;
    for (const auto& box : page_->elementBoxes(width)) out[box.id] = box.frame;
    return out;
  }

  std::shared_ptr<WebPage> page_;
  int finished_ = 0;
};

TEST_F(WebPageStyleTest, LinkedStyleSheetsLoadThroughThePageAndApply) {
  std::atomic<int> sheetRequests{0};
  // Declared before site, whose handler reads this server's port, so it is also destroyed after
  // it. The two ports differ, which makes this sheet come from another origin.
  LoopbackHttpServer other([](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Response response;
    response.headers.emplace_back("Content-Type", "text/css");
    response.body = "#b { height: 77px; }";
    return response;
  });
  LoopbackHttpServer site([&](const LoopbackHttpServer::Request& request) {
    if (request.target == "/site.css") {
      // Only requests for /site.css are counted; other targets get the HTML page below.
      ++sheetRequests;
      LoopbackHttpServer::Response response;
      response.headers.emplace_back("Content-Type", "text/css");
      response.body = "#a { height: 55px; margin: 0 } @import url(never.css);";
      return response;
    }
    return LoopbackHttpServer::Response::html(
        "<html><head><link rel=stylesheet href=/site.css><link rel=stylesheet href=http://127.0.0.1:" +
        std::to_string(other.port()) + "/x.css></head><body><div id=a>a</div><div id=b>b</div></body></html>");
  });
  ASSERT_TRUE(loadUrl("http://127.0.0.1:" + std::to_string(site.port()) + "/"));
  const auto laid = boxes();
  EXPECT_EQ(laid.at("a").height(), 55);
  EXPECT_EQ(laid.at("b").height(), 77);  // another origin's sheet applies, as in a browser
  EXPECT_EQ(sheetRequests.load(), 1);    // an @import the page did not load is not fetched by the layout
}

TEST_F(WebPageStyleTest, FlexAndGridContainersStackTheirChildren) {
  // The display values come in several spellings: lower case, upper case with a space before the
  // colon, in a style attribute, and the inline form.
  ASSERT_TRUE(load(R"(<style>#f { display: flex } #g { display : GRID } #i { display: inline-flex }</style>
      <div id=f><div id=f1>one</div><div id=f2>two</div></div>
      <div id=g style="display:grid"><span id=g1>three</span></div>
      <span id=i><b id=i1>four</b></span>)"));
  const auto laid = boxes();
  for (const char* id : {"f", "f1", "f2", "g", "g1", "i", "i1"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(laid.count(id));
    EXPECT_GT(laid.at(id).width(), 0);
    EXPECT_GT(laid.at(id).height(), 0);
  }
  // A browser would put the two flex items side by side; here the second starts at or below the
  // bottom of the first.
  EXPECT_GE(laid.at("f2").minY(), laid.at("f1").maxY());
}

TEST_F(WebPageStyleTest, APageWithoutBackgroundIsWhiteAndATransparentOneShowsWhatIsBehind) {
  struct Case {
    const char* html;
    bool white;
  };
  const Case kCases[] = {
      {"<p>plain</p>", true},
      {"<body style='background: transparent'><p>see-through</p></body>", false},
      {"<style>html { background: rgba(0,0,0,0.2) }</style><p>tinted</p>", false},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.html);
    ASSERT_TRUE(load(test.html));
    RecordingContext context;
    page_->draw(context, Rect(0, 0, 320, 480));
    const auto fills = context.operationsOf(RecordingContext::Kind::FillRect);
    // Only a pure white fill of the exact drawn area counts, so a tinted fill or a smaller white
    // box does not pass for the page's default background.
    const bool white = std::any_of(fills.begin(), fills.end(), [](const auto& op) {
      return op.color == Color::whiteColor() && op.rect == Rect(0, 0, 320, 480);
    });
    EXPECT_EQ(white, test.white);
  }
}

TEST_F(WebPageStyleTest, ScriptChangesAreLaidOutBeforeTheNextDrawing) {
  ASSERT_TRUE(load("<div id=a style='height:30px'></div>"));
  EXPECT_EQ(boxes().at("a").height(), 30);
  page_->evaluateScript(
      "var a = document.getElementById('a'); a.setAttribute('style', 'height:90px');"
      "var n = document.createElement('div'); n.id = 'n'; n.textContent = 'new'; document.body.appendChild(n);");
  // No run loop turn lies between the script and this call, so asking for the boxes must itself
  // bring the layout up to date.
  const auto laid = boxes();
  EXPECT_EQ(laid.at("a").height(), 90);
  ASSERT_TRUE(laid.count("n"));
  EXPECT_GE(laid.at("n").minY(), laid.at("a").maxY());
  EXPECT_GT(page_->contentSize(640).height, 90);
}

TEST_F(WebPageStyleTest, TapsHitTheLinkButtonOrInputUnderThem) {
  ASSERT_TRUE(load(R"(<div style="height:100px">top</div>
      <p><a id=link href="/next"><b id=bold>go on</b></a></p>
      <button id=send>Send</button> <input id=field value=1>
      <div style="position:absolute; top:0; left:300px; width:50px; height:50px"><a id=corner href=/c>c</a></div>)"));
  const auto laid = boxes();
  // Gives "-" both when no element is found and when the one found has no id. The width of 640
  // must match the default of boxes(), which the points come from.
  auto hit = [this](const Rect& r) {
    const WebNode* node = page_->elementAt({r.midX(), r.midY()}, 640);
    const std::string* id = node != nullptr ? node->attribute("id") : nullptr;
    return id != nullptr ? *id : std::string("-");
  };
  EXPECT_EQ(hit(laid.at("bold")), "link");  // the link around the bold text
  EXPECT_EQ(hit(laid.at("send")), "send");
  EXPECT_EQ(hit(laid.at("field")), "field");
  EXPECT_EQ(hit(laid.at("corner")), "corner");
  EXPECT_EQ(page_->elementAt({5, 50}, 640), nullptr);  // plain text
}

TEST_F(WebPageStyleTest, DrawingVisitsOnlyWhatMeetsTheScreen) {
  std::string rows;
  for (int i = 0; i < 3000; ++i) rows += "<tr><td>row" + std::to_string(i) + "</td><td>x</td></tr>";
  ASSERT_TRUE(load("<table>" + rows + "</table>"));
  const double height = page_->contentSize(320).height;
  ASSERT_GT(height, 20000);
  RecordingContext context;
  // The second rectangle is the visible part: a band 480 high that starts halfway down the page.
  page_->draw(context, Rect(0, 0, 320, height), Rect(0, height / 2, 320, 480));
  const auto texts = context.operationsOf(RecordingContext::Kind::Text);
  ASSERT_FALSE(texts.empty());
  // Drawing the whole table would record 6000 texts, two for each of 3000 rows; under 100 means
  // fewer than 50 full rows.
  EXPECT_LT(texts.size(), 100u);
  for (const auto& op : texts) {
    // Each text must touch the band from height / 2 to height / 2 + 480, with 1 px of slack at
    // both ends.
    EXPECT_GT(op.rect.maxY(), height / 2 - 1) << op.text;
    EXPECT_LT(op.rect.minY(), height / 2 + 481) << op.text;
  }
}

TEST_F(WebPageStyleTest, HostileStylesNeverCrashAndAreCapped) {
  // Unclosed brackets, absurd numbers, 5000 nested blocks and an embedded NUL. The last string
  // gives its length explicitly, since construction from a plain C string would stop at the NUL.
  const std::string kSheets[] = {
      "}}}{{{ color: red",
      "@media (((((( { a { color: blue } ",
      "a { background: url(",
      "#x { width: 99999999999999999999px; height: -5px; margin: calc(1px + ; }",
      "@import url(qmx-sheet:1); @import 'qmx-sheet:2'; body { font-size: 1e308px }",
      std::string(5000, '{') + std::string(5000, '}'),
      "*:not(*):nth-child(99999999n+99999999) { display: table-cell } body { display: table-row }",
      "li { list-style: url(x) } ol { counter-reset: a 99999999 } td { border-width: 1e30px }",
      std::string("p { color: red }\0 p { color: blue }", 34),
  };
  for (const std::string& sheet : kSheets) {
    SCOPED_TRACE(sheet.substr(0, 60));
    // The start of each sheet also goes into a style attribute, so both ways into the style parser
    // are tried. The sheets must hold no double quote, which would end the attribute early.
    ASSERT_TRUE(load("<style>" + sheet + "</style><div id=x style=\"" + sheet.substr(0, 200) +
                     "\"><p id=p>text</p><ol><li>one</ol><table><tr><td>c</table></div>"));
    RecordingContext context;
    // Drawing makes the page lay itself out with the bad styles; the result is not checked, only
    // that the call returns.
    page_->draw(context, Rect(0, 0, 320, 480));
  }
  // A style element past the cap is cut there: what follows it does not apply.
  const std::string big = "#a { height: 10px }" + std::string(WebPageLayout::kMaxStyleSheetBytes, ' ') +
                          "#a { height: 200px }";
  // The spaces alone fill the cap, so the second rule starts 19 bytes past it, after the first
  // rule's own length. Both rules have the same specificity, so the later one would win with 200
  // if it were read.
  ASSERT_TRUE(load("<style>" + big + "</style><div id=a></div>"));
  EXPECT_EQ(boxes().at("a").height(), 10);
}

TEST_F(WebPageStyleTest, AFragmentJumpScrollsTheViewToTheElement) {
  auto view = View::create<WebView>(Rect(0, 0, 320, 480));
  bool done = false;
  struct Done : WebViewDelegate {
    bool* flag;
    explicit Done(bool* f) : flag(f) {}
    void webViewDidFinishLoad(WebView&) override { *flag = true; }
  };
  // Held in a local so that the delegate lives through both waits, however the view keeps its
  // reference. It writes through a pointer to done, which must outlive it.
  auto delegate = std::make_shared<Done>(&done);
  view->setDelegate(delegate);
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Response::html(
        "<a id=jump href='#there'>jump</a><div style='height:2000px'>top</div><h2 id=there>There</h2>"
        "<div style='height:2000px'></div>");
  });
  WebRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/page.htm";
  view->loadRequest(request);
  ASSERT_TRUE(RunLoop::main().runUntil(Clock::shared().after(10), [&] { return done; }));
  // Asked at 320, the view's own width, so the frame can be compared with the scroll offset.
  const auto frame = view->page().frameOfElement("there", 320);
  ASSERT_TRUE(frame);
  // Cleared before the click, so the next wait ends on the finish the jump reports and not on the
  // one from the first load.
  done = false;
  ASSERT_TRUE(view->page().clickElement("jump"));
  ASSERT_TRUE(RunLoop::main().runUntil(Clock::shared().after(10), [&] { return done; }));
  // The 2000 px block after the heading leaves more than a screen of 480 below it, so the heading
  // can reach the top without the offset stopping at the end of the content.
  EXPECT_EQ(view->scrollView()->contentOffset().y, frame->minY());
}

}  // namespace
}  // namespace platform
