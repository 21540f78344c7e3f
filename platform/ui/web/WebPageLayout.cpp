#include "platform/ui/web/WebPageLayout.h"

#include <litehtml.h>
#include <el_anchor.h>
#include <el_body.h>
#include <el_break.h>
#include <el_div.h>
#include <el_font.h>
#include <el_image.h>
#include <el_para.h>
#include <el_table.h>
#include <el_td.h>
#include <el_tr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>

#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/PangoText.h"
#include "platform/ui/PangoTextMeasurer.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/web/WebDocument.h"

namespace platform {

namespace {

// Our own attributes on the markup handed to the layout engine; a page's own attributes of
// these names are dropped, so a page cannot pose as another node or another value.
constexpr const char* kNodeAttribute = "data-qmx-node";
constexpr const char* kValueAttribute = "data-qmx-value";
constexpr const char* kCheckedAttribute = "data-qmx-checked";
constexpr const char* kPlaceholderAttribute = "data-qmx-placeholder";
// A linked style sheet is named by its link element, so only sheets the page loaded are read.
constexpr std::string_view kSheetScheme = "qmx-sheet:";

// Text widths kept per font: a page repeats the same words (and every space) thousands of times.
constexpr size_t kMaxKeptWidths = 200'000;
// Fonts kept between layouts; a page that asks for more starts afresh at its next layout.
constexpr size_t kMaxKeptFonts = 512;

Color colorOf(const litehtml::web_color& c) {
  return Color::rgba(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

Rect rectOf(const litehtml::position& p) { return Rect(p.x, p.y, p.width, p.height); }

bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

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

namespace {

// What the engine keeps of each element it made: its node, and after a layout its border
// box and the box around it and everything below it (both in page coordinates).
struct TrackedBox {
  uint32_t handle = 0;
  litehtml::element* element = nullptr;  // the engine's element that holds this box
  bool hasFrame = false;
  bool hasExtent = false;
  bool hasContents = false;
  Rect frame;
  Rect extent;
  // Inside the borders (an inline element: none, at the frame's origin), and what the
  // children cover: what scripts read as the element's client and scroll sizes.
  Rect client;
  Rect contents;
  // An inline element laid out on more than one line: its box on each (the frame holds them
  // all, and the room beside them).
  std::vector<Rect> lines;
};

// The part of the engine's elements made for our nodes that the engine reaches without
// knowing their kind.
class TrackedNode {
 public:
  virtual ~TrackedNode() = default;
  TrackedBox& box() { return box_; }
  // Takes the element's border box from its place, (x, y) being where the engine draws it.
  virtual void record(int x, int y) = 0;

 protected:
  TrackedBox box_;
};

// The grid of a laid-out table, also of one the layout engine made up itself.
struct GridOf : litehtml::html_tag {
  static litehtml::table_grid* of(litehtml::html_tag& table) { return (table.*(&GridOf::m_grid)).get(); }
};

}  // namespace

class WebPageLayout::Engine final : public litehtml::document_container {
 public:
  using Tracked = TrackedBox;

  Engine() : context_(std::make_unique<litehtml::context>()) {
    context_->load_master_stylesheet(WebPageLayout::masterStyleSheet());
  }
  ~Engine() {
    document_.reset();
    {
      auto lock = pangotext::lock();
      if (layout_ != nullptr) g_object_unref(layout_);
      if (pango_ != nullptr) g_object_unref(pango_);
      descriptions_.reset();
    }
  }

  // --- Building and laying out ---
  bool needsBuild(const WebDocument& document, size_t imageCount, size_t sheetSignature) const {
    return !document_ || document.serial() != serial_ || document.version() != version_ || imageCount != imageCount_ ||
           sheetSignature != sheetSignature_;
  }

  // --- The bounds of one pass ---
  void setOptions(const WebEngineOptions& options) { setOptions_ = options; }
  bool halted(const WebDocument& document) const { return haltedSerial_ == document.serial(); }
  bool lastHalted() const { return haltedSerial_ != 0 && haltedSerial_ == askedSerial_; }
  void asked(const WebDocument& document) { askedSerial_ = document.serial(); }

  // A pass is one update: building the tree (when the document changed) and laying it out.
  // A pass asked for by a running script also ends when that script must (`until`): then
  // the layout is dropped without halting the page, and the script is ended as it would be
  // anyway, so its layouts cannot carry it past its limit.
  void beginPass(std::optional<std::chrono::steady_clock::time_point> until) {
    options_ = setOptions_ ? *setOptions_ : WebEngine::options();
    over_ = false;
    cut_ = false;
    until_ = until;
    why_.clear();
    ticks_ = 0;
    boxes_ = 0;
    deadline_ = options_.layoutMilliseconds == 0
                    ? Clock::TimePoint::max()
                    : Clock::shared().now() + std::chrono::milliseconds(options_.layoutMilliseconds);
  }
  // One step of the pass's work; false once the pass is past its bounds, when every step
  // that is left returns at once. The clock is read every so many steps, or at every step
  // that is costly anyway (measuring text, making a font).
  bool spend(bool costly = false) {
    if (over_) return false;
    if (costly || (++ticks_ & 255) == 0) {
      if (deadline_ != Clock::TimePoint::max() && Clock::shared().now() >= deadline_) {
        overrun("its layout took too long");
      } else if (until_ && std::chrono::steady_clock::now() >= *until_) {
        over_ = true;
        cut_ = true;
      }
    }
    return !over_;
  }
  bool spendBoxes(size_t count) {
    boxes_ += count;
    if (options_.layoutMaxBoxes != 0 && boxes_ > options_.layoutMaxBoxes) overrun("its layout made too many boxes");
    return !over_;
  }
  bool over() const { return over_; }
  // Ends the engine's layout from inside it: a loop of the engine over many boxes (floats,
  // each placed against all before it) would otherwise go on past the bound. Only thrown
  // while laying out, which holds nothing that is not freed on the way out.
  struct Halted {};
  void spendOrEnd() {
    if (!spend()) throw Halted{};
  }
  void overrun(const char* why) {
    if (over_) return;
    over_ = true;
    why_ = why;
  }
  // Ends a pass that went past a bound: the document is let go (its memory with it) and
  // never laid out again.
  std::optional<std::string> endPass() {
    ancestors_.clear();
    if (!over_) return std::nullopt;
    document_.reset();
    tracked_.clear();
    byHandle_.clear();
    parsedRules_.clear();
    if (cut_) return std::nullopt;  // laid out afresh when next asked
    haltedSerial_ = serial_;
    return why_;
  }

  void build(const WebDocument& document, const Images* images, const StyleSheets* sheets, size_t sheetSignature) {
    images_ = images;
    sheets_ = sheets;
    imageCount_ = images ? images->size() : 0;
    sheetSignature_ = sheetSignature;
    version_ = document.version();
    serial_ = document.serial();
    imagesBySource_.clear();
    if (images != nullptr) {
      for (const auto& [handle, image] : *images) {
        const WebNode* node = document.node(handle);
        if (node != nullptr && node->attribute("src") != nullptr) imagesBySource_[*node->attribute("src")] = image;
      }
    }
    tracked_.clear();
    parsedRules_.clear();
    byHandle_.clear();
    sheetsRead_.clear();
    styleBytes_ = 0;
    document_.reset();
    if (fonts_.size() > kMaxKeptFonts) {
      // Only between documents: the engine's document holds font handles.
      fonts_.clear();
      fontIndex_.clear();
    }
    documentFonts_.clear();
    const std::string markup = serialize(document);
    if (over_) return;
    ancestors_.clear();
    document_ = litehtml::document::createFromUTF8(markup.c_str(), this, context_.get());
    ancestors_.clear();
    width_ = -1;
    if (over_) return;
    transparent_ = pageIsTransparent();
  }

  void render(double width) {
    if (!document_ || over_ || width == width_) return;
    width_ = width;
    clientHeight_ = std::max(1, static_cast<int>(width * 1.5));
    try {
      document_->render(std::max(1, static_cast<int>(std::floor(width))));
    } catch (const Halted&) {
      // The pass went past its bounds inside the engine's layout; the document is let go.
    }
    if (over_) return;
    measureFrames();
  }

  double height() const { return document_ ? document_->height() : 0; }
  bool transparent() const { return transparent_; }

  void draw(Context& context, const Rect& visible) {
    if (!document_) return;
    const litehtml::position clip(static_cast<int>(std::floor(visible.minX())), static_cast<int>(std::floor(visible.minY())),
                                  static_cast<int>(std::ceil(visible.width())) + 1,
                                  static_cast<int>(std::ceil(visible.height())) + 1);
    drawing_ = &context;
    document_->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &clip);
    flushText();
    while (clipDepth_ > 0) {
      context.restore();
      --clipDepth_;
    }
    drawing_ = nullptr;
  }

  const std::vector<std::pair<litehtml::element*, Tracked*>>& tracked() const { return tracked_; }

  std::optional<Rect> frameOf(uint32_t handle) const {
    const auto it = byHandle_.find(handle);
    if (it == byHandle_.end() || !it->second->hasFrame) return std::nullopt;
    return it->second->frame;
  }

  std::optional<Geometry> geometryOf(uint32_t handle) const {
    const auto it = byHandle_.find(handle);
    if (it == byHandle_.end() || !it->second->hasFrame) return std::nullopt;
    const Tracked& box = *it->second;
    Geometry geometry;
    geometry.border = box.frame;
    geometry.client = box.client;
    // Overflow above or left of the client area cannot be scrolled to, as in a browser.
    geometry.scrollSize = box.client.size;
    if (box.hasContents) {
      geometry.scrollSize.width = std::max(box.client.width(), box.contents.maxX() - box.client.minX());
      geometry.scrollSize.height = std::max(box.client.height(), box.contents.maxY() - box.client.minY());
    }
    if (box.element == nullptr) return geometry;
    // The offset parent as browsers find it: the nearest positioned ancestor, or for an
    // element that is not positioned itself the nearest table or cell, else the body, whose
    // offsets are the page's. The body, the root and fixed boxes have none.
    auto tagOf = [](const litehtml::element& element) {
      const char* tag = element.get_tagName();
      return std::string_view(tag != nullptr ? tag : "");
    };
    const std::string_view tag = tagOf(*box.element);
    const auto position = box.element->get_element_position();
    if (tag == "body" || tag == "html" || position == litehtml::element_position_fixed) return geometry;
    const bool positioned = position > litehtml::element_position_static;
    for (litehtml::element::ptr at = box.element->parent(); at; at = at->parent()) {
      const Tracked* above = trackedOf(at.get());
      if (above == nullptr || above->handle == 0 || !above->hasFrame) continue;  // the engine's own boxes
      const std::string_view aboveTag = tagOf(*at);
      if (aboveTag == "body") {
        geometry.offsetParent = above->handle;
        break;
      }
      if (at->is_positioned() || (!positioned && (aboveTag == "td" || aboveTag == "th" || aboveTag == "table"))) {
        geometry.offsetParent = above->handle;
        geometry.offsetOrigin = above->client.origin;
        break;
      }
    }
    return geometry;
  }

  // --- For the engine's elements ---
  bool measuring() const { return measuring_; }
  // Counts the layouts made: what was worked out from one layout's boxes holds until the next.
  uint64_t layouts() const { return layouts_; }
  // A style rule's declarations parsed once: the engine parses a rule's text again for every
  // element it matches, which was most of the styling of a long table. The texts are the
  // rules' own, kept by the style sheets for the document's life; a text with var() depends
  // on the element and is parsed there (nothing here).
  const litehtml::style* parsedRule(const litehtml::tstring& text, const litehtml::tstring& baseUrl) {
    if (text.find("var(") != litehtml::tstring::npos) return nullptr;
    std::unique_ptr<ParsedRule>& rule = parsedRules_[&text];
    if (!rule || rule->text != text || rule->baseUrl != baseUrl) {
      rule = std::make_unique<ParsedRule>();
      rule->text = text;
      rule->baseUrl = baseUrl;
      rule->style.add(text.c_str(), baseUrl.c_str(), nullptr);
    }
    return &rule->style;
  }
  // Whether an ancestor of `element` matches the selector, as the engine's own search
  // answers it (the nearest one's result; no match when none does), remembered for each
  // element and selector: the engine tries every ancestor for each, and again for each
  // ancestor of those, which grows with the depth to the power of the selector's parts.
  int ancestorMatch(litehtml::element& element, const litehtml::css_selector& selector, bool applyPseudo) {
    std::vector<litehtml::element*> path;
    int result = litehtml::select_no_match;
    for (litehtml::element::ptr at = element.parent(); at; at = at->parent()) {
      if (const auto known = ancestors_.find(AncestorKey{at.get(), &selector, applyPseudo});
          known != ancestors_.end()) {
        result = known->second;
        break;
      }
      if (!spend()) return litehtml::select_no_match;
      path.push_back(at.get());
      result = at->select(selector, applyPseudo);
      if (result != litehtml::select_no_match) break;
    }
    // Remembered as "the nearest of this element and its ancestors that matches": the same
    // answer for every element passed on the way up.
    for (litehtml::element* passed : path) {
      if (options_.layoutMaxBoxes != 0 && ancestors_.size() >= options_.layoutMaxBoxes) {
        overrun("its style rules took too much matching");
        return litehtml::select_no_match;
      }
      ancestors_.emplace(AncestorKey{passed, &selector, applyPseudo}, result);
    }
    return result;
  }
  static Tracked* trackedOf(litehtml::element* element) {
    TrackedNode* node = dynamic_cast<TrackedNode*>(element);
    return node != nullptr ? &node->box() : nullptr;
  }
  void track(litehtml::element* element, Tracked* tracked) {
    tracked->element = element;
    tracked_.emplace_back(element, tracked);
    if (tracked->handle != 0) byHandle_[tracked->handle] = tracked;
  }
  litehtml::document_container* container() { return this; }
  void drawControlText(litehtml::uint_ptr hdc, const std::string& text, litehtml::uint_ptr font, const Color& color,
                       const Rect& rect) {
    Context* context = reinterpret_cast<Context*>(hdc);
    if (context == nullptr || measuring_ || text.empty()) return;
    flushText();
    const FontEntry* entry = fontOf(font);
    if (entry == nullptr) return;
    TextStyle style;
    style.font = entry->font;
    style.color = color;
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::TruncateTail;
    context->drawText(text, Rect(rect.minX(), rect.minY() + (rect.height() - entry->height) / 2, rect.width(),
                                 entry->height),
                      style);
  }
  void fillBox(litehtml::uint_ptr hdc, const Rect& rect, const Color& color) {
    Context* context = reinterpret_cast<Context*>(hdc);
    if (context == nullptr || measuring_) return;
    flushText();
    context->fillRect(rect, color);
  }

  // --- document_container ---
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override {
    std::string name = familyName(faceName ? faceName : "");
    const bool bold = weight >= 600;
    const bool slanted = italic == litehtml::fontStyleItalic;
    if (bold || slanted) name += std::string("-") + (bold ? "Bold" : "") + (slanted ? "Italic" : "");
    // A font (and the widths measured in it) is kept across layouts: a script's change lays
    // the page out again, and measuring every word again would be most of that.
    const std::string key = name + '\0' + std::to_string(size) + '\0' + std::to_string(decoration);
    if (const auto known = fontIndex_.find(key); known != fontIndex_.end()) {
      documentFonts_.insert(known->second);
      const FontEntry& entry = *fonts_[known->second - 1];
      if (fm != nullptr) fillMetrics(entry, fm);
      return static_cast<litehtml::uint_ptr>(known->second);
    }
    if (options_.layoutMaxFonts != 0 && documentFonts_.size() >= options_.layoutMaxFonts) {
      // A page asking for ever more sizes gets those it has: each new one is a font to load
      // and every word measured again in it.
      const size_t nearest = nearestFont(name, size, decoration);
      if (fm != nullptr) fillMetrics(*fonts_[nearest - 1], fm);
      return static_cast<litehtml::uint_ptr>(nearest);
    }
    spend(true);
    auto entry = std::make_unique<FontEntry>();
    entry->name = name;
    entry->size = size;
    entry->font = Font::named(name, std::max(1, size));
    entry->decoration = decoration;
    metrics(*entry);
    if (fm != nullptr) fillMetrics(*entry, fm);
    fonts_.push_back(std::move(entry));
    fontIndex_[key] = fonts_.size();
    documentFonts_.insert(fonts_.size());
    return static_cast<litehtml::uint_ptr>(fonts_.size());
  }

  template <class Entry>
  static void fillMetrics(const Entry& entry, litehtml::font_metrics* fm) {
    fm->ascent = entry.ascent;
    fm->descent = entry.descent;
    fm->height = entry.height;
    fm->x_height = std::max(1, static_cast<int>(std::lround(entry.ascent * 0.56)));
    fm->draw_spaces = entry.decoration != 0;
  }

  void delete_font(litehtml::uint_ptr) override {}  // fonts live as long as the engine's document

  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
    FontEntry* entry = fontOf(hFont);
    if (entry == nullptr || text == nullptr || *text == '\0') return 0;
    auto& widths = entry->widths;
    const auto it = widths.find(std::string_view(text));
    if (it != widths.end()) return it->second;
    if (!spend(true)) return 0;
    if (widths.size() >= kMaxKeptWidths) widths.clear();
    const int width = measure(text, *entry);
    widths.emplace(std::string(text), width);
    return width;
  }

  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override {
    Context* context = reinterpret_cast<Context*>(hdc);
    const FontEntry* entry = fontOf(hFont);
    if (context == nullptr || measuring_ || entry == nullptr || text == nullptr) return;
    const double top = pos.bottom() - entry->descent - entry->ascent;
    const Color c = colorOf(color);
    // Words of one line in one style are drawn as one text: fewer layouts, and a run reads
    // as one.
    // The blanks between words are not drawn, only left as gaps of a space's width.
    const double gap = pos.x - (run_.left + run_.width);
    if (run_.active && run_.font == hFont && run_.color == c && run_.top == top && gap >= -1 &&
        gap <= text_width(" ", hFont) + 1) {
      if (gap > 1 && run_.text.back() != ' ' && text[0] != ' ') run_.text += ' ';
      run_.text += text;
      run_.width = pos.x + pos.width - run_.left;
      return;
    }
    flushText();
    run_.active = true;
    run_.context = context;
    run_.font = hFont;
    run_.color = c;
    run_.top = top;
    run_.left = pos.x;
    run_.width = pos.width;
    run_.text = text;
  }

  int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }

  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    Context* context = reinterpret_cast<Context*>(hdc);
    if (context == nullptr || measuring_) return;
    flushText();
    const Rect box = rectOf(marker.pos);
    const Color color = colorOf(marker.color);
    switch (marker.marker_type) {
      case litehtml::list_style_type_none:
        break;
      case litehtml::list_style_type_circle:
        context->strokeRect(box.insetBy(0.5, 0.5), color, 1, box.width() / 2);
        break;
      case litehtml::list_style_type_square:
        context->fillRect(box, color);
        break;
      default:
        context->fillRect(box, color, box.width() / 2);
        break;
    }
  }

  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}  // the page loads images

  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = 0;
    sz.height = 0;
    if (const Image* image = imageFor(src)) {
      sz.width = static_cast<int>(std::lround(image->size().width));
      sz.height = static_cast<int>(std::lround(image->size().height));
    }
  }

  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    Context* context = reinterpret_cast<Context*>(hdc);
    if (context == nullptr || measuring_) return;
    flushText();
    const Rect clip = rectOf(bg.clip_box);
    const double radius = bg.border_radius.top_left_x;
    if (bg.color.alpha > 0) context->fillRect(clip, colorOf(bg.color), radius);
    if (bg.image.empty()) return;
    if (const Image* image = imageFor(bg.image.c_str())) {
      context->save();
      context->clip(clip, radius);
      context->drawImage(*image, Rect(bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height));
      context->restore();
    }
  }

  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool) override {
    Context* context = reinterpret_cast<Context*>(hdc);
    if (context == nullptr || measuring_) return;
    flushText();
    const Rect box = rectOf(draw_pos);
    auto shown = [](const litehtml::border& b) {
      return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden &&
             b.color.alpha > 0;
    };
    const auto& r = borders.radius;
    auto eq = [](const litehtml::web_color& a, const litehtml::web_color& b) {
      return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    };
    const bool same = borders.left.width == borders.top.width && borders.top.width == borders.right.width &&
                      borders.right.width == borders.bottom.width && eq(borders.left.color, borders.top.color) &&
                      eq(borders.top.color, borders.right.color) && eq(borders.right.color, borders.bottom.color) &&
                      shown(borders.left) && shown(borders.top) && shown(borders.right) && shown(borders.bottom);
    if (same) {
      const double w = borders.top.width;
      context->strokeRect(box.insetBy(w / 2, w / 2), colorOf(borders.top.color), w, std::max(0.0, r.top_left_x - w / 2));
      return;
    }
    if (shown(borders.top))
      context->fillRect(Rect(box.minX(), box.minY(), box.width(), borders.top.width), colorOf(borders.top.color));
    if (shown(borders.bottom))
      context->fillRect(Rect(box.minX(), box.maxY() - borders.bottom.width, box.width(), borders.bottom.width),
                        colorOf(borders.bottom.color));
    if (shown(borders.left))
      context->fillRect(Rect(box.minX(), box.minY(), borders.left.width, box.height()), colorOf(borders.left.color));
    if (shown(borders.right))
      context->fillRect(Rect(box.maxX() - borders.right.width, box.minY(), borders.right.width, box.height()),
                        colorOf(borders.right.color));
  }

  void set_caption(const litehtml::tchar_t*) override {}   // the title is the document's
  void set_base_url(const litehtml::tchar_t*) override {}  // resources are the page's
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}

  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    if (tt == litehtml::text_transform_uppercase) {
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (tt == litehtml::text_transform_lowercase) {
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (tt == litehtml::text_transform_capitalize && !text.empty()) {
      text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
  }

  // Only sheets the page loaded, each once per layout (a sheet importing itself ends there),
  // within the caps on style bytes.
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) override {
    text.clear();
    if (sheets_ == nullptr || url.compare(0, kSheetScheme.size(), kSheetScheme) != 0) return;
    char* end = nullptr;
    const unsigned long handle = std::strtoul(url.c_str() + kSheetScheme.size(), &end, 10);
    if (end == url.c_str() + kSheetScheme.size() || !sheetsRead_.insert(static_cast<uint32_t>(handle)).second) return;
    const auto it = sheets_->find(static_cast<uint32_t>(handle));
    if (it == sheets_->end()) return;
    text = takeStyle(it->second);
  }

  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override {
    if (drawing_ == nullptr || measuring_) return;
    flushText();
    drawing_->save();
    drawing_->clip(rectOf(pos), radius.top_left_x);
    ++clipDepth_;
  }

  void del_clip() override {
    if (drawing_ == nullptr || measuring_ || clipDepth_ == 0) return;
    flushText();
    drawing_->restore();
    --clipDepth_;
  }

  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, std::max(1, static_cast<int>(width_)), clientHeight_);
  }

  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag, const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;

  void get_media_features(litehtml::media_features& media) const override {
    litehtml::position client;
    get_client_rect(client);
    media.type = litehtml::media_type_screen;
    media.width = client.width;
    media.height = client.height;
    media.device_width = client.width;
    media.device_height = client.height;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }

  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }

  // The style text of a sheet or style element within what is left of the page's budget.
  std::string takeStyle(std::string_view css) {
    const size_t room = styleBytes_ < kMaxStyleBytesTotal ? kMaxStyleBytesTotal - styleBytes_ : 0;
    const size_t take = std::min({css.size(), kMaxStyleSheetBytes, room});
    styleBytes_ += take;
    return rewriteUnsupportedDisplay(css.substr(0, take));
  }

 private:
  struct FontEntry {
    std::string name;
    int size = 0;
    Font font;
    unsigned int decoration = 0;
    int ascent = 0;
    int descent = 0;
    int height = 0;
    struct Hash {
      using is_transparent = void;
      size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> widths;
  };

  struct Run {
    bool active = false;
    Context* context = nullptr;
    litehtml::uint_ptr font = 0;
    Color color;
    double top = 0;
    double left = 0;
    double width = 0;
    std::string text;
  };

  FontEntry* fontOf(litehtml::uint_ptr handle) const {
    return handle >= 1 && handle <= fonts_.size() ? fonts_[handle - 1].get() : nullptr;
  }

  // Of the fonts this document made, the one closest in size, of the same face and
  // decoration when there is one.
  size_t nearestFont(const std::string& name, int size, unsigned int decoration) const {
    size_t best = 0;
    std::tuple<bool, int> bestScore;
    for (const size_t handle : documentFonts_) {
      const FontEntry& entry = *fonts_[handle - 1];
      const std::tuple<bool, int> score(entry.name != name || entry.decoration != decoration,
                                        std::abs(entry.size - size));
      if (best == 0 || score < bestScore) {
        best = handle;
        bestScore = score;
      }
    }
    return best;
  }

  // CSS families to the system's font names: the generic families and the common faces by
  // kind; any other name goes to the platform as it is (a skin's own font names work).
  static std::string familyName(std::string_view list) {
    std::string first = std::string(trimWhitespace(list.substr(0, list.find(','))));
    first.erase(std::remove(first.begin(), first.end(), '"'), first.end());
    first.erase(std::remove(first.begin(), first.end(), '\''), first.end());
    const std::string lower = toLowerAscii(first);
    struct Kind { std::string_view css, name; };
    static const Kind kKinds[] = {{"monospace", "Courier"}, {"courier new", "Courier"}, {"consolas", "Courier"},
                                  {"menlo", "Menlo"},       {"serif", "Times"},          {"times new roman", "Times"},
                                  {"georgia", "Georgia"},   {"sans-serif", "HelveticaNeue"},
                                  {"arial", "Helvetica"},   {"helvetica", "Helvetica"},  {"system-ui", "HelveticaNeue"},
                                  {"-apple-system", "HelveticaNeue"}};
    for (const Kind& kind : kKinds) {
      if (lower == kind.css) return std::string(kind.name);
    }
    return first.empty() ? std::string("HelveticaNeue") : first;
  }

  bool usesPango() const { return dynamic_cast<const PangoTextMeasurer*>(TextMeasurer::current().get()) != nullptr; }

  PangoLayout* pangoLayout() {
    if (layout_ == nullptr) {
      pango_ = pangotext::newContext();
      layout_ = pango_layout_new(pango_);
      descriptions_ = std::make_unique<pangotext::FontDescriptions>();
    }
    return layout_;
  }

  void metrics(FontEntry& entry) {
    if (!usesPango()) {
      const double height = TextMeasurer::current()->lineHeight(entry.font);
      entry.height = static_cast<int>(std::ceil(height));
      entry.ascent = static_cast<int>(std::lround(height * 0.8));
      entry.descent = entry.height - entry.ascent;
      return;
    }
    auto lock = pangotext::lock();
    PangoLayout* layout = pangoLayout();
    TextStyle style;
    style.font = entry.font;
    style.numberOfLines = 1;
    pangotext::configure(layout, "Mg", style, 0, 0, false, *descriptions_);
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    const double height = static_cast<double>(logical.height) / PANGO_SCALE;
    entry.ascent = static_cast<int>(std::lround(baseline));
    entry.descent = std::max(0, static_cast<int>(std::lround(height - baseline)));
    entry.height = entry.ascent + entry.descent;
  }

  int measure(const char* text, FontEntry& entry) {
    if (!usesPango()) return static_cast<int>(std::lround(TextMeasurer::current()->sizeOfLine(text, entry.font).width));
    auto lock = pangotext::lock();
    PangoLayout* layout = pangoLayout();
    TextStyle style;
    style.font = entry.font;
    style.numberOfLines = 1;
    pangotext::configure(layout, text, style, 0, 0, false, *descriptions_);
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<int>(std::lround(static_cast<double>(logical.width) / PANGO_SCALE));
  }

  void flushText() {
    if (!run_.active) return;
    run_.active = false;
    const FontEntry* entry = fontOf(run_.font);
    if (entry == nullptr || run_.context == nullptr) return;
    TextStyle style;
    style.font = entry->font;
    style.color = run_.color;
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::Clip;
    // A little room on the right: the run is drawn as one text, which may come out a pixel
    // wider than the sum of its words.
    run_.context->drawText(run_.text, Rect(run_.left, run_.top, run_.width + 4, entry->height), style);
    const double baseline = run_.top + entry->ascent;
    if (entry->decoration & litehtml::font_decoration_underline) {
      run_.context->drawLine({run_.left, baseline + 1.5}, {run_.left + run_.width, baseline + 1.5}, run_.color, 1);
    }
    if (entry->decoration & litehtml::font_decoration_linethrough) {
      const double middle = baseline - entry->ascent * 0.3;
      run_.context->drawLine({run_.left, middle}, {run_.left + run_.width, middle}, run_.color, 1);
    }
    if (entry->decoration & litehtml::font_decoration_overline) {
      run_.context->drawLine({run_.left, run_.top + 0.5}, {run_.left + run_.width, run_.top + 0.5}, run_.color, 1);
    }
  }

  const Image* imageFor(const char* src) const {
    if (src == nullptr) return nullptr;
    const auto it = imagesBySource_.find(src);
    return it == imagesBySource_.end() || !it->second ? nullptr : it->second.get();
  }

  // One walk over the laid-out tree without drawing: every element learns its border box,
  // then every box learns what its subtree covers, so drawing can pass by what is off screen.
  void measureFrames() {
    ++layouts_;
    for (auto& [element, tracked] : tracked_) tracked->hasFrame = tracked->hasExtent = tracked->hasContents = false;
    measuring_ = true;
    if (auto root = document_->root()) {
      place(*root, 0, 0, 0);
      extentOf(*root, 0);
    }
    measuring_ = false;
  }

  // Where the engine's drawing puts every element, without its passes over the tree for each
  // kind of box and without the text: an element is drawn at its parent's content origin (a
  // fixed one at the window's), a table's cells at the table's; what is not visible is not
  // drawn, nor anything below it.
  void place(litehtml::element& element, int x, int y, size_t depth) {
    if (TrackedNode* node = dynamic_cast<TrackedNode*>(&element)) node->record(x, y);
    if (depth >= kMaxDepth + 16) return;
    const litehtml::position& pos = element.get_position();
    const int left = x + pos.x;
    const int top = y + pos.y;
    const litehtml::style_display display = element.get_display();
    if (display == litehtml::display_table || display == litehtml::display_inline_table) {
      auto* tag = dynamic_cast<litehtml::html_tag*>(&element);
      litehtml::table_grid* grid = tag != nullptr ? GridOf::of(*tag) : nullptr;
      if (grid == nullptr) return;
      // A row is never drawn as a box of its own, so the engine leaves it unplaced; its box
      // is its band of the grid, across the columns.
      const int columns = grid->cols_count();
      for (int row = 0; row < grid->rows_count() && columns > 0; ++row) {
        const litehtml::table_row& band = grid->row(row);
        if (TrackedNode* node = dynamic_cast<TrackedNode*>(band.el_row.get())) {
          TrackedBox& box = node->box();
          const double from = double(left) + grid->column(0).left;
          box.frame = Rect(from, double(top) + band.top, std::max(0.0, double(left) + grid->column(columns - 1).right - from),
                           std::max(0, band.height));
          box.client = box.frame;
          box.lines.clear();
          box.hasFrame = true;
        }
      }
      for (int row = 0; row < grid->rows_count(); ++row) {
        for (int col = 0; col < grid->cols_count(); ++col) {
          litehtml::table_cell* cell = grid->cell(col, row);
          if (cell != nullptr && cell->el) place(*cell->el, left, top, depth + 1);
        }
      }
      return;
    }
    const size_t count = element.get_children_count();
    for (size_t i = 0; i < count; ++i) {
      const litehtml::element::ptr child = element.get_child(static_cast<int>(i));
      if (!child || !child->is_visible()) continue;
      if (child->get_children_count() == 0 && dynamic_cast<TrackedNode*>(child.get()) == nullptr) continue;
      if (child->get_element_position() == litehtml::element_position_fixed) {
        place(*child, 0, 0, depth + 1);
      } else {
        place(*child, left, top, depth + 1);
      }
    }
  }

  std::optional<Rect> extentOf(litehtml::element& element, size_t depth) {
    std::optional<Rect> contents;
    if (depth < kMaxDepth + 16) {
      for (size_t i = 0; i < element.get_children_count(); ++i) {
        if (auto child = element.get_child(static_cast<int>(i))) {
          if (auto below = extentOf(*child, depth + 1)) contents = contents ? contents->unionWith(*below) : *below;
        }
      }
    }
    Tracked* tracked = trackedOf(&element);
    std::optional<Rect> extent = tracked != nullptr && tracked->hasFrame ? std::optional<Rect>(tracked->frame) : std::nullopt;
    if (contents) extent = extent ? extent->unionWith(*contents) : *contents;
    if (tracked != nullptr) {
      tracked->extent = extent.value_or(Rect());
      tracked->hasExtent = extent.has_value();
      tracked->contents = contents.value_or(Rect());
      tracked->hasContents = contents.has_value();
    }
    return extent;
  }

  // A page shows what is behind it only where it says so (a transparent or translucent
  // background on the root or the body); otherwise it is drawn on white, as in a browser.
  bool pageIsTransparent() const {
    auto root = document_ ? document_->root() : nullptr;
    if (!root) return false;
    auto declared = [](const litehtml::element::ptr& element) {
      const char* value = element ? element->get_style_property("background-color", false, nullptr) : nullptr;
      if (value == nullptr) return false;
      const auto color = WebPageLayout::parseColor(value);
      return color && color->alpha() < 1;
    };
    litehtml::element::ptr body;
    for (size_t i = 0; i < root->get_children_count(); ++i) {
      auto child = root->get_child(static_cast<int>(i));
      if (child && child->get_tagName() != nullptr && std::strcmp(child->get_tagName(), "body") == 0) body = child;
    }
    return declared(root) || declared(body);
  }

  std::string serialize(const WebDocument& document);

  std::unique_ptr<litehtml::context> context_;
  litehtml::document::ptr document_;
  std::vector<std::unique_ptr<FontEntry>> fonts_;
  std::unordered_map<std::string, size_t> fontIndex_;  // by name, size and decoration: 1-based handle
  const Images* images_ = nullptr;
  const StyleSheets* sheets_ = nullptr;
  std::unordered_map<std::string, std::shared_ptr<const Image>> imagesBySource_;
  std::vector<std::pair<litehtml::element*, Tracked*>> tracked_;
  std::unordered_map<uint32_t, Tracked*> byHandle_;
  std::set<uint32_t> sheetsRead_;
  struct ParsedRule {
    litehtml::tstring text;
    litehtml::tstring baseUrl;
    litehtml::style style;
  };
  std::unordered_map<const litehtml::tstring*, std::unique_ptr<ParsedRule>> parsedRules_;
  struct AncestorKey {
    litehtml::element* element;
    const litehtml::css_selector* selector;
    bool applyPseudo;
    bool operator==(const AncestorKey&) const = default;
  };
  struct AncestorHash {
    size_t operator()(const AncestorKey& k) const {
      return std::hash<const void*>()(k.element) * 31 + std::hash<const void*>()(k.selector) * 2 + k.applyPseudo;
    }
  };
  std::unordered_map<AncestorKey, int, AncestorHash> ancestors_;  // while styles are matched
  std::set<size_t> documentFonts_;  // handles of the fonts the current document uses
  std::optional<WebEngineOptions> setOptions_;
  WebEngineOptions options_;  // of the pass under way
  Clock::TimePoint deadline_ = Clock::TimePoint::max();
  unsigned ticks_ = 0;
  size_t boxes_ = 0;
  bool over_ = false;
  bool cut_ = false;  // over, but only because the script that asked must end
  std::optional<std::chrono::steady_clock::time_point> until_;
  std::string why_;
  uint64_t haltedSerial_ = 0;
  uint64_t layouts_ = 0;
  uint64_t askedSerial_ = 0;  // of the document last asked for
  size_t styleBytes_ = 0;
  size_t attributeBytes_ = 0;
  uint64_t version_ = 0;
  uint64_t serial_ = 0;
  size_t imageCount_ = 0;
  size_t sheetSignature_ = 0;
  double width_ = -1;
  int clientHeight_ = 1;
  bool transparent_ = false;
  bool measuring_ = false;
  Context* drawing_ = nullptr;
  int clipDepth_ = 0;
  Run run_;
  PangoContext* pango_ = nullptr;
  PangoLayout* layout_ = nullptr;
  std::unique_ptr<pangotext::FontDescriptions> descriptions_;

};

