// The layout engine's container: fonts, measuring and drawing text, backgrounds, borders,
// list markers, images and clips, through our drawing context and text measurer. Apart as
// the engine's side that meets the screen.

#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageLayoutEngine.h"

namespace platform {

namespace {

// The code point at `at`, or nothing when the bytes there are no valid one.
std::optional<gunichar> codePointAt(std::string_view text, size_t at) {
  // GLib returns -1 for an invalid sequence and -2 for a character whose bytes run out before it
  // is complete. Both arrive as huge unsigned values, so they are compared after the same cast.
  const gunichar c = g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return std::nullopt;
  return c;
}

// `at` should stand on the first byte of a character. Bytes that do not decode count as no mark,
// which ends the backward search in shapedPieces there.
bool isMarkAt(std::string_view text, size_t at) {
  const std::optional<gunichar> c = codePointAt(text, at);
  return c && g_unichar_ismark(*c);
}

}  // namespace

// Cuts text into views of at most layoutMaxShapedBytes each, or more where a single character is
// longer than that; 0 turns cutting off. The views point into the caller's text, which has to
// outlive them, and joined in order they give it back whole. Even empty text yields one piece, so
// callers may take front().
std::vector<std::string_view> WebPageLayout::Engine::shapedPieces(std::string_view text) const {
  const size_t max = options_.layoutMaxShapedBytes;
  if (max == 0 || text.size() <= max) return {text};
  std::vector<std::string_view> pieces;
  while (text.size() > max) {
    // Byte `max` exists because the text is longer than that. If it lies inside a character, the
    // cut moves back to where that character starts: with max 4, "abcé" followed by more has byte
    // 4 in the middle of é, so the cut goes to 3 and the piece is "abc".
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // A base keeps its marks: the cut goes before the character they sit on, when that is
    // near enough (the layout keeps only so many marks per character).
    size_t at = end;
    // Steps back one whole character at a time while the cut would fall before a combining mark.
    // With max 3, "abe" plus an acute mark plus "x" would be cut between e and its mark; one step
    // back puts the cut at 2, and the next piece starts with the e.
    for (int back = 0; at > 0 && back < 64 && isMarkAt(text, at); ++back) {
      --at;
      while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    }
    // When no base was found, because the search reached the start of the text or ran out of
    // steps, the first cut stays: marks may part from their base there, but no character is split.
    if (at > 0 && !isMarkAt(text, at)) end = at;
    if (end == 0) {
      // Nothing but one long character at the start: cut after it.
      end = 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  // What is left fits in one piece. It is empty when the last cut took a single long character
  // that ended the text.
  if (!text.empty()) pieces.push_back(text);
  return pieces;
}

// Copies the text, leaving out marks past `max` in a row; any other character starts the count
// again. With max 2, a letter carrying three marks keeps the first two. A max of 0 means no limit.
std::string WebPageLayout::Engine::keepMarks(std::string_view text, unsigned max) {
  if (max == 0) return std::string(text);
  std::string out;
  out.reserve(text.size());
  unsigned marks = 0;
  size_t at = 0;
  while (at < text.size()) {
    // An ASCII byte is a whole character and no mark, so it needs no decoding.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      marks = 0;
      out.push_back(text[at++]);
      continue;
    }
    size_t next = at + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    // Decoding sees the text only up to `next`, so a broken sequence cannot draw in the bytes
    // after it. Bytes that do not decode are copied unchanged and reset the count.
    const std::optional<gunichar> c = codePointAt(text.substr(0, next), at);
    if (c && g_unichar_ismark(*c)) {
      if (++marks > max) {
        at = next;
        continue;
      }
    } else {
      marks = 0;
    }
    out.append(text.substr(at, next - at));
    at = next;
  }
  return out;
}

// Takes no step of the pass's bounds itself: text_width spends one before each piece, while
// flushText uses this to place pieces without spending.
int WebPageLayout::Engine::widthOf(std::string_view text, FontEntry& entry) {
  auto& widths = entry.widths;
  const auto it = widths.find(text);
  if (it != widths.end()) return it->second;
  // A full table is emptied whole before the new width goes in, so it holds at most kMaxKeptWidths
  // entries.
  if (widths.size() >= kMaxKeptWidths) widths.clear();
  const int width = measure(text, entry);
  widths.emplace(std::string(text), width);
  return width;
}

void WebPageLayout::Engine::drawControlText(litehtml::uint_ptr hdc, const std::string& text, litehtml::uint_ptr font,
                                            const Color& color, const Rect& rect) {
  Context* context = reinterpret_cast<Context*>(hdc);
  if (context == nullptr || measuring_ || text.empty() || drawOver_) return;
  // Words still waiting in run_ come earlier in the page, so they are painted before the control's
  // text. The text is then centred by height: a 14 high line in a 20 high box starts 3 below its
  // top.
  flushText();
  drawPainted_ = true;
  const FontEntry* entry = fontOf(font);
  if (entry == nullptr) return;
  TextStyle style;
  style.font = entry->font;
  style.color = color;
  style.numberOfLines = 1;
  style.lineBreakMode = LineBreakMode::TruncateTail;
  // A control shows one line of its value: what shaping gets of it is cut as any text is.
  context->drawText(shapedPieces(text).front(), Rect(rect.minX(), rect.minY() + (rect.height() - entry->height) / 2, rect.width(),
                               entry->height),
                    style);
}

// Handles are positions in fonts_ counted from one, which leaves 0 for "none". A font already kept
// is found by name, size and decoration; otherwise a new one is made, or the nearest of this
// document's fonts stands in once the cap is reached.
litehtml::uint_ptr WebPageLayout::Engine::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                      litehtml::font_style italic, unsigned int decoration,
                                                      litehtml::font_metrics* fm) {
  std::string name = familyName(faceName ? faceName : "");
  // Weight reaches the font only through the name, so 600 and 700 share one entry while 500 gets
  // the regular face. Helvetica at 700 in italic becomes "Helvetica-BoldItalic".
  const bool bold = weight >= 600;
  const bool slanted = italic == litehtml::fontStyleItalic;
  if (bold || slanted) name += std::string("-") + (bold ? "Bold" : "") + (slanted ? "Italic" : "");
  // A font (and the widths measured in it) is kept across layouts: a script's change lays
  // the page out again, and measuring every word again would be most of that.
  const std::string key = name + '\0' + std::to_string(size) + '\0' + std::to_string(decoration);
  if (const auto known = fontIndex_.find(key); known != fontIndex_.end()) {
    // A font kept from an earlier layout also counts among this document's fonts, since the cap
    // and nearestFont look at those alone.
    documentFonts_.insert(known->second);
    const FontEntry& entry = *fonts_[known->second - 1];
    if (fm != nullptr) fillMetrics(entry, fm);
    return static_cast<litehtml::uint_ptr>(known->second);
  }
  // A cap of 0 means no limit. With any other cap, getting here means the document has at least
  // one font, so nearestFont cannot return 0 and `nearest - 1` is a valid index.
  if (options_.layoutMaxFonts != 0 && documentFonts_.size() >= options_.layoutMaxFonts) {
    // A page asking for ever more sizes gets those it has: each new one is a font to load
    // and every word measured again in it.
    const size_t nearest = nearestFont(name, size, decoration);
    if (fm != nullptr) fillMetrics(*fonts_[nearest - 1], fm);
    return static_cast<litehtml::uint_ptr>(nearest);
  }
  // The result is left unused: the engine gets a handle to a real font even when the bounds are
  // spent.
  spend(true);
  auto entry = std::make_unique<FontEntry>();
  entry->name = name;
  entry->size = size;
  // Font sizes below 1 are loaded as 1, while entry->size keeps the size asked for, which
  // nearestFont compares.
  entry->font = Font::named(name, std::max(1, size));
  entry->decoration = decoration;
  metrics(*entry);
  if (fm != nullptr) fillMetrics(*entry, fm);
  fonts_.push_back(std::move(entry));
  // Read after the push, so the size is the new font's handle: the first font gets 1 and sits at
  // index 0.
  fontIndex_[key] = fonts_.size();
  documentFonts_.insert(fonts_.size());
  return static_cast<litehtml::uint_ptr>(fonts_.size());
}

// Gives the width of a word in whole pixels, from the font's table when it is there. A missing
// font, empty text or spent bounds give 0.
int WebPageLayout::Engine::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  FontEntry* entry = fontOf(hFont);
  if (entry == nullptr || text == nullptr || *text == '\0') return 0;
  auto& widths = entry->widths;
  const auto it = widths.find(std::string_view(text));
  if (it != widths.end()) return it->second;
  // This 0 is not stored, so a width missed for want of steps is not taken for the real one in a
  // later layout.
  if (!spend(true)) return 0;
  // A long word is measured piece by piece, the pass's bounds checked between the pieces.
  const std::vector<std::string_view> pieces = shapedPieces(text);
  int width = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && !spend(true)) return 0;
    // A single piece is the whole text, stored below, so it is measured directly. Pieces of a
    // longer text go through widthOf, which keeps each width for flushText to place the same
    // pieces by.
    width += pieces.size() == 1 ? measure(pieces[i], *entry) : widthOf(pieces[i], *entry);
  }
  if (widths.size() >= kMaxKeptWidths) widths.clear();
  widths.emplace(std::string(text), width);
  return width;
}

