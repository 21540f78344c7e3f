// Gallery entries of the quote grids: the report grid as a market's quote list (codes
// under the names, sortable titles, prices in the rise and fall colours) and as a trading
// screen's holdings list (trading colours and lines), each with a selected row, below a
// screen title as an application would show them.

#include <memory>
#include <string>
#include <vector>

#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxTableGrid/QMXUIReportGridView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/core/Text.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::View;

// Makes a new cell at each call, so no two places in a grid share one and a later change to one
// leaves the others alone.
std::shared_ptr<QMXGridData> cell(const std::string& text, const Color& color) {
  auto c = std::make_shared<QMXGridData>();
  c->setText(text);
  c->setTextColor(color);
  return c;
}

// Makes one title per text in the given order. The texts must therefore follow the order of the
// cells in the rows, as nothing here ties a title to its column except its position.
std::shared_ptr<const QMXUIReportGridView::Titles> titles(const std::vector<std::string>& texts) {
  auto row = std::make_shared<QMXUIReportGridView::Titles>();
  for (const auto& text : texts) {
    auto t = std::make_shared<QMXGridDataTitle>();
    t->setText(text);
    t->setTagValue();
    row->push_back(t);
  }
  return row;
}

// A grid under the screen's title band, filling the rest of the screen.
std::shared_ptr<QMXUIReportGridView> gridOnPage(View& root, const std::string& title, bool haveCode) {
  // page() comes first, as the grid is sized from the screen it returns: the grid starts under the
  // 44 high band and loses that height. The code setting is made before the frame and before the
  // callers load data.
  auto screen = qmxDemoGalleryFormPage::page(root, title);
  auto grid = View::create<QMXUIReportGridView>();
  grid->setHaveCode(haveCode);
  grid->setFrame(Rect(0, 44, screen->bounds().width(), screen->bounds().height() - 44));
  screen->addSubview(grid);
  return grid;
}

// Price, change and turnover are numbers formatted when the grid is built; volume and amount are
// finished text. The absolute change is not stored but worked out from price and percentage.
struct Quote {
  const char* name;
  const char* code;
  double price;
  double change;  // percent
  const char* volume;
  const char* amount;
  double turnover;
};

// In ascending order of code, with rises, falls and one flat quote, so that all three price
// colours appear.
const Quote kQuotes[] = {
    {"海邦化工", "000002", 11.36, 1.52, "98.6万", "11.2亿", 0.51},  {"华宁环保", "000010", 15.82, -0.94, "65.3万", "10.3亿", 0.67},
    {"富联地产", "000014", 21.07, 3.18, "4.12万", "8650万", 4.95},  {"光达物流", "000017", 2.61, 0.00, "12.7万", "3310万", 1.34},
    {"新星电力", "000030", 6.45, -2.27, "20.9万", "1.36亿", 1.55},  {"海华生物", "000033", 8.12, 10.03, "35.4万", "2.81亿", 11.47},
    {"远升科技", "000042", 3.02, -1.31, "41.8万", "1.27亿", 1.56}, {"西盈控股", "000056", 12.88, 0.86, "30.1万", "3.87亿", 1.17},
    {"光通机械", "000068", 3.77, -0.53, "9.85万", "3720万", 1.89},  {"佳嘉建设", "000070", 10.40, 2.06, "7.31万", "7590万", 1.39},
    {"瑞嘉机械", "000089", 5.93, -3.42, "26.0万", "1.55亿", 1.33},     {"泰宁建设", "000098", 9.87, 0.41, "5.64万", "5560万", 2.80},
    {"博和能源", "000104", 4.18, 1.21, "18.2万", "7610万", 0.76},    {"海峰银行", "000106", 4.56, -0.22, "6.03万", "2750万", 1.99},
    {"汇阳软件", "000117", 27.35, 4.87, "22.7万", "6.12亿", 3.47},  {"海祥航空", "000127", 5.21, -1.14, "15.5万", "8090万", 0.62},
    {"东晟电子", "000131", 4.05, 0.25, "8.44万", "3420万", 0.57},   {"佳德钢铁", "000133", 7.66, -4.01, "13.9万", "1.07亿", 3.44},
    {"宏康航空", "000135", 9.14, 0.77, "17.6万", "1.61亿", 0.49},   {"隆茂材料", "000143", 3.39, -0.88, "23.1万", "7850万", 1.56},
    {"盛益地产", "000144", 8.73, 1.98, "6.77万", "5910万", 1.01},   {"富茂环保", "000156", 2.95, -2.32, "37.2万", "1.10亿", 0.72},
    {"恒创矿业", "000157", 19.62, 0.61, "3.05万", "5980万", 0.58},  {"宏昌电力", "000176", 30.18, -1.60, "4.92万", "1.49亿", 1.64},
};