namespace {

bool meets(const Rect& box, const litehtml::position& clip) {
  return box.maxX() >= clip.x && box.minX() <= clip.x + clip.width && box.maxY() >= clip.y &&
         box.minY() <= clip.y + clip.height;
}

// An element of the layout engine that knows its node, records its box while the engine
// measures, and is passed by (with everything below it) when it is off the drawn rectangle.
template <class Base>
class TrackedElement : public Base, public TrackedNode {
 public:
  TrackedElement(const std::shared_ptr<litehtml::document>& doc, WebPageLayout::Engine& engine, uint32_t handle)
      : Base(doc), engine_(engine), tracked_(box_) {
    tracked_.handle = handle;
    engine.track(this, &tracked_);
  }

  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
    if (engine_.measuring()) return;
    if (clip != nullptr && tracked_.hasFrame && this->parent() != nullptr && !meets(tracked_.frame, *clip)) return;
    Base::draw(hdc, x, y, clip);
  }

  // Our own marks stay out of the element's attributes (they are read as it is made): no
  // page's selector sees them, and a long page keeps one attribute fewer per element.
  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) override {
    if (name != nullptr && std::strncmp(name, "data-qmx-", 9) == 0) return;
    Base::set_attr(name, value);
  }

  // Most rules name another element: they are passed by before the engine's own matching,
  // which would only find the same. A descendant combinator is matched here, with the
  // ancestors' answers remembered (the engine's own search backtracks through them); the
  // other combinators ask the parent or the siblings, which answer through here too.
  int select(const litehtml::css_selector& selector, bool apply_pseudo) override {
    if (!engine_.spend()) return litehtml::select_no_match;
    const litehtml::tstring& tag = selector.m_right.m_tag;
    if (!tag.empty() && tag != "*" && tag != this->m_tag) return litehtml::select_no_match;
    if (!selector.m_left || selector.m_combinator != litehtml::combinator_descendant) {
      return Base::select(selector, apply_pseudo);
    }
    int result = Base::select(selector.m_right, apply_pseudo);
    if (result == litehtml::select_no_match || !this->parent()) return litehtml::select_no_match;
    const int ancestor = engine_.ancestorMatch(*this, *selector.m_left, apply_pseudo);
    if (ancestor == litehtml::select_no_match) return litehtml::select_no_match;
    if (ancestor & litehtml::select_match_pseudo_class) result |= litehtml::select_match_pseudo_class;
    return result;
  }
  using Base::select;

  void apply_stylesheet(const litehtml::css& stylesheet) override {
    if (engine_.spend()) Base::apply_stylesheet(stylesheet);
  }
  // Past the pass's bounds the rest of the tree is left as made: the document is dropped
  // once the engine hands it back.
  void parse_styles(bool is_reparse) override {
    if (engine_.spend()) Base::parse_styles(is_reparse);
  }
  void init() override {
    if (engine_.spend()) Base::init();
  }

  // Past the pass's bounds nothing more is laid out, also not by tables nested into each
  // other, which lay out their cells many times.
  int render(int x, int y, int max_width, bool second_pass) override {
    engine_.spendOrEnd();
    return Base::render(x, y, max_width, second_pass);
  }

  void add_style(const litehtml::tstring& style, const litehtml::tstring& baseUrl) override {
    if (const litehtml::style* parsed = engine_.parsedRule(style, baseUrl)) {
      this->m_style.combine(*parsed);
    } else {
      Base::add_style(style, baseUrl);
    }
  }

  void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                     int zindex) override {
    if (!engine_.measuring() && clip != nullptr && tracked_.hasExtent && !meets(tracked_.extent, *clip)) return;
    const auto display = this->get_display();
    if (!engine_.measuring() && clip != nullptr && this->m_grid &&
        (display == litehtml::display_table || display == litehtml::display_inline_table)) {
      drawTableRows(hdc, x, y, clip, flag, zindex);
      return;
    }
    Base::draw_children(hdc, x, y, clip, flag, zindex);
  }

 protected:
  WebPageLayout::Engine& engine_;
  WebPageLayout::Engine::Tracked& tracked_;

 private:
  // The engine's own table walk, row by row, over the rows that meet the drawn rectangle
  // only, found by their place: the engine visits every cell of a table for each drawing
  // otherwise, and even passing by each row costs a long table more than the screen.
  void drawTableRows(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                     int zindex) {
    litehtml::table_grid& grid = *this->m_grid;
    const int left = x + this->m_pos.x;
    const int top = y + this->m_pos.y;
    if (rowsLayout_ != engine_.layouts() || reachDown_.size() != static_cast<size_t>(grid.rows_count())) {
      measureRows(grid);
    }
    // The first row that reaches down into the rectangle; rows start in order, so the walk
    // ends at the first that starts (it and all below it) past the rectangle's end.
    const double clipTop = clip->y;
    const double clipBottom = double(clip->y) + clip->height;
    const int first = static_cast<int>(std::lower_bound(reachDown_.begin(), reachDown_.end(), clipTop) - reachDown_.begin());
    for (int row = first; row < grid.rows_count() && reachUp_[static_cast<size_t>(row)] <= clipBottom; ++row) {
      const litehtml::element::ptr& rowElement = grid.row(row).el_row;
      if (rowElement) {
        const WebPageLayout::Engine::Tracked* band = engine_.trackedOf(rowElement.get());
        if (band != nullptr && band->hasExtent && !meets(band->extent, *clip)) continue;
        if (flag == litehtml::draw_block) rowElement->draw_background(hdc, left, top, clip);
      }
      for (int col = 0; col < grid.cols_count(); ++col) {
        litehtml::table_cell* cell = grid.cell(col, row);
        if (cell == nullptr || !cell->el) continue;
        if (flag == litehtml::draw_block) cell->el->draw(hdc, left, top, clip);
        cell->el->draw_children(hdc, left, top, clip, flag, zindex);
      }
    }
  }

  // For each row of the table: the lowest bottom of it and the rows above it, and the
  // highest top of it and the rows below it (page coordinates): a cell spanning rows reaches
  // below its own row, and a row whose boxes are not known reaches everywhere.
  void measureRows(litehtml::table_grid& grid) {
    const auto rows = static_cast<size_t>(grid.rows_count());
    reachDown_.assign(rows, 0);
    reachUp_.assign(rows, 0);
    constexpr double kEverywhere = std::numeric_limits<double>::infinity();
    double down = -kEverywhere;
    for (size_t row = 0; row < rows; ++row) {
      const litehtml::element::ptr& element = grid.row(static_cast<int>(row)).el_row;
      const WebPageLayout::Engine::Tracked* band = element ? engine_.trackedOf(element.get()) : nullptr;
      const bool known = band != nullptr && band->hasExtent;
      down = std::max(down, known ? band->extent.maxY() : kEverywhere);
      reachDown_[row] = down;
      reachUp_[row] = known ? band->extent.minY() : -kEverywhere;
    }
    for (size_t row = rows; row-- > 1;) reachUp_[row - 1] = std::min(reachUp_[row - 1], reachUp_[row]);
    rowsLayout_ = engine_.layouts();
  }

  std::vector<double> reachDown_;
  std::vector<double> reachUp_;
  uint64_t rowsLayout_ = 0;

  void record(int x, int y) override {
    Rect frame;
    if (this->get_display() == litehtml::display_inline) {
      litehtml::position::vector boxes;
      this->get_inline_boxes(boxes);
      if (boxes.empty()) return;
      // In doubles: a hostile style can put boxes near the ends of int.
      auto box = [x, y](const litehtml::position& b) {
        return Rect(double(b.x) + x, double(b.y) + y, double(b.width), double(b.height));
      };
      frame = box(boxes[0]);
      for (const auto& b : boxes) frame = frame.unionWith(box(b));
      tracked_.lines.clear();
      if (boxes.size() > 1) {
        for (const auto& b : boxes) tracked_.lines.push_back(box(b));
      }
      tracked_.client = Rect(frame.minX(), frame.minY(), 0, 0);
    } else {
      tracked_.lines.clear();
      const litehtml::position& p = this->m_pos;
      const double left = double(this->padding_left()) + this->border_left();
      const double top = double(this->padding_top()) + this->border_top();
      frame = Rect(double(x) + p.x - left, double(y) + p.y - top,
                   double(p.width) + left + this->padding_right() + this->border_right(),
                   double(p.height) + top + this->padding_bottom() + this->border_bottom());
      tracked_.client = Rect(frame.minX() + this->border_left(), frame.minY() + this->border_top(),
                             std::max(0.0, frame.width() - this->border_left() - this->border_right()),
                             std::max(0.0, frame.height() - this->border_top() - this->border_bottom()));
    }
    tracked_.frame = frame;
    tracked_.hasFrame = true;
  }
};

