// Building a document from markup: the nesting scanner run before the parser, parsing with
// gumbo, and turning its tree into ours (all at once, in slices for a large page, or as an
// element's inner HTML). Apart from the tree's operations as the only way outside text
// becomes nodes.

#include "platform/ui/web/WebDocument.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "platform/core/Text.h"
#include "platform/ui/web/WebDocumentMarkup.h"

namespace platform {

namespace {

// The markup scanner below stops passing nesting on to the parser a little past the cap of
// the document's own import, so that tags left open by sloppy but harmless markup do not
// cost a page its structure.
constexpr size_t kMarkupDepth = 2 * WebDocument::kMaxDepth;

bool isOneOf(std::string_view tag, std::initializer_list<std::string_view> tags) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the tag that begins at `from` ends (just past its '>'), skipping quoted attribute
// values; npos when the markup ends first.
size_t tagEnd(std::string_view html, size_t from) {
  char quote = 0;
  for (size_t i = from; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      // Only a quote that opens a value (after '=' and blanks) quotes.
      size_t back = i;
      while (back > from && (html[back - 1] == ' ' || html[back - 1] == '\t' || html[back - 1] == '\n')) {
        --back;
      }
      if (back > from && html[back - 1] == '=') {
        quote = c;
      }
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Where the end tag of `name` (any letter case) begins, from `from` on; the end when none.
size_t findEndTag(std::string_view html, size_t from, std::string_view name) {
  for (size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    if (at + 2 + name.size() <= html.size() && equalsIgnoringCase(html.substr(at + 2, name.size()), name)) {
      return at;
    }
  }
  return html.size();
}

std::string tagName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    return gumbo_normalized_tagname(element.tag);
  }
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return toLowerAscii(std::string_view(piece.data, piece.length));
}

}  // namespace

// The HTML parser's tree building costs time in proportion to the depth of open elements
// for every tag, so a page of nothing but nested tags would take time quadratic in its
// length. This pass, linear in the markup, follows the nesting roughly (elements whose end
// tags may be left out do not count, an end tag closes what is open above its start) and
// drops the start and end tags nested past kMarkupDepth; their text stays. Markup within
// the depth passes unchanged.
std::string webdocument::limitNesting(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  // The open elements, and where each name stands in that stack, so that every step
  // below takes constant time however deep the nesting.
  std::vector<std::string> open;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::vector<size_t>, NameHash, std::equal_to<>> where;
  size_t excess = 0;
  auto lowerName = [&html](size_t from, size_t& end) {
    end = from;
    while (end < html.size() && html[end] != ' ' && html[end] != '\t' && html[end] != '\n' && html[end] != '\r' &&
           html[end] != '\f' && html[end] != '/' && html[end] != '>') {
      ++end;
    }
    return toLowerAscii(html.substr(from, end - from));
  };
  auto innermost = [&where](std::string_view name) -> std::optional<size_t> {
    const auto it = where.find(name);
    if (it == where.end() || it->second.empty()) {
      return std::nullopt;
    }
    return it->second.back();
  };
  auto popTo = [&open, &where](size_t index) {
    while (open.size() > index) {
      where.find(open.back())->second.pop_back();
      open.pop_back();
    }
  };
  // Closes the innermost open element of `names` unless a boundary is open inside it.
  auto closeOpen = [&innermost, &popTo](std::initializer_list<std::string_view> names,
                                        std::initializer_list<std::string_view> boundaries) {
    std::optional<size_t> target;
    for (std::string_view name : names) {
      if (const auto at = innermost(name); at && (!target || *at > *target)) {
        target = at;
      }
    }
    if (!target) {
      return;
    }
    for (std::string_view boundary : boundaries) {
      if (const auto at = innermost(boundary); at && *at > *target) {
        return;
      }
    }
    popTo(*target);
  };
  auto inForeign = [&innermost] { return innermost("svg").has_value() || innermost("math").has_value(); };
  size_t i = 0;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(html.substr(i));
      break;
    }
    out.append(html.substr(i, lt - i));
    i = lt;
    const char next = lt + 1 < html.size() ? html[lt + 1] : '\0';
    if (html.substr(lt, 4) == "<!--") {
      const size_t close = html.find("-->", lt + 4);
      const size_t end = close == std::string_view::npos ? html.size() : close + 3;
      out.append(html.substr(lt, end - lt));
      i = end;
      continue;
    }
    if (next == '!' || next == '?') {
      const size_t close = html.find('>', lt + 1);
      const size_t end = close == std::string_view::npos ? html.size() : close + 1;
      out.append(html.substr(lt, end - lt));
      i = end;
      continue;
    }
    const bool isEnd = next == '/' && lt + 2 < html.size() && isAsciiLetter(html[lt + 2]);
    if (!isEnd && !isAsciiLetter(next)) {
      out += '<';
      ++i;
      continue;
    }
    size_t nameEnd = 0;
    const std::string name = lowerName(lt + (isEnd ? 2 : 1), nameEnd);
    const size_t close = tagEnd(html, nameEnd);
    const size_t end = close == std::string_view::npos ? html.size() : close;
    const std::string_view tag = html.substr(lt, end - lt);
    i = end;
    if (isEnd) {
      if (excess > 0) {
        --excess;  // closes a dropped start tag
        continue;
      }
      if (const auto at = innermost(name)) {
        popTo(*at);
      }
      out.append(tag);
      continue;
    }
    const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    if (isOneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"})) {
      // Raw text up to the matching end tag: no markup inside.
      out.append(tag);
      if (selfClosing && inForeign()) {
        continue;
      }
      const size_t stop = findEndTag(html, i, name);
      out.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (name == "plaintext") {
      out.append(html.substr(lt));
      break;
    }
    // Elements that close an open p, and those that end their open siblings.
    if (isOneOf(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                       "dl", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5",
                       "h6", "header", "hgroup", "hr", "main", "menu", "nav", "ol", "p", "pre", "section", "summary",
                       "table", "ul", "li", "dd", "dt"})) {
      closeOpen({"p"}, {"table", "td", "th", "button", "object", "marquee", "applet", "template", "caption"});
    }
    if (name == "li") {
      closeOpen({"li"}, {"ul", "ol", "table", "td", "th"});
    } else if (name == "dd" || name == "dt") {
      closeOpen({"dd", "dt"}, {"dl", "table", "td", "th"});
    } else if (name == "a") {
      closeOpen({"a"}, {"table", "td", "th"});
    }
    const bool counts = !isVoidElement(name) && !(selfClosing && inForeign()) &&
                        !isOneOf(name, {"html", "head", "body", "tr", "td", "th", "tbody", "thead", "tfoot", "caption",
                                        "colgroup", "col", "option", "optgroup", "rp", "rt", "frameset", "frame"});
    if (!counts) {
      out.append(tag);
      continue;
    }
    if (open.size() >= kMarkupDepth) {
      ++excess;
      continue;
    }
    where[name].push_back(open.size());
    open.push_back(name);
    out.append(tag);
  }
  return out;
}

