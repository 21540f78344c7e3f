// When a view's next script context is made ahead: on an idle turn after the view is made,
// so its first page finds one; in the turns a navigation waits for its document, for it;
// never in the idle turns of a document's own load, whose next step (a sub-resource's
// answer) would wait for it; once the load has ended, for the page after it. Pages are
// served on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebScriptContext.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WatchedPage.h"

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;
using Watched = testsupport::WatchedPage;

class WebPageContextAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WebEngine::configure({}));
    WebScriptContext::dropSpare();
  }
  void TearDown() override {
    WebScriptContext::dropSpare();
    WebEngine::configure({});
  }

  static bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(Clock::shared().after(60), done);
  }
  // Whether the caps on built-in calls are in force in the page.
  static std::string capsIn(Watched& w) {
    return w.page->evaluateScript(
        "(String(String.prototype.padStart).includes('[native code]') ? 'native' : 'capped') + '|' +"
        "(function () { try { 'x'.repeat(2 ** 30); return 'taken'; } catch (e) { return e.name; } })()");
  }
};

TEST_F(WebPageContextAheadTest, AViewsFirstPageTakesTheContextMadeBeforeItsLoadWasAskedFor) {
  auto w = Watched::make();
  ASSERT_TRUE(waitFor([] { return WebScriptContext::hasSpare(); })) << "nothing made on the idle turns after the view";
  const uint64_t taken = WebScriptContext::sparesTaken();
  w->page->loadHTMLString("<p id='p'>first</p>", "");
  ASSERT_TRUE(waitFor([&] { return !w->events.empty(); }));
  ASSERT_EQ(w->events.back(), "finish");
  EXPECT_EQ(WebScriptContext::sparesTaken(), taken + 1);
  EXPECT_EQ(capsIn(*w), "capped|RangeError");
}

TEST_F(WebPageContextAheadTest, ALargePageBuiltOverManyTurnsTakesTheContextMadeMeanwhile) {
  // Large enough to be parsed away from the main loop and built in slices between its turns,
  // with nothing made ahead when its load is asked for.
  std::string rows;
  while (rows.size() < (size_t{400} << 10)) {
    rows += "<p>row of a large page</p>";
  }
  auto w = Watched::make();
  ASSERT_FALSE(WebScriptContext::hasSpare());
  const uint64_t taken = WebScriptContext::sparesTaken();
  w->page->loadHTMLString(rows, "");
  ASSERT_TRUE(waitFor([&] { return !w->events.empty(); }));
  ASSERT_EQ(w->events.back(), "finish");
  EXPECT_EQ(WebScriptContext::sparesTaken(), taken + 1) << "its context was not made while it was built";
  EXPECT_EQ(capsIn(*w), "capped|RangeError");
}

TEST_F(WebPageContextAheadTest, NoContextIsMadeAheadWhileAPageLoadsItsSubResources) {
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  LoopbackHttpServer server([released](const LoopbackHttpServer::Request& request) {
    if (hasPrefix(request.target, "/held")) {
      // Held until the test lets it go; then it fails as a missing picture.
      released.wait_for(std::chrono::seconds(60));
      LoopbackHttpServer::Response missing;
      missing.status = 404;
      return missing;
    }
    return LoopbackHttpServer::Response::html("<p>page</p><img src='/held.png'>");
  });
  ASSERT_NE(server.port(), 0);
  auto heldAsked = [&server] {
    for (const auto& request : server.requests()) {
      if (hasPrefix(request.target, "/held")) {
        return true;
      }
    }
    return false;
  };
  auto w = Watched::make();
  WebRequest request;
  request.url = server.url("/");
  w->page->loadRequest(request);
  ASSERT_TRUE(waitFor(heldAsked));
  // Every turn the loop has to give, while the document still waits for its picture.
  RunLoop::main().runPending();
  EXPECT_TRUE(w->events.empty());
  EXPECT_FALSE(WebScriptContext::hasSpare()) << "made during the page's load";
  release.set_value();
  ASSERT_TRUE(waitFor([&] { return !w->events.empty(); }));
  EXPECT_EQ(w->events.back(), "finish");
  EXPECT_TRUE(waitFor([] { return WebScriptContext::hasSpare(); })) << "not made once the load ended";
  // And the same view's next page takes it.
  const uint64_t taken = WebScriptContext::sparesTaken();
  w->page->loadHTMLString("<p>next</p>", "");
  ASSERT_TRUE(waitFor([&] { return w->events.size() == 2; }));
  EXPECT_EQ(WebScriptContext::sparesTaken(), taken + 1);
  EXPECT_EQ(capsIn(*w), "capped|RangeError");
}

}  // namespace
}  // namespace platform
