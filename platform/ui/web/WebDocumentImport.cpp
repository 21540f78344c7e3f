// Building a document from markup: the nesting scanner run before the parser, parsing with
// gumbo, and turning its tree into ours (all at once, in slices for a large page, or as an
// element's inner HTML). Apart from the tree's operations as the only way outside text
// becomes nodes.

#include "platform/ui/web/WebDocument.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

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
  // Where the parser may read markup in what is raw text elsewhere: inside svg or math its
  // tokens are not raw text, and inside a select it ignores most such elements' tags. Those
  // elements are kept open here until their own end tags: taken as closed too early, what
  // the parser nests inside them would pass as text (the scanner errs on the side of markup).
  auto foreignRoot = [&innermost]() -> std::optional<size_t> {
    const auto svg = innermost("svg");
    const auto math = innermost("math");
    if (svg && math) {
      return std::max(*svg, *math);
    }
    return svg ? svg : math;
  };
  auto keptOpen = [&innermost, &foreignRoot]() -> std::optional<size_t> {
    const auto foreign = foreignRoot();
    const auto select = innermost("select");
    if (foreign && select) {
      return std::max(*foreign, *select);
    }
    return foreign ? foreign : select;
  };
  // Closes the innermost open element of `names` unless a boundary is open inside it.
  auto closeOpen = [&innermost, &popTo, &keptOpen](std::initializer_list<std::string_view> names,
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
    if (const auto kept = keptOpen(); kept && *kept > *target) {
      return;
    }
    popTo(*target);
  };
  auto inForeign = [&foreignRoot] { return foreignRoot().has_value(); };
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
        // An end tag closes svg, math or a select only when it is theirs.
        if (const auto kept = keptOpen(); !kept || *kept <= *at) {
          popTo(*at);
        }
      }
      out.append(tag);
      continue;
    }
    const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    // Raw text up to the matching end tag: no markup inside. (Not noscript: the parser runs
    // without scripting and reads its content as markup.) Elsewhere it is read as markup.
    const bool rawHere = !inForeign() && (!innermost("select") || name == "script" || name == "textarea");
    if (rawHere && isOneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"})) {
      out.append(tag);
      const size_t stop = findEndTag(html, i, name);
      out.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (rawHere && name == "plaintext") {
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

// Slabs of the largest size that parses gave back, for later parses: as the allocator the
// parser has of its own keeps what it freed, so that an ordinary page's parse does not take
// its memory from the system anew, page by page, each time. At most kKept of them.
class SlabStore {
 public:
  static SlabStore& shared() {
    static SlabStore* const store = new SlabStore;  // parses may run on threads past exit
    return *store;
  }
  void* take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.empty()) {
      return nullptr;
    }
    void* slab = kept_.back();
    kept_.pop_back();
    return slab;
  }
  bool keep(void* slab) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= kKept) {
      return false;
    }
    kept_.push_back(slab);
    return true;
  }

  static constexpr size_t kKept = 24;

 private:
  SlabStore() { kept_.reserve(kKept); }
  std::mutex mutex_;
  std::vector<void*> kept_;
};

// The parser's allocator for one parse. Its blocks are carved from pages of a few slabs the
// parse holds, each page of one size of block (a block's size is known from the page it lies
// in, so a block carries no header of its own), freed blocks are used again for that size,
// and what the slabs and the few large blocks hold is charged to the parse: the memory it
// takes from the process, counted as it is taken. An abandoned or finished parse gives its
// slabs back whole, without a walk over its blocks.
// A block of a node's size has its type field set past every node type; the parser sets a
// node's type at once, before it asks for anything else, so at the next call a block whose
// type is a node type is a node (a block of pointers has a pointer there).
// Past the budget the allocator jumps out of the parser, which is C and keeps no state of
// its own outside its blocks.
class ParseMeter {
 public:
  ParseMeter(size_t sourceSize, size_t maxNodes) : sourceSize_(sourceSize), maxNodes_(maxNodes) {}
  ParseMeter(const ParseMeter&) = delete;
  ParseMeter& operator=(const ParseMeter&) = delete;
  ~ParseMeter() { releaseAll(); }

  static_assert(sizeof(GumboNodeType) == sizeof(uint32_t) && sizeof(GumboParseFlags) == sizeof(uint32_t));

  static void* allocate(void* meter, size_t size) { return static_cast<ParseMeter*>(meter)->take(size); }
  static void deallocate(void* meter, void* block) { static_cast<ParseMeter*>(meter)->give(block); }

  // Set for the length of one parse; outside it nothing trips.
  std::jmp_buf* escape = nullptr;

