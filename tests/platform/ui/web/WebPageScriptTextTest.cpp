// A hostile page against what compiling its script text may cost, under the engine's default
// options: every route by which text reaches the engine's parser (eval, Function and its kin,
// timers and handlers given text, inserted, fetched and the page's own scripts) is sized
// before the engine sees it; past the bound the one script fails as a script error and the
// page goes on. And one insertion of many scripts runs only some of them at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebScriptText.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProcessPeak.h"
#include "tests/support/WatchedPage.h"

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;

class WebPageScriptTextTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WebEngine::configure({})); }
  void TearDown() override { WebEngine::configure({}); }

  using Watched = testsupport::WatchedPage;

  static std::unique_ptr<Watched> makePage() { return Watched::make(); }

  static bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(Clock::shared().after(60), done);
  }
  static std::string outcome(Watched& w) { return w.page->evaluateScript("String(window.outcome)"); }
};

// The bound at the defaults, for the fixtures' sizes: a text longer than this never fits.
size_t mostBytes() {
  const WebEngineOptions defaults;
  return webScriptTextMostBytes(defaults.watchdogMilliseconds, defaults.scriptMemoryBytes);
}

TEST_F(WebPageScriptTextTest, TextTooDearToCompileFailsAsAScriptErrorAndThePageGoesOn) {
  // Each page's script makes its text (`long`: statements just past the bound) and hands it
  // over one way; `outcome` says what the page saw, and the console what was reported.
  struct Case {
    const char* why;
    const char* script;
    const char* outcome;
  };
  const Case kCases[] = {
      {"eval", "try { eval(long); } catch (e) { outcome = e.name; }", "RangeError"},
      {"indirect eval", "try { (0, eval)(long); } catch (e) { outcome = e.name; }", "RangeError"},
      {"Function", "try { Function(long); } catch (e) { outcome = e.name; }", "RangeError"},
      {"new Function, the parameters long",
       "try { new Function('a,'.repeat(long.length / 2) + 'b', ''); } catch (e) { outcome = e.name; }", "RangeError"},
      {"AsyncFunction through a prototype",
       "try { (async function () {}).constructor(long); } catch (e) { outcome = e.name; }", "RangeError"},
      {"GeneratorFunction through a prototype",
       "try { new (Object.getPrototypeOf(function* () {}).constructor)(long); } catch (e) { outcome = e.name; }",
       "RangeError"},
      {"AsyncGeneratorFunction through a prototype",
       "try { (async function* () {}).constructor('a', long); } catch (e) { outcome = e.name; }", "RangeError"},
      {"commas", "try { eval('0,'.repeat(long.length / 2) + '0'); } catch (e) { outcome = e.name; }", "RangeError"},
      {"tagged templates, the dearest code per byte",
       "try { eval('a``;'.repeat(long.length / 4 + 1)); } catch (e) { outcome = e.name; }", "RangeError"},
      // 2.8 KB: the property escapes of one literal are what it costs.
      {"a pattern literal of property escapes",
       "try { eval('/' + '\\\\p{RGI_Emoji}'.repeat(200) + '/v.test(\"a\")'); } catch (e) { outcome = e.name; }",
       "RangeError"},
      {"a pattern literal after a slash that divides and a string holding a slash",
       "try { eval('var x = 1 / 2 + \"/\"; var y = /' + '\\\\p{RGI_Emoji}'.repeat(200) + '/v; y.test(\"a\")'); }"
       " catch (e) { outcome = e.name; }",
       "RangeError"},
      {"a pattern literal of named groups (checked against each other)",
       "var g = ''; for (var i = 0; i < 4500; i++) g += '(?<g' + i + '>a)';"
       "try { eval('/' + g + '/.test(\"a\")'); } catch (e) { outcome = e.name; }",
       "RangeError"},
      {"an inserted inline script",
       "var e = document.createElement('script'); e.textContent = long;"
       "e.addEventListener('error', function () { outcome = 'error event'; }); document.body.appendChild(e);",
       "error event"},
      {"an inserted inline script of property escapes",
       "var e = document.createElement('script'); e.textContent = 'var r = /' + '\\\\p{RGI_Emoji}'.repeat(200) + "
       "'/v; r.test(\"a\");'; e.addEventListener('error', function () { outcome = 'error event'; });"
       "document.body.appendChild(e);",
       "error event"},
      {"a timer given text", "setTimeout(long, 0); setTimeout(function () { outcome = 'went on'; }, 1);", "went on"},
      {"an event handler attribute",
       "var d = document.createElement('div'); d.setAttribute('onclick', long); document.body.appendChild(d);"
       "d.click(); outcome = 'went on';",
       "went on"},
  };
  const std::string statements = "'a;'.repeat(" + std::to_string(mostBytes() / 2 + 1) + ")";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = makePage();
    w->page->loadHTMLString("<p id='p'>x</p>");
    ASSERT_TRUE(waitFor([&w] { return !w->events.empty(); }));
    const size_t before = testsupport::residentBytes();
    testsupport::resetPeakResident();
    w->page->evaluateScript(std::string("var outcome; var long = ") + statements + ";" + c.script);
    // Each row is seen through, whatever the one before did.
    if (!waitFor([&w] { return outcome(*w) != "undefined"; })) {
      ADD_FAILURE() << "no outcome: " << join(w->console, ";");
      continue;
    }
    const size_t peak = testsupport::peakResidentBytes();
    EXPECT_EQ(outcome(*w), c.outcome) << join(w->console, ";");
    // Refused before the engine compiled it: the process grew by the text, not by what
    // compiling it would have made (a page's whole budget and more).
    EXPECT_LT(peak - std::min(peak, before), WebEngineOptions().scriptMemoryBytes / 4);
    if (std::string(c.outcome) != "RangeError") {
      EXPECT_TRUE(w->saw("too large to compile")) << join(w->console, ";");
    }
    // The page goes on.
    EXPECT_EQ(w->page->evaluateScript("document.getElementById('p').textContent"), "x");
    EXPECT_EQ(w->page->evaluateScript("eval('1 + 1')"), "2");
  }
}