namespace webdocument {

GumboOptions parserOptions() {
  GumboOptions options = kGumboDefaultOptions;
  // Nothing reads the parse errors, and gumbo copies its stack of open elements into each.
  options.max_errors = 0;
  return options;
}

}  // namespace webdocument

using namespace webdocument;

std::shared_ptr<WebDocument::Markup> WebDocument::parseMarkup(std::string_view html) {
  return std::make_shared<Markup>(limitNesting(html.substr(0, kMaxHtmlBytes)), false, GUMBO_TAG_LAST);
}

std::unique_ptr<WebDocument> WebDocument::parse(std::string_view html) {
  auto document = begin(parseMarkup(html));
  document->importSome(SIZE_MAX);
  return document;
}

std::unique_ptr<WebDocument> WebDocument::begin(std::shared_ptr<Markup> markup) {
  auto document = std::make_unique<WebDocument>();
  auto import = std::make_unique<Import>();
  import->total = std::max<size_t>(1, markup->size() / 16);
  if (markup->output() != nullptr) {
    import->stack.push_back({markup->output()->document, document->root_.get(), 0});
  }
  import->markup = std::move(markup);
  document->import_ = std::move(import);
  return document;
}

double WebDocument::importProgress() const {
  if (import_ == nullptr) {
    return 1;
  }
  return std::min(0.99, static_cast<double>(import_->built) / static_cast<double>(import_->total));
}

bool WebDocument::importSome(size_t maxNodes) {
  if (import_ == nullptr) {
    return true;
  }
  if (!build(*import_, maxNodes)) {
    return false;
  }
  const bool structure = import_->structure;
  import_.reset();
  if (structure) {
    ensureStructure();
  }
  touch();
  return true;
}

bool WebDocument::build(Import& import, size_t maxNodes) {
  size_t made = 0;
  while (!import.stack.empty() && made < maxNodes) {
    if (nodes_.size() >= kMaxNodes) {
      import.stack.clear();  // the rest of the page is dropped
      break;
    }
    Import::Frame& frame = import.stack.back();
    const GumboVector* children = nullptr;
    if (frame.source->type == GUMBO_NODE_DOCUMENT) {
      children = &frame.source->v.document.children;
    } else if (frame.source->type == GUMBO_NODE_ELEMENT || frame.source->type == GUMBO_NODE_TEMPLATE) {
      children = &frame.source->v.element.children;
    }
    if (children == nullptr || frame.next >= children->length) {
      import.stack.pop_back();
      continue;
    }
    const auto* child = static_cast<const GumboNode*>(children->data[frame.next++]);
    WebNode* target = frame.target;
    const size_t depth = frame.depth;
    ++made;
    ++import.built;
    switch (child->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        if (depth >= kMaxDepth) {
          // Too deep: its children go into the element at the cap, in their order.
          import.stack.push_back({child, target, depth});
          break;
        }
        WebNode* element = make(WebNode::Kind::Element);
        element->tag = tagName(child->v.element);
        const GumboVector& attributes = child->v.element.attributes;
        for (unsigned a = 0; a < attributes.length; ++a) {
          const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[a]);
          element->attributes.emplace_back(toLowerAscii(attribute->name), attribute->value);
        }
        append(*target, *element);
        import.stack.push_back({child, element, depth + 1});
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE: {
        WebNode* text = make(WebNode::Kind::Text);
        text->text = child->v.text.text;
        append(*target, *text);
        break;
      }
      case GUMBO_NODE_COMMENT: {
        WebNode* comment = make(WebNode::Kind::Comment);
        comment->text = child->v.text.text;
        append(*target, *comment);
        break;
      }
      case GUMBO_NODE_DOCUMENT:
        break;
    }
  }
  return import.stack.empty();
}

void WebDocument::setInnerHTML(WebNode& node, std::string_view html) {
  if (!node.isElement()) {
    return;
  }
  removeAllChildren(node);
  const GumboTag context = gumbo_tag_enum(node.tag.c_str());
  Markup markup(limitNesting(html.substr(0, kMaxHtmlBytes)), true,
                context == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : context);
  if (markup.output() == nullptr || markup.output()->root == nullptr) {
    return;
  }
  // A fragment's nodes are the children of the html element gumbo puts around them.
  Import import;
  import.stack.push_back({markup.output()->root, &node, 1});
  build(import, SIZE_MAX);
  touch();
}

}  // namespace platform
