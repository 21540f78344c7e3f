#include "platform/ui/web/WebDocument.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ProcessPeak.h"

namespace platform {
namespace {

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

// The deepest level below the root, counted without recursion.
size_t maxDepth(const WebNode& root) {
  size_t deepest = 0;
  std::vector<std::pair<const WebNode*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    for (const auto& child : node->children) {
      stack.emplace_back(child.get(), depth + 1);
    }
  }
  return deepest;
}

TEST(WebDocumentTest, DeeplyNestedMarkupIsFlattenedAtTheCap) {
  // Each page nests 60,000 levels in another way the parser accepts; the text at the bottom
  // and after the nest survives, the tree stops at the cap. Elements past the cap lose their
  // tags, so only a closed nest keeps the element after it.
  struct Case {
    const char* name;
    const char* open;
    const char* close;
  };
  const Case kCases[] = {
      {"div", "<div>", ""},
      {"div with a stray end tag", "<div></span>", ""},
      {"self-closed div", "<div/>", ""},
      {"bold", "<b>", ""},
      {"span with attributes", "<span class='a>b' title=\"x\">", ""},
      {"table cells", "<table><tr><td>", ""},
      {"closed again", "<div>", "</div>"},
      {"svg groups", "<svg><g>", ""},
      // Raw text elsewhere, markup to the parser here.
      {"inside noscript", "<noscript><div>", ""},
      {"style in svg", "<svg><style><div>", ""},
      {"title in math", "<math><title><div>", ""},
      {"style in a select", "<select><style><div>", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const size_t levels = 60'000;
    const std::string html = "<body>" + repeat(c.open, levels) + "bottom" + repeat(c.close, levels) +
                             "<p id='after'>after</p></body>";
    auto document = WebDocument::parse(html);
    ASSERT_NE(document->body(), nullptr);
    EXPECT_LE(maxDepth(document->root()), WebDocument::kMaxDepth + 8);
    EXPECT_NE(WebDocument::textContent(*document->body()).find("bottom"), std::string::npos);
    EXPECT_NE(WebDocument::textContent(*document->body()).find("after"), std::string::npos);
    EXPECT_EQ(document->elementById("after") != nullptr, std::string(c.close) == "</div>");
    EXPECT_FALSE(WebDocument::innerHTML(document->root()).empty());
  }
}

TEST(WebDocumentTest, SloppyButShallowMarkupKeepsItsStructure) {
  // Elements left open that the parser closes by itself do not count as nesting.
  const std::string html = "<body>" + repeat("<p><span>text", 1000) + "<ul>" + repeat("<li>item", 1000) + "</ul>" +
                           repeat("<a href='#'>link", 1000) + "</a><dl>" + repeat("<dt>t<dd>d", 500) + "</dl>" +
                           "<div id='last'><i>deep</i></div></body>";
  auto document = WebDocument::parse(html);
  WebNode* last = document->elementById("last");
  ASSERT_NE(last, nullptr);
  ASSERT_NE(last->parent, nullptr);
  EXPECT_EQ(last->parent->tag, "body");
  EXPECT_EQ(WebDocument::innerHTML(*last), "<i>deep</i>");
  EXPECT_EQ(document->elementsByTag(document->root(), "li").size(), 1000u);
  EXPECT_EQ(document->elementsByTag(document->root(), "span").size(), 1000u);
  EXPECT_EQ(document->elementsByTag(document->root(), "a").size(), 1000u);

  // Markup inside raw text is text, however much of it there is.
  auto scripts = WebDocument::parse("<script>var s = '" + repeat("<div>", 5000) + "';</script><p id='p'>x</p>");
  EXPECT_NE(scripts->elementById("p"), nullptr);
  EXPECT_EQ(scripts->elementsByTag(scripts->root(), "div").size(), 0u);
}

TEST(WebDocumentTest, ChainsBuiltOneByOneAreWalkedAndFreedWithoutRecursion) {
  // What a script's appendChild in a loop makes: far deeper than any markup.
  auto document = WebDocument::parse("<body></body>");
  WebNode* at = document->body();
  const size_t levels = 150'000;
  for (size_t i = 0; i < levels; ++i) {
    WebNode* child = document->createElement(i + 1 == levels ? "span" : "div");
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(document->insertBefore(*at, *child, nullptr));
    at = child;
  }
  document->setAttribute(*at, "id", "bottom");
  document->setTextContent(*at, "end");
  EXPECT_EQ(document->elementById("bottom"), at);
  EXPECT_TRUE(document->isConnected(*at));
  EXPECT_EQ(document->elementsByTag(*document->body(), "span").size(), 1u);
  EXPECT_EQ(WebDocument::textContent(document->root()), "end");
  const std::string markup = WebDocument::innerHTML(*document->body());
  EXPECT_EQ(markup.size(), (levels - 1) * std::string("<div></div>").size() + std::string("<span id=\"bottom\">end</span>").size());
  // Moving the top of the chain into its own bottom would make a loop: refused.
  WebNode* top = document->body()->children.front().get();
  EXPECT_FALSE(document->insertBefore(*at, *top, nullptr));
  // A detached chain goes too.
  EXPECT_TRUE(document->removeChild(*document->body(), *top));
  EXPECT_FALSE(document->isConnected(*at));
  document.reset();
}

TEST(WebDocumentTest, NodeCapHoldsForEveryWayOfMakingNodes) {
  auto document = WebDocument::parse(repeat("<p>x</p>", 10));
  while (document->createElement("div") != nullptr) {
  }
  EXPECT_EQ(document->nodeCount(), WebDocument::kMaxNodes);
  EXPECT_EQ(document->createText("more"), nullptr);
  WebNode* body = document->body();
  document->setInnerHTML(*body, "<b>new</b>");
  EXPECT_TRUE(body->children.empty());
  document->setTextContent(*body, "still a page");  // nothing to put in, nothing breaks
  EXPECT_EQ(document->nodeCount(), WebDocument::kMaxNodes);

  // Parsed markup stops at the cap, and the page still has its frame.
  auto big = WebDocument::parse(repeat("<i>1</i>", WebDocument::kMaxNodes));
  EXPECT_LE(big->nodeCount(), WebDocument::kMaxNodes + 3);
  EXPECT_NE(big->body(), nullptr);
  EXPECT_NE(big->head(), nullptr);
}

TEST(WebDocumentTest, MarkupIsBuiltInSlices) {
  const std::string html = "<title>Sliced</title>" + repeat("<p>row</p>", 2000) + "<div id='end'>end</div>";
  auto document = WebDocument::begin(WebDocument::parseMarkup(html));
  size_t slices = 0;
  double progress = 0;
  while (!document->importSome(500)) {
    ++slices;
    EXPECT_FALSE(document->isComplete());
    EXPECT_GE(document->importProgress(), progress);
    progress = document->importProgress();
    EXPECT_LT(progress, 1.0);
  }
  EXPECT_GE(slices, 8u);
  EXPECT_TRUE(document->isComplete());
  EXPECT_EQ(document->importProgress(), 1.0);
  EXPECT_EQ(document->title(), "Sliced");
  EXPECT_EQ(WebDocument::innerHTML(*document->body()), WebDocument::innerHTML(*WebDocument::parse(html)->body()));
}

// Markup the parser makes far more of than it holds: formatting elements left open are
// made again in each later paragraph, item, row or text, attributes and all.
struct Multiplying {
  const char* why;
  std::function<std::string()> html;
};

std::string numbered(const std::string& before, size_t count, const std::string& after) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += before + std::to_string(i) + after;
  }
  return out;
}

