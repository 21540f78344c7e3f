#include "platform/ui/PangoText.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Text.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig links its patterns through offset-encoded pointers that the leak
// checker cannot follow, so the caches Pango keeps read as leaks at exit. Defined
// here, beside the only user of fontconfig, so every program that draws text has it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace platform::pangotext {

namespace {

PangoFontMap* sharedFontMap() {
  static PangoFontMap* map = pango_cairo_font_map_new();
  return map;
}

cairo_font_options_t* sharedFontOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return o;
  }();
  return options;
}

PangoFontDescription* newFontDescription(const Font& font) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.familyList().c_str());
  pango_font_description_set_weight(desc, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // Absolute size: one point of the font is one unit of user space.
  pango_font_description_set_absolute_size(desc, std::max(font.pointSize(), 0.0) * PANGO_SCALE);
  return desc;
}

PangoAlignment pangoAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Center: return PANGO_ALIGN_CENTER;
    case TextAlignment::Right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
  }
}

PangoEllipsizeMode pangoEllipsize(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::TruncateHead: return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle: return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail: return PANGO_ELLIPSIZE_END;
    default: return PANGO_ELLIPSIZE_NONE;
  }
}

}  // namespace

std::unique_lock<std::mutex> lock() {
  static std::mutex m;
  return std::unique_lock(m);
}

PangoContext* newContext() {
  PangoContext* context = pango_font_map_create_context(sharedFontMap());
  applyFontOptions(context);
  return context;
}

void applyFontOptions(PangoContext* context) {
  pango_cairo_context_set_font_options(context, sharedFontOptions());
  // Glyphs at the font's own advances: rounded to whole points each, small text spreads
  // (a 12-point digit of 6.66 takes 7) and widths stop following the font.
  pango_context_set_round_glyph_positions(context, FALSE);
}

FontDescriptions::~FontDescriptions() { clear(); }

void FontDescriptions::clear() {
  for (Entry& e : entries_) pango_font_description_free(e.description);
  entries_.clear();
}

const PangoFontDescription* FontDescriptions::of(const Font& font) {
  // A screen uses a handful of fonts: a short list searched in order beats hashing.
  for (const Entry& e : entries_) {
    if (e.size == font.pointSize() && e.bold == font.isBold() && e.italic == font.isItalic() &&
        e.families == font.familyList())
      return e.description;
  }
  constexpr size_t kMaxKept = 32;
  if (entries_.size() >= kMaxKept) clear();
  entries_.push_back({font.familyList(), font.pointSize(), font.isBold(), font.isItalic(), newFontDescription(font)});
  return entries_.back().description;
}

void configure(PangoLayout* layout, std::string_view text, const TextStyle& style, double width, double height,
               bool forDrawing, FontDescriptions& fonts) {
  // Pango refuses invalid UTF-8 with a warning; outside text may be anything.
  if (text.size() <= G_MAXINT && g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  } else {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
  }
  pango_layout_set_attributes(layout, nullptr);
  pango_layout_set_font_description(layout, fonts.of(style.font));

  pango_layout_set_alignment(layout, pangoAlignment(style.alignment));
  pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);
  const bool singleLine = style.numberOfLines == 1;
  pango_layout_set_single_paragraph_mode(layout, singleLine);
  // Modes that do not truncate leave what does not fit to the clip of the drawing.
  const PangoEllipsizeMode ellipsize = forDrawing ? pangoEllipsize(style.lineBreakMode) : PANGO_ELLIPSIZE_NONE;
  // Pango's own defaults where this text asks for nothing else.
  int layoutWidth = -1;
  PangoWrapMode wrap = PANGO_WRAP_WORD;
  if (width > 0 && (!singleLine || ellipsize != PANGO_ELLIPSIZE_NONE)) {
    layoutWidth = static_cast<int>(width * PANGO_SCALE);
    wrap = style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
  }
  pango_layout_set_width(layout, layoutWidth);
  pango_layout_set_wrap(layout, wrap);
  pango_layout_set_ellipsize(layout, ellipsize);
  int layoutHeight = -1;
  if (ellipsize != PANGO_ELLIPSIZE_NONE) {
    if (style.numberOfLines > 1) {
      layoutHeight = -style.numberOfLines;  // negative: a count of lines
    } else if (style.numberOfLines == 0 && height > 0) {
      layoutHeight = static_cast<int>(height * PANGO_SCALE);
    }
  }
  pango_layout_set_height(layout, layoutHeight);
}

