// A hostile page against the document's own calls, under the engine's default options: what
// a call would hand the script (markup with its escapes, text gathered from many nodes) is
// sized before it is made and refused past what one call may make, and the calls cost what
// their inputs are long, however the page shapes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProcessPeak.h"
#include "tests/support/SanitizerScale.h"
#include "tests/support/WatchedPage.h"

namespace platform {
namespace {

// The engine's defaults: what one call may make is a quarter of the default memory budget.
// Under the address sanitizer, on a machine running other tests, making the pages' large
// texts takes several times the time the defaults give it: the time bounds are scaled,
// enough for four such tests run at once; the memory bounds these tests are about stay.
WebEngineOptions defaults() {
  WebEngineOptions options;
  const unsigned slower = testsupport::underAddressSanitizer(8);
  options.watchdogMilliseconds *= slower;
  options.scriptWindowMilliseconds *= slower;
  options.scriptShareMilliseconds *= slower;
  return options;
}

struct Refused {
  const char* why;
  const char* fixture;  // run first, outside what is measured
  const char* expression;
};

class WebPageBridgeBoundsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WebEngine::configure(defaults())); }
  void TearDown() override { WebEngine::configure({}); }

  using Watched = testsupport::WatchedPage;

  // A small page (its script makes whatever is large), loaded.
  std::unique_ptr<Watched> loadPage(const std::string& html = "<div id='host'></div><p class='a b'>x</p>",
                                    const std::string& url = "") {
    auto watched = Watched::make();
    Watched* w = watched.get();
    if (url.empty()) {
      w->page->loadHTMLString(html);
    } else {
      w->page->loadHTMLString(html, url);
    }
    EXPECT_TRUE(RunLoop::main().runUntil(Clock::shared().after(10), [w] { return !w->events.empty(); }));
    return watched;
  }

  // What one call may make for a script under the defaults.
  static size_t cap() { return WebEngineOptions{}.scriptMemoryBytes / 4; }

  void expectRefused(const std::vector<Refused>& cases);
};

std::string caught(const std::string& expression) {
  return "try { " + expression + "; 'made' } catch (e) { e instanceof RangeError ? 'RangeError' : String(e) }";
}

// A value refused: a RangeError in the page, nothing near its size made, and the page goes on
// with its document whole.
void WebPageBridgeBoundsTest::expectRefused(const std::vector<Refused>& cases) {
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.why);
    auto w = loadPage();
    ASSERT_EQ(w->page->evaluateScript(std::string("var host = document.getElementById('host');") + c.fixture + "; 'set'"),
              "set") << join(w->console, ";");
    const size_t before = testsupport::residentBytes();
    testsupport::resetPeakResident();
    EXPECT_EQ(w->page->evaluateScript(caught(c.expression)), "RangeError") << join(w->console, ";");
    EXPECT_LT(testsupport::peakResidentBytes(), before + cap());
    EXPECT_FALSE(w->saw("too much memory"));
    EXPECT_EQ(w->page->evaluateScript("document.getElementsByClassName('b a').length + document.querySelector('.a').textContent"),
              "1x");
    EXPECT_EQ(w->events, std::vector<std::string>{"finish"});
  }
}

// Each string the page makes stays far under the cap; what the call would hand back does not
// (in UTF-16, as the engine holds it).
TEST_F(WebPageBridgeBoundsTest, MarkupPastWhatOneCallMayMakeIsRefusedBeforeItIsWritten) {
  expectRefused({
      {"attributes full of quotes, each written as six bytes",
       "var v = '\"'.repeat(2 ** 20); for (var i = 0; i < 8; ++i) {"
       "  var p = document.createElement('p'); p.setAttribute('t', v); host.appendChild(p); }",
       "host.innerHTML"},
      {"one attribute of quotes", "var p = document.createElement('p'); p.setAttribute('t', '\"'.repeat(2 ** 23));"
       "host.appendChild(p)", "host.innerHTML"},
      {"text full of ampersands",
       "var t = '&'.repeat(2 ** 22); host.appendChild(document.createTextNode(t)); host.appendChild(document.createTextNode(t))",
       "host.innerHTML"},
      {"the document's body", "var t = '<>'.repeat(2 ** 21); for (var i = 0; i < 3; ++i) host.appendChild(document.createTextNode(t))",
       "document.body.innerHTML"},
  });
}

