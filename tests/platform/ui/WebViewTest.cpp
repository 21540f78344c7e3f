/*
 * Loads HTML into a WebView on the main run loop and checks what its delegate hears, where script
 * dialogs go and what gets drawn; a last test exercises ProgressView alone. The fixture's Recorder
 * turns delegate calls into strings the tests compare. Each web test starts a load and runs the
 * loop until a finish is recorded, since scripts, clicks and layout need a loaded page.
 */
#include "platform/ui/WebView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {
namespace {

class Recorder : public WebViewDelegate {
 public:
  bool webView_shouldStartLoadWithRequest_navigationType(WebView&, const WebRequest& request,
                                                         WebNavigationType type) override {
    asked.push_back(request.url + " " + std::to_string(static_cast<int>(type)));
    // Refuses by substring, so a test chooses the answer through the link it writes. The request
    // is logged before the decision, so refused ones show up in asked too.
    return request.url.find("refused") == std::string::npos;
  }
  void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
  void webView_didFailLoadWithError(WebView&, const WebError& error) override {
    events.push_back("fail " + std::to_string(error.code));
  }
  std::vector<std::string> asked;
  std::vector<std::string> events;
};

class WebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    web_ = View::create<WebView>(Rect(0, 0, 320, 200));
    web_->setDelegate(recorder_);
  }
  // The 60 is a deadline, not a delay: the loop stops as soon as done holds.
  bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(Clock::shared().after(60), done); }
  // A failed load adds a "fail" entry instead, which is not counted, so waiting on this then runs
  // to the deadline.
  size_t finished() const { return std::count(recorder_->events.begin(), recorder_->events.end(), "finish"); }

  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::shared_ptr<WebView> web_;
};

TEST_F(WebViewTest, DelegateDecidesNavigationsAndHearsTheLoad) {
  web_->loadHTMLString("<title>T</title><a id='ok' href='#x'>a</a><a id='no' href='http://127.0.0.1:1/refused'>b</a>",
                       "http://127.0.0.1:1/page.htm");
  ASSERT_TRUE(waitFor([&] { return finished() == 1; }));
  EXPECT_EQ(web_->stringByEvaluatingJavaScriptFromString("document.title"), "T");
  EXPECT_EQ(recorder_->events.front(), "start");
  ASSERT_TRUE(web_->page().clickElement("no"));
  // The initial load was the first request asked about, so a size of 2 means the click has reached
  // the delegate.
  ASSERT_TRUE(waitFor([&] { return recorder_->asked.size() == 2; }));
  EXPECT_EQ(recorder_->asked.back(), "http://127.0.0.1:1/refused 0");
  // The condition never holds, so the loop runs its full 0.05 and a stray start or fail event has
  // time to arrive before the list is compared.
  RunLoop::main().runUntil(Clock::shared().after(0.05), [] { return false; });
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"start", "finish"})) << "a refused link reports nothing";
  EXPECT_FALSE(web_->canGoBack());
}

TEST_F(WebViewTest, ScriptDialogsGoToTheMethodsByName) {
  std::vector<std::string> alerts;
  MethodRegistry::shared().addMethod(*web_, std::string(WebView::kAlertMethod),
                                     [&](Object&, const std::any& message, const std::any&) {
                                       alerts.push_back(anyValue(message).stringOrEmpty());
                                       return std::any();
                                     });
  web_->loadHTMLString("<p>x</p>");
  ASSERT_TRUE(waitFor([&] { return finished() == 1; }));
  web_->stringByEvaluatingJavaScriptFromString("alert('hello')");
  EXPECT_EQ(alerts, std::vector<std::string>{"hello"});
  // String() turns the boolean into text, because the evaluation result is compared as a string.
  EXPECT_EQ(web_->stringByEvaluatingJavaScriptFromString("String(confirm('sure?'))"), "false")
      << "without a confirm method the page hears no";
  MethodRegistry::shared().addMethod(*web_, std::string(WebView::kConfirmMethod),
                                     [](Object&, const std::any&, const std::any&) { return std::any(Value(true)); });
  EXPECT_EQ(web_->stringByEvaluatingJavaScriptFromString("String(confirm('sure?'))"), "true");
}

TEST_F(WebViewTest, DrawsThePageInItsScrollViewWithTheContentSize) {
  std::string html = "<h1>Heading</h1>";
  // Forty paragraphs make the page taller than the 200-high view, while its width should stay at
  // the view's 320.
  for (int i = 0; i < 40; ++i) html += "<p>line " + std::to_string(i) + "</p>";
  web_->loadHTMLString(html);
  ASSERT_TRUE(waitFor([&] { return finished() == 1; }));
  web_->layoutIfNeeded();
  EXPECT_GT(web_->scrollView()->contentSize().height, 200);
  EXPECT_EQ(web_->scrollView()->contentSize().width, 320);
  RecordingContext context;
  drawViewTree(*web_, context);
  bool heading = false;
  // The heading must arrive as the whole text of one drawing operation; a partial match does not
  // count.
  for (const auto& op : context.operations()) heading = heading || op.text == "Heading";
  EXPECT_TRUE(heading);
}

TEST(ProgressViewTest, ClampsAndDrawsTheFilledPart) {
  auto bar = View::create<ProgressView>(Rect(0, 0, 100, 4));
  const struct {
    float in;
    float want;
  } kCases[] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : kCases) {
    // NaN is the case an ordinary clamp can miss, since every ordered comparison with it is false;
    // it must end up as 0.
    bar->setProgress(c.in, true);
    EXPECT_EQ(bar->progress(), c.want) << c.in;
  }
  bar->setProgress(0.5f);
  bar->setProgressTintColor(Color::red());
  RecordingContext context;
  bar->drawRect(context, bar->bounds());
  ASSERT_EQ(context.operations().size(), 2u);
  // Progress 0.5 of a 100-wide bar fills 50 at the full height of 4, drawn as the second
  // operation.
  EXPECT_EQ(context.operations()[1].rect, Rect(0, 0, 50, 4));
}

}  // namespace
}  // namespace platform
