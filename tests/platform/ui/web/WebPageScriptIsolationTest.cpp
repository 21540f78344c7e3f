// Pages start from the same script, prepared once for the engine, yet each runs it on globals
// of its own: whatever one page changes (the built-ins' prototypes, the caps' wrappers, the
// DOM's classes, its own globals) never reaches another, loaded after it or beside it, and
// every page has its caps in force. A page that takes the context made ahead for it (its
// caps run while the main loop was idle) is no different.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebScriptContext.h"
#include "tests/support/WatchedPage.h"

namespace platform {
namespace {

// What a page's script reads of its built-ins, the caps' wrappers, the DOM and its globals;
// the same text in a page nothing has changed.
const char* const kProbe = R"JS(
[typeof leaked, typeof Object.prototype.tampered, [1].push(2), Object.keys({ a: 1, b: 2 }).join(),
 "a".localeCompare("b"), "ab".padStart(4, "-"), [1, 2].join("+"), JSON.stringify({ a: [1] }),
 "x-y".split("-").length, "a1b".replace(/\d/, "#"), typeof Intl.Collator, new Uint8Array(2).length,
 typeof ArrayBuffer, String(Function.prototype.call).includes("native code"),
 typeof Proxy, typeof eval("1"), typeof document.createElement, document.title,
 typeof HTMLElement.prototype.getAttribute, typeof setTimeout, typeof RegExp.prototype[Symbol.split],
 (function () { try { "x".repeat(2 ** 30); return "taken"; } catch (e) { return e.name; } })()].join("|")
)JS";

// Each changes what it can reach, as a hostile page would; none may reach another page.
struct Tamper {
  const char* what;
  const char* script;
};
const Tamper kTampers[] = {
    {"its own globals", "var leaked = 1; globalThis.alsoLeaked = 2;"},
    {"the built-ins' prototypes",
     "Object.prototype.tampered = 1; Array.prototype.push = function () { return -1; };"
     "Function.prototype.call = function () { return 'called'; };"},
    {"the caps' wrappers it may write over",
     "String.prototype.localeCompare = () => 99; Object.keys = () => ['tampered'];"
     "String.prototype.split = () => []; String.prototype.replace = () => 'tampered';"},
    {"the caps' fixed wrappers, by any way there is",
     "for (const [o, k] of [[String.prototype, 'padStart'], [Array.prototype, 'join'], [JSON, 'stringify'],"
     "                      [String.prototype, 'repeat']]) {"
     "  try { o[k] = () => 'tampered'; } catch (e) {}"
     "  try { Object.defineProperty(o, k, { value: () => 'tampered' }); } catch (e) {}"
     "  try { delete o[k]; } catch (e) {}"
     "}"
     "try { Object.setPrototypeOf(String.prototype, { padStart: () => 'tampered' }); } catch (e) {}"
     "var leaked = 'tried';"},
    {"the constructors the caps replaced",
     "Uint8Array = function () { return { length: -1 }; }; ArrayBuffer = 1; Proxy = 1; eval = () => 'tampered';"
     "Intl.Collator = 1; RegExp.prototype[Symbol.split] = () => [];"
     "Object.getPrototypeOf(Int8Array.prototype).constructor = null;"},
    {"the DOM's classes and the document",
     "HTMLElement.prototype.getAttribute = 1; document.createElement = 1; document.title = 'tampered';"
     "setTimeout = 1;"},
};

class WebPageScriptIsolationTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WebEngine::configure({})); }
  void TearDown() override { WebEngine::configure({}); }

  using Watched = testsupport::WatchedPage;

  static bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(Clock::shared().after(20), done);
  }
  static void load(Watched& w, const std::string& html) {
    const size_t before = w.events.size();
    w.page->loadHTMLString(html);
    ASSERT_TRUE(waitFor([&] { return w.events.size() > before; })) << join(w.console, ";");
    ASSERT_EQ(w.events.back(), "finish") << join(w.console, ";");
  }
  static std::unique_ptr<Watched> loaded(const std::string& html) {
    auto w = Watched::make();
    load(*w, html);
    return w;
  }
  static std::string probe(Watched& w) { return w.page->evaluateScript(kProbe); }
  static constexpr const char* kCleanPage = "<title>clean</title><p id='p'>text</p>";
  // What the probe reads in a page nobody tampered with; the caps are in force there, and
  // the probe reads what it means to.
  void probeCleanPage(std::string& clean) {
    clean = probe(*loaded(kCleanPage));
    ASSERT_NE(clean.find("|RangeError"), std::string::npos) << clean;
    ASSERT_NE(clean.find("|2|a,b|-1|--ab|1+2|"), std::string::npos) << clean;
  }
  // Idle turns of the main loop, as a user's navigation has them, until the next page's
  // context is made ahead.
  static bool idle() {
    return waitFor([] { return WebScriptContext::hasSpare(); });
  }
};

TEST_F(WebPageScriptIsolationTest, WhatAPageChangesNeverReachesAnotherPage) {
  const std::string page = kCleanPage;
  std::string clean;
  ASSERT_NO_FATAL_FAILURE(probeCleanPage(clean));
  for (const Tamper& t : kTampers) {
    SCOPED_TRACE(t.what);
    // Side by side: one page loaded before the tampering, one after, while it is alive.
    auto before = loaded(page);
    auto tampering = loaded(page);
    tampering->page->evaluateScript(t.script);
    const std::string changed = probe(*tampering);
    EXPECT_NE(changed, clean) << "the tampering changed nothing the probe reads";
    auto beside = loaded(page);
    EXPECT_EQ(probe(*before), clean);
    EXPECT_EQ(probe(*beside), clean);
    // In sequence: the same view's next document, and a page made once the tampering one is
    // gone.
    load(*tampering, page);
    EXPECT_EQ(probe(*tampering), clean);
    tampering.reset();
    before.reset();
    beside.reset();
    EXPECT_EQ(probe(*loaded(page)), clean);
  }
}

