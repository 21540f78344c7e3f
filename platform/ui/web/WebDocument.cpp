#include "platform/ui/web/WebDocument.h"

#include <gumbo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "platform/core/Text.h"

namespace platform {

namespace {

// The markup scanner below stops passing nesting on to the parser a little past the cap of
// the document's own import, so that tags left open by sloppy but harmless markup do not
// cost a page its structure.
constexpr size_t kMarkupDepth = 2 * WebDocument::kMaxDepth;

bool isVoidElement(std::string_view tag) {
  static const std::string_view kVoid[] = {"area", "base", "br",   "col",   "embed", "hr",    "img",
                                           "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::find(std::begin(kVoid), std::end(kVoid), tag) != std::end(kVoid);
}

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

// The HTML parser's tree building costs time in proportion to the depth of open elements
// for every tag, so a page of nothing but nested tags would take time quadratic in its
// length. This pass, linear in the markup, follows the nesting roughly (elements whose end
// tags may be left out do not count, an end tag closes what is open above its start) and
// drops the start and end tags nested past kMarkupDepth; their text stays. Markup within
// the depth passes unchanged.
std::string limitNesting(std::string_view html) {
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

GumboOptions parserOptions() {
  GumboOptions options = kGumboDefaultOptions;
  // Nothing reads the parse errors, and gumbo copies its stack of open elements into each.
  options.max_errors = 0;
  return options;
}

std::string tagName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    return gumbo_normalized_tagname(element.tag);
  }
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return toLowerAscii(std::string_view(piece.data, piece.length));
}

std::string escape(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += attribute ? "<" : "&lt;"; break;
      case '>': out += attribute ? ">" : "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += c;
    }
  }
  return out;
}

// Visits the nodes below `from` in tree order without recursing: `enter` for each node
// (false: skip its children), `leave` once its children are done.
template <typename Enter, typename Leave>
void walk(const WebNode& from, const Enter& enter, const Leave& leave) {
  std::vector<std::pair<const WebNode*, size_t>> stack;
  stack.emplace_back(&from, 0);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next < node->children.size()) {
      const WebNode* child = node->children[next++].get();
      if (enter(*child)) {
        stack.emplace_back(child, 0);
      } else {
        leave(*child);
      }
      continue;
    }
    const WebNode* done = node;
    stack.pop_back();
    if (!stack.empty()) {
      leave(*done);
    }
  }
}

void serialize(const WebNode& from, std::string& out) {
  auto enter = [&out](const WebNode& node) {
    switch (node.kind) {
      case WebNode::Kind::Text: {
        const bool raw = node.parent != nullptr && (node.parent->tag == "script" || node.parent->tag == "style");
        out += raw ? node.text : escape(node.text, false);
        return false;
      }
      case WebNode::Kind::Comment:
        out += "<!--" + node.text + "-->";
        return false;
      case WebNode::Kind::Document:
        return true;
      case WebNode::Kind::Element:
        out += "<" + node.tag;
        for (const auto& [name, value] : node.attributes) {
          out += " " + name + "=\"" + escape(value, true) + "\"";
        }
        out += ">";
        return !isVoidElement(node.tag);
    }
    return false;
  };
  auto leave = [&out](const WebNode& node) {
    if (node.kind == WebNode::Kind::Element && !isVoidElement(node.tag)) {
      out += "</" + node.tag + ">";
    }
  };
  if (enter(from)) {
    walk(from, enter, leave);
  }
  leave(from);
}

void collectText(const WebNode& from, std::string& out) {
  if (from.kind == WebNode::Kind::Text) {
    out += from.text;
    return;
  }
  walk(
      from,
      [&out](const WebNode& node) {
        if (node.kind == WebNode::Kind::Text) {
          out += node.text;
        }
        return true;
      },
      [](const WebNode&) {});
}