// Only the sign counts, so the same function serves a percentage in the quote grid and a sum of
// money in the holdings grid.
Color riseFallColor(double change) {
  if (change > 0) return qmxThemeHQUpColor();
  if (change < 0) return qmxThemeHQDownColor();
  return qmxThemeHQBalanceColor();
}

void buildQuoteGrid(View& root) {
  auto grid = gridOnPage(root, "沪深A股", true);
  grid->setBGridLines(true);
  auto rows = std::make_shared<QMXGridDataRows>();
  for (const Quote& q : kQuotes) {
    const Color c = riseFallColor(q.change);
    // Works back to the previous close to get the absolute change. For 11.36 at +1.52% that is
    // 11.36 / 1.0152 = 11.19, so the column shows "+0.17". A change of -100 would make the divisor
    // zero, so the table must not hold one.
    const double previous = q.price / (1 + q.change / 100);
    // Eight cells in the order of the eight titles below, with the code last. Price, percentage
    // and absolute change share the rise or fall colour; adding a column means changing both
    // lists.
    rows->push_back(std::make_shared<QMXGridDataRow>(QMXGridDataRow{
        cell(q.name, qmxThemeTextColorLabel()), cell(platform::format("%.2f", {q.price}), c),
        cell(platform::format("%+.2f%%", {q.change}), c), cell(platform::format("%+.2f", {q.price - previous}), c),
        cell(q.volume, qmxThemeTextColorLabel()), cell(q.amount, qmxThemeTextColorLabel()),
        cell(platform::format("%.2f%%", {q.turnover}), qmxThemeTextColorLabel()), cell(q.code, Color::gray())}));
  }
  // The count is taken from the finished rows, so it follows the table when quotes are added or
  // removed.
  grid->setNValueCount(static_cast<int64_t>(rows->size()));
  grid->CreatePageData(rows, titles({"名称", "最新", "涨幅", "涨跌", "总手", "总额", "换手率", "代码"}), 0);
  // The selection is set last, once the grid has been given its rows.
  grid->setCurIndexRow(2);
}

// One position: the available shares are the part of the holding that can be sold now, so they do
// not exceed the shares held.
struct Holding {
  const char* name;
  const char* code;
  int shares;
  int available;
  double cost;
  double price;
};

// Includes gains, losses, a holding that is only partly available and one with nothing available.
const Holding kHoldings[] = {
    {"海邦化工", "000002", 2000, 2000, 10.82, 11.36}, {"华宁环保", "000010", 1500, 1000, 17.40, 15.82},
    {"宏康航空", "000135", 800, 800, 9.02, 9.14},     {"汇阳软件", "000117", 300, 300, 24.55, 27.35},
    {"佳德钢铁", "000133", 1200, 0, 8.31, 7.66},       {"瑞嘉机械", "000089", 2500, 2500, 5.90, 5.93},
    {"恒创矿业", "000157", 200, 200, 20.10, 19.62},
};

void buildTradingGrid(View& root) {
  auto grid = gridOnPage(root, "持仓", false);
  // The grid type is chosen before the rows are loaded.
  grid->setNGridType(1);
  grid->setBGridLines(true);
  auto rows = std::make_shared<QMXGridDataRows>();
  for (const Holding& h : kHoldings) {
    // Profit on the whole holding, not only on the available part: (11.36 - 10.82) * 2000 shows as
    // "+1080.00", and (15.82 - 17.40) * 1500 as "-2370.00".
    const double profit = (h.price - h.cost) * h.shares;
    // The current price takes this colour as well, so here it tells whether the price is above or
    // below cost, not how it moved during the day.
    const Color c = riseFallColor(profit);
    // Seven cells in the order of the seven titles. The cost has three decimals and the price two.
    rows->push_back(std::make_shared<QMXGridDataRow>(QMXGridDataRow{
        cell(h.name, qmxThemeTextColorLabel()), cell(platform::format("%d", {h.shares}), qmxThemeTextColorLabel()),
        cell(platform::format("%d", {h.available}), qmxThemeTextColorLabel()),
        cell(platform::format("%.3f", {h.cost}), qmxThemeTextColorLabel()), cell(platform::format("%.2f", {h.price}), c),
        cell(platform::format("%+.2f", {profit}), c), cell(h.code, qmxThemeTextColorLabel())}));
  }
  grid->CreatePageData(rows, titles({"名称", "持仓", "可用", "成本价", "现价", "盈亏", "代码"}), 0);
  grid->setCurIndexRow(1);
}

}  // namespace

// Both entries show the same control and differ only by state. The lambdas drop the scene, which
// these builders do not need: the grid hangs in the view tree under the root.
void qmxDemoGallery::addGridEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"QMXUIReportGridView", "quote", [](View& root, Scene&) { buildQuoteGrid(root); }});
  entries.push_back(Entry{"QMXUIReportGridView", "trading", [](View& root, Scene&) { buildTradingGrid(root); }});
}
