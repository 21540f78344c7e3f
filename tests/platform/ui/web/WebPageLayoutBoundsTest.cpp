// What a hostile page may not do to the app through its layout: hold the main thread or
// grow without bound. Every page here finishes, laid out or halted, under the engine's
// bounds; the ordinary ones come out exactly as they did before the bounds existed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebPageLayout.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ProcessPeak.h"
#include "tests/support/SanitizerScale.h"

namespace platform {
namespace {

std::string repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Everything drawn, as text: two layouts that draw the same give the same digest.
uint64_t digestOf(const RecordingContext& context) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](const std::string& text) {
    for (unsigned char c : text) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
  };
  char buffer[256];
  for (const auto& op : context.operations()) {
    std::snprintf(buffer, sizeof buffer, "%d %.3f %.3f %.3f %.3f %.3f|", static_cast<int>(op.kind), op.rect.minX(),
                  op.rect.minY(), op.rect.width(), op.rect.height(), op.style.font.pointSize());
    mix(buffer);
    for (const double c : op.color.components()) {
      std::snprintf(buffer, sizeof buffer, "%.3f ", c);
      mix(buffer);
    }
    mix(op.text);
  }
  return hash;
}

struct Ordinary {
  const char* why;
  std::string html;
  uint64_t digest;  // of the drawing at 320 points wide
};

std::string demoPage() {
  std::ifstream in(std::string(QMX_SOURCE_DIR) + "/demo/web/qmxdemo.htm");
  std::stringstream source;
  source << in.rdbuf();
  return source.str();
}

// A quotes table as the benchmarks lay it out, shorter.
std::string quotesPage() {
  std::string html =
      "<style>body { font-family: sans-serif; margin: 12px } table { border-collapse: collapse; width: 100% }"
      " td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; font-size: 14px }"
      " td.name { text-align: left } td.up { color: #c0392b } tr.r:nth-child(even) { background: #f4f4f4 }</style>"
      "<h1>Quotes</h1><table>";
  for (int i = 0; i < 120; ++i) {
    html += "<tr class=r><td class=code>" + std::to_string(600000 + i) + "</td><td class=name>Stock name " +
            std::to_string(i) + "</td><td class=up>+0.56%</td><td>note for this row, a few words long</td>"
            "<td><a href='#r" + std::to_string(i) + "'>details</a></td></tr>\n";
  }
  return html + "</table>";
}

const std::vector<Ordinary>& ordinaryPages() {
  static const std::vector<Ordinary> kPages = {
      {"the demo page", demoPage(), 14936997746213455739ull},
      {"a quotes table", quotesPage(), 2986550033188473212ull},
      {"selectors of every combinator",
       "<style>div p { color: #00f } ul > li { font-weight: bold } h2 + p { font-size: 20px }"
       " h2 ~ span { color: red } .a .b .c { background: #eee } #x > .y em { font-style: italic }"
       " li:first-child { color: green } p.note::before { content: '*' }</style>"
       "<div><p>blue</p></div><ul><li>one</li><li>two</li></ul><h2>Head</h2><p>big</p><span>red</span>"
       "<div class=a><div class=b><p class=c>grey</p></div></div>"
       "<div id=x><p class=y>plain <em>slanted</em></p></div><p class=note>noted</p>",
       550462933380752913ull},
      {"tables with spans and a nested table",
       "<table border=1><tr><td colspan=2>wide</td><td rowspan=2>tall</td></tr><tr><td>a</td><td>b</td></tr>"
       "<tr><td colspan=3><table><tr><td>inner<table><tr><td>deepest</td></tr></table></td></tr></table></td></tr>"
       "</table>",
       1027138232643251471ull},
      {"floats, fonts and lists",
       "<div style='float:left;width:80px'>left</div><div style='float:right;width:60px'>right</div>"
       "<p style='font-size:12px'>small</p><p style='font-size:30px;font-family:serif'>large serif</p>"
       "<ol><li>first</li><li>second</li></ol><p style='clear:both'>after the floats</p>"
       "<p>Chinese \xE4\xB8\xAD\xE6\x96\x87 words and more words to wrap over a few lines of the page</p>",
       397645069332886297ull},
  };
  return kPages;
}

// The engine's bounds but those in wall time: a busy machine running the sanitizers could
// halt a page that the other bounds lay out, or cut its drawing.
WebEngineOptions untimed() {
  WebEngineOptions options;
  options.layoutMilliseconds = 0;
  options.drawMilliseconds = 0;
  return options;
}

