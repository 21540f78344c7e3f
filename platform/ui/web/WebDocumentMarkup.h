#pragma once
// The parsed markup a document is built from and the state of a build in slices; shared by
// WebDocument's own source files only (gumbo's header stays out of the class header).

#include <gumbo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/web/WebDocument.h"

namespace platform {

namespace webdocument {

inline bool isVoidElement(std::string_view tag) {
  static const std::string_view kVoid[] = {"area", "base", "br",   "col",   "embed", "hr",    "img",
                                           "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::find(std::begin(kVoid), std::end(kVoid), tag) != std::end(kVoid);
}

GumboOptions parserOptions();
// The markup with what nests past the document's depth cap closed before the parser sees it.
std::string limitNesting(std::string_view html);

// Parses `source` with `base` (a page, or a fragment when it names a context) and every
// allocation of the parser charged as it is made: past `maxNodes` nodes or
// WebDocument::kMaxParseBytes held, the parse is abandoned, all it held is freed, and it is
// done again on the markup cut before the text or tag that went past. `source` is left
// as parsed (cut or whole); the output lies in the meter's memory and goes with it.
class ParseMeter;
struct MeteredParse {
  GumboOutput* output = nullptr;
  GumboOptions options{};
  std::unique_ptr<ParseMeter> meter;
  size_t nodes = 0;  // nodes the parser made
  MeteredParse();
  MeteredParse(MeteredParse&&) noexcept;
  MeteredParse& operator=(MeteredParse&&) noexcept;
  ~MeteredParse();  // frees the output with the meter
};
MeteredParse parseWithin(std::string& source, const GumboOptions& base, size_t maxNodes);

}  // namespace webdocument

// The parser's output and the text it points into.
class WebDocument::Markup {
 public:
  Markup(std::string source, bool fragment, GumboTag context, size_t maxNodes) : source_(std::move(source)) {
    GumboOptions options = webdocument::parserOptions();
    if (fragment) {
      options.fragment_context = context;
    }
    parse_ = webdocument::parseWithin(source_, options, maxNodes);
  }
  Markup(const Markup&) = delete;
  Markup& operator=(const Markup&) = delete;

  const GumboOutput* output() const { return parse_.output; }
  size_t size() const { return source_.size(); }

 private:
  std::string source_;  // the parser's output points into it
  webdocument::MeteredParse parse_;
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

}  // namespace platform