// Paints nothing at once: the word joins the waiting run or starts a new one, and flushText paints
// it later. Whatever paints or changes the clip has to flush first, or the order on screen
// changes.
void WebPageLayout::Engine::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                                      litehtml::web_color color, const litehtml::position& pos) {
  Context* context = reinterpret_cast<Context*>(hdc);
  const FontEntry* entry = fontOf(hFont);
  if (context == nullptr || measuring_ || entry == nullptr || text == nullptr || drawOver_) return;
  // Counted up from the bottom of the box: with bottom 40, descent 4 and ascent 12 the line starts
  // at 24. Words of one style on one line get the same top this way, which the joining test below
  // compares exactly.
  const double top = pos.bottom() - entry->descent - entry->ascent;
  const Color c = colorOf(color);
  // Words of one line in one style are drawn as one text: fewer layouts, and a run reads
  // as one.
  // The blanks between words are not drawn, only left as gaps of a space's width.
  const double gap = pos.x - (run_.left + run_.width);
  // The gap may be slightly negative because widths are rounded to whole pixels. With a space 4
  // wide, gaps from -1 to 5 join the run; a wider one starts a new run.
  if (run_.active && run_.font == hFont && run_.color == c && run_.top == top && gap >= -1 &&
      gap <= text_width(" ", hFont) + 1) {
    // A real gap becomes one space character, unless either side already has a blank there. Gaps
    // of a pixel or less are rounding between touching words and add none.
    if (gap > 1 && run_.text.back() != ' ' && text[0] != ' ') run_.text += ' ';
    run_.text += text;
    // Reaches from the start of the run to the end of this word, gaps included: a run from 10 and
    // a word at 50 that is 30 wide give 70.
    run_.width = pos.x + pos.width - run_.left;
    return;
  }
  flushText();
  run_.active = true;
  // Only a pointer is kept, so the run has to be flushed while this context is still alive.
  run_.context = context;
  run_.font = hFont;
  run_.color = c;
  run_.top = top;
  run_.left = pos.x;
  run_.width = pos.width;
  run_.text = text;
}