class WebPageLayoutBoundsTest : public testing::Test {
 protected:
  TextMeasurer::Scope measurer_{std::make_shared<FixedTextMeasurer>()};
};

TEST_F(WebPageLayoutBoundsTest, OrdinaryPagesLayOutAsBefore) {
  for (const Ordinary& page : ordinaryPages()) {
    SCOPED_TRACE(page.why);
    WebPageLayout layout;
    layout.setOptions(untimed());
    RecordingContext context;
    const auto document = WebDocument::parse(page.html);
    layout.draw(*document, context, Rect(0, 0, 320, 2000));
    EXPECT_FALSE(context.operations().empty());
    EXPECT_EQ(digestOf(context), page.digest) << std::hex << digestOf(context);
  }
}

// A page built by its scripts: 100 nodes, each with a class attribute of a megabyte.
std::unique_ptr<WebDocument> bigAttributes() {
  auto document = WebDocument::parse("<p>nodes made by script</p>");
  const std::string classes = repeat("c ", 512 * 1024);
  for (int i = 0; i < 100; ++i) {
    WebNode* node = document->createElement("div");
    document->setAttribute(*node, "class", classes);
    document->insertBefore(*document->body(), *node, nullptr);
  }
  return document;
}

// A tree that only script calls make: a paragraph holding 150 nested bold elements holding
// 2,000 paragraphs. Written out as markup for the layout engine, each inner paragraph
// closes the outer one, and the engine's parser makes the 150 bold elements again in each:
// 300,000 copies, past the node cap.
std::unique_ptr<WebDocument> paragraphsInBoldInAParagraph() {
  auto document = WebDocument::parse("<body></body>");
  WebNode* at = document->createElement("p");
  document->insertBefore(*document->body(), *at, nullptr);
  for (int i = 0; i < 150; ++i) {
    WebNode* bold = document->createElement("b");
    document->setAttribute(*bold, "id", "b" + std::to_string(i));
    document->insertBefore(*at, *bold, nullptr);
    at = bold;
  }
  for (int i = 0; i < 2000; ++i) {
    WebNode* paragraph = document->createElement("p");
    document->insertBefore(*at, *paragraph, nullptr);
    document->setTextContent(*paragraph, "x");
  }
  return document;
}

// A body holding one text a script made: words of a thousand letters, few enough that the
// node cap does not cut them.
std::unique_ptr<WebDocument> scriptText(size_t bytes) {
  auto document = WebDocument::parse("<body></body>");
  WebNode* text = document->createText(repeat(std::string(999, 'w') + " ", bytes / 1000));
  document->insertBefore(*document->body(), *text, nullptr);
  return document;
}

// A tree only script calls make, each element in the one before: `chain` repeated `times`
// over, the last of the chain holding the text.
std::unique_ptr<WebDocument> scriptChain(const std::vector<std::string>& chain, int times) {
  auto document = WebDocument::parse("<body></body>");
  WebNode* at = document->body();
  for (int i = 0; i < times; ++i) {
    for (const std::string& tag : chain) {
      WebNode* element = document->createElement(tag);
      document->setAttribute(*element, "id", tag + std::to_string(i));
      document->insertBefore(*at, *element, nullptr);
      at = element;
    }
    document->insertBefore(*at, *document->createText("x"), nullptr);
  }
  return document;
}

// Two thousand elements a script made, each with a title of 2,048 words, and a rule that
// shows the title ten times after each.
std::unique_ptr<WebDocument> generatedFromAttributes() {
  auto document = WebDocument::parse("<style>i::after { content:" + repeat(" attr(title)", 10) + " }</style>");
  const std::string title = repeat("t ", 2048);
  for (int i = 0; i < 2000; ++i) {
    WebNode* element = document->createElement("i");
    document->setAttribute(*element, "title", title);
    document->insertBefore(*document->body(), *element, nullptr);
  }
  return document;
}

std::string generatedWords(size_t words) { return "\"" + repeat("ab ", words) + "\""; }

std::string spanningFirstRow(int cells, const std::string& span, int rows) {
  return "<table><tr>" + repeat("<td " + span + ">s</td>", static_cast<size_t>(cells)) + "</tr>" +
         repeat("<tr><td>x</td></tr>", static_cast<size_t>(rows)) + "</table>";
}

