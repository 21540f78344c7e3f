/*
 * Measures and wraps text by counting characters instead of reading glyph shapes. glyphsOf cuts
 * UTF-8 into characters, lineWidth multiplies their number by a fixed width, and wrapLines builds
 * on both, treating each stretch between newlines separately.
 */
#include "platform/ui/FixedTextMeasurer.h"

#include <cstdint>

namespace platform {

namespace {

// One character of UTF-8 text and whether it is an ideograph (breaks anywhere).
struct Glyph {
  // A view into the text given to glyphsOf, which must outlive the glyph.
  std::string_view bytes;
  bool ideograph = false;
};

std::vector<Glyph> glyphsOf(std::string_view text) {
  std::vector<Glyph> out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // The lead byte gives the length; a stray continuation byte counts as one character.
    size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text is shortened, so the reads below stay in bounds.
    if (i + len > text.size()) len = text.size() - i;
    uint32_t cp = lead;
    // E4 B8 AD gives 0x4E2D, an ideograph by the test below. Two-byte characters keep their lead
    // byte as cp, which is always below the threshold.
    if (len == 3) cp = ((lead & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
    if (len == 4) cp = 0x10000;  // beyond the basic plane: treat as ideograph-like
    out.push_back({text.substr(i, len), cp >= 0x2E80});
    i += len;
  }
  return out;
}

std::string trimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

double FixedTextMeasurer::lineHeight(const Font& font) const { return font.pointSize() * lineHeight_; }

double FixedTextMeasurer::lineWidth(std::string_view text, const Font& font) const {
  return static_cast<double>(glyphsOf(text).size()) * charWidth_ * font.pointSize();
}

Size FixedTextMeasurer::sizeOfLine(std::string_view text, const Font& font) const {
  if (text.empty()) return {};
  return {lineWidth(text, font), lineHeight(font)};
}

std::vector<std::string> FixedTextMeasurer::wrapLines(std::string_view text, const Font& font, double width,
                                                      LineBreakMode mode) const {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  // A width of zero or less means no limit, so lines end at newlines alone.
  const auto fits = [&](const std::string& s) { return width <= 0 || lineWidth(s, font) <= width; };

  size_t start = 0;
  // The <= gives text ending in a newline a last empty line: "a\n" yields "a" and "".
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<Glyph> glyphs = glyphsOf(text.substr(start, end - start));
    std::string line;

    if (mode == LineBreakMode::CharWrap) {
      for (const Glyph& g : glyphs) {
        std::string candidate = line + std::string(g.bytes);
        // An empty line takes a character even if it is too wide, so each line makes progress.
        if (line.empty() || fits(candidate)) {
          line = std::move(candidate);
        } else {
          lines.push_back(trimmedRight(std::move(line)));
          line = std::string(g.bytes);
        }
      }
    } else {
      // Units: a run of blanks, one ideograph, or a word; a line may end before any unit.
      size_t i = 0;
      while (i < glyphs.size()) {
        std::string unit;
        const bool blank = glyphs[i].bytes == " ";
        if (blank || glyphs[i].ideograph) {
          unit = std::string(glyphs[i++].bytes);
        } else {
          while (i < glyphs.size() && glyphs[i].bytes != " " && !glyphs[i].ideograph) unit += glyphs[i++].bytes;
        }
        if (blank) {
          line += unit;  // blanks hang at the end of a line
          continue;
        }
        // At 5 points a character and width 30, "ab cd" fits with 25, but adding " ef" makes 40,
        // so "ef" starts the next line.
        if (fits(line + unit)) {
          line += unit;
          continue;
        }
        // A line holding nothing but blanks is dropped here, not emitted as an empty one.
        if (!trimmedRight(line).empty()) lines.push_back(trimmedRight(line));
        line.clear();
        if (fits(unit)) {
          line = std::move(unit);
          continue;
        }
        // A word wider than a whole line is split by characters: six to a line at the widths
        // above, "abcdefgh" gives "abcdef" and leaves "gh" open for what follows.
        for (const Glyph& g : glyphsOf(unit)) {
          std::string candidate = line + std::string(g.bytes);
          if (line.empty() || fits(candidate)) {
            line = std::move(candidate);
          } else {
            lines.push_back(std::move(line));
            line = std::string(g.bytes);
          }
        }
      }
    }
    lines.push_back(trimmedRight(std::move(line)));
    start = end + 1;
  }
  return lines;
}

}  // namespace platform
