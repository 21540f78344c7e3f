/*
 * Parses small HTML strings, lays them out and checks what a recording context was told to draw. A
 * test reads positions, colours and fonts from the recorded text operations, finding a run by its
 * exact words, or asks the layout for a content size or a parsed colour. Text is measured by a
 * fixed measurer, so the expectations do not hang on installed fonts. The fixture shares one
 * layout and one recording context among the steps of a test, so a test that draws several pages
 * has to clear the context between them.
 */
#include "platform/ui/web/WebPageLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/web/WebDocument.h"

namespace platform {
namespace {

class WebPageLayoutTest : public testing::Test {
 protected:
  // Declared before the layout, so the fixed measurer is in force before the layout is made and
  // until after it is destroyed.
  TextMeasurer::Scope measurer_{std::make_shared<FixedTextMeasurer>()};
  RecordingContext context_;
  WebPageLayout layout_;

  // Replaces the held document, draws it with the shared layout and returns the text operations in
  // the context. Nothing is cleared here: text recorded by an earlier call is returned again,
  // ahead of the new.
  std::vector<RecordingContext::Operation> draw(const std::string& html, double width = 320) {
    document_ = WebDocument::parse(html);
    layout_.draw(*document_, context_, Rect(0, 0, width, 2000));
    return context_.operationsOf(RecordingContext::Kind::Text);
  }
  // Matches the whole string of a run, not a part of it, and gives the first match or null. The
  // pointer is into the caller's vector, which must outlive it.
  const RecordingContext::Operation* text(const std::vector<RecordingContext::Operation>& ops, const std::string& t) {
    const auto it = std::find_if(ops.begin(), ops.end(), [&t](const auto& op) { return op.text == t; });
    return it == ops.end() ? nullptr : &*it;
  }
  std::unique_ptr<WebDocument> document_;
};

TEST_F(WebPageLayoutTest, BlocksStackAndShowWhatAUserReads) {
  const auto ops = draw(R"(<h1>Title</h1><p>Plain text with <a href="x">a link</a></p>
      <p hidden>secret</p><div style="display: none">gone</div><input type="hidden" value="h">
      <p style="color: #ff0000">red words</p><script>var code;</script>
      <form><input id="q" value="600000"><input type="password" value="abc"><button>Send</button></form>)");
  const auto* title = text(ops, "Title");
  const auto* plain = text(ops, "Plain text with");
  const auto* link = text(ops, "a link");
  ASSERT_TRUE(title && plain && link);
  EXPECT_GT(title->style.font.pointSize(), plain->style.font.pointSize());
  EXPECT_TRUE(title->style.font.isBold());
  EXPECT_LT(title->rect.maxY(), plain->rect.minY());
  EXPECT_EQ(link->rect.minY(), plain->rect.minY());  // inline, on the same line
  // The space between the two runs belongs to neither recorded text, so the link starts strictly
  // right of where the plain text ends.
  EXPECT_GT(link->rect.minX(), plain->rect.maxX());
  EXPECT_NE(link->style.color, plain->style.color);
  ASSERT_TRUE(text(ops, "red words"));
  EXPECT_EQ(text(ops, "red words")->style.color, Color::rgba(1, 0, 0));
  for (const char* hidden : {"secret", "gone", "h", "var code;"}) {
    EXPECT_EQ(text(ops, hidden), nullptr) << hidden;
  }
  ASSERT_TRUE(text(ops, "600000"));
  // The password "abc" shows as one bullet for each of its three characters.
  ASSERT_TRUE(text(ops, "\u2022\u2022\u2022"));
  ASSERT_TRUE(text(ops, "Send"));
  // Each control is a bordered box around its value.
  const auto boxes = context_.operationsOf(RecordingContext::Kind::StrokeRect);
  // The text field, the password field and the button; the hidden input must add no box.
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(boxes[0].rect.contains(text(ops, "600000")->rect));
}

TEST_F(WebPageLayoutTest, TextWrapsToTheWidthAndSetsTheContentHeight) {
  document_ = WebDocument::parse("<p>one two three four five six seven eight nine ten</p>");
  const Size wide = layout_.contentSize(*document_, 1000);
  const Size narrow = layout_.contentSize(*document_, 100);
  EXPECT_GT(narrow.height, wide.height);
  layout_.draw(*document_, context_, Rect(0, 0, 100, narrow.height));
  for (const auto& op : context_.operationsOf(RecordingContext::Kind::Text)) {
    // Text must end 8 points short of the right edge, so at 92 of 100, with 0.01 for rounding.
    EXPECT_LE(op.rect.maxX(), 100 - 8 + 0.01) << op.text;
  }
}

TEST_F(WebPageLayoutTest, ReadsOnlyTheInlineColours) {
  struct Case { const char* text; std::optional<Color> want; };
  // An empty optional marks text that must be refused: "#12" has two hex digits, not three or six.
  // Channels of 0 to 255 come out as 0 to 1, while alpha is taken as written.
  const Case kCases[] = {
      {"#fff", Color::rgba(1, 1, 1)},
      {"#0000FF", Color::rgba(0, 0, 1)},
      {"rgb(255, 0, 0)", Color::rgba(1, 0, 0)},
      {"rgba(0,0,0,0.5)", Color::rgba(0, 0, 0, 0.5)},
      {"Red", Color::rgba(1, 0, 0)},
      {"#12", std::nullopt},
      {"url(x.png)", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WebPageLayout::parseColor(c.text), c.want);
  }
}

TEST_F(WebPageLayoutTest, PartOfALongTableDrawsWhatTheWholeShowsThere) {
  std::string html = "<table>";
  for (int i = 0; i < 300; ++i) {
    html += "<tr><td>r" + std::to_string(i) + "</td>";
    // Starts in row 100 and reaches through row 159.
    if (i == 100) html += "<td rowspan=60>spanning</td>";
    html += "</tr>";
  }
  document_ = WebDocument::parse(html + "</table>");
  const double height = layout_.contentSize(*document_, 320).height;
  RecordingContext whole;
  layout_.draw(*document_, whole, Rect(0, 0, 320, height));
  const auto all = whole.operationsOf(RecordingContext::Kind::Text);
  ASSERT_GT(all.size(), 300u);
  const auto spanning = std::find_if(all.begin(), all.end(), [](const auto& op) { return op.text == "spanning"; });
  ASSERT_NE(spanning, all.end());
  // The spanning cell's text lies rows below where its row starts: a window there must find it.
  for (const double top : {0.0, height * 0.3, spanning->rect.minY() - 20, height - 100}) {
    SCOPED_TRACE(top);
    const Rect window(0, top, 320, 100);
    RecordingContext part;
    // The page rectangle is the same as in the whole drawing, so both share coordinates; only the
    // window differs.
    layout_.draw(*document_, part, Rect(0, 0, 320, height), window);
    const auto shown = part.operationsOf(RecordingContext::Kind::Text);
    size_t expected = 0;
    for (const auto& op : all) {
      // Only text touching the window has to be there. The partial drawing may hold more, within
      // the limit checked after the loop.
      if (!op.rect.intersects(window)) continue;
      ++expected;
      EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&op](const auto& s) { return s.text == op.text; })) << op.text;
    }
    // Without this, a window that met no text would pass with nothing compared.
    EXPECT_GT(expected, 0u);
    // Shows that the window really limits the drawing: with 301 texts in all, fewer than 75 may be
    // drawn.
    EXPECT_LT(shown.size(), all.size() / 4);
  }
}

