#pragma once
// Drawing a text into a rectangle so that a one-line text wider than the rectangle
// shrinks to fit its width. Called while a view draws (main thread).

#include <cstdint>
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

// Draws `text` in `rect` with the font, the platform's line-break mode and alignment
// numbers, and the colour. When the text in one line is wider than the rectangle, it is
// drawn with the font named g_nsFontName at the size scaled by width / text width
// (g_fDefaultFontSize when that is not above 0), the rectangle moved down by half the
// height it no longer needs. On systems before version 7 the text is drawn as given, in
// the context's fill colour, which is black: the colour is not used there.
void qmxDrawStringInRect(std::string_view text, platform::Context& context, const platform::Rect& rect,
                         const platform::Font& font, int64_t lineBreakMode, int64_t alignment,
                         const platform::Color& color);
