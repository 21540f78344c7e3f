// The markup the layout engine reads: our document written out with our handles on its
// elements, capped (nodes, depth, attributes, styles, spans, table nesting), with flex and
// grid made blocks. Apart as the one place where our tree becomes the engine's input.

#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageLayoutEngine.h"

#include <cstdio>
#include <optional>
#include <queue>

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

// Escapes text into `out` until it holds `limit` bytes, never cutting a character; the
// bytes of `text` written.
size_t appendEscapedWithin(std::string& out, std::string_view text, size_t limit) {
  size_t done = 0;
  while (done < text.size() && out.size() < limit) {
    // An escape is at most five bytes of one: a piece that fits even so, then the rest.
    const size_t room = (limit - out.size()) / 5;
    std::string_view piece = cutUtf8(text.substr(done), std::max<size_t>(room, 1));
    if (piece.empty()) {
      size_t next = done + 1;
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
      piece = text.substr(done, next - done);
    }
    appendEscaped(out, piece, false);
    done += piece.size();
  }
  return done;
}

// Whether the HTML parser reads the text without an error: each error it keeps is a block
// of its own. Controls other than blanks, bytes that are no character, surrogates, C1
// controls and noncharacters are errors.
bool readsWithoutError(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned c = p[i];
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F) return false;
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > n) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3Fu);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code <= 0x9F || (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) return false;
    i += length;
  }
  return true;
}

bool isBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  });
}

// How the HTML parser reads the markup written here, element by element. Where every start
// tag is put where it is written and every end tag closes the element it ends, the parse
// makes what is written (with a tbody around rows written straight into a table) and
// records no error, so it needs no trial. Told conservatively: an element whose start tag
// the parser may treat otherwise (closing open elements, ignoring or moving it, or
// re-opening formatting elements after it) marks the markup for a trial parse.
class ParserReading {
 public:
  enum class Mode : uint8_t { Document, Html, Head, Body, Table, Section, Row, Columns, Foreign, Text };
  struct Context {
    Mode mode = Mode::Document;
    bool paragraph = false;   // a p the next block would close
    bool listItem = false;    // an li the next li would close
    bool definition = false;  // a dd or dt the next one would close
    bool link = false;
    bool nobr = false;
    bool form = false;
    bool button = false;
    bool heading = false;  // these of the element itself
    bool ruby = false;
    bool rtc = false;
    bool option = false;
    bool rows = false;  // a table: its last element written was a row
    uint8_t seen = 0;   // html: 1 past its head, 2 past its body
  };

