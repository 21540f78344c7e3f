#pragma once
// WebDocument: the small document model of the web engine. gumbo parses the HTML; the tree
// kept here is ours: elements with a lower-case tag and attributes in source order, text
// nodes, and the live state of form controls (value, checked). Scripts reach nodes through
// handles (1, 2 ...), which stay valid for the document's life, also for nodes that were
// created or taken out of the tree by a script. Every change bumps version(), so whoever
// draws the page knows to lay it out again.
//
// A hostile page cannot run the engine out of stack or time: markup nested past a depth cap
// is flattened into the element at the cap (in time linear in the page), no walk over the
// tree recurses (scripts can build chains of any depth with appendChild), a document holds
// at most kMaxNodes nodes, whoever made them, and the parser itself makes no more than
// that of any markup (see kMaxParseBytes).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

struct WebNode {
  enum class Kind { Document, Element, Text, Comment };

  Kind kind = Kind::Element;
  uint32_t handle = 0;
  std::string tag;   // elements: lower case
  std::string text;  // text and comment nodes
  std::vector<std::pair<std::string, std::string>> attributes;  // names lower case
  // Form controls: the value once set by the user or a script (before that, the "value"
  // attribute or, for a textarea, its text), and the checked state once changed.
  std::optional<std::string> value;
  std::optional<bool> checked;
  bool started = false;  // scripts and images: loading (or running) has begun
  WebNode* parent = nullptr;
  std::vector<std::shared_ptr<WebNode>> children;

  bool isElement() const { return kind == Kind::Element; }
  const std::string* attribute(std::string_view name) const;
};

class WebDocument {
 public:
  // Caps on what one document may hold; above them the rest of a page is dropped.
  static constexpr size_t kMaxHtmlBytes = 8u << 20;
  static constexpr size_t kMaxNodes = 200'000;

  // Markup nested deeper than this is flattened into its ancestor at this depth.
  static constexpr size_t kMaxDepth = 256;

  // The HTML parser copies formatting elements into each later paragraph, cell or text they
  // were left open over, attributes and all, so what it makes is not bounded by the markup's
  // length. Its allocations are charged while it parses: past the node cap, or past this
  // much held at once, the markup is cut before the tag or text that went past, as the node
  // cap cuts the rest of a page.
  static constexpr size_t kMaxParseBytes = size_t{96} << 20;

  // How much of `html` (from its start) the parser makes at most `maxNodes` nodes of within
  // kMaxParseBytes, and how many it makes of that: for markup that another parse of the
  // same parser reads (the layout's).
  struct ParseFit {
    size_t bytes = 0;
    size_t nodes = 0;
  };
  static ParseFit fitForParser(std::string_view html, size_t maxNodes);

  // Markup parsed, not yet built into a document. Parsing may run on any thread; the
  // result is built on the document's own thread, in slices if need be (see begin).
  class Markup;
  static std::shared_ptr<Markup> parseMarkup(std::string_view html);

  // Parses a whole page. The tree always has html, head and body elements.
  static std::unique_ptr<WebDocument> parse(std::string_view html);
  // A document that builds itself from the markup by importSome; until it is complete it
  // holds what was built so far.
  static std::unique_ptr<WebDocument> begin(std::shared_ptr<Markup> markup);
  // Builds up to `maxNodes` more nodes; true once the document is complete (then it has
  // html, head and body).
  bool importSome(size_t maxNodes);
  bool isComplete() const { return import_ == nullptr; }
  // The share of the markup built so far, 0 to 1.
  double importProgress() const;

  WebDocument();
  ~WebDocument();
  WebDocument(const WebDocument&) = delete;
  WebDocument& operator=(const WebDocument&) = delete;

  WebNode& root() { return *root_; }
  const WebNode& root() const { return *root_; }
  WebNode* documentElement() const;
  WebNode* head() const;
  WebNode* body() const;
  WebNode* node(uint32_t handle) const;

  // The text of the first title element, whitespace collapsed, as document.title reads it.
  std::string title() const;
  void setTitle(std::string_view title);
  // The first element in tree order with that id attribute.
  WebNode* elementById(std::string_view id) const;
  // Elements below `from` in tree order with the tag ("*" for any).
  std::vector<WebNode*> elementsByTag(const WebNode& from, std::string_view tag) const;
  // Elements below `from` that have every class of the space-separated list, in time linear
  // in the list and the class attributes walked; nothing when the distinct names would take
  // more than `limit` bytes to hold.
  std::optional<std::vector<WebNode*>> elementsByClass(const WebNode& from, std::string_view classNames,
                                                       size_t limit = SIZE_MAX) const;
  // How many names class queries on this thread compared in all (for tests and diagnostics:
  // a query's work).
  static uint64_t classNamesCompared();

  // Null once the document holds kMaxNodes nodes.
  WebNode* createElement(std::string_view tag);
  WebNode* createText(std::string_view text);
  size_t nodeCount() const { return nodes_.size(); }
  // Moves `child` (taken out of its old place) into `parent` before `before` (null: at the
  // end). False when that would put a node inside itself or `before` is not a child.
  bool insertBefore(WebNode& parent, WebNode& child, WebNode* before);
  bool removeChild(WebNode& parent, WebNode& child);
  void removeAllChildren(WebNode& parent);

  static std::string textContent(const WebNode& node);
  void setTextContent(WebNode& node, std::string_view text);
  // The children's markup.
  static std::string innerHTML(const WebNode& node);

  // What a script is handed is sized before it is made, in what the script engine holds of
  // it (scriptBytes): past `limit` nothing is made and nothing is answered.
  static size_t scriptBytes(std::string_view utf8);
  static std::optional<std::string> textContent(const WebNode& node, size_t limit);
  static std::optional<std::string> innerHTML(const WebNode& node, size_t limit);
  std::optional<std::string> title(size_t limit) const;
  static std::optional<std::string> value(const WebNode& node, size_t limit);
  // Replaces the children with the parsed fragment.
  void setInnerHTML(WebNode& node, std::string_view html);

  void setAttribute(WebNode& node, std::string_view name, std::string_view value);
  void removeAttribute(WebNode& node, std::string_view name);
  // Form control state: see WebNode.
  static std::string value(const WebNode& node);
  void setValue(WebNode& node, std::string_view value);
  static bool checked(const WebNode& node);
  void setChecked(WebNode& node, bool checked);

  // Whether the node is in the document (reachable from the root).
  bool isConnected(const WebNode& node) const;

  uint64_t version() const { return version_; }
  // Unique per document made in this process: versions of two documents may be alike.
  uint64_t serial() const { return serial_; }
  void touch() { ++version_; }

 private:
  struct Import;

  WebNode* adopt(std::shared_ptr<WebNode> node);
  WebNode* make(WebNode::Kind kind);
  void append(WebNode& parent, WebNode& child);
  void ensureStructure();
  bool build(Import& import, size_t maxNodes);

  std::unique_ptr<Import> import_;  // while the document is being built
  std::shared_ptr<WebNode> root_;
  std::unordered_map<uint32_t, std::shared_ptr<WebNode>> nodes_;  // every node ever made
  uint32_t nextHandle_ = 1;
  uint64_t version_ = 1;
  uint64_t serial_;
};

}  // namespace platform