// Inputs, selects and text areas: a box as the master style sheet draws it, with the
// control's value (or its placeholder, greyed) inside; check boxes show their state.
class ControlElement : public TrackedElement<litehtml::html_tag> {
 public:
  ControlElement(const std::shared_ptr<litehtml::document>& doc, WebPageLayout::Engine& engine, uint32_t handle,
                 const litehtml::string_map& attributes, std::string tag)
      : TrackedElement(doc, engine, handle), tag_(std::move(tag)) {
    auto get = [&attributes](const char* name) {
      const auto it = attributes.find(name);
      return it == attributes.end() ? std::string() : it->second;
    };
    type_ = toLowerAscii(get("type"));
    value_ = get(kValueAttribute);
    placeholder_ = get(kPlaceholderAttribute);
    checked_ = !get(kCheckedAttribute).empty();
    rows_ = std::clamp(std::atoi(get("rows").c_str()), 0, 100);
  }

  bool is_replaced() const override { return true; }

  int render(int x, int y, int max_width, bool) override {
    calc_outlines(max_width);
    m_pos.move_to(x, y);
    const int line = std::max(1, line_height());
    int width = 147;
    int height = line;
    if (type_ == "checkbox" || type_ == "radio") {
      width = 13;
      height = 13;
    } else if (tag_ == "textarea") {
      width = 180;
      height = line * (rows_ > 0 ? rows_ : 2);
    } else if (tag_ == "select") {
      width = 100;
    }
    auto doc = get_document();
    if (!m_css_width.is_predefined()) width = doc->cvt_units(m_css_width, get_font_size(), max_width);
    if (!m_css_height.is_predefined()) height = doc->cvt_units(m_css_height, get_font_size(), 0);
    // In 64 bits and clamped: a hostile style may ask for sizes near the ends of int.
    auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 1 << 24)); };
    const int64_t margins = int64_t(content_margins_left()) + content_margins_right();
    m_pos.width = clampInt(std::min<int64_t>(width, int64_t(max_width) - margins));
    m_pos.height = clampInt(height);
    calc_auto_margins(max_width);
    m_pos.x = clampInt(int64_t(m_pos.x) + content_margins_left());
    m_pos.y = clampInt(int64_t(m_pos.y) + content_margins_top());
    return clampInt(int64_t(m_pos.width) + margins);
  }

  void get_content_size(litehtml::size& sz, int max_width) override {
    sz.width = std::min(147, max_width);
    sz.height = line_height();
  }

  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
    TrackedElement::draw(hdc, x, y, clip);
    if (engine_.measuring() || (clip != nullptr && !meets(tracked_.frame, *clip))) return;
    const Rect content(x + m_pos.x, y + m_pos.y, m_pos.width, m_pos.height);
    const litehtml::web_color ink = get_color("color", true, litehtml::web_color(0, 0, 0));
    if (type_ == "checkbox" || type_ == "radio") {
      if (checked_) engine_.fillBox(hdc, content.insetBy(3, 3), colorOf(ink));
      return;
    }
    std::string text = value_;
    Color color = colorOf(ink);
    if (text.empty() && !placeholder_.empty()) {
      text = placeholder_;
      color = Color::white(0.46);
    }
    if (tag_ == "select") text += " \u25BE";
    engine_.drawControlText(hdc, text, get_font(nullptr), color, content);
  }

 private:
  std::string tag_;
  std::string type_;
  std::string value_;
  std::string placeholder_;
  bool checked_ = false;
  int rows_ = 0;
};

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

}  // namespace