template <typename Match>
void collect(const WebNode& from, const Match& match, std::vector<WebNode*>& out, size_t limit = SIZE_MAX) {
  walk(
      from,
      [&](const WebNode& node) {
        if (out.size() >= limit) {
          return false;
        }
        if (node.isElement() && match(node)) {
          out.push_back(const_cast<WebNode*>(&node));
        }
        return true;
      },
      [](const WebNode&) {});
}

WebNode* findFirst(const WebNode& from, std::string_view tag) {
  for (const auto& child : from.children) {
    if (child->isElement() && child->tag == tag) {
      return child.get();
    }
  }
  return nullptr;
}

}  // namespace

// The parser's output and the text it points into.
class WebDocument::Markup {
 public:
  Markup(std::string source, bool fragment, GumboTag context) : source_(std::move(source)) {
    GumboOptions options = parserOptions();
    if (fragment) {
      options.fragment_context = context;
    }
    options_ = options;
    output_ = gumbo_parse_with_options(&options_, source_.data(), source_.size());
  }
  ~Markup() {
    if (output_ != nullptr) {
      gumbo_destroy_output(&options_, output_);
    }
  }
  Markup(const Markup&) = delete;
  Markup& operator=(const Markup&) = delete;

  const GumboOutput* output() const { return output_; }
  size_t size() const { return source_.size(); }

 private:
  std::string source_;
  GumboOptions options_{};
  GumboOutput* output_ = nullptr;
};

// Where a build in slices stands: each frame is a parsed node whose children are being
// built, the element they go into and its depth.
struct WebDocument::Import {
  struct Frame {
    const GumboNode* source;
    WebNode* target;
    size_t depth;
    unsigned next = 0;
  };
  std::shared_ptr<Markup> markup;
  std::vector<Frame> stack;
  size_t built = 0;
  size_t total = 1;  // an estimate: one node per 16 bytes of markup
  bool structure = true;  // a whole page: html, head and body are made when missing
};

const std::string* WebNode::attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) {
      return &value;
    }
  }
  return nullptr;
}

WebDocument::WebDocument() {
  static std::atomic<uint64_t> serials{0};
  serial_ = ++serials;
  auto root = std::make_shared<WebNode>();
  root->kind = WebNode::Kind::Document;
  root_ = root;
  adopt(std::move(root));
}

WebDocument::~WebDocument() {
  // Every node is kept in nodes_ too, so emptying the child lists first lets each node go
  // on its own: a long chain of parents would otherwise be freed by recursion.
  for (auto& [handle, node] : nodes_) {
    node->children.clear();
  }
}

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

void WebDocument::ensureStructure() {
  // gumbo always makes html, head and body; a document made without it gets them here,
  // also past the node cap.
  WebNode* htmlElement = documentElement();
  if (htmlElement == nullptr) {
    htmlElement = make(WebNode::Kind::Element);
    htmlElement->tag = "html";
    append(*root_, *htmlElement);
  }
  if (findFirst(*htmlElement, "head") == nullptr) {
    WebNode* headElement = make(WebNode::Kind::Element);
    headElement->tag = "head";
    insertBefore(*htmlElement, *headElement,
                 htmlElement->children.empty() ? nullptr : htmlElement->children.front().get());
  }
  if (findFirst(*htmlElement, "body") == nullptr) {
    WebNode* bodyElement = make(WebNode::Kind::Element);
    bodyElement->tag = "body";
    append(*htmlElement, *bodyElement);
  }
}

WebNode* WebDocument::make(WebNode::Kind kind) {
  auto node = std::make_shared<WebNode>();
  node->kind = kind;
  return adopt(std::move(node));
}

void WebDocument::append(WebNode& parent, WebNode& child) {
  // A node just made: no old place to leave, nothing to check.
  parent.children.push_back(nodes_.at(child.handle));
  child.parent = &parent;
}

WebNode* WebDocument::adopt(std::shared_ptr<WebNode> node) {
  node->handle = nextHandle_++;
  WebNode* raw = node.get();
  nodes_.emplace(raw->handle, std::move(node));
  return raw;
}