// Each just past the cap: 32 Mi characters and two, two bytes each.
TEST_F(WebPageBridgeBoundsTest, TextPastWhatOneCallMayMakeIsRefusedBeforeItIsGathered) {
  expectRefused({
      {"text of detached text nodes",
       "var d = document.createElement('div'), t = 'x'.repeat(2 ** 22);"
       "for (var i = 0; i < 8; ++i) d.appendChild(document.createTextNode(t)); d.appendChild(document.createTextNode('xx'))",
       "d.textContent"},
      {"the document's title", "var e = document.createElement('title'), t = 'x'.repeat(2 ** 22); document.head.appendChild(e);"
       "for (var i = 0; i < 8; ++i) e.appendChild(document.createTextNode(t)); e.appendChild(document.createTextNode('xx'))",
       "document.title"},
      {"a text area's value", "var a = document.createElement('textarea'), t = 'x'.repeat(2 ** 22);"
       "for (var i = 0; i < 8; ++i) a.appendChild(document.createTextNode(t)); a.appendChild(document.createTextNode('xx'))",
       "a.value"},
      {"a choice's text", "var s = document.createElement('select'), o = document.createElement('option'), t = 'x'.repeat(2 ** 22);"
       "s.appendChild(o); for (var i = 0; i < 8; ++i) o.appendChild(document.createTextNode(t)); o.appendChild(document.createTextNode('xx'))",
       "s.value"},
  });
}

