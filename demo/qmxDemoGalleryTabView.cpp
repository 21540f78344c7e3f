// Gallery entries of the closable tab view (a trading screen with three open forms, the
// middle one active) and of the progress overlay (waiting with a two-line message over a
// quote screen).

#include <memory>
#include <string>
#include <vector>

#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/widgets/qmxTabView.h"
#include "Vantel/widgets/qmxUIProgressView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/core/Text.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::TextAlignment;
using platform::View;

// One hosted form: a caption and a few rows of label and value.
std::shared_ptr<View> tradeForm(const std::string& caption, const std::vector<std::pair<std::string, std::string>>& rows) {
  auto form = View::create(Rect(0, 0, 320, 400));
  form->setBackgroundColor(qmxThemeBackgroundColor());
  form->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  qmxDemoGalleryLabel(*form, caption, Rect(16, 14, 280, 24), 17, qmxThemeTextColorNormal(), TextAlignment::Left, true);
  double y = 50;
  for (const auto& [name, value] : rows) {
    qmxDemoGalleryLabel(*form, name, Rect(16, y, 110, 36), 15, qmxThemeTextColorNormal());
    qmxDemoGalleryLabel(*form, value, Rect(120, y, 180, 36), 15, qmxThemeTextColorNormal(), TextAlignment::Left, true);
    auto line = View::create(Rect(16, y + 36, 288, 1));
    line->setBackgroundColor(qmxThemeBorderColor());
    line->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    form->addSubview(line);
    y += 40;
  }
  return form;
}

void buildTabs(View& root, qmxDemoGallery::Scene& scene) {
  auto screen = qmxDemoGalleryFormPage::page(root, "委托交易");
  const Rect b = screen->bounds();
  auto tabs = View::create<qmxTabView>(Rect(0, 44, b.width(), b.height() - 44));
  screen->addSubview(tabs);
  tabs->AddViewToTab(tradeForm("买入 600001 示例银行", {{"委托价格", "8.21"}, {"委托数量", "1000"}, {"可用资金", "52,380.00"}}),
                     "买入");
  tabs->AddViewToTab(tradeForm("卖出 000002 样本能源", {{"委托价格", "23.05"}, {"委托数量", "500"}, {"可卖数量", "1,200"}}),
                     "卖出");
  tabs->AddViewToTab(tradeForm("当日委托", {{"600001", "买入 1000 已成交"}, {"000002", "卖出 500 已报"}}), "委托查询");
  tabs->setActiveBarIndex(1);
  tabs->setActiveViewIndex(1);
  scene.keep(tabs);
}

void buildProgress(View& root, qmxDemoGallery::Scene& scene) {
  auto screen = qmxDemoGalleryFormPage::page(root, "行情");
  qmxDemoGalleryLabel(*screen, "沪深A股 · 涨幅榜", Rect(16, 60, 300, 24), 16, qmxThemeTextColorNormal());
  // Built on the key window as a show would, without the shared instance, so no overlay
  // outlives the picture.
  auto key = platform::Window::keyWindow();
  if (!key) return;
  auto overlay = View::create<qmxUIProgressView>(key->bounds());
  key->addSubview(overlay);
  // Long enough to wrap onto the label's second line on a phone and on a tablet.
  overlay->setNsShowMsg(key->bounds().width() > 500
                            ? "正在连接行情服务器并同步自选股、持仓、委托与成交记录，首次登录或网络较慢时需要较长时间，请耐心等候，完成后将自动进入行情首页..."
                            : "正在连接行情服务器，首次登录需要较长时间，请稍候...");
  // Held still at its first spoke, so every picture of it is the same.
  overlay->pIndicator()->setHidesWhenStopped(false);
  overlay->pIndicator()->stopAnimating();
  overlay->setAlpha(1);
  overlay->setNeedsLayout();
  overlay->layoutIfNeeded();
  scene.keep(overlay);
}

}  // namespace

void qmxDemoGallery::addTabViewEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxTabView", "", buildTabs});
  entries.push_back(Entry{"qmxUIProgressView", "", buildProgress});
}