TEST_F(WebPageScriptTextTest, ThePagesOwnAndFetchedScriptsTooDearToCompileFailAndTheRestRun) {
  const std::string statements(mostBytes() + 2, ';');
  LoopbackHttpServer server([&statements](const LoopbackHttpServer::Request& request) {
    LoopbackHttpServer::Response response;
    if (request.target == "/long.js") {
      response.headers.emplace_back("Content-Type", "text/javascript");
      response.body = "a;" + statements;
    }
    return response;
  });
  ASSERT_NE(server.port(), 0);
  struct Case {
    const char* why;
    std::string html;
  };
  const Case kCases[] = {
      {"the page's own inline script", "<script>a;" + statements + "</script>"},
      {"a script file", "<script src='/long.js'></script>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = makePage();
    const size_t before = testsupport::residentBytes();
    testsupport::resetPeakResident();
    w->page->loadHTMLString("<p id='p'>x</p>" + c.html + "<script>var outcome = 'went on';</script>",
                            server.url("/"));
    if (!waitFor([&w] { return !w->events.empty(); })) {
      ADD_FAILURE() << "the load did not end: " << join(w->console, ";");
      continue;
    }
    const size_t peak = testsupport::peakResidentBytes();
    EXPECT_EQ(w->events.front(), "finish");
    EXPECT_TRUE(w->saw("too large to compile")) << join(w->console, ";");
    EXPECT_EQ(outcome(*w), "went on");
    EXPECT_LT(peak - std::min(peak, before), WebEngineOptions().scriptMemoryBytes / 4);
  }
}

TEST_F(WebPageScriptTextTest, TextThatFitsCompilesAndRunsAsBefore) {
  struct Case {
    const char* why;
    const char* script;
    const char* outcome;
  };
  const Case kCases[] = {
      {"eval", "outcome = eval('1 + 1');", "2"},
      {"eval of what is not text", "outcome = eval(5);", "5"},
      {"Function with parameters", "outcome = Function('a', 'b', 'return a + b')(2, 3);", "5"},
      {"new Function", "outcome = new Function('return this')() === globalThis;", "true"},
      {"the constructor found on a function is Function",
       "outcome = (function () {}).constructor === Function && Function.prototype.constructor === Function;", "true"},
      {"AsyncFunction", "(async function () {}).constructor('return 7')().then(function (v) { outcome = v; });", "7"},
      {"GeneratorFunction", "outcome = Object.getPrototypeOf(function* () {}).constructor('yield 8')().next().value;",
       "8"},
      {"a timer given text", "setTimeout('outcome = 9', 0);", "9"},
      {"an event handler attribute",
       "var d = document.createElement('div'); d.setAttribute('onclick', 'outcome = event.type');"
       "document.body.appendChild(d); d.click();",
       "click"},
      {"an inserted inline script with pattern literals",
       "var e = document.createElement('script'); e.textContent = 'outcome = /\\\\p{L}+/u.test(\"\\u00e9\") && "
       "/[\\\\p{L}--a]/v.test(\"b\") && 6 / 3 / 2 === 1;'; document.body.appendChild(e);",
       "true"},
      {"an inserted inline script of 100 KB",
       "var e = document.createElement('script'); e.textContent = 'var n = 0;' + 'n++;'.repeat(25000) + "
       "'outcome = n;'; document.body.appendChild(e);",
       "25000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = makePage();
    w->page->loadHTMLString("<p id='p'>x</p>");
    ASSERT_TRUE(waitFor([&w] { return !w->events.empty(); }));
    w->page->evaluateScript(std::string("var outcome;") + c.script);
    ASSERT_TRUE(waitFor([&w] { return outcome(*w) != "undefined"; })) << join(w->console, ";");
    EXPECT_EQ(outcome(*w), c.outcome) << join(w->console, ";");
  }
}

TEST_F(WebPageScriptTextTest, OneInsertionRunsABoundedNumberOfItsScriptsAtOnceAndTheRestInLaterTurns) {
  struct Case {
    const char* why;
    int scripts;
    bool allAtOnce;
  };
  const Case kCases[] = {
      {"a few, as pages insert them", 20, true},
      {"hundreds in one detached element", 600, false},
  };
  // What the turns run is asserted, not how fast: without a time limit or a share of time, a
  // slow machine cannot have the inserting script ended or the waiting scripts dropped.
  WebEngineOptions options;
  options.watchdogMilliseconds = 0;
  options.scriptShareMilliseconds = 0;
  ASSERT_TRUE(WebEngine::configure(options));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = makePage();
    w->page->loadHTMLString("<p id='p'>x</p>");
    ASSERT_TRUE(waitFor([&w] { return !w->events.empty(); }));
    const std::string count = std::to_string(c.scripts);
    // Each script writes its place; what the inserting call saw run is kept.
    w->page->evaluateScript(
        "var ran = [], outcome; var holder = document.createElement('div');"
        "for (var i = 0; i < " + count + "; i++) { var s = document.createElement('script');"
        " s.textContent = 'ran.push(' + i + ')'; holder.appendChild(s); }"
        "document.body.appendChild(holder); var atOnce = ran.length;");
    const int atOnce = std::stoi(w->page->evaluateScript("String(atOnce)"));
    if (c.allAtOnce) {
      EXPECT_EQ(atOnce, c.scripts);
    } else {
      EXPECT_GT(atOnce, 0);
      EXPECT_LE(atOnce, 256);
    }
    ASSERT_TRUE(waitFor([&] { return w->page->evaluateScript("String(ran.length)") == count; }))
        << w->page->evaluateScript("String(ran.length)") << " " << join(w->console, ";");
    // In order, each once; the page goes on.
    EXPECT_EQ(w->page->evaluateScript("String(ran.every(function (v, i) { return v === i; }))"), "true");
    EXPECT_EQ(w->page->evaluateScript("document.getElementById('p').textContent"), "x");
  }
}

}  // namespace
}  // namespace platform
