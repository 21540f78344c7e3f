// WebDocument's tree: nodes made, moved and removed, queries, text, inner HTML written out,
// attributes and form values. Building a document from markup lives in
// WebDocumentImport.cpp.

#include "platform/ui/web/WebDocument.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <unordered_map>

#include "platform/core/Text.h"
#include "platform/ui/web/WebDocumentMarkup.h"

namespace platform {

using namespace webdocument;

namespace {

// What is written out goes to a sink: one that appends, or one that counts what would be
// appended (in UTF-8 bytes, or in what the script engine holds of it), so a value is sized
// before it is made.
struct Appender {
  std::string& out;
  void put(std::string_view text) { out.append(text); }
};

struct Counter {
  bool scriptUnits = false;
  size_t bytes = 0;
  void put(std::string_view text) { bytes += scriptUnits ? WebDocument::scriptBytes(text) : text.size(); }
};

template <typename Sink>
void putEscaped(Sink& sink, std::string_view text, bool attribute) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = attribute ? std::string_view() : "&lt;"; break;
      case '>': entity = attribute ? std::string_view() : "&gt;"; break;
      case '"': entity = attribute ? "&quot;" : std::string_view(); break;
      default: break;
    }
    if (!entity.empty()) {
      sink.put(text.substr(start, i - start));
      sink.put(entity);
      start = i + 1;
    }
  }
  sink.put(text.substr(start));
}

// Appends what keeps it within `most` bytes; once a piece did not fit, what it made is only
// to be thrown away.
struct BoundedAppender {
  std::string& out;
  size_t most;
  bool over = false;
  void put(std::string_view text) {
    if (text.size() + out.size() <= most) [[likely]] {
      out.append(text);
      return;
    }
    over = true;
  }
};

// Most answers are small: one up to this size is written at once (what it holds is nothing
// to the process); a larger one is counted before anything more of it is made.
constexpr size_t kWrittenUncounted = size_t{1} << 20;

// Whatever `emit` writes to a sink, made only when it fits `limit` (SIZE_MAX: not sized).
// Counted in UTF-8 bytes, which are never fewer than the UTF-16 units the engine widens them
// to; only text that may pass the limit is counted again in those.
template <typename Emit>
std::optional<std::string> sized(size_t limit, const Emit& emit) {
  std::string out;
  if (limit == SIZE_MAX) {
    Appender appender{out};
    emit(appender);
    return out;
  }
  BoundedAppender first{out, std::min(kWrittenUncounted, limit / 2)};
  emit(first);
  if (!first.over) {
    return out;
  }
  out = std::string();
  Counter counter;
  emit(counter);
  if (counter.bytes > limit / 2) {
    Counter units{true};
    emit(units);
    if (units.bytes > limit) {
      return std::nullopt;
    }
  }
  out.reserve(counter.bytes);
  Appender appender{out};
  emit(appender);
  return out;
}

