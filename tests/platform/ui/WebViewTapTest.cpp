// Taps on the web view reach the page where its laid-out boxes are: a link, button or input
// moved by the page's style sheet acts where it is drawn, not where it would be without the
// styles, a tap beside it does nothing, the scroll offset counts, and a finger that moves
// scrolls instead of tapping.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/ViewTaps.h"

namespace platform {
namespace {

// Links are refused (the page stays) and written down.
class LinkRecorder : public WebViewDelegate {
 public:
  bool webView_shouldStartLoadWithRequest_navigationType(WebView&, const WebRequest& request,
                                                         WebNavigationType type) override {
    if (type == WebNavigationType::LinkClicked) {
      links.push_back(request.url);
      return false;
    }
    return true;
  }
  void webViewDidFinishLoad(WebView&) override { ++finished; }
  std::vector<std::string> links;
  int finished = 0;
};

constexpr const char* kStyle = R"(<style>
body { margin: 0; font: 16px sans-serif; }
h1 { font-size: 48px; margin: 0 0 30px 0; }
#moved { display: inline-block; margin-left: 300px; margin-top: 20px; }
.side { float: right; width: 140px; margin-top: 10px; }
#box { position: absolute; left: 380px; top: 330px; width: 200px; height: 60px; }
table { margin: 40px 0 0 220px; border-collapse: collapse; }
td { padding: 18px; border: 1px solid #999; }
#field { margin-left: 260px; width: 220px; font-size: 22px; }
#off { margin-left: 120px; }
#wrapped { font-size: 20px; }
</style>)";

// Each control records what happens to it; links are seen by the delegate.
constexpr const char* kBody = R"HTML(<script>var hits = []; function hit(x) { hits.push(x); }</script>
<h1>Quotes of the day</h1>
<a id=moved href="/moved">moved link</a>
<div class=side><button id=floated onclick="hit('floated')">floated</button></div>
<p>Some words before the table.</p>
<table><tr><td>cell text</td><td><button id=cellbutton onclick="hit('cellbutton')">in a cell</button></td></tr></table>
<div id=box><a id=inbox href="/inbox">in a positioned box</a></div>
<p><input id=field onfocus="hit('focus:field')" onclick="hit('field')"></p>
<p><button id=off disabled onclick="hit('off')">switched off</button></p>
<div style="width:220px"><a id=wrapped href="/wrapped">a link long enough to wrap,<br>then short</a></div>
<p>The end.</p>)HTML";

class WebViewTapTest : public testing::Test {
 protected:
  void SetUp() override {
    web_ = View::create<WebView>(Rect(0, 0, 640, 700));
    web_->setDelegate(recorder_);
    window_ = testsupport::showInKeyWindow(web_);
    window_->setFrame(Rect(0, 0, 640, 700));
    window_->layoutIfNeeded();
  }

  bool load(const std::string& html) {
    const int before = recorder_->finished;
    web_->loadHTMLString(html, "http://127.0.0.1:1/page.htm");
    const bool done = RunLoop::main().runUntil(Clock::shared().after(10), [&] { return recorder_->finished > before; });
    web_->layoutIfNeeded();
    return done;
  }

  // Boxes of the page laid out at the view's width, in page coordinates.
  std::map<std::string, Rect> boxes() {
    std::map<std::string, Rect> out;
    for (const auto& box : web_->page().elementBoxes(640)) out[box.id] = box.frame;
    return out;
  }

  // The same page without its style sheet, as it would be laid out with default styles only.
  static std::map<std::string, Rect> unstyledBoxes(const std::string& html) {
    auto page = WebPage::create();
    bool done = false;
    page->onLoadFinish = [&done] { done = true; };
    page->loadHTMLString(html);
    RunLoop::main().runUntil(Clock::shared().after(10), [&] { return done; });
    std::map<std::string, Rect> out;
    for (const auto& box : page->elementBoxes(640)) out[box.id] = box.frame;
    return out;
  }

  // A finger's tap at a point of the page (page coordinates), through the window.
  void tapPage(Point point) {
    window_->tap(web_->scrollView()->convertPointTo(point, window_.get()));
    RunLoop::main().runUntil(Clock::shared().after(0.05), [] { return false; });
  }

  std::string hits() { return web_->stringByEvaluatingJavaScriptFromString("hits.join(',')"); }
  std::string focused() { return web_->stringByEvaluatingJavaScriptFromString("document.activeElement.id"); }

