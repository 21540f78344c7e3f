#include "platform/ui/web/WebDocument.h"

#include <gumbo.h>

#include <algorithm>

#include "platform/core/Text.h"

namespace platform {

namespace {

// Deeper markup is flattened into its parent at this depth, so a hostile page cannot run the
// recursive walks out of stack.
constexpr size_t kMaxDepth = 256;

bool isVoidElement(std::string_view tag) {
  static const std::string_view kVoid[] = {"area", "base", "br",   "col",   "embed", "hr",    "img",
                                           "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::find(std::begin(kVoid), std::end(kVoid), tag) != std::end(kVoid);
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

void serialize(const WebNode& node, std::string& out) {
  switch (node.kind) {
    case WebNode::Kind::Text: {
      const bool raw = node.parent != nullptr && (node.parent->tag == "script" || node.parent->tag == "style");
      out += raw ? node.text : escape(node.text, false);
      return;
    }
    case WebNode::Kind::Comment:
      out += "<!--" + node.text + "-->";
      return;
    case WebNode::Kind::Document:
      for (const auto& child : node.children) {
        serialize(*child, out);
      }
      return;
    case WebNode::Kind::Element:
      out += "<" + node.tag;
      for (const auto& [name, value] : node.attributes) {
        out += " " + name + "=\"" + escape(value, true) + "\"";
      }
      out += ">";
      if (isVoidElement(node.tag)) {
        return;
      }
      for (const auto& child : node.children) {
        serialize(*child, out);
      }
      out += "</" + node.tag + ">";
      return;
  }
}

void collectText(const WebNode& node, std::string& out) {
  if (node.kind == WebNode::Kind::Text) {
    out += node.text;
    return;
  }
  for (const auto& child : node.children) {
    collectText(*child, out);
  }
}

template <typename Match>
void collect(const WebNode& from, const Match& match, std::vector<WebNode*>& out) {
  for (const auto& child : from.children) {
    if (child->isElement() && match(*child)) {
      out.push_back(child.get());
    }
    collect(*child, match, out);
  }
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

const std::string* WebNode::attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) {
      return &value;
    }
  }
  return nullptr;
}

WebDocument::WebDocument() {
  auto root = std::make_shared<WebNode>();
  root->kind = WebNode::Kind::Document;
  root_ = root;
  adopt(std::move(root));
}

std::unique_ptr<WebDocument> WebDocument::parse(std::string_view html) {
  auto document = std::make_unique<WebDocument>();
  const std::string_view source = html.substr(0, kMaxHtmlBytes);
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, source.data(), source.size());
  if (output != nullptr) {
    document->importChildren(*document->root_, output->document, 0);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  // gumbo always makes html, head and body; a document made without it gets them here.
  if (document->documentElement() == nullptr) {
    WebNode* htmlElement = document->createElement("html");
    document->insertBefore(*document->root_, *htmlElement, nullptr);
  }
  WebNode* htmlElement = document->documentElement();
  if (findFirst(*htmlElement, "head") == nullptr) {
    document->insertBefore(*htmlElement, *document->createElement("head"),
                           htmlElement->children.empty() ? nullptr : htmlElement->children.front().get());
  }
  if (findFirst(*htmlElement, "body") == nullptr) {
    document->insertBefore(*htmlElement, *document->createElement("body"), nullptr);
  }
  return document;
}

void WebDocument::importChildren(WebNode& parent, const void* gumboNode, size_t depth) {
  const auto* source = static_cast<const GumboNode*>(gumboNode);
  const GumboVector* children = nullptr;
  if (source->type == GUMBO_NODE_DOCUMENT) {
    children = &source->v.document.children;
  } else if (source->type == GUMBO_NODE_ELEMENT || source->type == GUMBO_NODE_TEMPLATE) {
    children = &source->v.element.children;
  } else {
    return;
  }
  for (unsigned i = 0; i < children->length && nodes_.size() < kMaxNodes; ++i) {
    const auto* child = static_cast<const GumboNode*>(children->data[i]);
    switch (child->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        if (depth >= kMaxDepth) {
          importChildren(parent, child, depth);
          break;
        }
        WebNode* element = createElement(tagName(child->v.element));
        const GumboVector& attributes = child->v.element.attributes;
        for (unsigned a = 0; a < attributes.length; ++a) {
          const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[a]);
          element->attributes.emplace_back(toLowerAscii(attribute->name), attribute->value);
        }
        insertBefore(parent, *element, nullptr);
        importChildren(*element, child, depth + 1);
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        insertBefore(parent, *createText(child->v.text.text), nullptr);
        break;
      case GUMBO_NODE_COMMENT: {
        auto comment = std::make_shared<WebNode>();
        comment->kind = WebNode::Kind::Comment;
        comment->text = child->v.text.text;
        insertBefore(parent, *adopt(std::move(comment)), nullptr);
        break;
      }
      case GUMBO_NODE_DOCUMENT:
        break;
    }
  }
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
  }, found);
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
  auto node = std::make_shared<WebNode>();
  node->kind = WebNode::Kind::Element;
  node->tag = toLowerAscii(tag);
  return adopt(std::move(node));
}

WebNode* WebDocument::createText(std::string_view text) {
  auto node = std::make_shared<WebNode>();
  node->kind = WebNode::Kind::Text;
  node->text = std::string(text);
  return adopt(std::move(node));
}

bool WebDocument::insertBefore(WebNode& parent, WebNode& child, WebNode* before) {
  if (child.kind == WebNode::Kind::Document || parent.kind == WebNode::Kind::Text) {
    return false;
  }
  for (const WebNode* up = &parent; up != nullptr; up = up->parent) {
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
  if (!text.empty()) {
    insertBefore(node, *createText(text), nullptr);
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
  GumboOptions options = kGumboDefaultOptions;
  const GumboTag context = gumbo_tag_enum(node.tag.c_str());
  options.fragment_context = context == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : context;
  const std::string_view source = html.substr(0, kMaxHtmlBytes);
  GumboOutput* output = gumbo_parse_with_options(&options, source.data(), source.size());
  if (output == nullptr) {
    return;
  }
  // A fragment's nodes are the children of the html element gumbo puts around them.
  importChildren(node, output->root, 1);
  gumbo_destroy_output(&options, output);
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
