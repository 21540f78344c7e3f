// Gallery entries of the toolbar items, trade button rows and the trade tool bar, each on
// the kind of screen that carries it: a quote screen with its toolbar, and order forms with
// their rows of command buttons.

#include <memory>
#include <string>
#include <vector>

#include "Vantel/bars/QMXUIBaseTitleView.h"
#include "Vantel/bars/qmxUIBarButtonItem.h"
#include "Vantel/bars/qmxUITradeToolBarView.h"
#include "Vantel/foundation/qmxBaseViewUIView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/qmxUILabel.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/core/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toolbar.h"

namespace {

using platform::Rect;
using platform::View;
using qmxDemoGalleryFormPage::page;
using qmxDemoGalleryFormPage::row;

// The order form's rows, with their values on the right.
void orderRows(View& screen, double top) {
  const double w = screen.bounds().width();
  const std::pair<const char*, const char*> rows[] = {
      {"证券代码", "000010 华宁环保"}, {"委托价格", "35.62"}, {"可买数量", "2800"}, {"委托数量", "1000"}};
  double y = top;
  for (const auto& [caption, value] : rows) {
    auto r = row(screen, y, caption);
    r->addSubview(qmxUILabel::initWithProperty(std::string("text=") + value + "|rect=105,," + std::to_string(static_cast<int>(w) - 115) + ",", w, 44));
    y += 44;
  }
}

void buildToolbar(View& root) {
  auto screen = page(root, "行情");
  orderRows(*screen, 44);
  const Rect area = screen->bounds();
  auto bar = View::create<platform::Toolbar>(Rect(0, area.height() - 44, area.width(), 44));
  bar->setBarStyle(platform::BarStyle::Black);
  // The slots' titles are white in every skin, so the bar takes the title band's dark colour.
  bar->setBackgroundColor(qmxThemeBackgroundColorTitle());
  screen->addSubview(bar);
  qmxUIBarButtonItem::GetToolBarItemByArray({"行情|3201", "自选|3202", "交易|3203", "资讯|3204", "更多|3205"},
                                            nullptr, bar.get());
  // The chosen slot shows its pressed background.
  if (bar->items().size() > 2)
    if (auto button = std::dynamic_pointer_cast<platform::Button>(bar->items()[2]->customView()))
      button->setHighlighted(true);
}

std::shared_ptr<qmxBaseViewUIView> tradeScreen(View& root, const std::string& title) {
  auto screen = page(root, title);
  const Rect area = screen->bounds();
  auto content = View::create<qmxBaseViewUIView>(Rect(0, 44, area.width(), area.height() - 44));
  screen->addSubview(content);
  orderRows(*content, 0);
  return content;
}

void buildTradeRow(View& root) {
  auto content = tradeScreen(root, "委托买入");
  qmxUIBarButtonItem::getTradeBottomItemByArray(
      std::vector<std::string>{"首页|3200", "买入|6001", "卖出|6002||qmxDemoRowIcon.png", "撤单|6003", "查询|6004||qmxDemoRowIcon.png"},
      nullptr, "OnToolbarMenuClick:", content.get(), 49);
}

void buildStrip(View& root) {
  auto content = tradeScreen(root, "融资融券");
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"融资买入|6101", "融券卖出|6102", "还款|6103"},
                                                nullptr, "OnToolbarMenuClick:", content.get());
}

void buildTradeToolBar(View& root, int64_t pageType, const std::string& title) {
  auto screen = page(root, title);
  orderRows(*screen, 44);
  auto bar = View::create<qmxUITradeToolBarView>(Rect(0, 44 + 4 * 44 + 8, screen->bounds().width(), 36));
  screen->addSubview(bar);
  bar->SetBtnArrayByPageType(pageType);
}

// A quote screen headed by the configured bar; on a tablet the bar is its base class.
void buildConfiguredTitle(View& root, const std::string& layout, bool stock) {
  auto screen = View::create(root.bounds());
  screen->setBackgroundColor(qmxThemeBackgroundColor());
  root.addSubview(screen);
  auto bar = View::create<QMXUIBaseTitleView>();
  bar->setBackgroundColor(qmxThemeBackgroundColorTitle());
  bar->setNsType(layout);
  bar->setFrame(Rect(0, 0, screen->bounds().width(), 44));
  screen->addSubview(bar);
  // A stock screen shows the stock instead of a title.
  if (stock)
    bar->setCurrentStockInfo("000010", "SH.华宁环保");
  else
    bar->setTitle("自选股");
  orderRows(*screen, 44);
}

}  // namespace

void qmxDemoGallery::addCommandRowEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxUIBarButtonItem", "toolbar", [](View& root, Scene&) { buildToolbar(root); }});
  entries.push_back(Entry{"qmxUIBarButtonItem", "traderow", [](View& root, Scene&) { buildTradeRow(root); }});
  entries.push_back(Entry{"qmxUIBarButtonItem", "strip", [](View& root, Scene&) { buildStrip(root); }});
  entries.push_back(Entry{"qmxUITradeToolBarView", "order",
                          [](View& root, Scene&) { buildTradeToolBar(root, 3803, "委托买入"); }});
  entries.push_back(Entry{"qmxUITradeToolBarView", "cancel",
                          [](View& root, Scene&) { buildTradeToolBar(root, 3805, "撤单"); }});
  entries.push_back(Entry{"QMXUIBaseTitleView", "layout",
                          [](View& root, Scene&) { buildConfiguredTitle(root, "10|09|00|09|00", false); }});
  entries.push_back(Entry{"QMXUIBaseTitleView", "layout-stock",
                          [](View& root, Scene&) { buildConfiguredTitle(root, "10|01|1|02|00", true); }});
}