void applyAttributes(PangoLayout* layout, const AttributedString& text) {
  const std::string& s = text.string();
  if (!isValidUtf8(s)) return;
  PangoAttrList* list = pango_attr_list_new();
  const auto add = [&](PangoAttribute* attr, size_t from, size_t to) {
    attr->start_index = static_cast<guint>(from);
    attr->end_index = static_cast<guint>(to);
    pango_attr_list_insert(list, attr);
  };
  const auto channel = [](double c) { return static_cast<guint16>(std::clamp(c, 0.0, 1.0) * 65535); };
  for (const AttributedString::Run& run : text.runs()) {
    const size_t from = utf8OffsetOfUtf16Index(s, run.range.location);
    const size_t to = utf8OffsetOfUtf16Index(s, run.range.end());
    if (from >= to) continue;
    const TextAttributes& a = run.attributes;
    if (a.font) {
      PangoFontDescription* desc = newFontDescription(*a.font);
      add(pango_attr_font_desc_new(desc), from, to);
      pango_font_description_free(desc);
    }
    // Pattern colours have no components: such a run keeps the view's colour.
    if (a.foregroundColor && !a.foregroundColor->isPattern()) {
      const Color& c = *a.foregroundColor;
      add(pango_attr_foreground_new(channel(c.redComponent()), channel(c.greenComponent()), channel(c.blueComponent())),
          from, to);
      add(pango_attr_foreground_alpha_new(std::max<guint16>(channel(c.alpha()), 1)), from, to);
    }
    if (a.backgroundColor && !a.backgroundColor->isPattern()) {
      const Color& c = *a.backgroundColor;
      add(pango_attr_background_new(channel(c.redComponent()), channel(c.greenComponent()), channel(c.blueComponent())),
          from, to);
      add(pango_attr_background_alpha_new(std::max<guint16>(channel(c.alpha()), 1)), from, to);
    }
  }
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);
}

Size logicalSize(PangoLayout* layout) {
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  return {std::ceil(static_cast<double>(logical.width) / PANGO_SCALE),
          std::ceil(static_cast<double>(logical.height) / PANGO_SCALE)};
}

namespace {

template <typename T>
void appendBytes(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

void LayoutCache::measure(Laid& laid) {
  PangoRectangle ink{};
  PangoRectangle logical{};
  pango_layout_get_extents(laid.layout, &ink, &logical);
  laid.width = std::ceil(static_cast<double>(logical.width) / PANGO_SCALE);
  laid.ink = Rect(static_cast<double>(ink.x) / PANGO_SCALE, static_cast<double>(ink.y) / PANGO_SCALE,
                  static_cast<double>(ink.width) / PANGO_SCALE, static_cast<double>(ink.height) / PANGO_SCALE);
  laid.firstLineHeight = 0;
  if (PangoLayoutLine* first = pango_layout_get_line_readonly(laid.layout, 0)) {
    PangoRectangle line{};
    pango_layout_line_get_extents(first, nullptr, &line);
    laid.firstLineHeight = static_cast<double>(line.height) / PANGO_SCALE;
  }
}

LayoutCache::~LayoutCache() { clear(); }

void LayoutCache::clear() {
  byKey_.clear();
  for (Entry& e : entries_) g_object_unref(e.laid.layout);
  entries_.clear();
}

const LayoutCache::Laid* LayoutCache::layoutFor(PangoContext* context, std::string_view text, const TextStyle& style,
                                                double width, double height, FontDescriptions& fonts) {
  if (capacity_ == 0 || text.size() > kMaxKeptText) return nullptr;
  // Everything configure reads, fixed-size fields first so that no two keys run together.
  const Font& font = style.font;
  std::string& key = scratchKey_;
  key.clear();
  appendBytes(key, font.pointSize());
  appendBytes(key, width);
  appendBytes(key, height);
  appendBytes(key, style.numberOfLines);
  appendBytes(key, static_cast<int8_t>(style.alignment));
  appendBytes(key, static_cast<int8_t>(style.lineBreakMode));
  appendBytes(key, static_cast<int8_t>((font.isBold() ? 1 : 0) | (font.isItalic() ? 2 : 0)));
  appendBytes(key, static_cast<uint32_t>(font.familyList().size()));
  key.append(font.familyList());
  key.append(text);

  if (const auto it = byKey_.find(key); it != byKey_.end()) {
    entries_.splice(entries_.begin(), entries_, it->second);
    // Made in another context (the cache moved with no one to tell it): lay it out anew.
    Laid& laid = it->second->laid;
    if (pango_layout_get_context(laid.layout) == context) {
      // A changed context (another scale) lays the text out again, and may size it anew.
      if (const guint serial = pango_layout_get_serial(laid.layout); serial != it->second->serial) {
        measure(laid);
        it->second->serial = pango_layout_get_serial(laid.layout);
      }
      return &laid;
    }
    byKey_.erase(it);
    g_object_unref(entries_.front().laid.layout);
    entries_.pop_front();
  }
  PangoLayout* layout = nullptr;
  if (entries_.size() >= capacity_) {
    // The least recently drawn makes room, and its layout takes the new text: configure
    // sets everything again.
    Entry& last = entries_.back();
    byKey_.erase(last.key);
    layout = last.laid.layout;
    entries_.pop_back();
    if (pango_layout_get_context(layout) != context) {
      g_object_unref(layout);
      layout = nullptr;
    }
  }
  if (!layout) layout = pango_layout_new(context);
  configure(layout, text, style, width, height, true, fonts);
  Laid laid{layout, 0, {}, 0};
  measure(laid);
  entries_.push_front({key, laid, pango_layout_get_serial(layout)});
  byKey_.emplace(entries_.front().key, entries_.begin());
  return &entries_.front().laid;
}

}  // namespace platform::pangotext