std::shared_ptr<litehtml::element> WebPageLayout::Engine::create_element(
    const litehtml::tchar_t* tagName, const litehtml::string_map& attributes,
    const std::shared_ptr<litehtml::document>& doc) {
  spend();
  uint32_t handle = 0;
  if (const auto it = attributes.find(kNodeAttribute); it != attributes.end()) {
    handle = static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 10));
  }
  const std::string_view tag = tagName != nullptr ? tagName : "";
  if (tag == "input" || tag == "select" || tag == "textarea")
    return std::make_shared<ControlElement>(doc, *this, handle, attributes, std::string(tag));
  if (tag == "div") return std::make_shared<TrackedElement<litehtml::el_div>>(doc, *this, handle);
  if (tag == "body") return std::make_shared<TrackedElement<litehtml::el_body>>(doc, *this, handle);
  if (tag == "table") return std::make_shared<TrackedElement<litehtml::el_table>>(doc, *this, handle);
  if (tag == "tr") return std::make_shared<TrackedElement<litehtml::el_tr>>(doc, *this, handle);
  if (tag == "td" || tag == "th") return std::make_shared<TrackedElement<litehtml::el_td>>(doc, *this, handle);
  if (tag == "p") return std::make_shared<TrackedElement<litehtml::el_para>>(doc, *this, handle);
  if (tag == "a") return std::make_shared<TrackedElement<litehtml::el_anchor>>(doc, *this, handle);
  if (tag == "img") return std::make_shared<TrackedElement<litehtml::el_image>>(doc, *this, handle);
  if (tag == "font") return std::make_shared<TrackedElement<litehtml::el_font>>(doc, *this, handle);
  if (tag == "br") return std::make_shared<TrackedElement<litehtml::el_break>>(doc, *this, handle);
  if (tag == "base" || tag == "link" || tag == "style" || tag == "title" || tag == "script") return nullptr;
  return std::make_shared<TrackedElement<litehtml::html_tag>>(doc, *this, handle);
}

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
  struct Grid {
    size_t rows = 0;
    size_t columns = 0;
    size_t inRow = 0;
  };
  std::vector<Grid> grids;
  struct Step {
    const WebNode* node;
    size_t next;
    std::string_view tag;  // as written out
    unsigned tables = 0;   // tables open here
    bool flat = false;     // inside a table laid out as blocks
    int grid = -1;         // the nearest table's grid
  };
  std::vector<Step> stack;
  stack.push_back({&document.root(), 0, {}});
  auto attribute = [this, &out](std::string_view name, std::string_view value, size_t cap) {
    const std::string_view cut = cutUtf8(value, cap);
    if (cut.size() > kMaxAttributeBytesTotal - attributeBytes_) return;
    attributeBytes_ += cut.size();
    out.append(" ").append(name).append("=\"");
    appendEscaped(out, cut, true);
    out.append("\"");
  };
  while (!stack.empty()) {
    Step& step = stack.back();
    if (step.next >= step.node->children.size() || nodesLeft == 0) {
      if (step.node->isElement()) out.append("</").append(step.tag).append(">");
      stack.pop_back();
      continue;
    }
    const Step at = step;
    const WebNode& node = *step.node->children[step.next++];
    if (node.kind == WebNode::Kind::Text) {
      size_t fits = 0;
      size_t textBlanks = 0;
      nodesLeft -= textWords(node.text, nodesLeft, &fits, &textBlanks);
      blanks += textBlanks;
      appendEscaped(out, std::string_view(node.text).substr(0, fits), false);
      continue;
    }
    if (!node.isElement() || stack.size() > kMaxDepth || !isPlainName(node.tag) || node.tag == "script" ||
        node.tag == "template") {
      continue;
    }
    --nodesLeft;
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
    const bool isCell = !next.flat && (tag == "td" || tag == "th");
    if (!next.flat && at.grid >= 0 && tag == "tr") {
      Grid& grid = grids[static_cast<size_t>(at.grid)];
      ++grid.rows;
      grid.inRow = 0;
    }
    const bool isControl = tag == "input" || tag == "select" || tag == "textarea";
    const bool isSheet = tag == "link" && node.attribute("rel") != nullptr &&
                         containsIgnoringCase(*node.attribute("rel"), "stylesheet");
    out.append("<").append(tag);
    unsigned long columns = 1;
    for (const auto& [name, value] : node.attributes) {
      if (!isPlainName(name) || hasPrefix(name, "data-qmx-") || (isSheet && name == "href")) continue;
      if (name == "style") {
        attribute(name, rewriteUnsupportedDisplay(std::string_view(value).substr(0, kMaxStyleSheetBytes)), SIZE_MAX);
      } else if (name == "type" && tag == "input") {
        attribute(name, toLowerAscii(value), kMaxAttributeBytes);
      } else if (isCell && (name == "colspan" || name == "rowspan")) {
        const unsigned max = name == "colspan" ? options_.layoutMaxColspan : options_.layoutMaxRowspan;
        const std::optional<unsigned long> span = spanOf(value);
        if (name == "colspan" && span && *span > 1) columns = max != 0 ? std::min<unsigned long>(*span, max) : *span;
        attribute(name, max != 0 && span && *span > max ? std::to_string(max) : value, kMaxAttributeBytes);
      } else {
        attribute(name, value, name == "src" ? SIZE_MAX : kMaxAttributeBytes);
      }
    }
    if (isCell && at.grid >= 0) {
      Grid& grid = grids[static_cast<size_t>(at.grid)];
      grid.rows = std::max<size_t>(grid.rows, 1);
      grid.inRow += columns;
      grid.columns = std::max(grid.columns, grid.inRow);
    }
    out.append(" ").append(kNodeAttribute).append("=\"").append(std::to_string(node.handle)).append("\"");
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
      out.append(takeStyle(styleText(WebDocument::textContent(node)))).append("</style>");
      continue;
    }
    if (isControl) {
      out.append("</").append(tag).append(">");
      continue;
    }
    stack.push_back(next);
  }
  size_t boxes = WebDocument::kMaxNodes - nodesLeft + blanks;
  for (const Grid& grid : grids) boxes += grid.rows * grid.columns;
  spendBoxes(boxes);
  return out;
}