void WebPageLayout::Engine::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  Context* context = reinterpret_cast<Context*>(hdc);
  if (context == nullptr || measuring_ || drawOver_) return;
  flushText();
  drawPainted_ = true;
  const Rect box = rectOf(marker.pos);
  const Color color = colorOf(marker.color);
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      break;
    case litehtml::list_style_type_circle:
      // The half pixel inset keeps a stroke 1 wide inside the marker's box.
      context->strokeRect(box.insetBy(0.5, 0.5), color, 1, box.width() / 2);
      break;
    case litehtml::list_style_type_square:
      context->fillRect(box, color);
      break;
    // Any type not named above is painted as a filled disc, numbered lists included.
    default:
      context->fillRect(box, color, box.width() / 2);
      break;
  }
}

void WebPageLayout::Engine::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) {
  sz.width = 0;
  sz.height = 0;
  // Without an image the size stays 0 by 0.
  if (const Image* image = imageFor(src)) {
    sz.width = static_cast<int>(std::lround(image->size().width));
    sz.height = static_cast<int>(std::lround(image->size().height));
  }
}

void WebPageLayout::Engine::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  Context* context = reinterpret_cast<Context*>(hdc);
  if (context == nullptr || measuring_ || drawOver_) return;
  flushText();
  drawPainted_ = true;
  const Rect clip = rectOf(bg.clip_box);
  const double radius = bg.border_radius.top_left_x;
  if (bg.color.alpha > 0) context->fillRect(clip, colorOf(bg.color), radius);
  if (bg.image.empty()) return;
  if (const Image* image = imageFor(bg.image.c_str())) {
    // The clip holds for the image alone; restore takes it away again, so what is drawn next is
    // not cut to this box.
    context->save();
    context->clip(clip, radius);
    context->drawImage(*image, Rect(bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height));
    context->restore();
  }
}