std::optional<std::string> sizedCopy(std::string_view text, size_t limit) {
  if (text.size() > limit / 2 && WebDocument::scriptBytes(text) > limit) {
    return std::nullopt;
  }
  return std::string(text);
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

template <typename Sink>
void serialize(const WebNode& from, Sink& out) {
  auto enter = [&out](const WebNode& node) {
    switch (node.kind) {
      case WebNode::Kind::Text: {
        const bool raw = node.parent != nullptr && (node.parent->tag == "script" || node.parent->tag == "style");
        if (raw) {
          out.put(node.text);
        } else {
          putEscaped(out, node.text, false);
        }
        return false;
      }
      case WebNode::Kind::Comment:
        out.put("<!--");
        out.put(node.text);
        out.put("-->");
        return false;
      case WebNode::Kind::Document:
        return true;
      case WebNode::Kind::Element:
        out.put("<");
        out.put(node.tag);
        for (const auto& [name, value] : node.attributes) {
          out.put(" ");
          out.put(name);
          out.put("=\"");
          putEscaped(out, value, true);
          out.put("\"");
        }
        out.put(">");
        return !isVoidElement(node.tag);
    }
    return false;
  };
  auto leave = [&out](const WebNode& node) {
    if (node.kind == WebNode::Kind::Element && !isVoidElement(node.tag)) {
      out.put("</");
      out.put(node.tag);
      out.put(">");
    }
  };
  if (enter(from)) {
    walk(from, enter, leave);
  }
  leave(from);
}

template <typename Sink>
void collectText(const WebNode& from, Sink& out) {
  if (from.kind == WebNode::Kind::Text) {
    out.put(from.text);
    return;
  }
  walk(
      from,
      [&out](const WebNode& node) {
        if (node.kind == WebNode::Kind::Text) {
          out.put(node.text);
        }
        return true;
      },
      [](const WebNode&) {});
}

thread_local uint64_t namesCompared = 0;

// A page's class names, in a table of the distinct ones, each found in constant time: an
// element's classes are matched against them in one pass over its list, so a call costs what
// its lists are long, whatever both hold. The hash is keyed by a secret of the process, so a
// page cannot choose names that share slots.
class ClassNames {
 public:
  // False when the table would take more than `limit` bytes.
  bool take(std::string_view list, size_t limit) {
    if (list.size() >= UINT32_MAX) {
      return false;
    }
    list_ = list;
    bool fits = true;
    eachName(list, [&](std::string_view name) {
      if (!fits) {
        return;
      }
      if ((count_ + 1) * 2 > slots_.size() && !grow(limit)) {
        fits = false;
        return;
      }
      Slot& slot = slots_[find(name)];
      if (slot.offset == kEmpty) {
        slot.offset = static_cast<uint32_t>(name.data() - list_.data());
        slot.length = static_cast<uint32_t>(name.size());
        ++count_;
      }
    });
    return fits;
  }

  bool empty() const { return count_ == 0; }

  // Whether the list has every name at least once.
  bool allIn(std::string_view classes) {
    ++stamp_;
    size_t found = 0;
    bool all = false;
    eachName(classes, [&](std::string_view name) {
      if (all) {
        return;
      }
      Slot& slot = slots_[find(name)];
      if (slot.offset != kEmpty && slot.seen != stamp_) {
        slot.seen = stamp_;
        all = ++found == count_;
      }
    });
    return all;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t offset = kEmpty;
    uint32_t length = 0;
    uint32_t seen = 0;
  };

  template <typename Each>
  static void eachName(std::string_view list, const Each& each) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    size_t i = 0;
    while (i < list.size()) {
      while (i < list.size() && blank(list[i])) {
        ++i;
      }
      const size_t start = i;
      while (i < list.size() && !blank(list[i])) {
        ++i;
      }
      if (i > start) {
        each(list.substr(start, i - start));
      }
    }
  }

  std::string_view nameAt(const Slot& slot) const { return list_.substr(slot.offset, slot.length); }

  size_t find(std::string_view name) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = keyedHash(name) & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.offset == kEmpty) {
        return i;
      }
      ++namesCompared;
      if (nameAt(slot) == name) {
        return i;
      }
    }
  }

  bool grow(size_t limit) {
    const size_t size = std::max<size_t>(16, slots_.size() * 2);
    if (size > limit / sizeof(Slot)) {
      return false;
    }
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.offset != kEmpty) {
        slots_[find(nameAt(slot))] = slot;
      }
    }
    return true;
  }

  // SipHash-1-3.
  static uint64_t keyedHash(std::string_view text) {
    static const std::pair<uint64_t, uint64_t> key = [] {
      std::random_device random;
      auto word = [&random] { return (uint64_t{random()} << 32) ^ random(); };
      return std::pair{word(), word()};
    }();
    uint64_t v0 = 0x736f6d6570736575ULL ^ key.first;
    uint64_t v1 = 0x646f72616e646f6dULL ^ key.second;
    uint64_t v2 = 0x6c7967656e657261ULL ^ key.first;
    uint64_t v3 = 0x7465646279746573ULL ^ key.second;
    auto rotate = [](uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); };
    auto round = [&] {
      v0 += v1; v1 = rotate(v1, 13); v1 ^= v0; v0 = rotate(v0, 32);
      v2 += v3; v3 = rotate(v3, 16); v3 ^= v2;
      v0 += v3; v3 = rotate(v3, 21); v3 ^= v0;
      v2 += v1; v1 = rotate(v1, 17); v1 ^= v2; v2 = rotate(v2, 32);
    };
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      v3 ^= word;
      round();
      v0 ^= word;
    }
    uint64_t last = uint64_t{text.size()} << 56;
    for (size_t j = 0; i + j < text.size(); ++j) {
      last |= uint64_t{static_cast<uint8_t>(text[i + j])} << (8 * j);
    }
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }

  std::string_view list_;
  std::vector<Slot> slots_;
  size_t count_ = 0;
  uint32_t stamp_ = 0;
};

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
  return *title(SIZE_MAX);
}

