// Gallery entries of the more panel and the function-icon grid: a trading screen whose
// page bar opened the more panel as an icon grid above it; the panel as a list with a
// title strip, dropped from the top right; and the grid on its own, 3 x 3, paged with its
// dots, and with one function hidden by the trade rights.

#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/qmxToolbarMoreView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/widgets/qmxUINineGridView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/core/NotificationCenter.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::TextAlignment;
using platform::View;

constexpr double kPageBarHeight = 49;

// The trading functions of the demo, as cell strings.
std::vector<std::string> functions(size_t count) {
  static const char* const all[] = {
      "qmxfunc_buy.png|买入|1201",        "qmxfunc_sell.png|卖出|1202",     "qmxfunc_cancel.png|撤单|1203",
      "qmxfunc_query.png|查询|1204",      "qmxfunc_position.png|持仓|1301", "qmxfunc_transfer.png|银证转账|1302",
      "qmxfunc_ipo.png|新股申购|1303",    "qmxfunc_margin.png|融资融券|1304", "qmxfunc_fund.png|基金理财|1305",
      "qmxfunc_news.png|资讯|1306",       "qmxfunc_account.png|开户|1307",  "qmxfunc_more.png|更多|1308",
      "qmxfunc_query.png|历史成交|1309",  "qmxfunc_transfer.png|资金调拨|1310",
  };
  std::vector<std::string> out;
  for (size_t i = 0; i < count && i < std::size(all); ++i) out.push_back(all[i]);
  return out;
}

bool blackSkin() { return g_nSkinType.load() < 1; }
Color textColour() { return blackSkin() ? Color::whiteColor() : colorWithRGBULong(0x222222); }

// What the trading screen shows under its title: an account line and a few holdings.
void accountLines(View& screen, double top) {
  const double w = screen.bounds().width();
  qmxDemoGalleryLabel(screen, "资金账户 1088 2466", Rect(12, top, w - 24, 24), 15, textColour(), TextAlignment::Left,
                      true);
  const char* lines[][2] = {{"总资产", "128,406.52"}, {"可用资金", "36,210.08"}, {"股票市值", "92,196.44"}};
  for (int i = 0; i < 3; ++i) {
    const double y = top + 32 + i * 30;
    qmxDemoGalleryLabel(screen, lines[i][0], Rect(12, y, 120, 24), 14, textColour());
    qmxDemoGalleryLabel(screen, lines[i][1], Rect(w - 172, y, 160, 24), 14, textColour(), TextAlignment::Right);
  }
}

// A plain stand-in for the bottom page bar, its more page chosen; the bar is dark in both
// skins.
void pageBar(View& screen) {
  const double w = screen.bounds().width();
  const double h = screen.bounds().height();
  auto bar = View::create(Rect(0, h - kPageBarHeight, w, kPageBarHeight));
  bar->setBackgroundColor(qmxThemeBackgroundColorToolBar());
  screen.addSubview(bar);
  const char* pages[] = {"行情", "自选", "交易", "资讯", "更多"};
  const double slot = w / 5;
  for (int i = 0; i < 5; ++i) {
    const bool chosen = i == 4;
    if (chosen) {
      auto mark = View::create(Rect(slot * i, 0, slot, kPageBarHeight));
      mark->setBackgroundColor(Color::white(1, 0.12));
      bar->addSubview(mark);
    }
    qmxDemoGalleryLabel(*bar, pages[i], Rect(slot * i, 0, slot, kPageBarHeight), 13,
                        chosen ? colorWithRGBULong(0x3CA0F0) : Color::white(0.85),
                        TextAlignment::Center, chosen);
  }
}

// The panel as the page bar's host opens it: over the screen above the bar, anchored to
// the bar, 3 functions a row on a phone and 5 on a tablet.
void buildGridPanel(View& root) {
  auto screen = qmxDemoGalleryFormPage::page(root, "交易");
  accountLines(*screen, 56);
  pageBar(*screen);
  const double w = screen->bounds().width();
  const bool pad = w > 500;
  auto panel = qmxToolbarMoreView::initWithShowType(0);
  panel->SetAyGridCell(functions(pad ? 10 : 9));
  panel->setNPosition(qmxToolbarMoreView::kPositionBottom);
  if (pad) panel->setNColCount(5);
  panel->setFCellHeight(pad ? 90 : 80);
  panel->setBgColor(blackSkin() ? colorWithRGBULong(0xE6E6E6) : colorWithRGBULong(0xECECEC));
  screen->addSubview(panel);
  panel->setFrame(Rect(0, 44, w, screen->bounds().height() - 44 - kPageBarHeight));
}

