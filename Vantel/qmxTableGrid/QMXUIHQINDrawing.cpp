/*
 * Works out which rows of a grid pane are in sight and paints their backgrounds. The visible
 * rectangle found by walking up the view tree is turned into a half-open range of row numbers, and
 * the painting loops run over that range alone. The functions keep no state of their own; fonts
 * and image mode are read from the shared settings at each call.
 */
#include "Vantel/qmxTableGrid/QMXUIHQINDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace qmxgridpane {

platform::Font reportFont(double adjust) {
  // A text size of 15 with adjust -4.5 gives 10.5; a size of 4 would give -0.5 and so the default.
  // Writing the test as a negation also catches a NaN.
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
  // Clipping is gathered in the common space that nullptr selects, because each ancestor has its
  // own coordinates. The result is converted back by two opposite corners, and min and abs keep
  // its size positive if the axes are flipped.
  for (auto up = view.superview(); up; up = up->superview()) {
    if (!up->clipsToBounds()) continue;
    shown = shown.intersection(up->convertRectTo(up->bounds(), nullptr));
    if (shown.isNull()) return platform::Rect::null();
  }
  const platform::Point a = view.convertPointFrom(shown.origin, nullptr);
  const platform::Point b = view.convertPointFrom({shown.maxX(), shown.maxY()}, nullptr);
  return platform::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// For 100 to 200 with h = 45 and 10 bands, floor(2.2) and ceil(4.4) give {2, 5}, so bands 2, 3 and
// 4. Clamping last to no less than first makes a range beyond the bands empty instead of reversed.
std::pair<int64_t, int64_t> bandsIn(double top, double bottom, double h, int64_t count) {
  if (count <= 0 || !(h > 0)) return {0, 0};
  const int64_t first = std::clamp<int64_t>(static_cast<int64_t>(std::floor(top / h)), 0, count);
  const int64_t last = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(bottom / h)), first, count);
  return {first, last};
}

void drawRowBands(platform::Context& context, const platform::Rect& shown, double h, double w, int64_t rows,
                  std::string_view backgroundFlag, int32_t gridType, double edge) {
  if (imageMode(backgroundFlag)) {
    if (auto image = imageQmxNamed("QMXReportContentBG.png")) {
      const auto [first, last] = bandsIn(shown.minY(), shown.maxY(), h, rows + 1);
      for (int64_t i = first; i < last; ++i) context.drawImage(*image, platform::Rect(0, i * h, w, h));
      return;
    }
  }
  const bool trading = gridType != 0;
  const platform::Color even = trading ? qmxThemeJYReportCellColor() : qmxThemeHQReportCellColor();
  const platform::Color odd = trading ? qmxThemeJYReportCellColorEx() : qmxThemeHQReportCellColorEx();
  const auto [first, last] = bandsIn(shown.minY(), shown.maxY(), h, rows);
  std::vector<platform::Rect> bands;
  std::vector<platform::Color> colours;
  for (int64_t j = first; j < last; ++j) {
    bands.emplace_back(0, j * h, w, h);
    // The colour follows the row's absolute number, so a row keeps its colour while the grid
    // scrolls.
    colours.push_back(j % 2 == 0 ? even : odd);
  }
  context.fillAndEdgeRects(bands, colours, edge);
}

}  // namespace qmxgridpane