  std::shared_ptr<LinkRecorder> recorder_ = std::make_shared<LinkRecorder>();
  std::shared_ptr<WebView> web_;
  std::shared_ptr<Window> window_;
};

Point middle(const Rect& r) { return {r.midX(), r.midY()}; }

TEST_F(WebViewTapTest, TapsActAtTheLaidOutBoxesAndNotWhereTheUnstyledPageHadThem) {
  const std::string body = kBody;
  const auto plain = unstyledBoxes(body);
  ASSERT_TRUE(load(kStyle + body));
  const auto laid = boxes();

  struct Case {
    const char* id;
    const char* link;  // the link asked for, or nothing
    const char* hits;  // what the page's handlers recorded
    const char* focus;
  };
  const Case kCases[] = {
      {"moved", "http://127.0.0.1:1/moved", "", "moved"},              // moved by margins
      {"floated", nullptr, "floated", "floated"},                       // in a float
      {"cellbutton", nullptr, "cellbutton", "cellbutton"},              // in a table cell
      {"inbox", "http://127.0.0.1:1/inbox", "", "inbox"},               // in a positioned box
      {"field", nullptr, "focus:field,field", "field"},                 // an input takes the focus
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(laid.count(c.id) && plain.count(c.id));
    const Rect styled = laid.at(c.id);
    const Rect unstyled = plain.at(c.id);
    // The fixture only shows something when the two places are apart.
    ASSERT_FALSE(styled.contains(middle(unstyled)));
    ASSERT_FALSE(unstyled.contains(middle(styled)));

    web_->stringByEvaluatingJavaScriptFromString("hits = []; document.body.focus(); if (document.activeElement.blur) document.activeElement.blur();");
    recorder_->links.clear();
    tapPage(middle(unstyled));
    EXPECT_TRUE(recorder_->links.empty()) << "a tap where the unstyled page had it";
    EXPECT_EQ(hits(), "");
    EXPECT_NE(focused(), c.id);

    tapPage(middle(styled));
    if (c.link != nullptr) {
      EXPECT_EQ(recorder_->links, std::vector<std::string>{c.link});
    } else {
      EXPECT_TRUE(recorder_->links.empty());
    }
    EXPECT_EQ(hits(), c.hits);
    EXPECT_EQ(focused(), c.focus);
  }
}

TEST_F(WebViewTapTest, ATapBesideAControlOrOnADisabledOneDoesNothing) {
  ASSERT_TRUE(load(std::string(kStyle) + kBody));
  const auto laid = boxes();
  web_->stringByEvaluatingJavaScriptFromString("document.getElementById('field').focus(); hits = [];");
  ASSERT_EQ(focused(), "field");

  const Rect moved = laid.at("moved");
  const Rect cell = laid.at("cellbutton");
  const Rect wrapped = laid.at("wrapped");
  ASSERT_GT(wrapped.height(), 40) << "the long link wraps";
  const Point kBeside[] = {
      {moved.minX() - 10, moved.midY()},    // left of the link, on its line
      {moved.maxX() + 10, moved.midY()},    // right of it
      {cell.midX(), cell.maxY() + 8},       // below the button, in its cell
      {wrapped.maxX() - 3, wrapped.maxY() - 3},  // inside the box around a wrapped link, beside its short last line
      {laid.at("off").midX(), laid.at("off").midY()},  // a disabled button
  };
  for (const Point& p : kBeside) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    tapPage(p);
  }
  EXPECT_TRUE(recorder_->links.empty());
  EXPECT_EQ(hits(), "");
  EXPECT_NE(focused(), "field") << "a tap off the input takes the focus away";

  tapPage({wrapped.minX() + 5, wrapped.maxY() - 5});  // the wrapped link's second line
  EXPECT_EQ(recorder_->links, std::vector<std::string>{"http://127.0.0.1:1/wrapped"});
}

TEST_F(WebViewTapTest, TheScrollOffsetCountsAndAMovingFingerScrollsInsteadOfTapping) {
  ASSERT_TRUE(load(R"HTML(<style>body { margin: 0 } #far { margin: 0 0 0 200px; }</style>
      <script>var hits = [];</script><div style="height:1500px">tall</div>
      <button id=far onclick="hits.push('far')">far down</button><div style="height:800px"></div>)HTML"));
  const Rect far = boxes().at("far");
  ASSERT_GT(far.minY(), 1400);
  web_->scrollView()->setContentOffset({0, 1200});

  // Where the button would be on screen without the offset: nothing there.
  window_->tap(web_->scrollView()->convertPointTo({far.midX(), far.midY() - 1200}, window_.get()));
  EXPECT_EQ(hits(), "");
  tapPage(middle(far));
  EXPECT_EQ(hits(), "far");

  // A finger that goes down on the button and moves drags the page: no tap.
  const Point down = web_->scrollView()->convertPointTo(middle(far), window_.get());
  window_->sendTouch(TouchPhase::Began, down);
  window_->sendTouch(TouchPhase::Moved, {down.x, down.y - 60});
  window_->sendTouch(TouchPhase::Ended, {down.x, down.y - 60});
  EXPECT_EQ(hits(), "far");
  EXPECT_GT(web_->scrollView()->contentOffset().y, 1200);
}

}  // namespace
}  // namespace platform
