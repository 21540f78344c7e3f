#include "platform/ui/PangoTextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/ui/PangoText.h"

namespace platform {

namespace {

// Runs `fn` on a layout of the text; all Pango work happens under its lock.
template <typename Fn>
auto withLayout(std::string_view text, const Font& font, double width, LineBreakMode mode, int lines, Fn fn) {
  auto guard = pangotext::lock();
  // One context, layout and set of fonts for every measurement (under the lock): making
  // them per text costs a font setup each time, and labels measure on every layout pass.
  static PangoContext* const context = pangotext::newContext();
  static PangoLayout* const layout = pango_layout_new(context);
  static pangotext::FontDescriptions fonts;
  TextStyle style;
  style.font = font;
  style.lineBreakMode = mode;
  style.numberOfLines = lines;
  pangotext::configure(layout, text, style, width, 0, false, fonts);
  return fn(layout);
}

}  // namespace

double PangoTextMeasurer::lineHeight(const Font& font) const {
  // The same layout as measuring the line "M", whose size is kept: labels ask for the line
  // height of their font each time they draw.
  return PangoTextMeasurer::sizeOfLine("M", font).height;
}

int PangoTextMeasurer::missingGlyphs(std::string_view text, const Font& font) {
  // Line by line: a single-line layout would show a line break as an unknown glyph.
  int missing = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (!line.empty())
      missing += withLayout(line, font, 0, LineBreakMode::Clip, 1,
                            [](PangoLayout* layout) { return pango_layout_get_unknown_glyphs_count(layout); });
    start = end + 1;
  }
  return missing;
}

std::vector<std::string> PangoTextMeasurer::drawingFamilies(std::string_view text, const Font& font) {
  if (text.empty()) return {};
  return withLayout(text, font, 0, LineBreakMode::Clip, 0, [](PangoLayout* layout) {
    std::vector<std::string> families;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
      for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
        const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
        if (item == nullptr || item->analysis.font == nullptr) continue;
        PangoFontDescription* described = pango_font_describe(item->analysis.font);
        const char* family = pango_font_description_get_family(described);
        if (family != nullptr && std::find(families.begin(), families.end(), family) == families.end())
          families.emplace_back(family);
        pango_font_description_free(described);
      }
    }
    return families;
  });
}

Size PangoTextMeasurer::sizeOfLine(std::string_view text, const Font& font) const {
  if (text.empty()) return {};
  // Labels measure the same few texts on every layout pass (a grid cell shrinking its text
  // to fit measures it again before each draw): shaping is the cost, so sizes are kept.
  // Bounded: the whole store goes when it is full.
  static std::mutex mutex;
  static std::unordered_map<std::string, Size> sizes;
  constexpr size_t kMaxKept = 4096;
  std::string key;
  key.reserve(text.size() + font.familyList().size() + 24);
  key.append(font.familyList()).push_back('\0');
  const double size = font.pointSize();
  key.append(reinterpret_cast<const char*>(&size), sizeof size);
  key.push_back(static_cast<char>((font.isBold() ? 1 : 0) | (font.isItalic() ? 2 : 0)));
  key.append(text);
  {
    std::lock_guard lock(mutex);
    if (const auto it = sizes.find(key); it != sizes.end()) return it->second;
  }
  const Size measured = withLayout(text, font, 0, LineBreakMode::Clip, 1, pangotext::logicalSize);
  std::lock_guard lock(mutex);
  if (sizes.size() >= kMaxKept) sizes.clear();
  sizes.emplace(std::move(key), measured);
  return measured;
}

std::vector<std::string> PangoTextMeasurer::wrapLines(std::string_view text, const Font& font, double width,
                                                      LineBreakMode mode) const {
  if (text.empty()) return {};
  return withLayout(text, font, width, mode, 0, [](PangoLayout* layout) {
    std::vector<std::string> lines;
    const char* base = pango_layout_get_text(layout);
    for (GSList* it = pango_layout_get_lines_readonly(layout); it; it = it->next) {
      const auto* line = static_cast<PangoLayoutLine*>(it->data);
      std::string piece(base + line->start_index, static_cast<size_t>(line->length));
      while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
      lines.push_back(std::move(piece));
    }
    return lines;
  });
}

Size PangoTextMeasurer::sizeWrapped(std::string_view text, const Font& font, double width, LineBreakMode mode,
                                    double maxHeight) const {
  if (text.empty()) return {};
  return withLayout(text, font, width, mode, 0, [maxHeight](PangoLayout* layout) {
    if (maxHeight <= 0) return pangotext::logicalSize(layout);
    // Whole lines that fit the height, at least the first.
    double height = 0;
    double widest = 0;
    int count = 0;
    for (GSList* it = pango_layout_get_lines_readonly(layout); it; it = it->next) {
      PangoRectangle logical{};
      pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(it->data), nullptr, &logical);
      const double h = static_cast<double>(logical.height) / PANGO_SCALE;
      if (count > 0 && height + h > maxHeight) break;
      height += h;
      widest = std::max(widest, static_cast<double>(logical.width) / PANGO_SCALE);
      ++count;
    }
    return Size{std::ceil(widest), std::ceil(height)};
  });
}

}  // namespace platform