  size_t nodes() const { return nodes_; }
  // What the parse holds of the process's memory now.
  size_t held() const { return held_; }
  // Where the latest node the parser made of the markup itself begins (the parse is done
  // again on the markup up to there); nothing when it is not known. Kept by keepCut when
  // the parse went past.
  std::optional<size_t> cut() const { return cut_; }
  void keepCut() {
    const GumboNode* node = lastSettledNow_ ? earlierMade_ : lastMade_;
    if (node == nullptr) {
      return;
    }
    const size_t offset = node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE
                              ? node->v.element.start_pos.offset
                              : node->v.text.start_pos.offset;
    if (offset < sourceSize_) {
      cut_ = offset;
    }
  }

  // Gives back every block still held (an abandoned parse's, or a finished one's output).
  void releaseAll() {
    while (large_ != nullptr) {
      Large* next = large_->next;
      std::free(large_);
      large_ = next;
    }
    while (slabs_ != nullptr) {
      Page* next = slabs_->nextSlab;
      if (slabs_->slabPages != kMostSlabPages || !SlabStore::shared().keep(slabs_)) {
        unpoison(slabs_, slabBytes(slabs_->slabPages));
        std::free(slabs_);
      }
      slabs_ = next;
    }
    held_ = 0;
    slabPages_ = 0;
    pageAt_ = pageEnd_ = nullptr;
    std::fill(std::begin(free_), std::end(free_), nullptr);
    std::fill(std::begin(next_), std::end(next_), nullptr);
    std::fill(std::begin(end_), std::end(end_), nullptr);
    pending_ = nullptr;
    lastMade_ = earlierMade_ = nullptr;
  }

  void settle() {
    if (pending_ == nullptr) {
      return;
    }
    GumboNode* node = pending_;
    pending_ = nullptr;
    // Read as plain numbers: a block that is not a node holds no valid enumerator there.
    uint32_t type = 0;
    uint32_t flags = 0;
    std::memcpy(&type, reinterpret_cast<const char*>(node) + offsetof(GumboNode, type), sizeof type);
    if (type > GUMBO_NODE_TEMPLATE) {
      return;
    }
    std::memcpy(&flags, reinterpret_cast<const char*>(node) + offsetof(GumboNode, parse_flags), sizeof flags);
    ++nodes_;
    constexpr uint32_t kCopies = GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED;
    if (type != GUMBO_NODE_DOCUMENT && (flags & kCopies) == 0) {
      earlierMade_ = lastMade_;
      lastMade_ = node;
      lastSettledNow_ = true;
    }
    if (nodes_ > maxNodes_) {
      trip();
    }
  }

 private:
  // Pages are aligned to their size, so a block's page is its address rounded down. Blocks
  // up to kMostSmall bytes come in steps of 16 (malloc's alignment), four or more to a page;
  // a larger block (few: long texts and lists of children) has a region of its own, which
  // starts with the same header.
  static constexpr size_t kPageBytes = 4096;
  static constexpr size_t kStep = 16;
  static constexpr size_t kMostSmall = 1008;
  static constexpr size_t kSizes = kMostSmall / kStep + 1;
  // A parse's first slab is small (most are of a fragment or a short page); each next one is
  // as large as all before it, up to this many pages.
  static constexpr size_t kFirstSlabPages = 4;
  static constexpr size_t kMostSlabPages = 256;

  struct Page {
    uint32_t size;       // of its blocks, in steps; 0: a large block's region
    uint32_t slabPages;  // the first page of a slab: the slab's pages
    Page* nextSlab;      // the first page of a slab: the slab taken before it
  };
  struct Large {
    Page page;
    Large* prev;
    Large* next;
  };
  static constexpr size_t kPageHeader = sizeof(Page);
  static constexpr size_t kLargeHeader = (sizeof(Large) + kStep - 1) / kStep * kStep;
  static_assert(kPageHeader % kStep == 0 && (kPageBytes - kPageHeader) / kMostSmall >= 4);
  static_assert(alignof(std::max_align_t) <= kStep);

  static size_t slabBytes(size_t pages) { return pages * kPageBytes; }
  static Page* pageOf(void* data) {
    return reinterpret_cast<Page*>(reinterpret_cast<uintptr_t>(data) & ~uintptr_t{kPageBytes - 1});
  }

  // Under the address sanitizer a block is addressable from when it is taken until it is
  // given back, as the parser's own allocator keeps it.
#if defined(__SANITIZE_ADDRESS__)
  static void poison(const void* at, size_t bytes) { __asan_poison_memory_region(at, bytes); }
  static void unpoison(const void* at, size_t bytes) { __asan_unpoison_memory_region(at, bytes); }
#else
  static void poison(const void*, size_t) {}
  static void unpoison(const void*, size_t) {}
#endif

  // Room for `bytes` more within the budget.
  bool fits(size_t bytes) const { return bytes <= kMaxParseBytes - std::min(held_, kMaxParseBytes); }

