// Gallery entries of the interface foundation: the base view as a screen of the host
// would fill it, in the theme colours of the skin in force.

#include <algorithm>
#include <optional>
#include <string>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/QMXUIToolBarView.h"
#include "Vantel/foundation/GetTitleByID.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/core/Text.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::TextAlignment;
using platform::View;

// One row of the list. The change is a signed percentage whose sign picks the colours; the volume
// is ready-made text and is shown as it is.
struct Quote {
  const char* name;
  const char* code;
  double price;
  double changePercent;
  const char* volume;
};

// Holds rises, falls and one flat quote, so each colour branch has an example. The flat one is the
// ninth, so it appears only where at least nine rows fit.
const Quote kQuotes[] = {
    {"演示科技", "800001", 12.34, 4.76, "12.3万"},  {"示例银行", "600001", 8.21, -1.20, "56.7万"},
    {"样本能源", "000002", 23.05, 0.87, "8.9万"},   {"测试医药", "300003", 45.60, -2.31, "3.4万"},
    {"模拟地产", "600004", 5.67, 0.18, "21.0万"},   {"虚拟通信", "000005", 17.89, -0.56, "9.8万"},
    {"范例汽车", "600006", 31.12, 1.95, "4.5万"},   {"实验材料", "300007", 9.03, -3.07, "15.2万"},
    {"演示消费", "000008", 66.80, 0.00, "2.1万"},   {"样例电力", "600009", 4.44, 2.54, "33.3万"},
};

// The fallback stands in only when the id has no title; a title that exists but is empty is shown
// empty.
std::string title(intptr_t id, const char* fallback) { return GetTitleByID(id).value_or(fallback); }


// Adds a filled rectangle to the parent and returns it for further content. The frame is in the
// parent's coordinates, and later bands lie over earlier ones.
std::shared_ptr<View> band(View& parent, Rect frame, const Color& color) {
  auto v = View::create(frame);
  v->setBackgroundColor(color);
  parent.addSubview(v);
  return v;
}

