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
  if (first >= last) return;
  // Each band is filled and edged with a line in its own colour, and a band covers the edge
  // of the one before. With opaque colours that leaves each band's colour from half a line
  // above its top to half a line above the next band (the last one to half a line below
  // its bottom): rectangles that do not overlap, so each colour is one fill.
  if (even.alpha() >= 1 && odd.alpha() >= 1) {
    std::vector<platform::Rect> bands[2];
    for (int64_t j = first; j < last; ++j) {
      const double bottom = (j + 1) * h + (j + 1 == last ? edge / 2 : -edge / 2);
      bands[j % 2].emplace_back(-edge / 2, j * h - edge / 2, w + edge, bottom - (j * h - edge / 2));
    }
    context.fillRects(bands[0], even);
    context.fillRects(bands[1], odd);
    return;
  }
  for (int64_t j = first; j < last; ++j) {
    const platform::Rect band(0, j * h, w, h);
    const platform::Color& c = j % 2 == 0 ? even : odd;
    context.fillRect(band, c);
    context.strokeRect(band, c, edge);
  }
}

}  // namespace qmxgridpane