TEST_F(WebPageScriptIsolationTest, APageTakingAContextMadeAheadSeesNothingOfThePageBefore) {
  const std::string page = kCleanPage;
  std::string clean;
  ASSERT_NO_FATAL_FAILURE(probeCleanPage(clean));
  for (const Tamper& t : kTampers) {
    SCOPED_TRACE(t.what);
    // Made ahead while the page before was alive, then that page tampers.
    auto tampering = loaded(page);
    ASSERT_TRUE(idle());
    tampering->page->evaluateScript(t.script);
    ASSERT_NE(probe(*tampering), clean) << "the tampering changed nothing the probe reads";
    const uint64_t taken = WebScriptContext::sparesTaken();
    auto next = loaded(page);
    ASSERT_EQ(WebScriptContext::sparesTaken(), taken + 1) << "the page did not take the context made ahead";
    EXPECT_EQ(probe(*next), clean);
    // Made ahead after the tampering, taken by the same view's next document.
    ASSERT_TRUE(idle());
    load(*tampering, page);
    ASSERT_EQ(WebScriptContext::sparesTaken(), taken + 2) << "the page did not take the context made ahead";
    EXPECT_EQ(probe(*tampering), clean);
  }
}

TEST_F(WebPageScriptIsolationTest, AContextMadeAheadStartsAsOneMadeForThePageAtOnce) {
  // What the page could find of the calls a context made ahead has made before it: globals,
  // the prototypes' own names, the patterns' last match, the caps' answers. Under small bounds
  // those calls are refused, which must leave nothing either.
  const char* const state =
      "try { [RegExp.lastMatch, RegExp.input, Object.getOwnPropertyNames(globalThis).length, Object.getOwnPropertyNames(Object.prototype).length,"
      " Object.getOwnPropertyNames(Array.prototype).length, Object.getOwnPropertyNames(String.prototype).length,"
      " 'a b'.replace(/\\s+/g, '_'), 'a|b'.split(/\\|/).length, JSON.stringify([['k', 'v']])].join('|') } catch (e) { 'threw ' + e }";
  WebEngineOptions small;
  small.scriptAllocationBytes = 256;
  struct Case {
    const char* why;
    WebEngineOptions options;
  };
  const Case kCases[] = {{"the defaults", WebEngineOptions{}}, {"a call may allocate 256 bytes", small}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(WebEngine::configure(c.options));
    // Asked for in the turn nothing was made ahead in: the page makes its own.
    WebScriptContext::dropSpare();
    const uint64_t taken = WebScriptContext::sparesTaken();
    auto atOnce = loaded(kCleanPage);
    ASSERT_EQ(WebScriptContext::sparesTaken(), taken) << "the page took a context made ahead";
    ASSERT_TRUE(idle());
    auto ahead = loaded(kCleanPage);
    ASSERT_EQ(WebScriptContext::sparesTaken(), taken + 1) << "the page did not take the context made ahead";
    const std::string made = atOnce->page->evaluateScript(state);
    ASSERT_NE(made.find("|a_b|2|"), std::string::npos) << made << " / " << join(atOnce->console, ";");
    EXPECT_EQ(ahead->page->evaluateScript(state), made);
  }
}

TEST_F(WebPageScriptIsolationTest, APageWithoutBoundsOnBuiltInsLeavesThemAsTheEngineHasThem) {
  // With no bound on single built-in calls there is nothing for caps to check: the page's
  // built-ins are the engine's own, and a page made afterwards under the bounds has its caps.
  const WebEngineOptions unbounded = testsupport::withoutScriptBounds();
  struct Case {
    const char* why;
    WebEngineOptions options;
    const char* answer;
  };
  WebEngineOptions allocationOnly = unbounded;
  allocationOnly.scriptAllocationBytes = size_t{1} << 20;
  WebEngineOptions builtInTimeOnly = unbounded;
  builtInTimeOnly.scriptBuiltInMilliseconds = 1000;
  WebEngineOptions textOnly = unbounded;
  textOnly.watchdogMilliseconds = 5000;
  const Case kCases[] = {
      {"no bound", unbounded, "native|true"},
      {"what one call may allocate", allocationOnly, "capped|false"},
      {"how long one call may take", builtInTimeOnly, "capped|false"},
      {"the time of one entry, which bounds what may be compiled", textOnly, "capped|false"},
      {"the defaults", WebEngineOptions{}, "capped|false"},
  };
  const char* const probeCaps =
      "[String(String.prototype.padStart).includes('[native code]') ? 'native' : 'capped',"
      " Object.getOwnPropertyDescriptor(String.prototype, 'padStart').writable].join('|')";
  // Each case's page follows a context made ahead under the case before's options, which it
  // must not take.
  auto before = loaded("<p>page</p>");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(WebEngine::configure(c.options));
    const uint64_t taken = WebScriptContext::sparesTaken();
    auto w = loaded("<p>page</p>");
    EXPECT_EQ(WebScriptContext::sparesTaken(), taken);
    EXPECT_EQ(w->page->evaluateScript(probeCaps), c.answer);
  }
}

}  // namespace
}  // namespace platform
