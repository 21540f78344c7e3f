// The layout's passes: building the engine's document from ours, laying it out, finding each
// element's box and what its subtree covers, and answering a script's questions about them.
// Apart from the container callbacks as the work one pass does from start to end.

#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageLayoutEngine.h"

namespace platform {

void WebPageLayout::Engine::build(const WebDocument& document, const Images* images, const StyleSheets* sheets,
                                  size_t sheetSignature) {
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
  stacks_.clear();
  tracked_.clear();
  parsedRules_.clear();
  byHandle_.clear();
  sheetsRead_.clear();
  listSheets_.clear();
  sheetIndexes_.clear();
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

void WebPageLayout::Engine::render(double width) {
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

bool WebPageLayout::Engine::draw(Context& context, const Rect& visible, DrawCursor& cursor) {
  if (!document_) {
    cursor.clear();
    return true;
  }
  const litehtml::position clip(static_cast<int>(std::floor(visible.minX())), static_cast<int>(std::floor(visible.minY())),
                                static_cast<int>(std::ceil(visible.width())) + 1,
                                static_cast<int>(std::ceil(visible.height())) + 1);
  drawOver_ = false;
  drawBounded_ = options_.drawMilliseconds != 0;
  drawTaken_ = 0;
  drawReadAt_ = 0;
  drawPainted_ = false;
  drawDeadline_ = drawBounded_ ? Clock::shared().now() + std::chrono::milliseconds(options_.drawMilliseconds)
                               : Clock::TimePoint::max();
  drawClip_ = rectOf(clip);
  resume_ = std::move(cursor);
  resumeAt_ = 0;
  walk_.clear();
  cutAt_.clear();
  foreign_ = 0;
  drawing_ = &context;
  const auto hdc = reinterpret_cast<litehtml::uint_ptr>(&context);
  if (const litehtml::element::ptr root = document_->root()) {
    // The root's own box, then all that is drawn on it: the engine's drawing of a document.
    DrawLevel level(*this);
    for (size_t step = level.start(); step < 2 && level.step(step); ++step) {
      const ForeignScope foreign(*this, trackedOf(root.get()));
      if (step == 0) {
        root->draw(hdc, 0, 0, &clip);
      } else {
        root->draw_stacking_context(hdc, 0, 0, &clip, true);
      }
    }
  }
  flushText();
  while (clipDepth_ > 0) {
    context.restore();
    --clipDepth_;
  }
  drawing_ = nullptr;
  drawDeadline_ = Clock::TimePoint::max();
  resume_.clear();
  cursor = drawOver_ ? std::move(cutAt_) : DrawCursor();
  return !drawOver_;
}

void WebPageLayout::Engine::clipChildren(litehtml::element& element, int x, int y) {
  const auto* tag = dynamic_cast<const litehtml::html_tag*>(&element);
  if (tag == nullptr || TagOf::overflowOf(*tag) <= litehtml::overflow_visible) return;
  litehtml::position pos = element.get_position();
  pos.x += x;
  pos.y += y;
  litehtml::position border = pos;
  border += TagOf::paddingOf(element);
  border += TagOf::borderWidthsOf(element);
  litehtml::css_border_radius css = TagOf::bordersOf(*tag).radius;
  litehtml::border_radiuses radius = css.calc_percents(border.width, border.height);
  radius -= TagOf::borderWidthsOf(element);
  radius -= TagOf::paddingOf(element);
  set_clip(pos, radius, true, true);
}

void WebPageLayout::Engine::setStackClips(const StackList& list, uint32_t clip, int x, int y) {
  if (clip == kNoClip || clip >= list.clips.size()) return;
  const StackClip& around = list.clips[clip];
  setStackClips(list, around.parent, x, y);
  clipChildren(*around.element, x + around.dx, y + around.dy);
}

void WebPageLayout::Engine::indexStacks() {
  stacks_.clear();
  const litehtml::element::ptr root = document_ ? document_->root() : nullptr;
  if (!root) return;
  // Each box is reached from one stacking context only, so the lists hold each positioned
  // box once: made context after context, not down the tree.
  std::vector<litehtml::element*> contexts{root.get()};
  while (!contexts.empty()) {
    litehtml::element* element = contexts.back();
    contexts.pop_back();
    const auto* tag = dynamic_cast<const litehtml::html_tag*>(element);
    if (tag == nullptr || TagOf::positionedOf(*tag).empty()) continue;
    StackList list;
    collectStack(list, *element, 0, 0, kNoClip, 0, contexts);
    // The engine draws the z-indexes of the boxes it keeps as this context's only, each
    // with what its walk reaches of that z-index.
    std::set<int> used;
    for (const litehtml::element::ptr& box : TagOf::positionedOf(*tag)) used.insert(box->get_zindex());
    std::erase_if(list.entries, [&used](const StackEntry& entry) { return !used.contains(entry.z); });
    if (list.entries.empty()) continue;
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const StackEntry& a, const StackEntry& b) { return a.z < b.z; });
    list.negative = static_cast<size_t>(std::count_if(list.entries.begin(), list.entries.end(),
                                                      [](const StackEntry& entry) { return entry.z < 0; }));
    list.entries.shrink_to_fit();
    list.clips.shrink_to_fit();
    stacks_.emplace(element, std::move(list));
  }
}

void WebPageLayout::Engine::collectStack(StackList& list, litehtml::element& element, int dx, int dy, uint32_t clip,
                                         size_t depth, std::vector<litehtml::element*>& contexts) {
  // The walk the engine makes for a z-index, with the children placed as it places them.
  if (depth > kMaxDepth + 16) return;
  const litehtml::position& pos = element.get_position();
  const int x = dx + pos.x;
  const int y = dy + pos.y;
  const litehtml::style_display display = element.get_display();
  if (display == litehtml::display_table || display == litehtml::display_inline_table) {
    // A table's walk goes through its cells, positioned or not, without clipping.
    auto* tag = dynamic_cast<litehtml::html_tag*>(&element);
    litehtml::table_grid* grid = tag != nullptr ? GridOf::of(*tag) : nullptr;
    if (grid == nullptr) return;
    for (int row = 0; row < grid->rows_count(); ++row) {
      for (int col = 0; col < grid->cols_count(); ++col) {
        litehtml::table_cell* cell = grid->cell(col, row);
        if (cell != nullptr && cell->el) collectStack(list, *cell->el, x, y, clip, depth + 1, contexts);
      }
    }
    return;
  }
  const auto* tag = dynamic_cast<const litehtml::html_tag*>(&element);
  if (tag != nullptr && TagOf::overflowOf(*tag) > litehtml::overflow_visible) {
    list.clips.push_back({&element, dx, dy, clip});
    clip = static_cast<uint32_t>(list.clips.size() - 1);
  }
  const size_t count = element.get_children_count();
  for (size_t i = 0; i < count; ++i) {
    const litehtml::element::ptr child = element.get_child(static_cast<int>(i));
    if (!child || !child->is_visible()) continue;
    if (child->is_positioned()) {
      const bool fixed = child->get_element_position() == litehtml::element_position_fixed;
      list.entries.push_back({child->get_zindex(), child.get(), fixed ? 0 : x, fixed ? 0 : y, fixed, clip});
      contexts.push_back(child.get());
    } else {
      collectStack(list, *child, x, y, clip, depth + 1, contexts);
    }
  }
}

std::optional<WebPageLayout::Geometry> WebPageLayout::Engine::geometryOf(uint32_t handle) const {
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

const litehtml::style* WebPageLayout::Engine::parsedRule(const litehtml::tstring& text, const litehtml::tstring& baseUrl) {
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

int WebPageLayout::Engine::ancestorMatch(litehtml::element& element, const litehtml::css_selector& selector,
                                         bool applyPseudo) {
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

namespace {

// The rules a sheet's lists may hold, past the sheet's own: a page of ever new tags and many
// rules of no tag is styled from the whole sheet instead, as the engine would.
constexpr size_t kListedRulesPerRule = 2;
constexpr size_t kListedRulesBeyond = 4096;

}  // namespace

const litehtml::css& WebPageLayout::Engine::rulesFor(const litehtml::css& given, const litehtml::tstring& tag) {
  // The engine hands an element's list on to its children: each looks in the whole sheet.
  const auto listed = listSheets_.find(&given);
  const litehtml::css& sheet = listed != listSheets_.end() ? *listed->second : given;
  const litehtml::css_selector::vector& rules = sheet.selectors();
  auto [at, fresh] = sheetIndexes_.try_emplace(&sheet);
  SheetIndex& index = at->second;
  if (fresh) {
    for (size_t i = 0; i < rules.size(); ++i) {
      const litehtml::tstring& named = rules[i]->m_right.m_tag;
      if (named.empty() || named == "*") {
        index.anyTag.push_back(i);
      } else {
        index.byTag[named].push_back(i);
      }
    }
  }
  if (const auto known = index.lists.find(tag); known != index.lists.end()) return *known->second;
  const auto own = index.byTag.find(tag);
  const std::vector<size_t> none;
  const std::vector<size_t>& tagged = own != index.byTag.end() ? own->second : none;
  const size_t count = tagged.size() + index.anyTag.size();
  const size_t maxListed = kListedRulesPerRule * rules.size() + kListedRulesBeyond;
  if (count > maxListed - std::min(maxListed, index.listed)) return sheet;
  index.listed += count;
  std::vector<size_t> positions;
  positions.reserve(count);
  std::merge(tagged.begin(), tagged.end(), index.anyTag.begin(), index.anyTag.end(), std::back_inserter(positions));
  // The sheet's own rules, shared, with their order, media and style. The engine's adder
  // would number them anew; the list is ours and not const, so they go in as they are.
  auto list = std::make_unique<litehtml::css>();
  auto& kept = const_cast<litehtml::css_selector::vector&>(list->selectors());
  kept.reserve(count);
  for (const size_t position : positions) kept.push_back(rules[position]);
  const litehtml::css& made = *list;
  listSheets_.emplace(&made, &sheet);
  index.lists.emplace(tag, std::move(list));
  return made;
}

void WebPageLayout::Engine::measureFrames() {
  ++layouts_;
  for (auto& [element, tracked] : tracked_) tracked->hasFrame = tracked->hasExtent = tracked->hasContents = false;
  measuring_ = true;
  if (auto root = document_->root()) {
    place(*root, 0, 0, 0);
    extentOf(*root, 0);
  }
  measuring_ = false;
  indexStacks();
}

void WebPageLayout::Engine::place(litehtml::element& element, int x, int y, size_t depth) {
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

std::optional<Rect> WebPageLayout::Engine::extentOf(litehtml::element& element, size_t depth) {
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

bool WebPageLayout::Engine::pageIsTransparent() const {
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

}  // namespace platform