// A screen of the user's stocks on a base view: title bar, column titles, quote rows
// (alternating, one selected) and the page bar at the bottom.
void buildBaseView(View& root, qmxDemoGallery::Scene&) {
  const double w = root.bounds().size.width;
  const double h = root.bounds().size.height;
  // Above a width of 500 there is room for the volume column; below it the column is left out and
  // the price moves right.
  const bool wide = w > 500;
  auto screen = View::create<QMXUIBaseView>(root.bounds());
  screen->setNsStockCode(kQuotes[0].code);
  screen->setBackgroundColor(qmxThemeBackgroundColor());
  root.addSubview(screen);

  // Title bar.
  auto titleBar = band(*screen, Rect(0, 0, w, 44), qmxThemeBackgroundColorTitle());
  const std::string mainTitle = QMXCSystermConfig::valueOf(&QMXCSystermConfig::strMainTitle).value_or("");
  // 1004 is also the id of the selected item in the page bar below (1001 + 3), so the heading and
  // the bar take the same title.
  qmxDemoGalleryLabel(*titleBar, title(1004, "自选股"), Rect(0, 0, w, 44), 18, Color::whiteColor(), TextAlignment::Center, true);
  if (!mainTitle.empty())
    qmxDemoGalleryLabel(*titleBar, mainTitle, Rect(12, 0, 120, 44), 13, Color::white(1, 0.75));
  qmxDemoGalleryLabel(*titleBar, "编辑", Rect(w - 72, 0, 60, 44), 15, Color::whiteColor(), TextAlignment::Right);

  // Column titles.
  const double nameX = 14;
  // Columns are fixed by their right edges, which the titles and the row values share so that they
  // line up. At a width of 375 the price ends at 232.5 and the badge starts at 275; at 768 the
  // price ends at 345.6, the volume at 522.24 and the badge starts at 644.
  const double priceRight = wide ? w * 0.45 : w * 0.62;
  const double volumeRight = w * 0.68;
  const double badgeW = wide ? 110 : 86;
  const double badgeX = w - 14 - badgeW;
  auto section = band(*screen, Rect(0, 44, w, 28), qmxThemeBackgroundColorSection());
  const Color sectionText = qmxThemeTextColorForSection();
  qmxDemoGalleryLabel(*section, "名称/代码", Rect(nameX, 0, 120, 28), 13, sectionText);
  qmxDemoGalleryLabel(*section, "最新价", Rect(priceRight - 90, 0, 90, 28), 13, sectionText, TextAlignment::Right);
  if (wide) qmxDemoGalleryLabel(*section, "成交量", Rect(volumeRight - 90, 0, 90, 28), 13, sectionText, TextAlignment::Right);
  // The sort mark is optional: with none configured the column title stands alone.
  const std::string order = QMXCSystermConfig::valueOf(&QMXCSystermConfig::nsOrderIconString).value_or("");
  qmxDemoGalleryLabel(*section, "涨跌幅" + order, Rect(badgeX, 0, badgeW, 28), 13, sectionText, TextAlignment::Center);

  // Quote rows down to the page bar.
  const double barHeight = std::max(1, QMXCSystermConfig::valueOf(&QMXCSystermConfig::nToolBarHeight));
  const double rowsTop = 72;
  const double rowH = 52;
  const double rowsBottom = h - barHeight;
  const Color normal = qmxThemeTextColorNormal();
  const Color fixed = qmxThemeHQFixTextColor();
  const Color grid = qmxThemeHQGridColor();
  int i = 0;
  // Only whole rows are drawn. With a height of 667 and a bar of 50 the rows must end by 617: ten
  // fit, the last from 540 to 592, and the 25 left over show the screen's background.
  for (double y = rowsTop; y + rowH <= rowsBottom; y += rowH, ++i) {
    // The quotes start again from the first when the screen has room for more than ten rows.
    const Quote& q = kQuotes[static_cast<size_t>(i) % std::size(kQuotes)];
    // The second row is the selected one; its colour replaces the alternating one it would have
    // had.
    const Color rowColor = i == 1 ? qmxThemeHQTableSelectColor()
                                  : (i % 2 == 0 ? qmxThemeHQReportCellColor() : qmxThemeHQReportCellColorEx());
    auto row = band(*screen, Rect(0, y, w, rowH), rowColor);
    qmxDemoGalleryLabel(*row, q.name, Rect(nameX, 7, 140, 22), 17, normal);
    qmxDemoGalleryLabel(*row, q.code, Rect(nameX, 30, 140, 16), 12, fixed);
    const Color trend = q.changePercent > 0   ? qmxThemeHQUpColor()
                        : q.changePercent < 0 ? qmxThemeHQDownColor()
                                              : qmxThemeHQBalanceColor();
    qmxDemoGalleryLabel(*row, platform::format("%.2f", q.price), Rect(priceRight - 100, 0, 100, rowH), 18, trend,
          TextAlignment::Right);
    if (wide) qmxDemoGalleryLabel(*row, q.volume, Rect(volumeRight - 100, 0, 100, rowH), 15, fixed, TextAlignment::Right);
    // A badge carries white text, so a skin whose price colours are bright (for a dark
    // row) gives darker block colours under the title keys; a flat change is a mid grey.
    const auto block = q.changePercent > 0   ? qmxThemeHQTitleUpColor()
                       : q.changePercent < 0 ? qmxThemeHQTitleDownColor()
                                             : std::optional<Color>(Color::white(112.0 / 255));
    // A skin without a title colour for the rise or fall leaves the block empty, and the badge
    // then takes the colour of the price text.
    auto badge = band(*row, Rect(badgeX, 11, badgeW, 30), block.value_or(trend));
    badge->layer().setCornerRadius(4);
    // The plus flag writes the sign of gains too: 4.76 gives "+4.76%", and the flat quote gives
    // "+0.00%".
    qmxDemoGalleryLabel(*badge, platform::format("%+.2f%%", q.changePercent), badge->bounds(), 16, Color::whiteColor(),
          TextAlignment::Center, true);
    // The line belongs to the screen, not the row, and is added after the row so that it covers
    // the row's last unit.
    band(*screen, Rect(0, y + rowH - 1, w, 1), grid);
  }

  // The page bar.
  auto bar = band(*screen, Rect(0, h - barHeight, w, barHeight), qmxThemeBackgroundColorToolBar());
  band(*bar, Rect(0, 0, w, 1), qmxThemeBorderColorGrid());
  const int selected = 3;
  const double itemW = w / 5;
  for (int item = 0; item < 5; ++item) {
    const bool on = item == selected;
    // As the page bar writes its names: a fixed light grey on the skin's dark bar.
    const Color color = on ? qmxThemeTextColorButtonSel() : colorWithRGBULong(QMXUIToolBarView::kNameColour);
    // Centres a 22 wide block in its item: at a width of 375 an item is 75 wide, so the fourth
    // block starts at 225 + 37.5 - 11 = 251.5. Unselected blocks are faded to 0.35, while their
    // names keep the full colour.
    auto dot = band(*bar, Rect(item * itemW + itemW / 2 - 11, 7, 22, 16), color.withAlpha(on ? 1 : 0.35));
    dot->layer().setCornerRadius(4);
    qmxDemoGalleryLabel(*bar, title(1001 + item, "功能"), Rect(item * itemW, 26, itemW, 18), 12, color, TextAlignment::Center);
  }
}

}  // namespace

void qmxDemoGallery::addFoundationEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"QMXUIBaseView", "", buildBaseView});
}