TEST_F(WebPageBridgeBoundsTest, ValuesUnderTheCapAreHandedOverWhole) {
  struct Case {
    const char* why;
    const char* fixture;
    const char* expression;
    const char* expected;
  };
  // (How the cap counts, to the byte, is WebDocumentSizingTest's.)
  const Case kCases[] = {
      {"ASCII text gathered from several nodes", "var d = document.createElement('div'), t = 'x'.repeat(2 ** 20);"
       "for (var i = 0; i < 3; ++i) d.appendChild(document.createTextNode(t))",
       "d.textContent.length", "3145728"},
      {"CJK text", "var d = document.createElement('div'), t = '\\u4e00'.repeat(2 ** 20);"
       "for (var i = 0; i < 3; ++i) d.appendChild(document.createTextNode(t))",
       "d.textContent.length", "3145728"},
      {"markup with its escapes", "var p = document.createElement('p'); p.setAttribute('t', '\"'.repeat(2 ** 20)); host.appendChild(p)",
       "host.innerHTML.length", "6291468"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = loadPage();
    ASSERT_EQ(w->page->evaluateScript(std::string("var host = document.getElementById('host');") + c.fixture + "; 'set'"),
              "set") << join(w->console, ";");
    EXPECT_EQ(w->page->evaluateScript(c.expression), c.expected) << join(w->console, ";");
    EXPECT_FALSE(w->saw("too much memory"));
  }
}

// The sizes a value is refused at, exactly: two bytes a UTF-16 unit, the escapes counted.
TEST(WebDocumentSizingTest, AValueIsMadeOnlyWhenItFitsTheLimitAsTheEngineHoldsIt) {
  struct Case {
    const char* why;
    const char* html;     // the body's markup
    const char* what;     // "text", "markup", "title" or "value" (of the body's first child)
    const char* made;     // what is made when it fits
    size_t bytes;         // what the engine holds of it
  };
  const Case kCases[] = {
      {"ASCII text", "<p>ab</p>", "text", "ab", 4},
      {"a letter of three UTF-8 bytes is one unit", "<p>\xe4\xb8\x80</p>", "text", "\xe4\xb8\x80", 2},
      {"a letter outside the basic plane is two", "<p>\xf0\x9f\x98\x80</p>", "text", "\xf0\x9f\x98\x80", 4},
      {"text escaped in markup", "<p>&lt;&amp;&gt;</p>", "markup", "&lt;&amp;&gt;", 26},
      {"quotes escaped in an attribute", "<p><i t='\"'></i></p>", "markup", "<i t=\"&quot;\"></i>", 36},
      {"a text area's text", "<textarea>ab\xe4\xb8\x80</textarea>", "value", "ab\xe4\xb8\x80", 6},
      {"a title's text, collapsed after it is sized", "<title> a  b </title>", "title", "a b", 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto document = WebDocument::parse(c.html);
    const std::string what = c.what;
    WebNode* body = document->body();
    WebNode* first = what == "value" ? document->elementsByTag(document->root(), "textarea").front()
                                     : (body->children.empty() ? nullptr : body->children.front().get());
    auto make = [&](size_t limit) -> std::optional<std::string> {
      if (what == "text") return WebDocument::textContent(*first, limit);
      if (what == "markup") return WebDocument::innerHTML(*first, limit);
      if (what == "title") return document->title(limit);
      return WebDocument::value(*first, limit);
    };
    EXPECT_EQ(make(c.bytes), std::optional<std::string>(c.made));
    EXPECT_EQ(make(c.bytes - 1), std::nullopt);
    EXPECT_EQ(make(SIZE_MAX), std::optional<std::string>(c.made));
  }
}

std::string names(const char* prefix, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += prefix + std::to_string(i) + " ";
  return out;
}

std::string repeated(const char* piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// A class query compares each name of both lists a bounded number of times: a search of one
// list for each name of the other compares the products of their lengths.
TEST(WebDocumentSizingTest, ClassQueriesCompareEachNameABoundedNumberOfTimes) {
  struct Case {
    const char* why;
    std::string classes;  // of the one element
    std::string wanted;
    size_t found;
  };
  const Case kCases[] = {
      {"every class asked for", names("c", 6000), names("c", 6000), 1},
      {"asked in the other order", names("c", 6000), "c5999 " + names("c", 5999), 1},
      {"one missing", names("c", 6000), names("c", 6000) + "other", 0},
      {"none there", names("c", 6000), names("d", 6000), 0},
      {"the same names many times", repeated("a ", 30000), repeated("a ", 30000), 1},
      {"no names", "a b", " \t ", 0},
      {"names split on any blank", "a\tb\nc", "c\fb a", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto document = WebDocument::parse("<p>x</p>");
    WebNode* p = document->elementsByTag(document->root(), "p").front();
    document->setAttribute(*p, "class", c.classes);
    const uint64_t before = WebDocument::classNamesCompared();
    const auto found = document->elementsByClass(document->root(), c.wanted);
    const uint64_t compared = WebDocument::classNamesCompared() - before;
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), c.found);
    EXPECT_LE(compared, 4 * (c.classes.size() + c.wanted.size()));
  }
}

TEST(WebDocumentSizingTest, AClassQueryWhoseNamesWouldPassTheLimitIsRefused) {
  auto document = WebDocument::parse("<p class='c1'>x</p>");
  const std::string many = names("c", 20000);
  // Distinct names take a slot each; the same name many times, one.
  EXPECT_EQ(document->elementsByClass(document->root(), many, 64 << 10), std::nullopt);
  const auto once = document->elementsByClass(document->root(), repeated("c1 ", 20000), 64 << 10);
  ASSERT_TRUE(once.has_value());
  EXPECT_EQ(once->size(), 1u);
}

TEST_F(WebPageBridgeBoundsTest, ClassQueriesOfManyNamesTakeNoMoreThanTheirLists) {
  struct Case {
    const char* why;
    const char* classes;  // an expression: the element's classes
    const char* wanted;   // an expression: the names asked for
    const char* expected;
  };
  // A split of each list into strings of its own would hold far more than the budget.
  const Case kCases[] = {
      {"millions of one-letter names on both sides", "'a b '.repeat(2 ** 21)", "'b a '.repeat(2 ** 21)", "2"},
      {"millions asked of a short list", "'a b'", "'b a '.repeat(2 ** 21) + 'c'", "0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = loadPage();
    ASSERT_EQ(w->page->evaluateScript(std::string("var host = document.getElementById('host'); host.className = ") +
                                      c.classes + "; var wanted = " + c.wanted + "; 'set'"),
              "set");
    const size_t before = testsupport::residentBytes();
    testsupport::resetPeakResident();
    EXPECT_EQ(w->page->evaluateScript("document.getElementsByClassName(wanted).length"), c.expected)
        << join(w->console, ";");
    EXPECT_LT(testsupport::peakResidentBytes(), before + cap());
    EXPECT_FALSE(w->saw("too much memory"));
  }
}

// Selectors with descendant chains, on a chain of elements nested deep: each element is
// matched with its parent's progress through the chain, not by a walk up to the top, so the
// calls a query makes into the document follow the elements, not elements times depth.
TEST_F(WebPageBridgeBoundsTest, SelectorsCostWhatTheTreeHoldsNotItsDepthOverAgain) {
  // Under the nesting cap; the answers below are written for it.
  constexpr int kDepth = 200;
  struct Case {
    const char* why;
    const char* expression;
    const char* expected;
  };
  const Case kCases[] = {
      {"all of a descendant chain", "document.querySelectorAll('section div i').length", "1"},
      {"a chain that never completes", "document.querySelectorAll('section p div i').length", "0"},
      {"one group of several matching", "document.querySelectorAll('em, section i, nav div').length", "1"},
      {"from an element inside", "document.getElementById('d7').querySelectorAll('section i').length", "1"},
      {"every element under a chain", "document.querySelectorAll('section div').length", "200"},
      {"the nearest ancestor", "document.querySelector('i').closest('section div').id", "d199"},
      {"an ancestor through a chain", "document.querySelector('i').closest('nav, body section').localName", "section"},
      {"no ancestor through a chain", "String(document.querySelector('i').closest('p div'))", "null"},
      {"a match of the element itself", "String(document.querySelector('i').matches('section div i'))", "true"},
      {"no match of the element itself", "String(document.querySelector('i').matches('p i'))", "false"},
  };
  std::string html = "<section>";
  for (int i = 0; i < kDepth; ++i) html += "<div id='d" + std::to_string(i) + "'>";
  html += "<i>x</i></section>";
  auto w = loadPage(html);
  ASSERT_EQ(w->page->evaluateScript("document.querySelectorAll('div').length"), std::to_string(kDepth));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const uint64_t before = w->page->bridgeCalls();
    EXPECT_EQ(w->page->evaluateScript(c.expression), c.expected) << join(w->console, ";");
    EXPECT_LE(w->page->bridgeCalls() - before, uint64_t{40} * kDepth);
  }
}

// A fetch's answer is handed to the script as JSON: its body escaped, a control character as
// six characters. Sized before it is written, past the cap it fails as a fetch does; under
// it, the script has the body whole.
TEST_F(WebPageBridgeBoundsTest, AFetchedBodyIsSizedAsTheAnswerTheScriptIsHanded) {
  struct Case {
    const char* why;
    size_t bytes;
    char fill;
    const char* expected;
  };
  const Case kCases[] = {
      {"control characters escaped past the cap", size_t{6} << 20, '\x01',
       "TypeError: Failed to fetch: the answer is larger than one call may make"},
      {"the same length of letters", size_t{6} << 20, 'x', "6291456"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::LoopbackHttpServer server([&c](const testsupport::LoopbackHttpServer::Request& request) {
      testsupport::LoopbackHttpServer::Response response;
      response.headers = {{"Content-Type", request.target == "/body" ? "text/plain" : "text/html"}};
      response.body = request.target == "/body" ? std::string(c.bytes, c.fill) : "<div id='host'></div>";
      return response;
    });
    ASSERT_NE(server.port(), 0);
    auto w = loadPage("<p class='a b'>x</p><script>fetch('/body').then(r => r.text())"
                      ".then(t => { window.got = String(t.length); }, e => { window.got = String(e); });</script>",
                      server.url("/page.htm"));
    ASSERT_TRUE(RunLoop::main().runUntil(Clock::shared().after(30), [&w] {
      return w->page->evaluateScript("window.got === undefined ? '' : 'got'") == "got";
    }));
    EXPECT_EQ(w->page->evaluateScript("window.got"), c.expected) << join(w->console, ";");
    EXPECT_FALSE(w->saw("too much memory"));
    EXPECT_EQ(w->page->evaluateScript("document.getElementsByClassName('b a').length"), "1");
  }
}

}  // namespace
}  // namespace platform
