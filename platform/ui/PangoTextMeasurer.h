#pragma once
// PangoTextMeasurer: measures text with Pango and the fonts of the machine, in the
// same way the Cairo context lays it out for drawing. The default measurer.

#include <string>
#include <vector>

#include "platform/ui/TextMeasurer.h"

namespace platform {

class PangoTextMeasurer : public TextMeasurer {
 public:
  double lineHeight(const Font& font) const override;
  Size sizeOfLine(std::string_view text, const Font& font) const override;
  std::vector<std::string> wrapLines(std::string_view text, const Font& font, double width,
                                     LineBreakMode mode) const override;
  // Measured from the laid-out text, as drawn: lines holding Chinese may be higher
  // than lineHeight of the Latin font.
  Size sizeWrapped(std::string_view text, const Font& font, double width, LineBreakMode mode,
                   double maxHeight = 0) const override;

  // How many characters of the text no installed font has a glyph for (they would draw
  // as boxes): 0 when every character draws. Line breaks are no characters to draw.
  static int missingGlyphs(std::string_view text, const Font& font);
  // The families of the fonts that draw the text, in the order of its runs, each once:
  // which installed font fontconfig really chose for the font's family list.
  static std::vector<std::string> drawingFamilies(std::string_view text, const Font& font);
};

}  // namespace platform