// ---------------------------------------------------------------- WebPageLayout

WebPageLayout::WebPageLayout() : engine_(std::make_unique<Engine>()) {}
WebPageLayout::~WebPageLayout() = default;

void WebPageLayout::setResources(const Images* images, const StyleSheets* styleSheets) {
  images_ = images;
  styleSheets_ = styleSheets;
}

void WebPageLayout::setOptions(const WebEngineOptions& options) { engine_->setOptions(options); }

bool WebPageLayout::halted() const { return engine_->lastHalted(); }

void WebPageLayout::update(const WebDocument& document, double width,
                           std::optional<std::chrono::steady_clock::time_point> until) {
  engine_->asked(document);
  if (engine_->halted(document)) return;
  size_t signature = 0;
  if (styleSheets_ != nullptr) {
    for (const auto& [handle, text] : *styleSheets_) signature = signature * 1000003u + handle * 31u + text.size() + 1;
  }
  const size_t imageCount = images_ != nullptr ? images_->size() : 0;
  engine_->beginPass(until);
  if (engine_->needsBuild(document, imageCount, signature)) engine_->build(document, images_, styleSheets_, signature);
  engine_->render(width);
  if (const std::optional<std::string> why = engine_->endPass(); why && onOverrun) onOverrun(*why);
}