  // The context of `tag`'s children, or nothing when the parser may not read it as written.
  // `implied` counts the elements the parser adds.
  static std::optional<Context> element(Context& parent, std::string_view tag, size_t& implied) {
    const Kind kind = kindOf(tag);
    Context child;
    child.mode = Mode::Body;
    child.paragraph = parent.paragraph;
    child.listItem = parent.listItem;
    child.definition = parent.definition;
    child.link = parent.link;
    child.nobr = parent.nobr;
    child.form = parent.form;
    child.button = parent.button;
    auto scopes = [&child] {
      child.paragraph = child.listItem = child.definition = false;
    };
    const bool wasRows = parent.rows;
    parent.rows = false;
    switch (parent.mode) {
      case Mode::Document:
        if (tag != "html" || parent.seen != 0) return std::nullopt;
        parent.seen = 1;
        child.mode = Mode::Html;
        return child;
      case Mode::Html:
        if (tag == "head" && parent.seen == 0) {
          parent.seen = 1;
          child.mode = Mode::Head;
          return child;
        }
        if (tag == "body" && parent.seen <= 1) {
          parent.seen = 2;
          return child;
        }
        return std::nullopt;
      case Mode::Head:
        if (tag == "meta" || tag == "link" || tag == "base" || tag == "style") return child;
        if (tag == "title") {
          child.mode = Mode::Text;
          return child;
        }
        return std::nullopt;
      case Mode::Text:
        return std::nullopt;
      case Mode::Table:
        scopes();
        if (tag == "caption" || tag == "style") return child;
        if (tag == "colgroup") {
          child.mode = Mode::Columns;
          return child;
        }
        if (tag == "tbody" || tag == "thead" || tag == "tfoot") {
          child.mode = Mode::Section;
          return child;
        }
        if (tag == "tr") {
          if (!wasRows) ++implied;  // the tbody the parser puts around a run of rows
          parent.rows = true;
          child.mode = Mode::Row;
          return child;
        }
        return std::nullopt;
      case Mode::Section:
        scopes();
        if (tag == "style") return child;
        if (tag != "tr") return std::nullopt;
        child.mode = Mode::Row;
        return child;
      case Mode::Row:
        scopes();
        if (tag == "style") return child;
        if (tag != "td" && tag != "th") return std::nullopt;
        return child;
      case Mode::Columns:
        if (tag != "col") return std::nullopt;
        return child;
      case Mode::Foreign:
        if (kind.breakout || kind.is == Is::Integration || tag == "title" || tag == "style") return std::nullopt;
        child.mode = Mode::Foreign;
        return child;
      case Mode::Body:
        break;
    }
    switch (kind.is) {
      case Is::Never:
      case Is::TablePart:
      case Is::Integration:
        return std::nullopt;
      case Is::Foreign:
        child.mode = Mode::Foreign;
        return child;
      case Is::Link:
        if (parent.link) return std::nullopt;
        child.link = true;
        return child;
      case Is::Nobr:
        if (parent.nobr) return std::nullopt;
        child.nobr = true;
        return child;
      case Is::Button:
        if (parent.button) return std::nullopt;
        scopes();
        child.button = true;
        return child;
      case Is::Scope:
        scopes();
        return child;
      case Is::Option:
        if (parent.option) return std::nullopt;
        child.option = tag == "option";
        return child;
      case Is::Ruby:
        child.ruby = true;
        return child;
      case Is::RubyBase:
        if (!parent.ruby) return std::nullopt;
        child.rtc = tag == "rtc";
        return child;
      case Is::RubyText:
        if (!parent.ruby && !parent.rtc) return std::nullopt;
        return child;
      case Is::Title:
        child.mode = Mode::Text;
        return child;
      case Is::Block:
        if (parent.paragraph) return std::nullopt;
        if (tag == "li") {
          if (parent.listItem) return std::nullopt;
          child.listItem = true;
          child.definition = false;
        } else if (tag == "dd" || tag == "dt") {
          if (parent.definition) return std::nullopt;
          child.definition = true;
          child.listItem = false;
        } else if (tag == "form") {
          if (parent.form) return std::nullopt;
          child.form = true;
        } else if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
          if (parent.heading) return std::nullopt;
          child.heading = true;
        } else if (tag == "table") {
          scopes();
          child.mode = Mode::Table;
          return child;
        }
        child.paragraph = tag == "p";
        // Every block but these stops the search for an open li, dd or dt.
        if (tag != "address" && tag != "div" && tag != "p" && tag != "li" && tag != "dd" && tag != "dt") {
          child.listItem = child.definition = false;
        }
        return child;
      case Is::Other:
        return child;
    }
    return std::nullopt;
  }

  // Text the parser keeps as it is written where it is written.
  static bool text(const Context& parent, std::string_view text) {
    switch (parent.mode) {
      case Mode::Body:
      case Mode::Foreign:
      case Mode::Text:
        return true;
      default:
        return isBlankText(text);
    }
  }

 private:
  enum class Is : uint8_t {
    Other, Block, Never, TablePart, Foreign, Integration, Link, Nobr, Button, Scope, Option, Ruby, RubyBase,
    RubyText, Title
  };
  struct Kind {
    Is is = Is::Other;
    bool breakout = false;  // ends svg or math content
  };
  static Kind kindOf(std::string_view tag) {
    static const std::unordered_map<std::string_view, Kind> kKinds = [] {
      std::unordered_map<std::string_view, Kind> kinds;
      auto put = [&kinds](std::initializer_list<std::string_view> tags, Is is, bool breakout = false) {
        for (std::string_view tag : tags) kinds[tag] = Kind{is, breakout};
      };
      put({"address", "article", "aside", "center", "details", "dialog", "dir", "fieldset", "figcaption", "figure",
           "footer", "header", "hgroup", "main", "nav", "search", "section", "summary", "form", "hr", "table"},
          Is::Block);
      put({"blockquote", "div", "dl", "dd", "dt", "h1", "h2", "h3", "h4", "h5", "h6", "li", "listing", "menu", "ol",
           "p", "pre", "ul"},
          Is::Block, true);
      put({"html", "head", "body", "frameset", "frame", "plaintext", "xmp", "iframe", "noembed", "noframes",
           "noscript", "image", "keygen", "basefont", "bgsound", "isindex", "menuitem", "template", "script"},
          Is::Never);
      kinds["head"].breakout = kinds["body"].breakout = true;
      put({"caption", "col", "colgroup", "tbody", "thead", "tfoot", "tr", "td", "th"}, Is::TablePart);
      put({"svg", "math"}, Is::Foreign);
      put({"foreignobject", "desc", "annotation-xml", "mi", "mo", "mn", "ms", "mtext"}, Is::Integration);
      put({"a"}, Is::Link);
      put({"nobr"}, Is::Nobr, true);
      put({"button"}, Is::Button);
      put({"applet", "marquee", "object"}, Is::Scope);
      put({"option", "optgroup"}, Is::Option);
      put({"ruby"}, Is::Ruby, true);
      put({"rb", "rtc"}, Is::RubyBase);
      put({"rp", "rt"}, Is::RubyText);
      put({"title"}, Is::Title);
      put({"b", "big", "br", "code", "em", "embed", "font", "i", "img", "meta", "s", "small", "span", "strike",
           "strong", "sub", "sup", "tt", "u", "var"},
          Is::Other, true);
      return kinds;
    }();
    const auto it = kKinds.find(tag);
    return it == kKinds.end() ? Kind{} : it->second;
  }
};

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