void WebPageLayout::Engine::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                         const litehtml::position& draw_pos, bool) {
  Context* context = reinterpret_cast<Context*>(hdc);
  if (context == nullptr || measuring_ || drawOver_) return;
  flushText();
  drawPainted_ = true;
  const Rect box = rectOf(draw_pos);
  auto shown = [](const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden &&
           b.color.alpha > 0;
  };
  const auto& r = borders.radius;
  auto eq = [](const litehtml::web_color& a, const litehtml::web_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
  };
  // Four equal, visible sides can be drawn as one stroke, which can follow rounded corners. One
  // side hidden, transparent or different sends the border to the separate strips below.
  const bool same = borders.left.width == borders.top.width && borders.top.width == borders.right.width &&
                    borders.right.width == borders.bottom.width && eq(borders.left.color, borders.top.color) &&
                    eq(borders.top.color, borders.right.color) && eq(borders.right.color, borders.bottom.color) &&
                    shown(borders.left) && shown(borders.top) && shown(borders.right) && shown(borders.bottom);
  if (same) {
    const double w = borders.top.width;
    // The stroke runs along the middle of the border, so box and radius both shrink by half its
    // width: with width 4 and radius 10 the path lies 2 inside with radius 8, and its outer edge
    // keeps radius 10. A radius under half the width stops at 0.
    context->strokeRect(box.insetBy(w / 2, w / 2), colorOf(borders.top.color), w, std::max(0.0, r.top_left_x - w / 2));
    return;
  }
  // Each side is a straight strip over the full length of the box. Left and right come last, so
  // their colours cover the corners.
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

void WebPageLayout::Engine::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (tt == litehtml::text_transform_uppercase) {
    // The cast to unsigned char is needed: toupper is undefined for the negative values that bytes
    // above 127 have where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (tt == litehtml::text_transform_lowercase) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else if (tt == litehtml::text_transform_capitalize && !text.empty()) {
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
}

void WebPageLayout::Engine::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) {
  // Cleared first, so each early return below hands the engine an empty sheet.
  text.clear();
  if (sheets_ == nullptr || url.compare(0, kSheetScheme.size(), kSheetScheme) != 0) return;
  char* end = nullptr;
  const unsigned long handle = std::strtoul(url.c_str() + kSheetScheme.size(), &end, 10);
  // Refuses a URL with no digits after the scheme, and a handle already read. The second test also
  // ends sheets that import each other: when A imports B and B imports A, the second request for A
  // gets nothing.
  if (end == url.c_str() + kSheetScheme.size() || !sheetsRead_.insert(static_cast<uint32_t>(handle)).second) return;
  const auto it = sheets_->find(static_cast<uint32_t>(handle));
  if (it == sheets_->end()) return;
  text = takeStyle(it->second);
}

// The engine passes no context here, so the clip goes to drawing_. Unlike the paint calls this
// does not stop on drawOver_, so set_clip and del_clip stay paired when a drawing is cut short.
void WebPageLayout::Engine::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool,
                                     bool) {
  if (drawing_ == nullptr || measuring_) return;
  // The waiting words came before this clip and must not be cut by it.
  flushText();
  drawing_->save();
  drawing_->clip(rectOf(pos), radius.top_left_x);
  ++clipDepth_;
}

void WebPageLayout::Engine::del_clip() {
  // With no clip of ours set, a restore would undo a state that someone else saved.
  if (drawing_ == nullptr || measuring_ || clipDepth_ == 0) return;
  // Words waiting here were placed inside the clip; painted after the restore they would show
  // outside it.
  flushText();
  drawing_->restore();
  --clipDepth_;
}

void WebPageLayout::Engine::get_media_features(litehtml::media_features& media) const {
  litehtml::position client;
  get_client_rect(client);
  media.type = litehtml::media_type_screen;
  media.width = client.width;
  media.height = client.height;
  // The device is given the page's own client size, so device-width queries answer as width
  // queries do.
  media.device_width = client.width;
  media.device_height = client.height;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 96;
}