std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inside) {
  return repeat(open, static_cast<size_t>(depth)) + inside + repeat(close, static_cast<size_t>(depth));
}

struct Hostile {
  const char* why;
  std::function<std::unique_ptr<WebDocument>()> make;
  bool halted;     // what the bounds make of it
  bool realTime;   // only the time bound stops it: laid out against the real clock
};

std::unique_ptr<WebDocument> page(const std::string& html) { return WebDocument::parse(html); }

const std::vector<Hostile>& hostilePages() {
  static const std::vector<Hostile> kPages = {
      {"a ten-part selector over 100 nested elements",
       [] {
         return page("<style>p div div div div div div div div div { color: red }</style>" +
                     nested("<div>", "</div>", 100, "deep"));
       },
       false, false},
      {"a six-part selector over 150 nested elements",
       [] { return page("<style>p div div div div div { color: red }</style>" + nested("<div>", "</div>", 150, "x")); },
       false, false},
      {"tables nested twenty deep",
       [] { return page(nested("<table><tr><td>", "</td></tr></table>", 20, "innermost")); }, false, false},
      {"a cell spanning two hundred million columns", [] { return page("<table><tr><td colspan=200000000>x</td></tr></table>"); },
       false, false},
      {"fifty rows of a cell spanning a million columns",
       [] { return page("<table>" + repeat("<tr><td colspan=1000000 rowspan=99999999>x</td></tr>", 50) + "</table>"); },
       false, false},
      {"a grid of two million cells",
       [] { return page("<table>" + repeat("<tr><td colspan=1000>x</td></tr>", 2000) + "</table>"); }, true, false},
      {"eight megabytes of words",
       [] { return page(repeat("lorem ipsum dolor sit amet ", (8u << 20) / 27)); }, false, false},
      {"twenty thousand font sizes",
       [] {
         std::string html;
         for (int i = 0; i < 20000; ++i) {
           html += "<p style='font-size:" + std::to_string(1 + i / 100.0) + "px'>w" + std::to_string(i) + "</p>";
         }
         return page(html);
       },
       false, false},
      {"nodes made by script with attributes of a megabyte", bigAttributes, false, false},
      {"sixty thousand class rules over twenty thousand elements",
       [] {
         std::string css;
         for (int i = 0; i < 60000; ++i) css += ".c" + std::to_string(i) + "{color:red}";
         std::string body;
         for (int i = 0; i < 20000; ++i) body += "<i class=c" + std::to_string(i * 3) + ">.</i>";
         return page("<style>" + css + "</style>" + body);
       },
       true, true},
      {"paragraphs in bold in a paragraph, made by script", paragraphsInBoldInAParagraph, false, false},
      {"fifty thousand floats",
       [] { return page(repeat("<div style='float:left;width:3px'>f</div>", 50000)); }, true, true},
      {"forty megabytes of text a script made", [] { return scriptText(40u << 20); }, false, false},
      {"generated content of 16,000 words before 200 paragraphs",
       [] { return page("<style>p::before { content: " + generatedWords(16000) + " }</style>" + repeat("<p>x</p>", 200)); },
       false, false},
      {"generated content of 16,000 words after 20 links to style sheets",
       [] { return page("<style>link::after { content: " + generatedWords(16000) + " }</style>" + repeat("<link>", 20)); },
       false, false},
      {"generated content added again by a hundred rules of no content",
       [] {
         return page("<style>p:first-child::before { content: " + generatedWords(16000) + " }" +
                     repeat("p::before { color: red }", 100) + "</style><div>" + repeat("<p>x</p>", 20) + "</div>");
       },
       false, false},
      {"generated content of a long attribute ten times after each of 2,000 elements", generatedFromAttributes, false,
       false},
      {"a first row of 128 cells spanning 65,534 rows over 2,000 rows",
       [] { return page(spanningFirstRow(128, "rowspan=65534", 2000)); }, false, false},
      {"a first row of 64 cells spanning two columns and 65,534 rows over 2,000 rows",
       [] { return page(spanningFirstRow(64, "colspan=2 rowspan=65534", 2000)); }, false, false},
      {"forty thousand rows of one cell", [] { return page("<table>" + repeat("<tr><td>x</td></tr>", 40000) + "</table>"); },
       true, false},
      {"links in blocks in links, made by script", [] { return scriptChain({"a", "div"}, 20000); }, false, false},
      {"fonts over list items in list items, made by script",
       [] { return scriptChain({"li", "font"}, 400); }, false, false},
  };
  return kPages;
}