Size WebPageLayout::contentSize(const WebDocument& document, double width) {
  update(document, width);
  return {width, std::ceil(engine_->height())};
}

void WebPageLayout::draw(const WebDocument& document, Context& context, const Rect& rect, std::optional<Rect> visible) {
  update(document, rect.width());
  const Rect shown = visible ? visible->intersection(rect) : rect;
  if (shown.width() <= 0 || shown.height() <= 0) return;
  context.save();
  context.clip(shown);
  if (!engine_->transparent()) context.fillRect(shown, Color::whiteColor());
  context.translate(rect.minX(), rect.minY());
  engine_->draw(context, shown.offsetBy(-rect.minX(), -rect.minY()));
  context.restore();
}

namespace {

// Where an element is painted among the others: what is in a positioned box lies above the
// normal flow (by its z-index; a negative one below), and within a layer the later element
// in tree order lies above.
std::pair<int, int> paintLayer(litehtml::element* element) {
  for (litehtml::element::ptr at = element->shared_from_this(); at; at = at->parent()) {
    if (at->is_positioned()) {
      const int z = at->get_zindex();
      return {z < 0 ? -1 : 1, z};
    }
  }
  return {0, 0};
}

}  // namespace

std::optional<uint32_t> WebPageLayout::elementAt(const WebDocument& document, double width, Point point) {
  update(document, width);
  std::optional<uint32_t> found;
  std::pair<int, int> foundLayer;
  for (const auto& [element, tracked] : engine_->tracked()) {
    if (tracked->handle == 0 || !tracked->hasFrame || !tracked->frame.contains(point)) continue;
    if (!tracked->lines.empty() &&
        std::none_of(tracked->lines.begin(), tracked->lines.end(), [point](const Rect& line) { return line.contains(point); })) {
      continue;
    }
    const std::pair<int, int> layer = paintLayer(element);
    if (!found || layer >= foundLayer) {
      found = tracked->handle;
      foundLayer = layer;
    }
  }
  return found;
}

