#pragma once
// The layout's engine: the litehtml document container behind WebPageLayout, with the boxes
// it keeps of our elements and the bounds of one pass. Shared by WebPageLayout's own source
// files (building and laying out, fonts and drawing, the engine's elements, the markup it
// reads) and included by nothing else: litehtml's headers stay out of the class header.

#include <litehtml.h>
#include <el_anchor.h>
#include <el_base.h>
#include <el_body.h>
#include <el_break.h>
#include <el_div.h>
#include <el_font.h>
#include <el_image.h>
#include <el_link.h>
#include <el_para.h>
#include <el_space.h>
#include <el_table.h>
#include <el_td.h>
#include <el_title.h>
#include <el_tr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <typeinfo>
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

namespace weblayout {

// Our own attributes on the markup handed to the layout engine; a page's own attributes of
// these names are dropped, so a page cannot pose as another node or another value. The
// node's is on every element, so it is short and its number unquoted (on a long table it was
// most of the markup the engine reads); no attribute of a page that is written starts with '_'.
inline constexpr const char* kNodeAttribute = "_q";
inline constexpr const char* kValueAttribute = "data-qmx-value";
inline constexpr const char* kCheckedAttribute = "data-qmx-checked";
inline constexpr const char* kPlaceholderAttribute = "data-qmx-placeholder";
// A linked style sheet is named by its link element, so only sheets the page loaded are read.
inline constexpr std::string_view kSheetScheme = "qmx-sheet:";

// Text widths kept per font: a page repeats the same words (and every space) thousands of times.
inline constexpr size_t kMaxKeptWidths = 200'000;
// Fonts kept between layouts; a page that asks for more starts afresh at its next layout.
inline constexpr size_t kMaxKeptFonts = 512;

inline Color colorOf(const litehtml::web_color& c) {
  return Color::rgba(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

inline Rect rectOf(const litehtml::position& p) { return Rect(p.x, p.y, p.width, p.height); }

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

// Which of the engine's elements are ours, told by the element's class (read from the element
// itself) rather than by a cast across the engine's classes at every element a drawing passes:
// the classes we make, and the engine's text classes, which are never ours. A class not listed
// is asked by the cast.
class ElementKinds {
 public:
  using NodeOf = TrackedNode* (*)(litehtml::element*);
  // `node` nothing: the class is not ours.
  void add(const std::type_info& type, NodeOf node) {
    if (count_ < kinds_.size()) kinds_[count_++] = {&type, node};
  }
  TrackedNode* of(litehtml::element& element) const {
    const std::type_info* type = &typeid(element);
    for (size_t i = 0; i < count_; ++i) {
      if (kinds_[i].type == type) return kinds_[i].node != nullptr ? kinds_[i].node(&element) : nullptr;
    }
    return dynamic_cast<TrackedNode*>(&element);
  }

 private:
  struct Kind {
    const std::type_info* type = nullptr;
    NodeOf node = nullptr;
  };
  std::array<Kind, 16> kinds_{};
  size_t count_ = 0;
};
// Made where our element classes are.
const ElementKinds& elementKinds();

// The grid of a laid-out table, also of one the layout engine made up itself.
struct GridOf : litehtml::html_tag {
  static litehtml::table_grid* of(litehtml::html_tag& table) { return (table.*(&GridOf::m_grid)).get(); }
};

// What the engine's own walk reads of an element that it keeps to itself.
struct TagOf : litehtml::html_tag {
  static litehtml::overflow overflowOf(const litehtml::html_tag& tag) { return tag.*(&TagOf::m_overflow); }
  static const litehtml::elements_vector& positionedOf(const litehtml::html_tag& tag) {
    return tag.*(&TagOf::m_positioned);
  }
  static const litehtml::css_borders& bordersOf(const litehtml::html_tag& tag) { return tag.*(&TagOf::m_css_borders); }
  static const litehtml::margins& paddingOf(const litehtml::element& element) {
    return element.*(&TagOf::m_padding);
  }
  static const litehtml::margins& borderWidthsOf(const litehtml::element& element) {
    return element.*(&TagOf::m_borders);
  }
};

}  // namespace weblayout

using namespace weblayout;

// The page's styles with flex and grid containers made blocks (the engine lays out neither).
std::string rewriteUnsupportedDisplay(std::string_view css);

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
    generated_ = 0;
    gridSteps_ = 0;
    deadline_ = options_.layoutMilliseconds == 0
                    ? Clock::TimePoint::max()
                    : Clock::shared().now() + std::chrono::milliseconds(options_.layoutMilliseconds);
  }
  // Whether the script that asked for a pass must end now. `until` is its end as the wall
  // clock would reach it; the script's time is its own (the processor's, on a busy machine
  // far less than the wall clock's), so once the wall clock is there the script is asked
  // again where its end is now.
  static bool scriptMustEnd(std::optional<std::chrono::steady_clock::time_point>& until) {
    if (!until || std::chrono::steady_clock::now() < *until) return false;
    until = WebScriptContext::scriptDeadline();
    return until && std::chrono::steady_clock::now() >= *until;
  }
  // One step of the pass's work; false once the pass is past its bounds, when every step
  // that is left returns at once. The clock is read every so many steps, or at every step
  // that is costly anyway (measuring text, making a font).
  bool spend(bool costly = false) {
    if (over_) return false;
    if (costly || (++ticks_ & 255) == 0) {
      if (deadline_ != Clock::TimePoint::max() && Clock::shared().now() >= deadline_) {
        overrun("its layout took too long");
      } else if (scriptMustEnd(until_)) {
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
  // Generated content of `count` elements about to be made: false when it is to be left
  // out (past the cap on generated content, or the pass past its bounds).
  bool spendGenerated(size_t count) {
    if (over_) return false;
    const size_t cap = options_.layoutMaxGeneratedBoxes;
    if (cap != 0 && count > cap - std::min(cap, generated_)) return false;
    generated_ += count;
    return spendBoxes(count);
  }
  // The elements a ::before or ::after of `owner` gets when the rule `selector` matched it,
  // counted before the engine makes them: 0 when the match makes none.
  size_t generatedBy(const litehtml::element& owner, const litehtml::css_selector& selector, int match,
                     bool applyPseudo);
  // Whether a pass at this width would do any work.
  bool needsPass(const WebDocument& document, size_t imageCount, size_t sheetSignature, double width) const {
    return needsBuild(document, imageCount, sheetSignature) || (document_ && width != width_);
  }
  // A layout of the document (maybe of an earlier state of it) is there to be drawn.
  bool hasLayoutOf(const WebDocument& document) const { return document_ && document.serial() == serial_; }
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
    stacks_.clear();
    tracked_.clear();
    byHandle_.clear();
    parsedRules_.clear();
    if (cut_) return std::nullopt;  // laid out afresh when next asked
    haltedSerial_ = serial_;
    return why_;
  }

  void build(const WebDocument& document, const Images* images, const StyleSheets* sheets, size_t sheetSignature);

  void render(double width);

  double height() const { return document_ ? document_->height() : 0; }
  bool transparent() const { return transparent_; }

  // Where a drawing cut at its bound goes on: at each level of the walk (the drawing of the
  // root, a stacking context, the children of a box, the rows of a table), outermost first,
  // the step it had come to. Empty: at the start.
  using DrawCursor = std::vector<size_t>;
  // Draws what meets the rectangle, from the cursor on; false when the drawing's time bound
  // cut it short, the cursor then where the next drawing of the same layout goes on.
  bool draw(Context& context, const Rect& visible, DrawCursor& cursor);

  // --- The bound of one drawing ---
  // The clock is read at the first step after anything was painted (which costs far more
  // than the read), and otherwise once every this many boxes, positioned boxes and table
  // rows the walk takes (passed by, or drawn without painting), so a drawing ends at most
  // one box's painting and this many boxes past its bound.
  static constexpr unsigned kStepsPerClockRead = WebPageLayout::kDrawStepsPerClockRead;
  // One level of the walk. Its steps are taken in order, each drawing something or going
  // down a level; a step the bound stops is where the drawing goes on, and a level entered
  // again on the way there starts at the step it was at. Inside what the layout engine
  // walks itself (an element of its own) nothing is cut: it is one step of the level above.
  // A drawing without a bound keeps no levels.
  class DrawLevel {
   public:
    explicit DrawLevel(Engine& engine) : engine_(engine), live_(engine.drawBounded_ && engine.foreign_ == 0) {
      if (live_) start_ = engine.enterLevel();
    }
    ~DrawLevel() {
      if (live_) engine_.walk_.pop_back();
    }
    DrawLevel(const DrawLevel&) = delete;
    DrawLevel& operator=(const DrawLevel&) = delete;
    size_t start() const { return start_; }
    // The walk takes a box (a positioned box, a row), to draw it or pass it by: counted
    // toward the clock's next read, whatever is done with it.
    void takes() {
      if (live_) engine_.drawTakes();
    }
    // About to take the step; false once the drawing is past its time (stopped here).
    bool step(size_t step) { return live_ ? engine_.drawStepAt(step) : !engine_.drawOver_; }

   private:
    Engine& engine_;
    bool live_;
    size_t start_ = 0;
  };
  // While one lives the layout engine's own code walks (an element that is not ours).
  class ForeignScope {
   public:
    ForeignScope(Engine& engine, const Tracked* ours) : engine_(engine), on_(ours == nullptr) {
      engine_.foreign_ += on_;
    }
    ~ForeignScope() { engine_.foreign_ -= on_; }
    ForeignScope(const ForeignScope&) = delete;
    ForeignScope& operator=(const ForeignScope&) = delete;

   private:
    Engine& engine_;
    bool on_;
  };
  bool drawingOver() const { return drawOver_; }

  // Positioned boxes by stacking context, as the engine draws them: a stacking context (the
  // root, a positioned box) draws those it reaches through boxes that are not positioned,
  // the negative z-indexes below its flow, the others above, each z-index in the order its
  // walk meets them. The engine walks all its children again for each z-index used below it,
  // which costs the square of the boxes when each has one of its own; these lists, made once
  // per layout and linear in the boxes, put each box in its place at once. A box is drawn
  // where that walk would draw it, inside the clips of the boxes it passed through.
  struct StackClip {
    litehtml::element* element = nullptr;  // clips its children (overflow)
    int dx = 0;                            // where it is drawn, from the stacking context's place
    int dy = 0;
    uint32_t parent = kNoClip;
  };
  struct StackEntry {
    int z = 0;
    litehtml::element* element = nullptr;
    int dx = 0;  // where it is drawn, from the stacking context's place (fixed: the window's)
    int dy = 0;
    bool fixed = false;
    uint32_t clip = kNoClip;  // the innermost clip around it
  };
  struct StackList {
    std::vector<StackEntry> entries;  // by z-index, then in the walk's order
    size_t negative = 0;              // entries below the flow
    std::vector<StackClip> clips;
  };
  static constexpr uint32_t kNoClip = std::numeric_limits<uint32_t>::max();
  // Nothing: no positioned box in the element's stacking context.
  const StackList* stackListOf(const litehtml::element* element) const {
    const auto it = stacks_.find(element);
    return it == stacks_.end() ? nullptr : &it->second;
  }
  // The clips around a stacking context's box, from the outermost, for a context drawn at
  // (x, y): set and let go through the container, as the engine's walk does.
  void setStackClips(const StackList& list, uint32_t clip, int x, int y);
  // The clip an element sets around its children when drawn at (x, y), as the engine's walk
  // sets it: nothing for an element whose overflow is visible.
  void clipChildren(litehtml::element& element, int x, int y);

  const std::vector<std::pair<litehtml::element*, Tracked*>>& tracked() const { return tracked_; }

  std::optional<Rect> frameOf(uint32_t handle) const {
    const auto it = byHandle_.find(handle);
    if (it == byHandle_.end() || !it->second->hasFrame) return std::nullopt;
    return it->second->frame;
  }

  std::optional<Geometry> geometryOf(uint32_t handle) const;

  // --- For the engine's elements ---
  bool measuring() const { return measuring_; }
  // Counts the layouts made: what was worked out from one layout's boxes holds until the next.
  uint64_t layouts() const { return layouts_; }
  // A style rule's declarations parsed once: the engine parses a rule's text again for every
  // element it matches, which was most of the styling of a long table. The texts are the
  // rules' own, kept by the style sheets for the document's life; a text with var() depends
  // on the element and is parsed there (nothing here).
  const litehtml::style* parsedRule(const litehtml::tstring& text, const litehtml::tstring& baseUrl);
  // Whether an ancestor of `element` matches the selector, as the engine's own search
  // answers it (the nearest one's result; no match when none does), remembered for each
  // element and selector: the engine tries every ancestor for each, and again for each
  // ancestor of those, which grows with the depth to the power of the selector's parts.
  int ancestorMatch(litehtml::element& element, const litehtml::css_selector& selector, bool applyPseudo);
  // The rules of a style sheet (or of the sheet a list given here came from) that an element
  // of this tag can match, in the sheet's order: those of its tag and those of no tag. The
  // engine tries every rule on every element, and most rules name another tag. The sheet
  // itself past what its lists may hold (a page of many tags and many rules of no tag).
  const litehtml::css& rulesFor(const litehtml::css& sheet, const litehtml::tstring& tag);
  static Tracked* trackedOf(litehtml::element* element) {
    TrackedNode* node = element != nullptr ? elementKinds().of(*element) : nullptr;
    return node != nullptr ? &node->box() : nullptr;
  }
  void track(litehtml::element* element, Tracked* tracked) {
    tracked->element = element;
    tracked_.emplace_back(element, tracked);
    if (tracked->handle != 0) byHandle_[tracked->handle] = tracked;
  }
  litehtml::document_container* container() { return this; }
  void drawControlText(litehtml::uint_ptr hdc, const std::string& text, litehtml::uint_ptr font, const Color& color,
                       const Rect& rect);
  void fillBox(litehtml::uint_ptr hdc, const Rect& rect, const Color& color) {
    Context* context = reinterpret_cast<Context*>(hdc);
    if (context == nullptr || measuring_ || drawOver_) return;
    flushText();
    context->fillRect(rect, color);
  }

  // --- document_container ---
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;

  template <class Entry>
  static void fillMetrics(const Entry& entry, litehtml::font_metrics* fm) {
    fm->ascent = entry.ascent;
    fm->descent = entry.descent;
    fm->height = entry.height;
    fm->x_height = std::max(1, static_cast<int>(std::lround(entry.ascent * 0.56)));
    fm->draw_spaces = entry.decoration != 0;
  }

  void delete_font(litehtml::uint_ptr) override {}  // fonts live as long as the engine's document

  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;

  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;

  int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }

  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;

  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}  // the page loads images

  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) override;

  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;

  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool) override;

  void set_caption(const litehtml::tchar_t*) override {}   // the title is the document's
  void set_base_url(const litehtml::tchar_t*) override {}  // resources are the page's
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}

  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;

  // Only sheets the page loaded, each once per layout (a sheet importing itself ends there),
  // within the caps on style bytes.
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) override;

  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override;

  void del_clip() override;

  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, std::max(1, static_cast<int>(width_)), clientHeight_);
  }

  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag, const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;

  void get_media_features(litehtml::media_features& media) const override;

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
  size_t nearestFont(const std::string& name, int size, unsigned int decoration) const;

  // CSS families to the system's font names: the generic families and the common faces by
  // kind; any other name goes to the platform as it is (a skin's own font names work).
  static std::string familyName(std::string_view list);

  bool usesPango() const { return dynamic_cast<const PangoTextMeasurer*>(TextMeasurer::current().get()) != nullptr; }

  PangoLayout* pangoLayout();

  void metrics(FontEntry& entry);

  int measure(std::string_view text, FontEntry& entry);
  // The width of a piece of text, kept with the font's widths.
  int widthOf(std::string_view text, FontEntry& entry);
  // The pieces of a text as shaping gets it: at most layoutMaxShapedBytes each, cut between
  // characters and, where one is near, before a character rather than among its marks.
  std::vector<std::string_view> shapedPieces(std::string_view text) const;
  // The text with at most `max` combining marks on any character (0: all of them).
  static std::string keepMarks(std::string_view text, unsigned max);
  // Makes the stacking contexts' lists for the layout made.
  void indexStacks();
  // Adds to the list what the walk of a stacking context reaches below the element, drawn
  // (dx, dy) from the context's place, inside the clip.
  void collectStack(StackList& list, litehtml::element& element, int dx, int dy, uint32_t clip, size_t depth,
                    std::vector<litehtml::element*>& contexts);
  size_t enterLevel() {
    size_t start = 0;
    if (resumeAt_ < resume_.size()) start = resume_[resumeAt_++];
    walk_.push_back(start);
    return start;
  }
  void drawTakes() {
    // Once over, the walk only returns: no box is taken.
    if (drawOver_ || ++drawTaken_ % kStepsPerClockRead != 0) return;
    if (const auto& meter = WebPageLayout::drawStepMeter()) meter(kStepsPerClockRead);
  }
  bool drawStepAt(size_t step) {
    walk_.back() = step;
    if (drawOver_) return false;
    if (!drawPainted_ && drawTaken_ - drawReadAt_ < kStepsPerClockRead) return true;
    drawPainted_ = false;
    drawReadAt_ = drawTaken_;
    if (Clock::shared().now() >= drawDeadline_) {
      drawOver_ = true;
      cutAt_ = walk_;
    }
    return !drawOver_;
  }

  void flushText();

  const Image* imageFor(const char* src) const {
    if (src == nullptr) return nullptr;
    const auto it = imagesBySource_.find(src);
    return it == imagesBySource_.end() || !it->second ? nullptr : it->second.get();
  }

  // One walk over the laid-out tree without drawing: every element learns its border box,
  // then every box learns what its subtree covers, so drawing can pass by what is off screen.
  void measureFrames();

  // Where the engine's drawing puts every element, without its passes over the tree for each
  // kind of box and without the text: an element is drawn at its parent's content origin (a
  // fixed one at the window's), a table's cells at the table's; what is not visible is not
  // drawn, nor anything below it.
  void place(litehtml::element& element, int x, int y, size_t depth);

  std::optional<Rect> extentOf(litehtml::element& element, size_t depth);

  // A page shows what is behind it only where it says so (a transparent or translucent
  // background on the root or the body); otherwise it is drawn on white, as in a browser.
  bool pageIsTransparent() const;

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
  struct SheetIndex {
    std::unordered_map<litehtml::tstring, std::vector<size_t>> byTag;  // positions of each tag's rules
    std::vector<size_t> anyTag;
    std::unordered_map<litehtml::tstring, std::unique_ptr<litehtml::css>> lists;
    size_t listed = 0;  // rules in the lists
  };
  std::unordered_map<const litehtml::css*, SheetIndex> sheetIndexes_;
  std::unordered_map<const litehtml::css*, const litehtml::css*> listSheets_;  // each list's sheet
  std::set<size_t> documentFonts_;  // handles of the fonts the current document uses
  std::optional<WebEngineOptions> setOptions_;
  WebEngineOptions options_;  // of the pass under way
  Clock::TimePoint deadline_ = Clock::TimePoint::max();
  unsigned ticks_ = 0;
  size_t boxes_ = 0;
  size_t generated_ = 0;
  uint64_t gridSteps_ = 0;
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
  Clock::TimePoint drawDeadline_ = Clock::TimePoint::max();
  bool drawBounded_ = false;
  size_t drawTaken_ = 0;   // boxes the drawing under way took
  size_t drawReadAt_ = 0;  // of them, when it last read the clock
  bool drawPainted_ = false;  // since it last read the clock
  Rect drawClip_;  // what the drawing under way shows, page coordinates
  bool drawOver_ = false;
  std::unordered_map<const litehtml::element*, StackList> stacks_;
  // The drawing under way: the levels of the walk with the step each is at, where it is to
  // go on (and how much of that was passed on the way down), and where it was cut.
  DrawCursor walk_;
  DrawCursor resume_;
  size_t resumeAt_ = 0;
  DrawCursor cutAt_;
  int foreign_ = 0;
  int clipDepth_ = 0;
  Run run_;
  PangoContext* pango_ = nullptr;
  PangoLayout* layout_ = nullptr;
  std::unique_ptr<pangotext::FontDescriptions> descriptions_;

};

}  // namespace platform