WebNode* WebDocument::documentElement() const {
  return findFirst(*root_, "html");
}

WebNode* WebDocument::head() const {
  WebNode* html = documentElement();
  return html != nullptr ? findFirst(*html, "head") : nullptr;
}

WebNode* WebDocument::body() const {
  WebNode* html = documentElement();
  return html != nullptr ? findFirst(*html, "body") : nullptr;
}

WebNode* WebDocument::node(uint32_t handle) const {
  const auto it = nodes_.find(handle);
  return it == nodes_.end() ? nullptr : it->second.get();
}

std::string WebDocument::title() const {
  const auto titles = elementsByTag(*root_, "title");
  if (titles.empty()) {
    return {};
  }
  std::string text = textContent(*titles.front());
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) {
      out += ' ';
      blank = false;
    }
    out += c;
  }
  return out;
}

void WebDocument::setTitle(std::string_view title) {
  auto titles = elementsByTag(*root_, "title");
  WebNode* element = titles.empty() ? nullptr : titles.front();
  if (element == nullptr) {
    WebNode* headElement = head();
    if (headElement == nullptr) {
      return;
    }
    element = createElement("title");
    if (element == nullptr) {
      return;
    }
    insertBefore(*headElement, *element, nullptr);
  }
  setTextContent(*element, title);
}

WebNode* WebDocument::elementById(std::string_view id) const {
  if (id.empty()) {
    return nullptr;
  }
  std::vector<WebNode*> found;
  collect(*root_, [id](const WebNode& node) {
    const std::string* value = node.attribute("id");
    return value != nullptr && *value == id;
  }, found, 1);
  return found.empty() ? nullptr : found.front();
}

std::vector<WebNode*> WebDocument::elementsByTag(const WebNode& from, std::string_view tag) const {
  std::vector<WebNode*> found;
  const std::string lower = toLowerAscii(tag);
  collect(from, [&lower](const WebNode& node) { return lower == "*" || node.tag == lower; }, found);
  return found;
}

std::vector<WebNode*> WebDocument::elementsByClass(const WebNode& from, std::string_view className) const {
  std::vector<WebNode*> found;
  const std::vector<std::string> wanted = splitNonEmpty(className, " ");
  collect(from, [&wanted](const WebNode& node) {
    const std::string* value = node.attribute("class");
    if (value == nullptr || wanted.empty()) {
      return false;
    }
    const std::vector<std::string> classes = splitNonEmpty(*value, " ");
    return std::all_of(wanted.begin(), wanted.end(), [&classes](const std::string& name) {
      return std::find(classes.begin(), classes.end(), name) != classes.end();
    });
  }, found);
  return found;
}

WebNode* WebDocument::createElement(std::string_view tag) {
  if (nodes_.size() >= kMaxNodes) {
    return nullptr;
  }
  WebNode* node = make(WebNode::Kind::Element);
  node->tag = toLowerAscii(tag);
  return node;
}

WebNode* WebDocument::createText(std::string_view text) {
  if (nodes_.size() >= kMaxNodes) {
    return nullptr;
  }
  WebNode* node = make(WebNode::Kind::Text);
  node->text = std::string(text);
  return node;
}

bool WebDocument::insertBefore(WebNode& parent, WebNode& child, WebNode* before) {
  if (child.kind == WebNode::Kind::Document || parent.kind == WebNode::Kind::Text) {
    return false;
  }
  // Only a node with children can hold the parent; a leaf (what a script appends in a loop)
  // is checked at once rather than up a chain that may be long.
  if (&parent == &child) {
    return false;
  }
  for (const WebNode* up = child.children.empty() ? nullptr : &parent; up != nullptr; up = up->parent) {
    if (up == &child) {
      return false;
    }
  }
  if (before != nullptr && before->parent != &parent) {
    return false;
  }
  if (before == &child) {
    return true;
  }
  std::shared_ptr<WebNode> keep = nodes_.at(child.handle);
  if (child.parent != nullptr) {
    removeChild(*child.parent, child);
  }
  auto at = parent.children.end();
  if (before != nullptr) {
    at = std::find_if(parent.children.begin(), parent.children.end(),
                      [before](const std::shared_ptr<WebNode>& node) { return node.get() == before; });
  }
  parent.children.insert(at, keep);
  child.parent = &parent;
  touch();
  return true;
}