  void* take(size_t size) {
    lastSettledNow_ = false;
    settle();
    void* data = size <= kMostSmall ? takeSmall(size) : takeLarge(size);
    if (size == sizeof(GumboNode)) {
      constexpr uint32_t kNoNode = UINT32_MAX;
      std::memcpy(static_cast<char*>(data) + offsetof(GumboNode, type), &kNoNode, sizeof kNoNode);
      pending_ = static_cast<GumboNode*>(data);
    }
    return data;
  }

  void* takeSmall(size_t size) {
    const size_t steps = size == 0 ? 1 : (size + kStep - 1) / kStep;
    void* data = free_[steps];
    if (data != nullptr) {
      unpoison(data, sizeof(void*));
      std::memcpy(&free_[steps], data, sizeof(void*));
    } else {
      if (next_[steps] == end_[steps]) {
        newPage(steps);
      }
      data = next_[steps];
      next_[steps] += steps * kStep;
    }
    unpoison(data, std::max(size, sizeof(void*)));
    if (size < sizeof(void*)) {
      poison(static_cast<char*>(data) + size, sizeof(void*) - size);
    }
    return data;
  }

  void newPage(size_t steps) {
    if (pageAt_ == pageEnd_) {
      newSlab();
    }
    auto* page = reinterpret_cast<Page*>(pageAt_);
    pageAt_ += kPageBytes;
    unpoison(page, kPageHeader);
    page->size = static_cast<uint32_t>(steps);
    char* first = reinterpret_cast<char*>(page) + kPageHeader;
    next_[steps] = first;
    end_[steps] = first + (kPageBytes - kPageHeader) / (steps * kStep) * (steps * kStep);
  }

  void newSlab() {
    size_t pages = kMostSlabPages;
    void* taken = fits(slabBytes(pages)) ? SlabStore::shared().take() : nullptr;
    if (taken == nullptr) {
      pages = std::clamp(slabPages_, kFirstSlabPages, kMostSlabPages);
      // Near the budget, a smaller slab (the parse is cut where its memory, not its slab, ends).
      while (pages > 1 && !fits(slabBytes(pages))) {
        pages /= 2;
      }
      if (!fits(slabBytes(pages)) || posix_memalign(&taken, kPageBytes, slabBytes(pages)) != 0) {
        trip();
      }
    }
    auto* slab = static_cast<Page*>(taken);
    poison(slab, slabBytes(pages));
    unpoison(slab, kPageHeader);
    slab->slabPages = static_cast<uint32_t>(pages);
    slab->nextSlab = slabs_;
    slabs_ = slab;
    slabPages_ += pages;
    held_ += slabBytes(pages);
    pageAt_ = reinterpret_cast<char*>(slab);
    pageEnd_ = pageAt_ + slabBytes(pages);
  }

  void* takeLarge(size_t size) {
    if (size > kMaxParseBytes || !fits(kLargeHeader + size)) {
      trip();
    }
    void* taken = nullptr;
    if (posix_memalign(&taken, kPageBytes, kLargeHeader + size) != 0) {
      trip();
    }
    auto* large = static_cast<Large*>(taken);
    large->page.size = 0;
    large->page.slabPages = 0;
    large->page.nextSlab = nullptr;
    large->prev = nullptr;
    large->next = large_;
    if (large_ != nullptr) {
      large_->prev = large;
    }
    large_ = large;
    held_ += malloc_usable_size(large);
    return reinterpret_cast<char*>(large) + kLargeHeader;
  }

  void give(void* data) {
    if (data == nullptr) {
      return;
    }
    lastSettledNow_ = false;
    if (data == pending_) {
      settle();
    }
    if (data == lastMade_) {
      lastMade_ = nullptr;
    }
    if (data == earlierMade_) {
      earlierMade_ = nullptr;
    }
    Page* page = pageOf(data);
    const size_t steps = page->size;
    if (steps == 0) {
      auto* large = reinterpret_cast<Large*>(page);
      (large->prev != nullptr ? large->prev->next : large_) = large->next;
      if (large->next != nullptr) {
        large->next->prev = large->prev;
      }
      held_ -= malloc_usable_size(large);
      std::free(large);
      return;
    }
    unpoison(data, sizeof(void*));
    std::memcpy(data, &free_[steps], sizeof(void*));
    free_[steps] = data;
    poison(data, steps * kStep);
  }

  void trip() {
    if (escape == nullptr) {
      return;
    }
    std::longjmp(*escape, 1);
  }

