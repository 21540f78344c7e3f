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

}  // namespace webdocument

// The parser's output and the text it points into.
class WebDocument::Markup {
 public:
  Markup(std::string source, bool fragment, GumboTag context) : source_(std::move(source)) {
    GumboOptions options = webdocument::parserOptions();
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

}  // namespace platform