// What one layout may grow the process by. The address sanitizer puts guard zones around
// each block and holds freed blocks back before the memory is used again.
constexpr size_t kMaxLayoutGrowth = (size_t{512} << 20) * testsupport::underAddressSanitizer(2);

TEST_F(WebPageLayoutBoundsTest, HostilePagesFinishLaidOutOrHalted) {
  for (const Hostile& hostile : hostilePages()) {
    SCOPED_TRACE(hostile.why);
    const auto document = hostile.make();
    WebPageLayout layout;
    WebEngineOptions options = untimed();
    // The time bound only where nothing else stops the page.
    if (hostile.realTime) options.layoutMilliseconds = 250;
    layout.setOptions(options);
    std::vector<std::string> overruns;
    layout.onOverrun = [&overruns](const std::string& why) { overruns.push_back(why); };
    const size_t before = testsupport::residentBytes();
    testsupport::resetPeakResident();
    const Size size = layout.contentSize(*document, 320);
#if !defined(__SANITIZE_THREAD__)
    EXPECT_LT(testsupport::peakResidentBytes(), before + kMaxLayoutGrowth);
#endif
    EXPECT_EQ(layout.halted(), hostile.halted);
    EXPECT_EQ(overruns.size(), hostile.halted ? 1u : 0u);
    if (hostile.halted) {
      EXPECT_EQ(size.height, 0);
      // Halted for good: asking again lays nothing out.
      layout.contentSize(*document, 300);
      EXPECT_EQ(overruns.size(), 1u);
    } else {
      EXPECT_GT(size.height, 0);
      EXPECT_LT(size.height, 1e8);
    }
  }
}

TEST_F(WebPageLayoutBoundsTest, ScriptTextPastTheMarkupCapIsLeftOut) {
  // Words wider than the page, one to a line: the height counts the words laid out.
  WebPageLayout layout;
  layout.setOptions(untimed());
  const double megabyte = layout.contentSize(*scriptText(1u << 20), 320).height;
  WebPageLayout cut;
  cut.setOptions(untimed());
  const double height = cut.contentSize(*scriptText(30u << 20), 320).height;
  EXPECT_FALSE(cut.halted());
  const double cap = static_cast<double>(WebEngineOptions().layoutMaxMarkupBytes) / (1u << 20);
  EXPECT_GT(height, megabyte * (cap - 1));
  EXPECT_LT(height, megabyte * (cap + 1));
}

