#pragma once
// FixedTextMeasurer: exact, font-file-free metrics for tests. Every character
// (Latin or Chinese alike) is charWidth x point size wide and a line is
// lineHeight x point size high. Wrapping follows the rules of TextMeasurer:
// Chinese characters may break anywhere, other text at blanks.

#include "platform/ui/TextMeasurer.h"

namespace platform {

class FixedTextMeasurer : public TextMeasurer {
 public:
  explicit FixedTextMeasurer(double charWidth = 0.5, double lineHeight = 1.2)
      : charWidth_(charWidth), lineHeight_(lineHeight) {}

  double lineHeight(const Font& font) const override;
  Size sizeOfLine(std::string_view text, const Font& font) const override;
  std::vector<std::string> wrapLines(std::string_view text, const Font& font, double width,
                                     LineBreakMode mode) const override;

 private:
  double lineWidth(std::string_view text, const Font& font) const;

  double charWidth_ = 0.5;   // width of a character per point of font size
  double lineHeight_ = 1.2;  // height of a line per point of font size
};

}  // namespace platform
