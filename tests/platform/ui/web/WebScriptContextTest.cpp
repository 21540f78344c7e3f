// The engine's bounds as a context sees them: options taken when it is made, memory the
// host grows the process by while it works for the context (a layout) on its account, and
// limits that end only the context's own scripts, never those of another context or the
// engine's own code that run while its script waits for the host.

#include "platform/ui/web/WebScriptContext.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WatchedPage.h"

extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace platform {
namespace {

class WebScriptContextTest : public testing::Test {
 protected:
  void TearDown() override { WebEngine::configure({}); }

  // Turns of the main loop until the next page's context is made ahead.
  static bool idle() {
    return RunLoop::main().runUntil(Clock::shared().after(20), [] { return WebScriptContext::hasSpare(); });
  }
  // Whether the caps on built-in calls are in force in the context, and the bridge they read
  // is gone.
  static std::string capsIn(WebScriptContext& context) {
    return context.evaluate(
        "typeof __qmx + '|' + (String(String.prototype.padStart).includes('[native code]') ? 'native' : 'capped')");
  }
};

TEST_F(WebScriptContextTest, EachContextKeepsTheOptionsItWasMadeWith) {
  WebEngineOptions first;
  // Marks, not bounds to meet: the first script of a process starts the engine, which
  // under ThreadSanitizer on a busy machine takes seconds.
  first.watchdogMilliseconds = 12'340;
  ASSERT_TRUE(WebEngine::configure(first));
  const auto older = WebScriptContext::create();
  WebEngineOptions second;
  second.watchdogMilliseconds = 43'210;
  second.scriptAllocationBytes = size_t{8} << 20;
  ASSERT_TRUE(WebEngine::configure(second));
  const auto newer = WebScriptContext::create();
  EXPECT_EQ(WebEngine::options(), second);
  EXPECT_EQ(older->options().watchdogMilliseconds, 12'340u);
  EXPECT_EQ(newer->options().watchdogMilliseconds, 43'210u);
  // Without a bound of its own, one call may take the whole budget.
  EXPECT_EQ(older->allocationLimit(), first.scriptMemoryBytes / 4);
  EXPECT_EQ(newer->allocationLimit(), size_t{8} << 20);
  EXPECT_EQ(older->evaluate("6 * 7"), "42");
}

TEST_F(WebScriptContextTest, MemoryTheHostGrowsForAContextIsChargedToIt) {
  WebEngineOptions options;
  options.scriptMemoryBytes = size_t{64} << 20;
  ASSERT_TRUE(WebEngine::configure(options));
  struct Case {
    const char* why;
    size_t bytes;
    bool halted;
  };
  const Case kCases[] = {
      {"a little", size_t{4} << 20, false},
      {"past the budget", size_t{96} << 20, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto context = WebScriptContext::create();
    std::vector<WebScriptContext::Overrun> overruns;
    context->setOverrunHandler([&overruns](WebScriptContext::Overrun overrun) { overruns.push_back(overrun); });
    // Pages of their own, mapped and written: memory other tests freed and the allocator
    // kept would be taken again without growing the process, and the charge is its growth.
    // What earlier tests left free is given back first, so that it does not go back while
    // the pages are charged and hide some of them.
    void* held = ::mmap(nullptr, c.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(held, MAP_FAILED);
    ::malloc_trim(0);
    if (__sanitizer_purge_allocator != nullptr) __sanitizer_purge_allocator();
    {
      const WebScriptContext::ChargeScope charge(context.get());
      std::memset(held, 7, c.bytes);
    }
    ::munmap(held, c.bytes);
    EXPECT_EQ(context->isHalted(), c.halted);
    EXPECT_EQ(overruns, c.halted ? std::vector<WebScriptContext::Overrun>{WebScriptContext::Overrun::Memory}
                                 : std::vector<WebScriptContext::Overrun>{});
    // Halted: it runs nothing more.
    EXPECT_EQ(context->evaluateChecked("1 + 1"), c.halted ? std::nullopt : std::optional<std::string>("2"));
  }
  // Nothing to charge without a context.
  const WebScriptContext::ChargeScope none(nullptr);
}

TEST_F(WebScriptContextTest, EnginesOwnCodeSaysWhetherItCompleted) {
  struct Case {
    const char* code;
    bool completed;
    const char* error;  // what the error handler hears, in part; "" for nothing
  };
  const Case kCases[] = {
      {"var started = true;", true, ""},
      {"throw new Error('no start');", false, "no start (own:1)"},
      {"var a = 1;\nnull.b;", false, "(own:2)"},
      {"syntax error (", false, "SyntaxError"},
  };
  // Each twice: the second run of a text takes what the first prepared.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.code);
      const auto context = WebScriptContext::create();
      std::vector<std::string> errors;
      context->setErrorHandler([&errors](const std::string& message) { errors.push_back(message); });
      EXPECT_EQ(context->evaluateOwnCode(c.code, "own"), c.completed);
      if (*c.error == '\0') {
        EXPECT_TRUE(errors.empty());
      } else {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
      }
    }
  }
}

// The engine's own code is prepared once for the machine and run in each context: every
// context runs the text it was given, on globals of its own, whatever ran before in another.
TEST_F(WebScriptContextTest, EnginesOwnCodeRunsItsOwnTextOnEachContextsGlobals) {
  // Texts of one length, differing in what they set; more of them than are kept prepared,
  // then the first again.
  const std::vector<std::string> texts = {
      "var which = 'a'; globalThis.runs = (globalThis.runs || 0) + 1; Array.prototype.push = null;",
      "var which = 'b'; globalThis.runs = (globalThis.runs || 0) + 1; Array.prototype.push = null;",
      "var which = 'c'; globalThis.runs = (globalThis.runs || 0) + 1; Array.prototype.push = null;",
      "var which = 'd'; globalThis.runs = (globalThis.runs || 0) + 1; Array.prototype.push = null;",
      "var which = 'e'; globalThis.runs = (globalThis.runs || 0) + 1; Array.prototype.push = null;",
      "var which = 'a'; globalThis.runs = (globalThis.runs || 0) + 1; Array.prototype.push = null;",
  };
  std::vector<std::unique_ptr<WebScriptContext>> alive;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto context = WebScriptContext::create();
    const auto clean = WebScriptContext::create();
    ASSERT_TRUE(context->evaluateOwnCode(text, "own"));
    EXPECT_EQ(context->evaluate("which + runs + typeof [].push"), text.substr(13, 1) + "1object");
    // Neither a context made before nor one made after sees what it set.
    EXPECT_EQ(clean->evaluate("typeof which + typeof runs + typeof [].push"), "undefinedundefinedfunction");
    EXPECT_EQ(WebScriptContext::create()->evaluate("typeof which + typeof runs + typeof [].push"),
              "undefinedundefinedfunction");
    alive.push_back(std::move(context));
  }
  // Each kept its own, side by side.
  for (size_t i = 0; i < alive.size(); ++i) {
    EXPECT_EQ(alive[i]->evaluate("which + runs"), texts[i].substr(13, 1) + "1");
  }
}

// A script of one context waits for the host (a dialog) far past its own limit, while
// something else runs inside the wait. What runs there is held to its own limits only, and
// the waiting script gets its answer.
TEST_F(WebScriptContextTest, OneContextsLimitEndsOnlyItsOwnScripts) {
  // Runs for a while, so the engine asks whether to end it while it runs.
  const std::string busy = "var t = Date.now(); while (Date.now() - t < 300) {} 'done'";
  struct Case {
    const char* why;
    unsigned watchdogMilliseconds;  // of what runs inside the wait
    std::function<std::optional<std::string>(WebScriptContext&)> inside;
    std::optional<std::string> answer;
  };
  const Case kCases[] = {
      {"another context's script", 60'000, [&busy](WebScriptContext& other) { return other.evaluateChecked(busy); },
       "done"},
      {"the engine's own code", 60'000,
       [&busy](WebScriptContext& other) {
         return other.evaluateOwnCode(busy, "own") ? std::optional<std::string>("done") : std::nullopt;
       },
       "done"},
      {"another context's script past its own limit", 100,
       [](WebScriptContext& other) { return other.evaluateChecked("for (;;) {}"); }, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::ManualClock clock;
    WebEngineOptions waiting;
    waiting.watchdogMilliseconds = 2000;
    ASSERT_TRUE(WebEngine::configure(waiting));
    const auto page = WebScriptContext::create();
    std::vector<std::string> errors;
    page->setErrorHandler([&errors](const std::string& message) { errors.push_back(message); });
    WebEngineOptions inner;
    inner.watchdogMilliseconds = c.watchdogMilliseconds;
    ASSERT_TRUE(WebEngine::configure(inner));
    const auto other = WebScriptContext::create();
    std::optional<std::string> inside;
    page->defineFunction("", "askUser", [&](const std::vector<WebScriptArg>&) -> WebScriptValue {
      const WebScriptContext::WaitScope wait;
      clock.advance(20);  // the user takes 20 s, ten times the page's limit
      inside = c.inside(*other);
      return true;
    });
    EXPECT_EQ(page->evaluateChecked("var n = 0; for (let i = 0; i < 1000; ++i) n += i; askUser() ? 'yes' : 'no'"),
              "yes");
    EXPECT_EQ(inside, c.answer);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Its own limit still holds.
    EXPECT_EQ(page->evaluateChecked("for (;;) {}"), std::nullopt);
  }
}

TEST_F(WebScriptContextTest, APagesContextIsMadeAheadOnATurnWithNothingElseWaiting) {
  ASSERT_TRUE(WebEngine::configure({}));
  WebScriptContext::dropSpare();
  bool capsRan = true;
  const auto first = WebScriptContext::createForPage(capsRan);
  EXPECT_FALSE(capsRan) << "nothing was made ahead: the first page runs its whole start";
  EXPECT_EQ(capsIn(*first), "undefined|native");
  // Other work keeps the loop busy for a few turns, each queueing the next: it goes first.
  int turns = 0;
  bool madeWhileBusy = false;
  std::function<void()> busy = [&] {
    madeWhileBusy = madeWhileBusy || WebScriptContext::hasSpare();
    if (++turns < 5) {
      RunLoop::main().async(busy);
    }
  };
  RunLoop::main().async(busy);
  ASSERT_TRUE(idle());
  EXPECT_EQ(turns, 5);
  EXPECT_FALSE(madeWhileBusy);
  const uint64_t taken = WebScriptContext::sparesTaken();
  const auto second = WebScriptContext::createForPage(capsRan);
  EXPECT_TRUE(capsRan);
  EXPECT_EQ(WebScriptContext::sparesTaken(), taken + 1);
  EXPECT_FALSE(WebScriptContext::hasSpare()) << "one context made ahead served two pages";
  EXPECT_EQ(capsIn(*second), "undefined|capped");
  EXPECT_EQ(second->evaluateChecked("(function () { try { 'x'.repeat(2 ** 30); return 'taken'; } catch (e) { return e.name; } })()"),
            "RangeError");
  WebScriptContext::dropSpare();
}

TEST_F(WebScriptContextTest, NoContextIsMadeAheadWhileADocumentLoadsSaveOneANavigationWaitsFor) {
  using Stage = WebScriptContext::LoadUnderWay::Stage;
  ASSERT_TRUE(WebEngine::configure({}));
  WebScriptContext::dropSpare();
  bool capsRan = false;
  {
    const WebScriptContext::LoadUnderWay loading(Stage::DocumentLoading);
    // The loading document took its context; the idle turns that follow are its load's.
    const auto page = WebScriptContext::createForPage(capsRan);
    RunLoop::main().runPending();
    EXPECT_FALSE(WebScriptContext::hasSpare()) << "made in a turn the loading document's next step could have";
    {
      // Another view's navigation waits for its document, with none made for it: made now.
      const WebScriptContext::LoadUnderWay awaiting(Stage::AwaitingDocument);
      RunLoop::main().runPending();
      ASSERT_TRUE(WebScriptContext::hasSpare()) << "not made while a navigation waited for its document";
    }
    const uint64_t taken = WebScriptContext::sparesTaken();
    const auto next = WebScriptContext::createForPage(capsRan);
    EXPECT_TRUE(capsRan);
    EXPECT_EQ(WebScriptContext::sparesTaken(), taken + 1);
    RunLoop::main().runPending();
    EXPECT_FALSE(WebScriptContext::hasSpare()) << "made while two documents load";
  }
  // The last document loading has ended: the next one is made on the next idle turn.
  RunLoop::main().runPending();
  EXPECT_TRUE(WebScriptContext::hasSpare());
  WebScriptContext::dropSpare();
}

TEST_F(WebScriptContextTest, AContextMadeAheadForOtherOptionsIsNeverTaken) {
  const WebEngineOptions unbounded = testsupport::withoutScriptBounds();
  WebEngineOptions smallerCap;
  smallerCap.scriptAllocationBytes = size_t{1} << 20;
  WebEngineOptions fewerFonts;  // not read by the caps, still other options
  fewerFonts.layoutMaxFonts = 16;
  struct Case {
    const char* why;
    WebEngineOptions made;
    WebEngineOptions taking;
  };
  const Case kCases[] = {
      {"made capped, taken without bounds", WebEngineOptions{}, unbounded},
      {"made without caps, taken capped", unbounded, WebEngineOptions{}},
      {"made with another allocation cap", WebEngineOptions{}, smallerCap},
      {"made under other layout bounds", WebEngineOptions{}, fewerFonts},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WebScriptContext::dropSpare();
    ASSERT_TRUE(WebEngine::configure(c.made));
    bool capsRan = false;
    WebScriptContext::createForPage(capsRan);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(WebEngine::configure(c.taking));
    const uint64_t taken = WebScriptContext::sparesTaken();
    const auto context = WebScriptContext::createForPage(capsRan);
    EXPECT_EQ(WebScriptContext::sparesTaken(), taken);
    EXPECT_FALSE(capsRan);
    EXPECT_EQ(context->options(), c.taking);
    // A new one with nothing run: the page runs the whole start for its own options.
    EXPECT_EQ(capsIn(*context), "undefined|native");
    // The next one is made for the options now in force, and taken.
    ASSERT_TRUE(idle());
    const auto next = WebScriptContext::createForPage(capsRan);
    EXPECT_EQ(WebScriptContext::sparesTaken(), taken + 1);
    EXPECT_EQ(capsRan, next->boundsBuiltIns());
    EXPECT_EQ(next->options(), c.taking);
  }
  WebScriptContext::dropSpare();
}

}  // namespace
}  // namespace platform
