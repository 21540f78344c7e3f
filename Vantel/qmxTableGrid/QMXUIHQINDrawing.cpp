#include "Vantel/qmxTableGrid/QMXUIHQINDrawing.h"

#include <algorithm>
#include <cmath>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "platform/core/Numbers.h"
#include "platform/ui/View.h"

namespace qmxgridpane {

platform::Font reportFont(double adjust) {
  double size = qmxTechSetting::getInstance()->reportTxtSize() + adjust;
  if (!(size > 0)) size = g_fDefaultFontSize.load();
  return platform::Font::named(g_nsFontName.get(), size);
}

int32_t flagValue(std::string_view backgroundFlag) { return platform::intValue(backgroundFlag); }

bool imageMode(std::string_view backgroundFlag) {
  return g_nUsePNGInTableGrid.load() != 0 && flagValue(backgroundFlag) == 0;
}

platform::Rect visibleBounds(const platform::View& view) {
  platform::Rect shown = view.convertRectTo(view.bounds(), nullptr);
  for (auto up = view.superview(); up; up = up->superview()) {
    if (!up->clipsToBounds()) continue;
    shown = shown.intersection(up->convertRectTo(up->bounds(), nullptr));
    if (shown.isNull()) return platform::Rect::null();
  }
  const platform::Point a = view.convertPointFrom(shown.origin, nullptr);
  const platform::Point b = view.convertPointFrom({shown.maxX(), shown.maxY()}, nullptr);
  return platform::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

}  // namespace qmxgridpane
