// The layout engine's elements for our nodes: each knows its node and records its box,
// matches selectors in time linear in depth, stops at the pass's bounds, draws only the
// table rows in view; form controls are boxes with their values. Apart as the engine's own
// classes, made by create_element.

#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageLayoutEngine.h"

namespace platform {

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
    if (engine_.measuring() || engine_.drawingOver()) return;
    if (clip != nullptr && tracked_.hasFrame && this->parent() != nullptr && !meets(tracked_.frame, *clip)) return;
    Base::draw(hdc, x, y, clip);
  }

  // Our own marks stay out of the element's attributes (they are read as it is made): no
  // page's selector sees them, and a long page keeps one attribute fewer per element.
  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) override {
    if (name != nullptr && (std::strncmp(name, "data-qmx-", 9) == 0 || std::strcmp(name, kNodeAttribute) == 0)) return;
    Base::set_attr(name, value);
  }

  // Most rules name another element: they are passed by before the engine's own matching,
  // which would only find the same. A descendant combinator is matched here, with the
  // ancestors' answers remembered (the engine's own search backtracks through them); the
  // other combinators ask the parent or the siblings, which answer through here too.
  // A rule that gives the element a ::before or ::after has the engine make an element of
  // each word and blank of its content at once: counted first, and left out past the cap.
  int select(const litehtml::css_selector& selector, bool apply_pseudo) override {
    const int result = match(selector, apply_pseudo);
    if (result == litehtml::select_no_match ||
        (result & (litehtml::select_match_with_before | litehtml::select_match_with_after)) == 0) {
      return result;
    }
    const size_t made = engine_.generatedBy(*this, selector, result, apply_pseudo);
    return made == 0 || engine_.spendGenerated(made) ? result : litehtml::select_no_match;
  }
  using Base::select;

  int match(const litehtml::css_selector& selector, bool apply_pseudo) {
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

  // With the rules of the sheet this element's tag can match: the engine would try each.
  void apply_stylesheet(const litehtml::css& stylesheet) override {
    if (engine_.spend()) Base::apply_stylesheet(engine_.rulesFor(stylesheet, this->m_tag));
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

  // A stacking context as the engine draws it, the positioned boxes from its list: those
  // below its flow, its flow (blocks, floats, inline content), those above, each box a step.
  void draw_stacking_context(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip,
                             bool with_positioned) override {
    if (!this->is_visible()) return;
    if (engine_.measuring()) return;
    if (engine_.drawingOver() || (clip != nullptr && tracked_.hasExtent && !meets(tracked_.extent, *clip))) return;
    using Engine = WebPageLayout::Engine;
    const Engine::StackList* list = with_positioned ? engine_.stackListOf(this) : nullptr;
    const size_t below = list != nullptr ? list->negative : 0;
    const size_t above = list != nullptr ? list->entries.size() - below : 0;
    // Steps: two for each box below (its own box, then what it holds), one for each kind
    // of the flow, two for each box above.
    const size_t flowAt = 2 * below;
    const size_t aboveAt = flowAt + 3;
    const size_t end = aboveAt + 2 * above;
    Engine::DrawLevel level(engine_);
    uint32_t clipsSet = Engine::kNoClip;
    bool clipping = false;
    auto letClipsGo = [&] {
      if (!clipping) return;
      for (uint32_t at = clipsSet; at != Engine::kNoClip; at = list->clips[at].parent) engine_.del_clip();
      clipping = false;
    };
    for (size_t step = level.start(); step < end; ++step) {
      if (step >= flowAt && step < aboveAt) {
        letClipsGo();
        level.takes();
        if (!level.step(step)) break;
        static constexpr litehtml::draw_flag kFlow[] = {litehtml::draw_block, litehtml::draw_floats,
                                                        litehtml::draw_inlines};
        this->draw_children(hdc, x, y, clip, kFlow[step - flowAt], 0);
        continue;
      }
      const size_t index = step < flowAt ? step / 2 : below + (step - aboveAt) / 2;
      const bool own = (step < flowAt ? step : step - aboveAt) % 2 == 0;
      // A box the walk passes by is checked as one it paints: a page of boxes out of view
      // cannot hold the drawing past its bound either.
      if (own) level.takes();
      if (!level.step(step)) break;
      const Engine::StackEntry& entry = list->entries[index];
      litehtml::element& box = *entry.element;
      const Engine::Tracked* tracked = Engine::trackedOf(&box);
      if (clip != nullptr && tracked != nullptr && tracked->hasExtent && !meets(tracked->extent, *clip)) {
        if (own) ++step;  // nothing of it is in view
        continue;
      }
      // Boxes one after another inside the same clips keep them set.
      if (!clipping || clipsSet != entry.clip) {
        letClipsGo();
        engine_.setStackClips(*list, entry.clip, x, y);
        clipsSet = entry.clip;
        clipping = true;
      }
      const int boxX = entry.fixed ? 0 : x + entry.dx;
      const int boxY = entry.fixed ? 0 : y + entry.dy;
      const Engine::ForeignScope foreign(engine_, tracked);
      if (own) {
        box.draw(hdc, boxX, boxY, clip);
      } else {
        box.draw_stacking_context(hdc, boxX, boxY, clip, true);
      }
    }
    letClipsGo();
  }

  void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                     int zindex) override {
    if (engine_.measuring()) return;
    if (clip != nullptr && tracked_.hasExtent && !meets(tracked_.extent, *clip)) return;
    if (engine_.drawingOver()) return;
    if (flag == litehtml::draw_positioned) {
      // Only the engine's own walk asks for these (the stacking contexts above draw their
      // boxes from their lists).
      Base::draw_children(hdc, x, y, clip, flag, zindex);
      return;
    }
    const auto display = this->get_display();
    if (display == litehtml::display_table || display == litehtml::display_inline_table) {
      if (clip != nullptr && this->m_grid) {
        drawTableRows(hdc, x, y, clip, flag, zindex);
      } else {
        Base::draw_children(hdc, x, y, clip, flag, zindex);
      }
      return;
    }
    drawChildren(hdc, x, y, clip, flag, zindex);
  }

 protected:
  WebPageLayout::Engine& engine_;
  WebPageLayout::Engine::Tracked& tracked_;

 private:
  // The engine's walk of a box's children for one kind of the flow, each child two steps:
  // its own box, then what it holds (its children, or the flow of a float or inline block).
  void drawChildren(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                    int zindex) {
    using Engine = WebPageLayout::Engine;
    const int left = x + this->m_pos.x;
    const int top = y + this->m_pos.y;
    Engine::DrawLevel level(engine_);
    engine_.clipChildren(*this, x, y);
    const size_t end = 2 * this->m_children.size();
    for (size_t step = level.start(); step < end; ++step) {
      const litehtml::element::ptr& child = this->m_children[step / 2];
      const bool own = step % 2 == 0;
      // Each child is checked, drawn or passed by (out of view, or not of this kind).
      if (own) {
        level.takes();
        if (!level.step(step)) break;
      }
      if (!child || !child->is_visible() || child->is_positioned()) {
        if (own) ++step;
        continue;
      }
      const bool floats = child->get_float() != litehtml::float_none;
      const bool inlineBlock = child->get_display() == litehtml::display_inline_block;
      const bool inlineBox = child->is_inline_box();
      // What the engine draws of the child for this kind, and whether it goes into it.
      bool draws = false;
      bool flowOfItsOwn = false;
      switch (flag) {
        case litehtml::draw_block:
          draws = !inlineBox && !floats;
          break;
        case litehtml::draw_floats:
          draws = floats;
          flowOfItsOwn = floats;
          break;
        case litehtml::draw_inlines:
          draws = inlineBox && !floats;
          flowOfItsOwn = draws && inlineBlock;
          break;
        default:
          break;
      }
      const bool goesIn = flowOfItsOwn || (!floats && !inlineBlock);
      if (own ? !draws : !goesIn) continue;
      const Engine::Tracked* tracked = Engine::trackedOf(child.get());
      if (clip != nullptr && tracked != nullptr && tracked->hasExtent && !meets(tracked->extent, *clip)) {
        if (own) ++step;
        continue;
      }
      if (!own && !level.step(step)) break;
      const Engine::ForeignScope foreign(engine_, tracked);
      if (own) {
        child->draw(hdc, left, top, clip);
      } else if (flowOfItsOwn) {
        child->draw_stacking_context(hdc, left, top, clip, false);
      } else {
        child->draw_children(hdc, left, top, clip, flag, zindex);
      }
    }
    if (this->m_overflow > litehtml::overflow_visible) engine_.del_clip();
  }

  // The engine's own table walk, row by row, over the rows that meet the drawn rectangle
  // only, found by their place: the engine visits every cell of a table for each drawing
  // otherwise, and even passing by each row costs a long table more than the screen. Each
  // row is a step (its background), then two for each cell (its box, what it holds).
  void drawTableRows(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                     int zindex) {
    using Engine = WebPageLayout::Engine;
    litehtml::table_grid& grid = *this->m_grid;
    const int left = x + this->m_pos.x;
    const int top = y + this->m_pos.y;
    if (rowsLayout_ != engine_.layouts() || reachDown_.size() != static_cast<size_t>(grid.rows_count())) {
      measureRows(grid);
    }
    const size_t columns = static_cast<size_t>(std::max(0, grid.cols_count()));
    const size_t perRow = 1 + 2 * columns;
    // The first row that reaches down into the rectangle; rows start in order, so the walk
    // ends at the first that starts (it and all below it) past the rectangle's end.
    const double clipTop = clip->y;
    const double clipBottom = double(clip->y) + clip->height;
    const size_t first = static_cast<size_t>(std::lower_bound(reachDown_.begin(), reachDown_.end(), clipTop) - reachDown_.begin());
    Engine::DrawLevel level(engine_);
    const size_t from = std::max(level.start(), first * perRow);
    for (size_t row = from / perRow; row < static_cast<size_t>(grid.rows_count()) && reachUp_[row] <= clipBottom; ++row) {
      const int r = static_cast<int>(row);
      const size_t firstPart = row == from / perRow ? from % perRow : 0;
      // Each row is checked, drawn or passed by.
      level.takes();
      if (!level.step(row * perRow + firstPart)) break;
      const litehtml::element::ptr& rowElement = grid.row(r).el_row;
      if (rowElement) {
        const Engine::Tracked* band = engine_.trackedOf(rowElement.get());
        if (band != nullptr && band->hasExtent && !meets(band->extent, *clip)) continue;
      }
      bool stopped = false;
      for (size_t part = firstPart; part < perRow; ++part) {
        if (part == 0) {
          if (flag != litehtml::draw_block || !rowElement) continue;
          if (!level.step(row * perRow)) {
            stopped = true;
            break;
          }
          rowElement->draw_background(hdc, left, top, clip);
          continue;
        }
        litehtml::table_cell* cell = grid.cell(static_cast<int>((part - 1) / 2), r);
        const bool own = (part - 1) % 2 == 0;
        if (cell == nullptr || !cell->el || (own && flag != litehtml::draw_block)) continue;
        if (own) level.takes();
        if (!level.step(row * perRow + part)) {
          stopped = true;
          break;
        }
        const Engine::ForeignScope foreign(engine_, engine_.trackedOf(cell->el.get()));
        if (own) {
          cell->el->draw(hdc, left, top, clip);
        } else {
          cell->el->draw_children(hdc, left, top, clip, flag, zindex);
        }
      }
      if (stopped) break;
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

// The elements the engine makes of a text it generates: one for each word and blank, no
// more than the text's bytes.
size_t generatedPieces(std::string_view text) {
  size_t pieces = 0;
  bool inWord = false;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    if (blank || !inWord) ++pieces;
    inWord = !blank;
    if (c == '\\') ++pieces;  // an escape may end a word
  }
  return pieces;
}

}  // namespace

size_t WebPageLayout::Engine::generatedBy(const litehtml::element& owner, const litehtml::css_selector& selector,
                                          int match, bool applyPseudo) {
  const bool before = (match & litehtml::select_match_with_before) != 0;
  // Made on the call that decides: the only one, or the second, which applies pseudo-classes.
  if ((match & litehtml::select_match_pseudo_class) != 0 && !applyPseudo) return 0;
  std::string_view content = selector.m_style;
  if (const litehtml::style* parsed = parsedRule(selector.m_style, selector.m_baseurl)) {
    const char* value = parsed->get_property("content");
    content = value != nullptr ? value : "";
  }
  // Bounds the engine's reading of the value, whatever its quotes: each quoted text is a
  // part of the value (a word cut by a quote counts once more), attr() is the owner's
  // attribute, any other function one element.
  auto elementsOf = [&owner](std::string_view value) {
    size_t count = generatedPieces(value);
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '"' || value[i] == '\'') {
        ++count;
      } else if (value[i] == '(') {
        ++count;
        size_t name = i;
        while (name > 0 && (std::isalnum(static_cast<unsigned char>(value[name - 1])) || value[name - 1] == '-')) --name;
        if (toLowerAscii(value.substr(name, i - name)) != "attr") continue;
        const size_t close = std::min(value.find(')', i), value.size());
        std::string attribute = toLowerAscii(std::string(value.substr(i + 1, close - i - 1)));
        attribute.erase(0, attribute.find_first_not_of(" \t\n\r\f"));
        attribute.erase(attribute.find_last_not_of(" \t\n\r\f") + 1);
        if (const char* text = owner.get_attr(attribute.c_str())) count += generatedPieces(text);
      }
    }
    return count;
  };
  size_t made = content.empty() ? 0 : elementsOf(content);
  // A rule with no content of its own still has the engine add the content the
  // pseudo-element already has, again.
  const size_t children = owner.get_children_count();
  if (children > 0) {
    const litehtml::element::ptr pseudo = owner.get_child(before ? 0 : static_cast<int>(children - 1));
    const char* tag = pseudo ? pseudo->get_tagName() : nullptr;
    if (tag != nullptr && std::strcmp(tag, before ? "::before" : "::after") == 0) {
      const char* now = pseudo->get_style_property("content", false, "");
      if (now != nullptr) made = std::max(made, elementsOf(now));
    }
  }
  return made;
}

