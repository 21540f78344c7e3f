// Gallery entries of the notices: a status-bar banner (at the top, and at the bottom with
// its close button), a toast and a help overlay, each over a quote screen of the skin in
// force. Banner and overlay are instances of their own, so no picture leaves the shared
// ones changed for the next.

#include <string>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxMessageLabel.h"
#include "Vantel/foundation/qmxStatusBar.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/foundation/qmxUIHelperImageView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::TextAlignment;
using platform::View;

struct Row {
  const char* name;
  const char* code;
  double price;
  double changePercent;
};

const Row kRows[] = {
    {"演示科技", "800001", 12.34, 4.76}, {"示例银行", "600001", 8.21, -1.20}, {"样本能源", "000002", 23.05, 0.87},
    {"测试医药", "300003", 45.60, -2.31}, {"模拟地产", "600004", 5.67, 0.18},  {"虚拟通信", "000005", 17.89, -0.56},
};


// The screen the notices lie over: a title bar and quote rows in the theme colours.
void buildScreen(View& root) {
  const double w = root.bounds().size.width;
  const double h = root.bounds().size.height;
  auto title = View::create(Rect(0, 0, w, 44));
  title->setBackgroundColor(qmxThemeBackgroundColorTitle());
  root.addSubview(title);
  qmxDemoGalleryLabel(*title, "自选股", title->bounds(), 18, Color::whiteColor(), TextAlignment::Center, true);
  const double rowH = 52;
  int i = 0;
  for (double y = 44; y + rowH <= h; y += rowH, ++i) {
    const Row& r = kRows[static_cast<size_t>(i) % std::size(kRows)];
    auto row = View::create(Rect(0, y, w, rowH));
    row->setBackgroundColor(i % 2 == 0 ? qmxThemeHQReportCellColor() : qmxThemeHQReportCellColorEx());
    root.addSubview(row);
    qmxDemoGalleryLabel(*row, r.name, Rect(14, 7, 140, 22), 17, qmxThemeTextColorNormal());
    qmxDemoGalleryLabel(*row, r.code, Rect(14, 30, 140, 16), 12, qmxThemeHQFixTextColor());
    const Color trend = r.changePercent > 0 ? qmxThemeHQUpColor() : qmxThemeHQDownColor();
    qmxDemoGalleryLabel(*row, platform::format("%.2f", r.price), Rect(w - 214, 0, 100, rowH), 18, trend, TextAlignment::Right);
    qmxDemoGalleryLabel(*row, platform::format("%+.2f%%", r.changePercent), Rect(w - 104, 0, 90, rowH), 16, trend,
             TextAlignment::Right);
  }
}

std::shared_ptr<qmxStatusBar> banner(qmxDemoGallery::Scene& scene, int32_t position) {
  auto bar = View::create<qmxStatusBar>(platform::Environment::current().screenBounds());
  bar->setNPosition(position);
  scene.keep(bar);
  return bar;
}

void buildTopBanner(View& root, qmxDemoGallery::Scene& scene) {
  buildScreen(root);
  banner(scene, 0)->showWithStatus("行情连接已恢复，数据实时刷新中", Color::rgba(0.72, 0.27, 0.06),
                                   Color::whiteColor());
}

void buildBottomBanner(View& root, qmxDemoGallery::Scene& scene) {
  buildScreen(root);
  banner(scene, 1)->showWithStatus("您的委托 600001 示例银行 买入 1000 股已成交", Color::rgba(0.1, 0.35, 0.7, 0.95),
                                   Color::whiteColor());
}

void buildToast(View& root, qmxDemoGallery::Scene& scene) {
  buildScreen(root);
  scene.keep(qmxAfxMessageLabel("委托已提交，请留意成交回报"));
}

void buildHelpOverlay(View& root, qmxDemoGallery::Scene& scene) {
  buildScreen(root);
  auto help = View::create<qmxUIHelperImageView>(platform::Environment::current().screenBounds());
  help->qmxShowHelperViewNow("qmxDemoHelpQuote.png", "qmxDemoQuoteScreen");
  scene.keep(help);
}

}  // namespace

void qmxDemoGallery::addNoticeEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxStatusBar", "", buildTopBanner});
  entries.push_back(Entry{"qmxStatusBar", "bottom", buildBottomBanner});
  entries.push_back(Entry{"qmxMessageLabel", "", buildToast});
  entries.push_back(Entry{"qmxUIHelperImageView", "", buildHelpOverlay});
}