// Scores compare the mismatch first and the size second: asked for Helvetica 15, Helvetica 40
// (false, 25) wins over Courier 15 (true, 0). Equal scores keep the one met first, and 0 comes
// back only when the document has no fonts.
size_t WebPageLayout::Engine::nearestFont(const std::string& name, int size, unsigned int decoration) const {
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

// Only the first family of the list counts, with its quotes removed: "Courier New", monospace
// gives Courier. A name not in the table is passed on as written, and an empty list gives
// HelveticaNeue.
std::string WebPageLayout::Engine::familyName(std::string_view list) {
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

// Made on first use and then shared by metrics and measure. Both hold the pangotext lock while
// they use it, and both call this before touching descriptions_, which does not exist until then.
PangoLayout* WebPageLayout::Engine::pangoLayout() {
  if (layout_ == nullptr) {
    pango_ = pangotext::newContext();
    layout_ = pango_layout_new(pango_);
    descriptions_ = std::make_unique<pangotext::FontDescriptions>();
  }
  return layout_;
}

void WebPageLayout::Engine::metrics(FontEntry& entry) {
  if (!usesPango()) {
    const double height = TextMeasurer::current()->lineHeight(entry.font);
    entry.height = static_cast<int>(std::ceil(height));
    // Only the line height is known here, so the ascent is taken as 0.8 of it: 18.4 gives height
    // 19, ascent 15 and descent 4.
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
  // Pango counts in units of 1/PANGO_SCALE, and the baseline is measured from the top of the
  // layout.
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  const double height = static_cast<double>(logical.height) / PANGO_SCALE;
  entry.ascent = static_cast<int>(std::lround(baseline));
  entry.descent = std::max(0, static_cast<int>(std::lround(height - baseline)));
  // Summed from the rounded parts, not rounded by itself, so ascent and descent always add up to
  // the height that draw_text and flushText place lines by. Baseline 11.6 in a height of 14.9
  // gives 12 + 3 = 15.
  entry.height = entry.ascent + entry.descent;
}

// Shapes the text anew on each call and stores nothing; widthOf and text_width do the keeping.
int WebPageLayout::Engine::measure(std::string_view text, FontEntry& entry) {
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

void WebPageLayout::Engine::flushText() {
  if (!run_.active) return;
  // Drawn also when the drawing was cut: its words were steps taken, not taken again.
  run_.active = false;
  const FontEntry* entry = fontOf(run_.font);
  if (entry == nullptr || run_.context == nullptr) return;
  drawPainted_ = true;
  TextStyle style;
  style.font = entry->font;
  style.color = run_.color;
  style.numberOfLines = 1;
  style.lineBreakMode = LineBreakMode::Clip;
  // A little room on the right: the run is drawn as one text, which may come out a pixel
  // wider than the sum of its words. A run longer than shaping takes in one piece is drawn
  // piece after piece, each where the widths of those before it end.
  const std::vector<std::string_view> pieces = shapedPieces(run_.text);
  if (pieces.size() == 1) {
    run_.context->drawText(run_.text, Rect(run_.left, run_.top, run_.width + 4, entry->height), style);
  } else {
    // Fetched again as non-const because widthOf may add to the font's widths.
    FontEntry& font = *fonts_[run_.font - 1];
    double x = run_.left;
    for (const std::string_view piece : pieces) {
      // Needed for pieces out of view as well, since each piece starts where the one before it
      // ends.
      const int width = widthOf(piece, font);
      // Only the pieces in view: a line of a million characters is one run.
      if (x + width + 4 >= drawClip_.minX() && x <= drawClip_.maxX()) {
        run_.context->drawText(piece, Rect(x, run_.top, width + 4, entry->height), style);
      }
      x += width;
    }
  }
  const double baseline = run_.top + entry->ascent;
  // Decorations are bits, so one run can have several. Each line is drawn once over the whole run,
  // which carries it across the gaps between words.
  if (entry->decoration & litehtml::font_decoration_underline) {
    run_.context->drawLine({run_.left, baseline + 1.5}, {run_.left + run_.width, baseline + 1.5}, run_.color, 1);
  }
  if (entry->decoration & litehtml::font_decoration_linethrough) {
    // Three tenths of the ascent above the baseline: 6 pixels up for an ascent of 20.
    const double middle = baseline - entry->ascent * 0.3;
    run_.context->drawLine({run_.left, middle}, {run_.left + run_.width, middle}, run_.color, 1);
  }
  if (entry->decoration & litehtml::font_decoration_overline) {
    run_.context->drawLine({run_.left, run_.top + 0.5}, {run_.left + run_.width, run_.top + 0.5}, run_.color, 1);
  }
}

}  // namespace platform