// What the parser holds at most for markup it reads as written (its node, the pointers to
// it and its attributes, and the bytes, each held at most about twice while it is read):
// within the parse's memory cap it needs no trial parse.
constexpr size_t kParsedBytesPerNode = 320;
constexpr size_t kParsedBytesPerAttribute = 192;
constexpr size_t kParsedBytesPerByte = 4;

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
  size_t attributes = 0;
  // Past this many bytes the rest of the page is left out too. Closing what is open takes
  // a little more.
  const size_t maxBytes = options_.layoutMaxMarkupBytes == 0 ? SIZE_MAX : options_.layoutMaxMarkupBytes;
  bool full = false;
  // Whether the parser reads every element and text as written (no trial parse needed),
  // and the tbody elements it adds.
  bool asWritten = true;
  size_t implied = 0;
  // A cell spanning rows: the engine's grid finds it again from every cell of its column in
  // the rows it reaches, walking up the column.
  struct Span {
    size_t lastRow;
    size_t firstRow;
    size_t columns;
    size_t at;  // where its row count is written, `width` digits
    size_t width;
    bool operator>(const Span& other) const { return lastRow > other.lastRow; }
  };
  struct Grid {
    size_t rows = 0;
    size_t columns = 0;
    size_t inRow = 0;
    bool rowHasCell = false;
    size_t covered = 0;  // columns spanned into the current row from above
    std::priority_queue<Span, std::vector<Span>, std::greater<Span>> spans;
  };
  const uint64_t maxGridSteps = options_.layoutMaxGridSteps == 0 ? UINT64_MAX : options_.layoutMaxGridSteps;
  // Spans take at most half of it: the rest is the rows', which a span cut short cannot save.
  const uint64_t maxSpanSteps = maxGridSteps / 2;
  uint64_t spanSteps = 0;
  std::vector<Grid> grids;
  struct Step {
    const WebNode* node;
    size_t next;
    std::string_view tag;  // as written out
    unsigned tables = 0;   // tables open here
    bool flat = false;     // inside a table laid out as blocks
    int grid = -1;         // the nearest table's grid
    ParserReading::Context reading{};
  };
  std::vector<Step> stack;
  stack.push_back({&document.root(), 0, {}});
  auto attribute = [this, &out, &attributes, &asWritten](std::string_view name, std::string_view value, size_t cap) {
    const std::string_view cut = cutUtf8(value, cap);
    if (cut.size() > kMaxAttributeBytesTotal - attributeBytes_) return;
    attributeBytes_ += cut.size();
    ++attributes;
    if (asWritten && !readsWithoutError(cut)) asWritten = false;
    out.append(" ").append(name).append("=\"");
    appendEscaped(out, cut, true);
    out.append("\"");
  };
  while (!stack.empty()) {
    Step& step = stack.back();
    if (step.next >= step.node->children.size() || nodesLeft == 0 || full || over_) {
      if (step.node->isElement()) out.append("</").append(step.tag).append(">");
      stack.pop_back();
      continue;
    }
    if (out.size() >= maxBytes) {
      full = true;
      continue;
    }
    if (!spend()) continue;
    const Step at = step;
    ParserReading::Context& reading = step.reading;
    const WebNode& node = *step.node->children[step.next++];
    if (node.kind == WebNode::Kind::Text) {
      // Marks past the cap on one character are dropped: shaping a character with a million
      // marks is one call without end.
      std::string_view text = cutUtf8(node.text, maxBytes - out.size());
      bool cut = text.size() < node.text.size();
      size_t fits = 0;
      size_t textBlanks = 0;
      nodesLeft -= textWords(text, nodesLeft, &fits, &textBlanks);
      blanks += textBlanks;
      ++texts;
      text = text.substr(0, fits);
      const unsigned marks = options_.layoutMaxCombiningMarks;
      std::string kept;
      if (marks != 0) {
        kept = keepMarks(text, marks);
        text = kept;
      }
      if (asWritten && (!ParserReading::text(reading, text) || !readsWithoutError(text))) asWritten = false;
      if (appendEscapedWithin(out, text, maxBytes) < text.size()) cut = true;
      if (cut) full = true;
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
    if (asWritten) {
      if (const auto inside = ParserReading::element(reading, tag, implied)) {
        next.reading = *inside;
      } else {
        asWritten = false;
      }
    }
    const bool isCell = !next.flat && (tag == "td" || tag == "th");
    if (!next.flat && at.grid >= 0 && tag == "tr") {
      Grid& grid = grids[static_cast<size_t>(at.grid)];
      ++grid.rows;
      grid.inRow = 0;
      grid.rowHasCell = false;
    }
    const bool isControl = tag == "input" || tag == "select" || tag == "textarea";
    const bool isSheet = tag == "link" && node.attribute("rel") != nullptr &&
                         containsIgnoringCase(*node.attribute("rel"), "stylesheet");
    out.append("<").append(tag);
    unsigned long columns = 1;
    unsigned long rows = 1;
    size_t rowsAt = 0;
    size_t rowsWidth = 0;
    for (const auto& [name, value] : node.attributes) {
      if (!isPlainName(name) || hasPrefix(name, "data-qmx-") || (isSheet && name == "href")) continue;
      if (name == "style") {
        attribute(name, rewriteUnsupportedDisplay(std::string_view(value).substr(0, kMaxStyleSheetBytes)), SIZE_MAX);
      } else if (name == "type" && tag == "input") {
        attribute(name, toLowerAscii(value), kMaxAttributeBytes);
      } else if (isCell && (name == "colspan" || name == "rowspan")) {
        const unsigned max = name == "colspan" ? options_.layoutMaxColspan : options_.layoutMaxRowspan;
        const std::optional<unsigned long> span = spanOf(value);
        if (!span) {
          attribute(name, value, kMaxAttributeBytes);
          continue;
        }
        const unsigned long kept = max != 0 ? std::min<unsigned long>(*span, max) : *span;
        // Written as the engine reads it, a number, so that a span the grid cannot afford
        // can be shortened in place.
        const std::string digits = std::to_string(kept);
        ++attributes;
        out.append(" ").append(name).append("=\"").append(digits).append("\"");
        if (name == "colspan") {
          if (kept > 1) columns = kept;
        } else {
          rows = kept;
          rowsAt = out.size() - 1 - digits.size();
          rowsWidth = digits.size();
        }
      } else {
        attribute(name, value, name == "src" ? SIZE_MAX : kMaxAttributeBytes);
      }
    }
    if (isCell && at.grid >= 0) {
      Grid& grid = grids[static_cast<size_t>(at.grid)];
      grid.rows = std::max<size_t>(grid.rows, 1);
      grid.inRow += columns;
      grid.columns = std::max(grid.columns, grid.inRow);
      const uint64_t row = grid.rows - 1;
      if (!grid.rowHasCell) {
        // The engine passes the columns spanned into this row from above before its first
        // cell, each by walking up the column: past their budget, the spans end here.
        grid.rowHasCell = true;
        while (!grid.spans.empty() && grid.spans.top().lastRow < row) {
          grid.covered -= grid.spans.top().columns;
          grid.spans.pop();
        }
        if (grid.covered != 0 && row * grid.covered > maxSpanSteps - std::min(maxSpanSteps, spanSteps)) {
          for (; !grid.spans.empty(); grid.spans.pop()) {
            const Span& span = grid.spans.top();
            char kept[24];
            std::snprintf(kept, sizeof kept, "%0*zu", static_cast<int>(span.width), row - span.firstRow);
            out.replace(span.at, span.width, kept);
          }
          grid.covered = 0;
        }
        spanSteps += row * grid.covered;
        gridSteps_ += row * grid.covered;
      }
      // And the cell looks for a span above it too.
      gridSteps_ += row;
      if (gridSteps_ > maxGridSteps) overrun("its tables' grids took too long");
      if (rows > 1) {
        grid.spans.push({row + rows - 1, row, columns, rowsAt, rowsWidth});
        grid.covered += columns;
      }
    }
    out.append(" ").append(kNodeAttribute).append("=").append(std::to_string(node.handle));
    attributes += 2;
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
      const std::string css = takeStyle(styleText(WebDocument::textContent(node)));
      if (asWritten && !readsWithoutError(css)) asWritten = false;
      out.append(css).append("</style>");
      continue;
    }
    if (isControl) {
      out.append("</").append(tag).append(">");
      continue;
    }
    stack.push_back(next);
  }
  if (!spend(true)) return out;
  // The engine parses this markup with the same HTML parser, which re-opens formatting
  // elements left open over a paragraph, cell or list item in each one after it: a tree a
  // script built (a paragraph in bold in a paragraph ...) can parse into far more elements
  // than it has. Copies are nothing a user would see in a browser, which lays out the tree
  // itself: the parse may make half as much again as was written (room for the elements
  // the parser adds to tables and the like, and for a few copies), never more than the
  // node cap, and is cut where it would. The copies it makes are boxes too. Markup the
  // parser reads as written, within what its parse may hold, needs no trial.
  const size_t written = elements + texts;
  const size_t maxParsed = std::min(WebDocument::kMaxNodes, written + written / 2 + kParseRoom);
  const size_t parsedBytes =
      (written + implied) * kParsedBytesPerNode + attributes * kParsedBytesPerAttribute + out.size() * kParsedBytesPerByte;
  size_t parsed = written + implied + 4;
  // Without a bound on boxes, what the parse makes is not bounded either.
  const bool bounded = options_.layoutMaxBoxes != 0;
  if (bounded && (!asWritten || parsed > maxParsed || parsedBytes > WebDocument::kMaxParseBytes)) {
    const WebDocument::ParseFit fit = WebDocument::fitForParser(out, maxParsed);
    out.resize(fit.bytes);
    parsed = fit.nodes;
    spend(true);
  }
  size_t boxes = WebDocument::kMaxNodes - nodesLeft + blanks;
  boxes += parsed - std::min(parsed, written);
  for (const Grid& grid : grids) boxes += grid.rows * grid.columns;
  spendBoxes(boxes);
  return out;
}

}  // namespace platform
