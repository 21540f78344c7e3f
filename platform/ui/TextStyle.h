#pragma once
// How a text is laid out and drawn: font, colour, alignment, line breaking and the
// most lines shown. The enumerations use the platform's numbering, because callers
// pass these values around as plain integers.

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace platform {

enum class LineBreakMode {
  WordWrap = 0,
  CharWrap = 1,
  Clip = 2,
  TruncateHead = 3,
  TruncateTail = 4,
  TruncateMiddle = 5,
};

enum class TextAlignment {
  Left = 0,
  Center = 1,
  Right = 2,
  Justified = 3,
  Natural = 4,
};

struct TextStyle {
  Font font;
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
  // 0: as many lines as the rectangle holds; 1: a single line, never wrapped.
  int numberOfLines = 0;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

}  // namespace platform