// The panel as a list under a title strip, dropped from the top right of the screen.
void buildListPanel(View& root) {
  auto screen = qmxDemoGalleryFormPage::page(root, "自选股");
  accountLines(*screen, 56);
  pageBar(*screen);
  const double w = screen->bounds().width();
  const bool pad = w > 500;
  auto panel = qmxToolbarMoreView::initWithShowType(1);
  panel->SetAyGridCell({"|添加自选|2101", "|编辑自选|2102", "|同步云端|2103", "|按涨幅排序|2104", "|导出列表|2105",
                        "|清空自选|2106"});
  panel->setNPosition(qmxToolbarMoreView::kPositionTop | qmxToolbarMoreView::kPositionRight);
  panel->setFMenuWidth(pad ? 220 : 150);
  panel->setFCellHeight(44);
  panel->setNsTitle(std::string("更多操作"));
  panel->setNFontSize(pad ? 17 : 15);
  if (blackSkin()) {
    panel->setBgColor(colorWithRGBULong(0x303030));
  } else {
    panel->setBgColor(colorWithRGBULong(0xFFFFFF));
    panel->setClText(colorWithRGBULong(0x333333));
    panel->setClSeporater(colorWithRGBULong(0xDDDDDD));
  }
  panel->setFBorderWidth(1);
  panel->setClBorderColor(qmxThemeBorderColorGrid());
  screen->addSubview(panel);
  panel->setFrame(Rect(0, 0, w, screen->bounds().height() - kPageBarHeight));
}

enum class GridState { Plain, Paged, TradeRights };

void buildGrid(View& root, GridState state) {
  auto screen = qmxDemoGalleryFormPage::page(root, "交易");
  const double w = screen->bounds().width();
  const bool pad = w > 500;
  const double height = pad ? 300 : 270;
  auto grid = View::create<qmxUINineGridView>();
  grid->setRowCount(3);
  std::vector<std::string> cells = functions(9);
  if (state == GridState::Paged) {
    grid->setColCount(6);
    grid->setNFixCol(3);
    cells = functions(14);
  } else {
    grid->setColCount(3);
  }
  // The trade rights of the account: no margin trading. They are the process's, so the
  // earlier state comes back once this grid has taken them.
  const std::shared_ptr<platform::Array> saved =
      g_ayTradeRights ? std::make_shared<platform::Array>(*g_ayTradeRights) : nullptr;
  if (state == GridState::TradeRights) {
    platform::NotificationCenter::defaultCenter().post(qmxUINineGridView::kCheckTradeGrid, nullptr,
                                                       platform::Dictionary{{"FunctionID", 1304}, {"Show", 0}});
  }
  grid->setClText(textColour());
  grid->setAyCellDataAll(cells);
  grid->setAyCellData(cells);
  g_ayTradeRights = saved;
  grid->setFrame(Rect(0, 44, w, height));
  // Dots that read on the skin's background.
  if (auto dots = grid->pageControl()) {
    dots->setPageIndicatorTintColor(blackSkin() ? Color::white(1, 0.3) : Color::white(0.5, 0.5));
    dots->setCurrentPageIndicatorTintColor(blackSkin() ? Color::white(1, 0.9) : Color::white(0, 0.6));
  }
  screen->addSubview(grid);
  const double below = 44 + height + 12;
  qmxDemoGalleryLabel(*screen, state == GridState::TradeRights ? "本账户未开通融资融券" : "常用功能", Rect(12, below, w - 24, 22),
                      14, textColour());
}

}  // namespace

void qmxDemoGallery::addMorePanelEntries(std::vector<Entry>& entries) {
  entries.push_back({"qmxToolbarMoreView", "grid", [](View& root, Scene&) { buildGridPanel(root); }});
  entries.push_back({"qmxToolbarMoreView", "list", [](View& root, Scene&) { buildListPanel(root); }});
  entries.push_back({"qmxUINineGridView", "3x3", [](View& root, Scene&) { buildGrid(root, GridState::Plain); }});
  entries.push_back({"qmxUINineGridView", "paged", [](View& root, Scene&) { buildGrid(root, GridState::Paged); }});
  entries.push_back(
      {"qmxUINineGridView", "traderights", [](View& root, Scene&) { buildGrid(root, GridState::TradeRights); }});
}
