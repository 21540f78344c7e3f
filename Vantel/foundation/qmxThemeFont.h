#pragma once
// Theme fonts.

#include "platform/ui/Font.h"

// The font of the quote screens' five-level table: g_nsFontName at the size of the theme
// key "qmxHQWuDangFont" when that reads above 0, else the chart settings' drawing font.
platform::Font qmxThemeHQWudangFont();
