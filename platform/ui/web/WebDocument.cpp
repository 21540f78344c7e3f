// WebDocument's tree: nodes made, moved and removed, queries, text, inner HTML written out,
// attributes and form values. Building a document from markup lives in
// WebDocumentImport.cpp.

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

using namespace webdocument;

namespace {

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