std::optional<Rect> WebPageLayout::frameOf(const WebDocument& document, double width, uint32_t handle) {
  update(document, width);
  return engine_->frameOf(handle);
}

std::optional<WebPageLayout::Geometry> WebPageLayout::geometryOf(
    const WebDocument& document, double width, uint32_t handle,
    std::optional<std::chrono::steady_clock::time_point> until) {
  // A script already at its end gets nothing: it is ended before it could use an answer.
  if (until && std::chrono::steady_clock::now() >= *until) return std::nullopt;
  update(document, width, until);
  return engine_->geometryOf(handle);
}

std::vector<WebPageLayout::Box> WebPageLayout::boxesWithId(const WebDocument& document, double width) {
  update(document, width);
  std::vector<Box> boxes;
  for (const auto& [element, tracked] : engine_->tracked()) {
    const WebNode* node = tracked->handle != 0 ? document.node(tracked->handle) : nullptr;
    const std::string* id = node != nullptr ? node->attribute("id") : nullptr;
    if (id != nullptr && !id->empty() && tracked->hasFrame) boxes.push_back({*id, tracked->frame});
  }
  return boxes;
}

std::optional<Color> WebPageLayout::parseColor(std::string_view input) {
  const std::string text = toLowerAscii(trimWhitespace(input));
  if (text.empty()) {
    return std::nullopt;
  }
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (text[0] == '#') {
    std::vector<int> digits;
    for (size_t i = 1; i < text.size(); ++i) {
      if (hex(text[i]) < 0) {
        return std::nullopt;
      }
      digits.push_back(hex(text[i]));
    }
    if (digits.size() == 3) {
      return Color::rgba(digits[0] * 17 / 255.0, digits[1] * 17 / 255.0, digits[2] * 17 / 255.0);
    }
    if (digits.size() == 6) {
      return Color::rgba((digits[0] * 16 + digits[1]) / 255.0, (digits[2] * 16 + digits[3]) / 255.0,
                         (digits[4] * 16 + digits[5]) / 255.0);
    }
    return std::nullopt;
  }
  if (hasPrefix(text, "rgb(") || hasPrefix(text, "rgba(")) {
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close < open) {
      return std::nullopt;
    }
    const std::vector<std::string> parts = split(text.substr(open + 1, close - open - 1), ",");
    if (parts.size() < 3 || parts.size() > 4) {
      return std::nullopt;
    }
    double values[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string part = trimWhitespace(parts[i]);
      char* end = nullptr;
      values[i] = std::strtod(part.c_str(), &end);
      if (end == part.c_str()) {
        return std::nullopt;
      }
    }
    auto channel = [](double v) { return std::clamp(v, 0.0, 255.0) / 255.0; };
    return Color::rgba(channel(values[0]), channel(values[1]), channel(values[2]), std::clamp(values[3], 0.0, 1.0));
  }
  static const std::pair<std::string_view, uint32_t> kNames[] = {
      {"black", 0x000000},  {"white", 0xffffff},  {"red", 0xff0000},    {"green", 0x008000}, {"blue", 0x0000ff},
      {"gray", 0x808080},   {"grey", 0x808080},   {"silver", 0xc0c0c0}, {"yellow", 0xffff00}, {"orange", 0xffa500},
      {"purple", 0x800080}, {"navy", 0x000080},   {"maroon", 0x800000}, {"olive", 0x808000}, {"teal", 0x008080},
      {"lime", 0x00ff00},   {"aqua", 0x00ffff},   {"fuchsia", 0xff00ff}, {"darkgray", 0xa9a9a9},
      {"lightgray", 0xd3d3d3}};
  if (text == "transparent") {
    return Color::clear();
  }
  for (const auto& [name, rgb] : kNames) {
    if (text == name) {
      return Color::rgba(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
    }
  }
  return std::nullopt;
}

}  // namespace platform