namespace weblayout {

const ElementKinds& elementKinds() {
  static const ElementKinds kinds = [] {
    ElementKinds made;
    // The engine's words and blanks first: most of what a drawing passes.
    made.add(typeid(litehtml::el_text), nullptr);
    made.add(typeid(litehtml::el_space), nullptr);
    auto ours = []<class Element>(ElementKinds& into, Element*) {
      into.add(typeid(Element), [](litehtml::element* element) -> TrackedNode* { return static_cast<Element*>(element); });
    };
    ours(made, static_cast<TrackedElement<litehtml::el_td>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_tr>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::html_tag>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_div>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_para>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_anchor>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_table>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_body>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_image>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_font>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_break>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_link>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_title>*>(nullptr));
    ours(made, static_cast<TrackedElement<litehtml::el_base>*>(nullptr));
    ours(made, static_cast<ControlElement*>(nullptr));
    return made;
  }();
  return kinds;
}

}  // namespace weblayout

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
  // Ours too, so their generated content is counted as any element's.
  if (tag == "link") return std::make_shared<TrackedElement<litehtml::el_link>>(doc, *this, handle);
  if (tag == "title") return std::make_shared<TrackedElement<litehtml::el_title>>(doc, *this, handle);
  if (tag == "base") return std::make_shared<TrackedElement<litehtml::el_base>>(doc, *this, handle);
  if (tag == "style" || tag == "script") return nullptr;
  return std::make_shared<TrackedElement<litehtml::html_tag>>(doc, *this, handle);
}

}  // namespace platform