bool WebDocument::removeChild(WebNode& parent, WebNode& child) {
  const auto it = std::find_if(parent.children.begin(), parent.children.end(),
                               [&child](const std::shared_ptr<WebNode>& node) { return node.get() == &child; });
  if (it == parent.children.end()) {
    return false;
  }
  parent.children.erase(it);
  child.parent = nullptr;
  touch();
  return true;
}

void WebDocument::removeAllChildren(WebNode& parent) {
  for (const auto& child : parent.children) {
    child->parent = nullptr;
  }
  parent.children.clear();
  touch();
}

std::string WebDocument::textContent(const WebNode& node) {
  std::string out;
  collectText(node, out);
  return out;
}

void WebDocument::setTextContent(WebNode& node, std::string_view text) {
  if (node.kind == WebNode::Kind::Text || node.kind == WebNode::Kind::Comment) {
    node.text = std::string(text);
    touch();
    return;
  }
  removeAllChildren(node);
  if (WebNode* child = text.empty() ? nullptr : createText(text)) {
    insertBefore(node, *child, nullptr);
  }
}

std::string WebDocument::innerHTML(const WebNode& node) {
  std::string out;
  for (const auto& child : node.children) {
    serialize(*child, out);
  }
  return out;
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

void WebDocument::setAttribute(WebNode& node, std::string_view name, std::string_view value) {
  const std::string key = toLowerAscii(name);
  for (auto& [existing, old] : node.attributes) {
    if (existing == key) {
      old = std::string(value);
      touch();
      return;
    }
  }
  node.attributes.emplace_back(key, std::string(value));
  touch();
}

void WebDocument::removeAttribute(WebNode& node, std::string_view name) {
  const std::string key = toLowerAscii(name);
  std::erase_if(node.attributes, [&key](const auto& attribute) { return attribute.first == key; });
  touch();
}

std::string WebDocument::value(const WebNode& node) {
  if (node.value) {
    return *node.value;
  }
  if (node.tag == "textarea") {
    return textContent(node);
  }
  if (node.tag == "select") {
    std::vector<WebNode*> options;
    collect(node, [](const WebNode& n) { return n.tag == "option"; }, options);
    WebNode* chosen = options.empty() ? nullptr : options.front();
    for (WebNode* option : options) {
      if (option->attribute("selected") != nullptr) {
        chosen = option;
        break;
      }
    }
    if (chosen == nullptr) {
      return {};
    }
    const std::string* attribute = chosen->attribute("value");
    return attribute != nullptr ? *attribute : trimWhitespace(textContent(*chosen));
  }
  const std::string* attribute = node.attribute("value");
  if (attribute != nullptr) {
    return *attribute;
  }
  if (node.tag == "input") {
    const std::string* type = node.attribute("type");
    if (type != nullptr && (equalsIgnoringCase(*type, "checkbox") || equalsIgnoringCase(*type, "radio"))) {
      return "on";
    }
  }
  return {};
}

void WebDocument::setValue(WebNode& node, std::string_view value) {
  node.value = std::string(value);
  touch();
}

bool WebDocument::checked(const WebNode& node) {
  return node.checked.value_or(node.attribute("checked") != nullptr);
}

void WebDocument::setChecked(WebNode& node, bool checked) {
  node.checked = checked;
  touch();
}

bool WebDocument::isConnected(const WebNode& node) const {
  const WebNode* up = &node;
  while (up->parent != nullptr) {
    up = up->parent;
  }
  return up == root_.get();
}

}  // namespace platform
