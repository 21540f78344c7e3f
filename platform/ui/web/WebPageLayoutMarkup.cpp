// The markup the layout engine reads: our document written out with our handles on its
// elements, capped (nodes, depth, attributes, styles, spans, table nesting), with flex and
// grid made blocks. Apart as the one place where our tree becomes the engine's input.

#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageLayoutEngine.h"

namespace platform {

namespace {

bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

bool isVoidTag(std::string_view tag) {
  static const std::string_view kTags[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                           "link", "meta", "param", "source", "track", "wbr"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
  });
}

void appendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default: out.push_back(c);
    }
  }
}

bool isTablePart(std::string_view tag) {
  static const std::string_view kTags[] = {"table", "caption", "colgroup", "col", "thead",
                                           "tbody", "tfoot",   "tr",       "td",  "th"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// A span attribute as browsers read it: blanks, an optional plus, digits (saturating).
std::optional<unsigned long> spanOf(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  unsigned long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = std::min<unsigned long>(value * 10 + static_cast<unsigned long>(text[i] - '0'), 1ul << 31);
  }
  return value;
}

// At most `max` bytes of the text, not cut inside a character.
std::string_view cutUtf8(std::string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The elements the layout engine makes of a text: one for each blank, each CJK ideograph
// and each run of other characters (a word). Counts words up to `limit`; `*fits` is the
// length of the text that holds no more than that, `*blanks` its blanks.
size_t textWords(std::string_view text, size_t limit, size_t* fits, size_t* blanks) {
  auto isBlank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  auto isIdeograph = [&text](size_t i) {
    if (i + 2 >= text.size()) return false;
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
    const unsigned code = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    return code >= 0x4E00 && code <= 0x9FCC;
  };
  size_t words = 0;
  size_t i = 0;
  *blanks = 0;
  while (i < text.size()) {
    if (isBlank(static_cast<unsigned char>(text[i]))) {
      ++*blanks;
      ++i;
      continue;
    }
    if (words == limit) break;
    ++words;
    if (isIdeograph(i)) {
      i += 3;
    } else {
      while (i < text.size() && !isBlank(static_cast<unsigned char>(text[i])) && !isIdeograph(i)) ++i;
    }
  }
  *fits = i;
  return words;
}

// A style element's text as markup: it ends at the first "</style", whatever follows.
std::string styleText(std::string text) {
  const std::string lower = toLowerAscii(text);
  const size_t end = lower.find("</style");
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

// The layout engine knows no flex or grid layout (it would make such a container an empty
// inline box): those containers become blocks, so their children stack and stay readable.
std::string rewriteUnsupportedDisplay(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  size_t i = 0;
  while (i < css.size()) {
    if (startsWithNoCase(css, i, "display") && (i == 0 || !isNameChar(css[i - 1]))) {
      size_t j = i + 7;
      while (j < css.size() && std::isspace(static_cast<unsigned char>(css[j]))) ++j;
      if (j < css.size() && css[j] == ':') {
        ++j;
        while (j < css.size() && std::isspace(static_cast<unsigned char>(css[j]))) ++j;
        struct Swap { std::string_view from, to; };
        static const Swap kSwaps[] = {{"inline-flex", "inline-block"}, {"inline-grid", "inline-block"},
                                      {"flex", "block"}, {"grid", "block"}};
        bool swapped = false;
        for (const Swap& swap : kSwaps) {
          if (startsWithNoCase(css, j, swap.from) &&
              (j + swap.from.size() == css.size() || !isNameChar(css[j + swap.from.size()]))) {
            out.append(css.substr(i, j - i)).append(swap.to);
            i = j + swap.from.size();
            swapped = true;
            break;
          }
        }
        if (swapped) continue;
      }
      out.append(css.substr(i, j - i));
      i = j;
      continue;
    }
    out.push_back(css[i++]);
  }
  return out;
}

// Nodes the layout engine's parse may make past what is written and half as much again:
// the document node, html, head and body, and what a small page's tables add.
constexpr size_t kParseRoom = 64;

std::string WebPageLayout::Engine::serialize(const WebDocument& document) {
  std::string out = "<!DOCTYPE html>";
  out.reserve(1024);
  attributeBytes_ = 0;
  // What the layout engine will make of it, counted before it makes anything: its
  // elements and words (within the document's node cap; past it the rest of the page is
  // left out, as the document leaves out the rest of its markup), the blanks between the
  // words (an element each too) and its tables' grids.
  size_t nodesLeft = WebDocument::kMaxNodes;
  size_t blanks = 0;
  size_t elements = 0;
  size_t texts = 0;
  struct Grid {
    size_t rows = 0;
    size_t columns = 0;
    size_t inRow = 0;
  };
  std::vector<Grid> grids;
  struct Step {
    const WebNode* node;
    size_t next;
    std::string_view tag;  // as written out
    unsigned tables = 0;   // tables open here
    bool flat = false;     // inside a table laid out as blocks
    int grid = -1;         // the nearest table's grid
  };
  std::vector<Step> stack;
  stack.push_back({&document.root(), 0, {}});
  auto attribute = [this, &out](std::string_view name, std::string_view value, size_t cap) {
    const std::string_view cut = cutUtf8(value, cap);
    if (cut.size() > kMaxAttributeBytesTotal - attributeBytes_) return;
    attributeBytes_ += cut.size();
    out.append(" ").append(name).append("=\"");
    appendEscaped(out, cut, true);
    out.append("\"");
  };
  while (!stack.empty()) {
    Step& step = stack.back();
    if (step.next >= step.node->children.size() || nodesLeft == 0) {
      if (step.node->isElement()) out.append("</").append(step.tag).append(">");
      stack.pop_back();
      continue;
    }
    const Step at = step;
    const WebNode& node = *step.node->children[step.next++];
    if (node.kind == WebNode::Kind::Text) {
      size_t fits = 0;
      size_t textBlanks = 0;
      nodesLeft -= textWords(node.text, nodesLeft, &fits, &textBlanks);
      blanks += textBlanks;
      ++texts;
      // Marks past the cap on one character are dropped: shaping a character with a million
      // marks is one call without end.
      const std::string_view text = std::string_view(node.text).substr(0, fits);
      const unsigned marks = options_.layoutMaxCombiningMarks;
      appendEscaped(out, marks == 0 ? text : std::string_view(keepMarks(text, marks)), false);
      continue;
    }
    if (!node.isElement() || stack.size() > kMaxDepth || !isPlainName(node.tag) || node.tag == "script" ||
        node.tag == "template") {
      continue;
    }
    --nodesLeft;
    ++elements;
    std::string_view tag = node.tag;
    const bool tablePart = isTablePart(tag);
    Step next{&node, 0, tag, at.tables, at.flat, at.grid};
    if (tag == "table" && !at.flat) {
      if (options_.layoutMaxTableDepth != 0 && at.tables >= options_.layoutMaxTableDepth) {
        next.flat = true;  // nested past the depth where laying out tables grows out of hand
      } else {
        ++next.tables;
        next.grid = static_cast<int>(grids.size());
        grids.emplace_back();
      }
    }
    if (next.flat && tablePart) {
      if (tag == "col" || tag == "colgroup") continue;
      tag = next.tag = "div";
    }
    const bool isCell = !next.flat && (tag == "td" || tag == "th");
    if (!next.flat && at.grid >= 0 && tag == "tr") {
      Grid& grid = grids[static_cast<size_t>(at.grid)];
      ++grid.rows;
      grid.inRow = 0;
    }
    const bool isControl = tag == "input" || tag == "select" || tag == "textarea";
    const bool isSheet = tag == "link" && node.attribute("rel") != nullptr &&
                         containsIgnoringCase(*node.attribute("rel"), "stylesheet");
    out.append("<").append(tag);
    unsigned long columns = 1;
    for (const auto& [name, value] : node.attributes) {
      if (!isPlainName(name) || hasPrefix(name, "data-qmx-") || (isSheet && name == "href")) continue;
      if (name == "style") {
        attribute(name, rewriteUnsupportedDisplay(std::string_view(value).substr(0, kMaxStyleSheetBytes)), SIZE_MAX);
      } else if (name == "type" && tag == "input") {
        attribute(name, toLowerAscii(value), kMaxAttributeBytes);
      } else if (isCell && (name == "colspan" || name == "rowspan")) {
        const unsigned max = name == "colspan" ? options_.layoutMaxColspan : options_.layoutMaxRowspan;
        const std::optional<unsigned long> span = spanOf(value);
        if (name == "colspan" && span && *span > 1) columns = max != 0 ? std::min<unsigned long>(*span, max) : *span;
        attribute(name, max != 0 && span && *span > max ? std::to_string(max) : value, kMaxAttributeBytes);
      } else {
        attribute(name, value, name == "src" ? SIZE_MAX : kMaxAttributeBytes);
      }
    }
    if (isCell && at.grid >= 0) {
      Grid& grid = grids[static_cast<size_t>(at.grid)];
      grid.rows = std::max<size_t>(grid.rows, 1);
      grid.inRow += columns;
      grid.columns = std::max(grid.columns, grid.inRow);
    }
    out.append(" ").append(kNodeAttribute).append("=\"").append(std::to_string(node.handle)).append("\"");
    if (isSheet) out.append(" href=\"").append(kSheetScheme).append(std::to_string(node.handle)).append("\"");
    if (isControl) {
      std::string value = WebDocument::value(node);
      const std::string* type = node.attribute("type");
      if (type != nullptr && toLowerAscii(*type) == "password") {
        std::string dots;
        for (size_t i = 0; i < utf16Length(value); ++i) dots += "\u2022";
        value = dots;
      }
      attribute(kValueAttribute, value, kMaxAttributeBytes);
      if (WebDocument::checked(node)) out.append(" ").append(kCheckedAttribute).append("=\"1\"");
      if (const std::string* placeholder = node.attribute("placeholder")) {
        attribute(kPlaceholderAttribute, *placeholder, kMaxAttributeBytes);
      }
    }
    out.append(">");
    if (isVoidTag(tag)) continue;
    if (tag == "style") {
      out.append(takeStyle(styleText(WebDocument::textContent(node)))).append("</style>");
      continue;
    }
    if (isControl) {
      out.append("</").append(tag).append(">");
      continue;
    }
    stack.push_back(next);
  }
  // The engine parses this markup with the same HTML parser, which re-opens formatting
  // elements left open over a paragraph, cell or list item in each one after it: a tree a
  // script built (a paragraph in bold in a paragraph ...) can parse into far more elements
  // than it has. Copies are nothing a user would see in a browser, which lays out the tree
  // itself: the parse may make half as much again as was written (room for the elements
  // the parser adds to tables and the like, and for a few copies), never more than the
  // node cap, and is cut where it would. The copies it makes are boxes too.
  const size_t written = elements + texts;
  const WebDocument::ParseFit fit =
      WebDocument::fitForParser(out, std::min(WebDocument::kMaxNodes, written + written / 2 + kParseRoom));
  out.resize(fit.bytes);
  size_t boxes = WebDocument::kMaxNodes - nodesLeft + blanks;
  boxes += fit.nodes - std::min(fit.nodes, written);
  for (const Grid& grid : grids) boxes += grid.rows * grid.columns;
  spendBoxes(boxes);
  return out;
}

}  // namespace platform
