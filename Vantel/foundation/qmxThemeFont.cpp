/*
 * Reads the size from the theme table at each call, with zero or less leading to the chart
 * settings' font.
 */
#include "Vantel/foundation/qmxThemeFont.h"

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/foundation/qmxColorFontManager.h"

platform::Font qmxThemeHQWudangFont() {
  const int size = qmxColorFontManager::qmxValueForKey("qmxHQWuDangFont").intValue();
  if (size > 0) return platform::Font::named(g_nsFontName.get(), size);
  return qmxTechSetting::getInstance()->drawTxtFont();
}