std::optional<std::string> WebDocument::title(size_t limit) const {
  const auto titles = elementsByTag(*root_, "title");
  if (titles.empty()) {
    return std::string();
  }
  // Sized before it is collapsed: the text is made first.
  const std::optional<std::string> text = textContent(*titles.front(), limit);
  if (!text) {
    return std::nullopt;
  }
  std::string out;
  bool blank = false;
  for (char c : *text) {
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

std::optional<std::vector<WebNode*>> WebDocument::elementsByClass(const WebNode& from, std::string_view classNames,
                                                                   size_t limit) const {
  std::vector<WebNode*> found;
  ClassNames wanted;
  if (!wanted.take(classNames, limit)) {
    return std::nullopt;
  }
  if (wanted.empty()) {
    return found;
  }
  collect(from, [&wanted](const WebNode& node) {
    const std::string* value = node.attribute("class");
    return value != nullptr && wanted.allIn(*value);
  }, found);
  return found;
}

uint64_t WebDocument::classNamesCompared() {
  return namesCompared;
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
  return *textContent(node, SIZE_MAX);
}

std::optional<std::string> WebDocument::textContent(const WebNode& node, size_t limit) {
  return sized(limit, [&node](auto& sink) { collectText(node, sink); });
}

size_t WebDocument::scriptBytes(std::string_view utf8) {
  // A UTF-16 unit for each character, two for one of four bytes (outside the basic plane).
  size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    units += static_cast<size_t>((byte & 0xC0) != 0x80) + static_cast<size_t>(byte >= 0xF0);
  }
  return units * 2;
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
  return *innerHTML(node, SIZE_MAX);
}

std::optional<std::string> WebDocument::innerHTML(const WebNode& node, size_t limit) {
  return sized(limit, [&node](auto& sink) {
    for (const auto& child : node.children) {
      serialize(*child, sink);
    }
  });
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
  return *value(node, SIZE_MAX);
}

std::optional<std::string> WebDocument::value(const WebNode& node, size_t limit) {
  if (node.value) {
    return sizedCopy(*node.value, limit);
  }
  if (node.tag == "textarea") {
    return textContent(node, limit);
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
      return std::string();
    }
    if (const std::string* attribute = chosen->attribute("value")) {
      return sizedCopy(*attribute, limit);
    }
    std::optional<std::string> text = textContent(*chosen, limit);
    return text ? std::optional(trimWhitespace(*text)) : std::nullopt;
  }
  if (const std::string* attribute = node.attribute("value")) {
    return sizedCopy(*attribute, limit);
  }
  if (node.tag == "input") {
    const std::string* type = node.attribute("type");
    if (type != nullptr && (equalsIgnoringCase(*type, "checkbox") || equalsIgnoringCase(*type, "radio"))) {
      return std::string("on");
    }
  }
  return std::string();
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