const std::vector<Multiplying>& multiplyingMarkup() {
  static const std::vector<Multiplying> kMarkup = {
      // Unique ids defeat the parser's own rule that keeps at most three alike.
      {"bold left open over each paragraph",
       [] {
         std::string html;
         for (int round = 0; round < 10; ++round) {
           html += "<p>" + numbered("<b id=" + std::to_string(round) + "-", 500, ">") + "</p>";
         }
         return html + repeat("<p>x</p>", 2000);
       }},
      {"fonts with their own sizes over each list item",
       [] { return "<ul><li>" + numbered("<font size=", 500, ">") + repeat("<li>x", 20'000) + "</ul>"; }},
      {"bold misnested in each table row", [] { return "<table>" + numbered("<tr><b id=", 3000, ">x") + "</table>"; }},
      {"links in blocks in links", [] { return numbered("<a id=", 20'000, "><div>x"); }},
      {"nobr in blocks in nobr", [] { return numbered("<nobr id=", 20'000, "><div>x"); }},
      {"formatting re-opened in each paragraph of a cell",
       [] { return "<table><tr><td><p>" + numbered("<i id=", 400, ">") + repeat("<p>x", 20'000) + "</table>"; }},
      // Few copies, each of a large attribute.
      {"bold with a long title over each paragraph",
       [] { return "<p><b title='" + std::string(100'000, 't') + "'>" + repeat("<p>x</p>", 20'000); }},
  };
  return kMarkup;
}

// The nodes of the tree the HTML parser makes of the markup, with its own options and
// allocator.
size_t nodesParsed(std::string_view html) {
  // Without its parse errors, which make no nodes.
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  size_t nodes = 0;
  std::vector<const GumboNode*> left{output->document};
  while (!left.empty()) {
    const GumboNode* node = left.back();
    left.pop_back();
    ++nodes;
    const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children
                                  : node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE
                                      ? &node->v.element.children
                                      : nullptr;
    for (unsigned i = 0; children != nullptr && i < children->length; ++i) {
      left.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
  }
  gumbo_destroy_output(&options, output);
  return nodes;
}

// The most the process grew by while `parse` ran, over what it held before.
size_t peakGrowth(const std::function<void()>& parse) {
  const size_t before = testsupport::residentBytes();
  testsupport::resetPeakResident();
  parse();
  const size_t peak = testsupport::peakResidentBytes();
  return peak > before ? peak - before : 0;
}

// Unbounded, each of these takes gigabytes. Bounded, the parser holds at most
// kMaxParseBytes, and the document what it keeps of the capped tree. The address sanitizer
// puts guard zones around each block and holds freed blocks back before the memory is used
// again.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMaxParseGrowth = size_t{768} << 20;
#else
constexpr size_t kMaxParseGrowth = size_t{320} << 20;
#endif

TEST(WebDocumentTest, DocumentOfAnyMarkupIsCutAtTheNodeCap) {
  for (const Multiplying& kind : multiplyingMarkup()) {
    SCOPED_TRACE(kind.why);
    const std::string html = kind.html();
    EXPECT_LT(peakGrowth([&html] {
                const auto document = WebDocument::parse(html);
                EXPECT_LE(document->nodeCount(), WebDocument::kMaxNodes);
                // What comes before the cut is kept.
                ASSERT_NE(document->body(), nullptr);
                EXPECT_NE(WebDocument::textContent(*document->body()).find('x'), std::string::npos);
              }),
              kMaxParseGrowth);
  }
}

TEST(WebDocumentTest, ParserMakesNoMoreThanTheNodeCapOfAnyMarkup) {
  // What the parser makes on the way, not only what a document keeps; with the parser's
  // own options, as the layout engine parses (parse errors kept).
  for (const Multiplying& kind : multiplyingMarkup()) {
    SCOPED_TRACE(kind.why);
    const std::string html = kind.html();
    EXPECT_LT(peakGrowth([&html] {
                const WebDocument::ParseFit fit = WebDocument::fitForParser(html, WebDocument::kMaxNodes);
                EXPECT_LT(fit.bytes, html.size());
                EXPECT_GT(fit.bytes, 0u);
                // The markup as fitted, parsed again as another reader of it parses it (the
                // parser alone, its own allocator): within the cap, and no more than counted.
                const size_t made = nodesParsed(std::string_view(html).substr(0, fit.bytes));
                EXPECT_LE(made, WebDocument::kMaxNodes + 4);
                EXPECT_LE(made, fit.nodes);
              }),
              kMaxParseGrowth);
  }
}

TEST(WebDocumentTest, ParserCountsExactlyWhatItMakes) {
  // Ordinary markup is parsed whole, and what the parser made is what the document holds.
  const std::string kPages[] = {
      "<title>t</title><p>one <b>two</b> three</p><!-- note --><ul><li>a<li>b</ul>",
      "<table><tr><td>1<td>2<tr><td>3</table><p><i>left open<p>again",
      "<b><p>misnested</b> text</p><a href=x>one<a href=y>two</a>",
      "<svg><g><circle r=1 /></g></svg><select><option>o<option>p</select><pre>\nkept</pre>",
      repeat("<div class=row><span>cell</span> <em>text</em></div>", 3000),
  };
  for (const std::string& html : kPages) {
    SCOPED_TRACE(html.substr(0, 60));
    const WebDocument::ParseFit fit = WebDocument::fitForParser(html, WebDocument::kMaxNodes);
    EXPECT_EQ(fit.bytes, html.size());
    EXPECT_EQ(fit.nodes, WebDocument::parse(html)->nodeCount());
  }
}

}  // namespace
}  // namespace platform