  static constexpr size_t kMaxParseBytes = WebDocument::kMaxParseBytes;
  size_t sourceSize_;
  size_t maxNodes_;
  size_t held_ = 0;
  Page* slabs_ = nullptr;   // the latest slab; each links the one before
  size_t slabPages_ = 0;    // in all the slabs
  char* pageAt_ = nullptr;  // the latest slab's pages not yet given a size
  char* pageEnd_ = nullptr;
  Large* large_ = nullptr;
  void* free_[kSizes] = {};  // for each size, the blocks given back, each linking the next
  char* next_[kSizes] = {};  // for each size, the rest of its latest page
  char* end_[kSizes] = {};
  size_t nodes_ = 0;
  GumboNode* pending_ = nullptr;      // a block of a node's size not yet looked at
  const GumboNode* lastMade_ = nullptr;     // the latest node made of the markup (not a copy)
  const GumboNode* earlierMade_ = nullptr;  // the one before it
  bool lastSettledNow_ = false;       // lastMade_ was settled by the call under way: not filled in yet
  std::optional<size_t> cut_;
};

namespace {

// One parse under the meter; null when it went past the budget (all it held is freed).
GumboOutput* parseOnce(ParseMeter& meter, GumboOptions& options, const std::string& source) {
  std::jmp_buf escape;
  meter.escape = &escape;
  if (setjmp(escape) != 0) {
    meter.escape = nullptr;
    meter.keepCut();  // read from a node of the parse, before it is freed
    meter.releaseAll();
    return nullptr;
  }
  GumboOutput* output = gumbo_parse_with_options(&options, source.data(), source.size());
  meter.settle();
  meter.escape = nullptr;
  return output;
}

// Where to cut markup that went past the budget: before the latest thing made of it, or
// half of it when that is not known. A try after the first cuts a growing share more (what
// the parser does at the end of the markup can go past again), so the tries are few.
// Never inside a character.
size_t cutBefore(const std::string& source, std::optional<size_t> at, int attempt) {
  size_t cut = at && *at < source.size() ? *at : source.size() / 2;
  if (attempt > 0) {
    cut -= std::min(cut, source.size() >> std::max(1, 6 - attempt));
  }
  while (cut > 0 && (static_cast<unsigned char>(source[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return cut;
}

}  // namespace

// The output's blocks are the meter's, given back with it.
MeteredParse::MeteredParse() = default;
MeteredParse::MeteredParse(MeteredParse&& other) noexcept
    : output(std::exchange(other.output, nullptr)), options(other.options), meter(std::move(other.meter)),
      nodes(other.nodes) {}
MeteredParse& MeteredParse::operator=(MeteredParse&& other) noexcept {
  if (this != &other) {
    output = std::exchange(other.output, nullptr);
    options = other.options;
    meter = std::move(other.meter);
    nodes = other.nodes;
  }
  return *this;
}
MeteredParse::~MeteredParse() = default;

MeteredParse parseWithin(std::string& source, const GumboOptions& base, size_t maxNodes) {
  // Each try that goes past is cut shorter; the tries are few (the cut is before what went
  // past), and bounded all the same.
  constexpr int kMaxTries = 24;
  for (int attempt = 0; attempt < kMaxTries; ++attempt) {
    MeteredParse parse;
    parse.options = base;
    parse.meter = std::make_unique<ParseMeter>(source.size(), maxNodes);
    parse.options.allocator = &ParseMeter::allocate;
    parse.options.deallocator = &ParseMeter::deallocate;
    parse.options.userdata = parse.meter.get();
    parse.output = parseOnce(*parse.meter, parse.options, source);
    if (parse.output != nullptr) {
      parse.nodes = parse.meter->nodes();
      return parse;
    }
    if (source.empty()) {
      break;
    }
    source.resize(cutBefore(source, parse.meter->cut(), attempt));
  }
  source.clear();
  MeteredParse empty;
  empty.options = base;
  return empty;
}

}  // namespace webdocument

using namespace webdocument;

// The document node and the html, head and body elements the parser makes around a page.
constexpr size_t kFrameNodes = 4;

std::shared_ptr<WebDocument::Markup> WebDocument::parseMarkup(std::string_view html) {
  return std::make_shared<Markup>(limitNesting(html.substr(0, kMaxHtmlBytes)), false, GUMBO_TAG_LAST,
                                  kMaxNodes + kFrameNodes);
}

WebDocument::ParseFit WebDocument::fitForParser(std::string_view html, size_t maxNodes) {
  std::string source(html);
  // With the parser's own options, as the layout engine calls it: it keeps every parse
  // error, each with a copy of the stack of open elements, and that is charged too.
  const webdocument::MeteredParse parse = parseWithin(source, kGumboDefaultOptions, maxNodes + kFrameNodes);
  return {source.size(), parse.nodes};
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
  if (nodes_.size() >= kMaxNodes) {
    return;  // nothing of it would be kept
  }
  const GumboTag context = gumbo_tag_enum(node.tag.c_str());
  // A fragment's parse makes the document node and an html element around it, and no more
  // than the document has room for.
  Markup markup(limitNesting(html.substr(0, kMaxHtmlBytes)), true,
                context == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : context, kMaxNodes - nodes_.size() + 2);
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
