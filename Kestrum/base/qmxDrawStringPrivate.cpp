/*
 * Draws text in a rectangle, shrinking the font when the text's single-line width exceeds the
 * rectangle's. Mode and alignment numbers are range-checked into platform enums first; then
 * systems before version 7 draw at once, without measuring.
 */
#include "Kestrum/base/qmxDrawStringPrivate.h"

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextStyle.h"

namespace {

// Numbers outside the platform's ranges fall back to its defaults.
platform::LineBreakMode lineBreakModeOf(int64_t mode) {
  // The check must precede the cast and takes TruncateMiddle as the highest accepted number; a
  // mode added after it would become word wrap until this bound moves.
  if (mode < 0 || mode > static_cast<int64_t>(platform::LineBreakMode::TruncateMiddle))
    return platform::LineBreakMode::WordWrap;
  return static_cast<platform::LineBreakMode>(mode);
}

platform::TextAlignment alignmentOf(int64_t alignment) {
  if (alignment < 0 || alignment > static_cast<int64_t>(platform::TextAlignment::Natural))
    return platform::TextAlignment::Left;
  return static_cast<platform::TextAlignment>(alignment);
}

}  // namespace

void qmxDrawStringInRect(std::string_view text, platform::Context& context, const platform::Rect& rect,
                         const platform::Font& font, int64_t lineBreakMode, int64_t alignment,
                         const platform::Color& color) {
  platform::TextStyle style;
  style.font = font;
  style.color = color;
  style.alignment = alignmentOf(alignment);
  style.lineBreakMode = lineBreakModeOf(lineBreakMode);
  if (platform::Environment::current().systemMajorVersion() < 7) {
    style.color = platform::Color::black();
    context.drawText(text, rect, style);
    return;
  }
  const double width = platform::TextMeasurer::current()->sizeOfLine(text, font).width;
  if (width <= rect.size.width) {
    context.drawText(text, rect, style);
    return;
  }
  // Text 200 wide in a 100 by 30 rectangle gives ratio 0.5: the origin moves down 7.5 and a 16
  // point font becomes 8.
  const double ratio = rect.size.width / width;
  platform::Rect moved = rect;
  moved.origin.y += (rect.size.height - rect.size.height * ratio) / 2;
  const double size = font.pointSize() * ratio;
  // A rectangle of zero width makes the ratio, and so the size, 0, which selects the default size.
  style.font = platform::Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load());
  context.drawText(text, moved, style);
}