TEST_F(WebPageLayoutBoundsTest, SpansTheGridsCannotAffordEndWhereTheirBudgetRunsOut) {
  struct Case {
    const char* why;
    std::string html;
    bool cut;  // the first row's cells end before the last row
  };
  const std::vector<Case> cases = {
      {"spans down a short table", "<table id=t><tr><td id=s rowspan=65534>s</td><td>x</td></tr>" +
                                       repeat("<tr><td>x</td></tr>", 40) + "</table>",
       false},
      {"128 spans down 3,000 rows",
       "<table id=t><tr>" + repeat("<td rowspan=65534>s</td>", 127) + "<td id=s rowspan=65534>s</td></tr>" +
           repeat("<tr><td>x</td></tr>", 3000) + "</table>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto document = page(c.html);
    WebPageLayout layout;
    layout.setOptions(untimed());
    std::string why;
    layout.onOverrun = [&why](const std::string& reason) { why = reason; };
    std::map<std::string, Rect> frames;
    for (const WebPageLayout::Box& box : layout.boxesWithId(*document, 320)) frames[box.id] = box.frame;
    ASSERT_FALSE(layout.halted()) << why;
    ASSERT_TRUE(frames.count("t") && frames.count("s"));
    const Rect& table = frames["t"];
    const Rect& spanning = frames["s"];
    EXPECT_GT(spanning.height(), 0);
    if (c.cut) {
      EXPECT_LT(spanning.maxY(), table.maxY() - table.height() / 10);
    } else {
      EXPECT_GT(spanning.maxY(), table.maxY() - 10);
    }
  }
}

TEST_F(WebPageLayoutBoundsTest, ClampedInputStillLaysOutWhatAUserReads) {
  struct Case {
    const char* why;
    std::string html;
    const char* text;
  };
  const Case kCases[] = {
      {"a selector of many parts that matches", "<style>section div div div div div div div div b { color: #f00 }</style><section>" +
                                                     nested("<div>", "</div>", 60, "<b>red</b>") + "</section>",
       "red"},
      {"the innermost of deeply nested tables", nested("<table><tr><td>", "</td></tr></table>", 20, "innermost"),
       "innermost"},
      {"a cell of a huge span", "<table><tr><td colspan=200000000>wide</td><td>next</td></tr></table>", "wide"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WebPageLayout layout;
    layout.setOptions(untimed());
    RecordingContext context;
    const auto document = WebDocument::parse(c.html);
    layout.draw(*document, context, Rect(0, 0, 320, 4000));
    const auto texts = context.operationsOf(RecordingContext::Kind::Text);
    const auto it = std::find_if(texts.begin(), texts.end(), [&c](const auto& op) { return op.text == c.text; });
    ASSERT_NE(it, texts.end());
    if (std::string(c.text) == "red") {
      EXPECT_EQ(it->style.color, Color::rgba(1, 0, 0));
    }
  }
}

TEST_F(WebPageLayoutBoundsTest, FontsOfAPageAreCapped) {
  std::string html;
  for (int i = 0; i < 2000; ++i) html += "<p style='font-size:" + std::to_string(8 + i / 10.0) + "px'>w</p>";
  WebPageLayout layout;
  WebEngineOptions options = untimed();
  options.layoutMaxFonts = 40;
  layout.setOptions(options);
  RecordingContext context;
  const auto document = WebDocument::parse(html);
  layout.draw(*document, context, Rect(0, 0, 320, 1e6));
  std::set<double> sizes;
  for (const auto& op : context.operationsOf(RecordingContext::Kind::Text)) sizes.insert(op.style.font.pointSize());
  EXPECT_EQ(sizes.size(), 40u);
}

TEST_F(WebPageLayoutBoundsTest, WordsCountAgainstTheNodeCap) {
  // Each word is an element of the layout: past the cap the rest is left out.
  const auto document = WebDocument::parse("<p>" + repeat("w ", WebDocument::kMaxNodes) + "</p><p>after</p>");
  WebPageLayout layout;
  layout.setOptions(untimed());
  RecordingContext context;
  layout.draw(*document, context, Rect(0, 0, 320, 1e7));
  size_t words = 0;
  for (const auto& op : context.operationsOf(RecordingContext::Kind::Text)) {
    words += static_cast<size_t>(std::count(op.text.begin(), op.text.end(), 'w'));
    EXPECT_EQ(op.text.find("after"), std::string::npos);
  }
  EXPECT_GT(words, WebDocument::kMaxNodes - 100);
  EXPECT_LT(words, WebDocument::kMaxNodes);
  EXPECT_FALSE(layout.halted());
}

// Time passes as the layout measures text: the manual clock moves 10 ms for each word.
class SlowMeasurer : public FixedTextMeasurer {
 public:
  Size sizeOfLine(std::string_view text, const Font& font) const override {
    Clock::shared().advance(0.01);
    return FixedTextMeasurer::sizeOfLine(text, font);
  }
};

TEST_F(WebPageLayoutBoundsTest, PassPastItsTimeIsHaltedAndTheNextDocumentLaysOut) {
  testsupport::ManualClock clock;
  TextMeasurer::Scope slow(std::make_shared<SlowMeasurer>());
  WebPageLayout layout;
  WebEngineOptions options;
  options.layoutMilliseconds = 3000;
  layout.setOptions(options);
  std::vector<std::string> overruns;
  layout.onOverrun = [&overruns](const std::string& why) { overruns.push_back(why); };
  auto words = [](int count) {
    std::string html = "<p>";
    for (int i = 0; i < count; ++i) html += "w" + std::to_string(i) + " ";
    return html + "</p>";
  };
  // 200 words take two seconds: laid out.
  const auto calm = WebDocument::parse(words(200));
  EXPECT_GT(layout.contentSize(*calm, 320).height, 0);
  EXPECT_FALSE(layout.halted());
  // 1,000 take ten: halted, and told once.
  const auto slowPage = WebDocument::parse(words(1000));
  EXPECT_EQ(layout.contentSize(*slowPage, 320).height, 0);
  EXPECT_TRUE(layout.halted());
  ASSERT_EQ(overruns.size(), 1u);
  EXPECT_NE(overruns[0].find("too long"), std::string::npos);
  RecordingContext context;
  layout.draw(*slowPage, context, Rect(0, 0, 320, 400));
  EXPECT_TRUE(context.operationsOf(RecordingContext::Kind::Text).empty());
  EXPECT_FALSE(layout.frameOf(*slowPage, 320, 1).has_value());
  EXPECT_EQ(overruns.size(), 1u);
  // The next document has a pass of its own.
  EXPECT_GT(layout.contentSize(*calm, 320).height, 0);
  EXPECT_FALSE(layout.halted());
}

TEST(WebPageLayoutBoundsPageTest, PagePastALayoutBoundIsUnloadedAndTheAppGoesOn) {
  testsupport::ManualClock clock;
  auto page = WebPage::create();
  std::vector<std::string> events;
  std::vector<std::string> console;
  page->onLoadFinish = [&events] { events.push_back("finish"); };
  page->onLoadFail = [&events](const WebError& error) { events.push_back("fail " + std::to_string(error.code)); };
  page->onConsoleMessage = [&console](const std::string& m) { console.push_back(m); };
  auto waitFor = [](const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      Clock::shared().advance(0.01);
      RunLoop::main().runPending();
    }
    return done();
  };
  // More table cells than the default box bound.
  page->loadHTMLString("<p id=p>grid</p><table>" + repeat("<tr><td colspan=1000>x</td></tr>", 1200) + "</table>");
  ASSERT_TRUE(waitFor([&events] { return !events.empty(); }));
  EXPECT_EQ(page->contentSize(320).height, 0);
  ASSERT_TRUE(waitFor([&events] { return events.size() > 1; })) << join(events, ";");
  EXPECT_EQ(events.back(), "fail -1103");
  EXPECT_TRUE(std::any_of(console.begin(), console.end(), [](const std::string& m) { return contains(m, "page stopped"); }));
  EXPECT_EQ(page->evaluateScript("document.getElementById('p') === null"), "true");
  // The page view goes on: another page loads and lays out.
  page->loadHTMLString("<p>calm</p>");
  ASSERT_TRUE(waitFor([&events] { return events.back() == "finish"; })) << join(events, ";");
  EXPECT_GT(page->contentSize(320).height, 0);
}

// A page that changes itself on a short timer makes its host lay it out again after each
// change. Those layouts count toward the page's share of time with its scripts: once it has
// had its share it is drawn as last laid out and its scripts are ended (its timers stop), so
// it cannot hold the main loop, and the app's own page beside it loads.
TEST_F(WebPageLayoutBoundsTest, RelayoutsOfAPageThatKeepsChangingCountTowardItsShare) {
  WebEngineOptions options;
  // The sanitizers' quarantine and shadow keep what each layout frees: the default budget
  // halts the page for memory there before its share is used.
  options.scriptMemoryBytes *= testsupport::underSanitizers(4);
  // A share the page's layouts use up after some of them at any speed (each is counted for
  // at least the processor time it takes), in a window longer than the test, so none of it
  // comes back meanwhile however slow the machine.
  options.scriptShareMilliseconds = 1000;
  options.scriptWindowMilliseconds = 3'600'000;
  ASSERT_TRUE(WebEngine::configure(options));
  struct Case {
    const char* why;
    std::string html;
  };
  std::string rows;
  for (int i = 0; i < 600; ++i) {
    rows += "<tr><td>row " + std::to_string(i) + "</td><td>a cell of a few words that sizes its column</td><td>" +
            std::to_string(i * 7) + "</td></tr>";
  }
  const Case kCases[] = {
      {"a self-sizing table changed every 5 ms",
       "<table><tr><td id=c>x</td></tr>" + rows +
           "</table><script>var n = 0; setInterval(function () {"
           " document.getElementById('c').textContent = 'x'.repeat(1 + n++ % 40); }, 5);</script>"},
      {"a self-sizing table whose rows grow every 5 ms",
       "<table id=t>" + rows +
           "</table><script>var n = 0; setInterval(function () { var r = document.createElement('tr');"
           " var d = document.createElement('td'); d.textContent = 'new row ' + n++; r.appendChild(d);"
           " document.getElementById('t').appendChild(r); }, 5);</script>"},
  };
  testsupport::LoopbackHttpServer server([](const testsupport::LoopbackHttpServer::Request& request) {
    testsupport::LoopbackHttpServer::Response response;
    if (request.target == "/own.js") {
      response.body = "document.getElementById('s').textContent = 'ready';";
    } else if (request.target == "/own.css") {
      response.body = "p { color: #333 }";
    } else {
      response.body =
          "<link rel=stylesheet href='/own.css'><p id=s>loading</p><script src='/own.js'></script>"
          "<img src='/none.png'>";
    }
    return response;
  });
  const auto share = std::chrono::milliseconds(options.scriptShareMilliseconds);
  const Rect shown(0, 0, 320, 480);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::ManualClock clock;
    RecordingContext screen;
    // The host: after each change, the page laid out again at the view's width and drawn.
    auto changing = WebPage::create();
    bool stopped = false;
    std::vector<std::string> console;
    int relayouts = 0;
    std::chrono::nanoseconds mostCounted{0};
    std::chrono::nanoseconds longestPass{0};
    changing->onConsoleMessage = [&stopped, &console](const std::string& message) {
      console.push_back(message);
      if (message.find("timers stopped") != std::string::npos) stopped = true;
    };
    changing->onContentChanged = [&] {
      const std::chrono::nanoseconds before = changing->shareUsed();
      changing->contentSize(shown.width());
      longestPass = std::max(longestPass, changing->shareUsed() - before);
      screen.clear();
      changing->draw(screen, shown);
      ++relayouts;
      mostCounted = std::max(mostCounted, changing->shareUsed());
    };
    auto own = WebPage::create();
    bool ownFinished = false;
    // The app's page loads over loopback, real work the manual clock waits for rather than
    // jumping past its time-outs once the other page has stopped.
    std::optional<Clock::Activity> ownLoading(std::in_place);
    own->onLoadFinish = [&] {
      ownFinished = true;
      ownLoading.reset();
    };
    own->onLoadFail = [&ownLoading](const WebError&) { ownLoading.reset(); };
    own->onContentChanged = [&] { own->contentSize(320); };
    changing->loadHTMLString(c.html);
    WebRequest request;
    request.url = server.url("/");
    own->loadRequest(request);
    ASSERT_TRUE(RunLoop::main().runUntil(Clock::shared().after(600), [&] { return ownFinished && stopped; }))
        << relayouts << " relayouts, " << changing->shareUsed().count() << " ns counted; " << join(console, "; ");
    EXPECT_EQ(own->evaluateScript("document.getElementById('s').textContent"), "ready");
    // The host's passes were counted (on a busy machine the first may take the whole share).
    EXPECT_GT(longestPass.count(), 0);
    EXPECT_GE(changing->shareUsed(), share);
    // Counted as a script's time is: within the share, but for the one pass that began
    // inside it, itself within the layout's bound: the page was never halted for a pass (a
    // pass's count on a loaded machine can pass the bound's wall time, which the bound, checked
    // as the pass goes, measures apart).
    EXPECT_LE(mostCounted, share + longestPass);
    EXPECT_FALSE(std::any_of(console.begin(), console.end(),
                             [](const std::string& m) { return m.find("page stopped") != std::string::npos; }))
        << join(console, "; ");

    // Its timers stay stopped: the time of hundreds of its intervals changes nothing.
    RunLoop::main().runPending();
    const uint64_t version = changing->document().version();
    clock.advance(2);
    RunLoop::main().runPending();
    EXPECT_EQ(changing->document().version(), version);

    // It is drawn as last laid out: a paragraph put at its top now is neither laid out nor
    // drawn.
    const double height = changing->contentSize(shown.width()).height;
    screen.clear();
    changing->draw(screen, shown);
    const uint64_t kept = digestOf(screen);
    WebDocument& document = changing->document();
    WebNode* body = document.body();
    ASSERT_NE(body, nullptr);
    WebNode* added = document.createElement("p");
    document.setTextContent(*added, "added past the share");
    ASSERT_TRUE(document.insertBefore(*body, *added, body->children.empty() ? nullptr : body->children.front().get()));
    EXPECT_EQ(changing->contentSize(shown.width()).height, height);
    screen.clear();
    changing->draw(screen, shown);
    EXPECT_EQ(digestOf(screen), kept);
    for (const auto& op : screen.operations()) EXPECT_EQ(op.text.find("added"), std::string::npos);
  }
  WebEngine::configure(WebEngineOptions{});
}

}  // namespace
}  // namespace platform