// Each element is styled by the rules that can match it, in the sheet's order, whatever the
// tags of the elements around it and however many tags and rules a page has.
TEST_F(WebPageLayoutTest, StyleRulesReachTheElementsTheyNameInTheSheetsOrder) {
  // Rules of no tag, more than the lists of one sheet are given room for across so many tags.
  std::string crowded = "<style>";
  // No element has any of these 3,000 classes; they only crowd the sheet ahead of the two rules
  // that do match.
  for (int i = 0; i < 3000; ++i) crowded += ".c" + std::to_string(i) + " { color: #00ff00 }";
  crowded += " .late { color: #ff0000 } x-39 { color: #0000ff }</style>";
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    crowded += "<p><x-" + n + ">t" + n + "</x-" + n + "></p>";
  }
  crowded += "<p class=late>late</p>";
  struct Case {
    const char* why;
    std::string html;
    const char* text;
    Color want;
  };
  const Color red = Color::rgba(1, 0, 0);
  const Color blue = Color::rgba(0, 0, 1);
  // "p.x" and "div .x" each count one class and one tag, so they weigh the same and the later one
  // wins; the pair is tried in both orders. The paragraph inside the div has no rule of its own
  // and gets its red by inheritance, while the cell's own red must beat the blue inherited from
  // its row.
  const Case kCases[] = {
      {"a rule of a tag inside elements of other tags",
       "<style>td { color: #ff0000 } tr { color: #0000ff }</style><table><tr><td>cell</td></tr></table>", "cell", red},
      {"a rule of the tag of the element's parent only", "<style>div { color: #ff0000 }</style><div><p>para</p></div>",
       "para", red},
      {"a later rule of no tag over an earlier one of the tag",
       "<style>p.x { color: #ff0000 } div .x { color: #0000ff }</style><div><p class=x>words</p></div>", "words", blue},
      {"a later rule of the tag over an earlier one of no tag",
       "<style>div .x { color: #0000ff } p.x { color: #ff0000 }</style><div><p class=x>words</p></div>", "words", red},
      {"a rule of no tag", "<style>* { color: #0000ff }</style><p>any</p>", "any", blue},
      {"the master sheet's rules of the tag", "<p><a href=x>link</a></p>", "link", Color::rgba(0, 0, 0xee / 255.0)},
      {"many tags and rules of no tag: no rule", crowded, "t0", Color::rgba(0, 0, 0)},
      {"many tags and rules of no tag: a rule of no tag", crowded, "late", red},
      {"many tags and rules of no tag: a rule of the tag", crowded, "t39", blue},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Two cases in a row draw "words", first blue and then red. Without clearing, the search would
    // find the blue run of the earlier case first.
    context_.clear();
    const auto ops = draw(c.html);
    const auto* drawn = text(ops, c.text);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->style.color, c.want);
  }
}

}  // namespace
}  // namespace platform
