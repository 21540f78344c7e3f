// Gallery entries of the title bars by type, the tablet title bar and the configured title bar.
// Each picture is a screen headed by one or more bars, each bar in the form its type
// takes on the device: the phone reads the type bits one way, the tablet another.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Vantel/bars/QMXUIBaseTitleView.h"
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/core/Object.h"
#include "platform/ui/Environment.h"

namespace {

using platform::Rect;
using platform::View;
using Bar = QMXUIBaseTitleViewOld;

struct BarSpec {
  int phoneType;
  int padType;
  std::function<void(Bar&)> setup;  // title, stock, switches: before the bar gets its frame
  std::function<void(Bar&)> after = {};  // what needs the laid-out bar (the title image)
};

constexpr double kBarHeight = 64;

// The bars one under another over a screen of the theme's section colour, with the
// screen's owner kept for the picture so the bars' actions are bound as on a device.
void buildBars(View& root, qmxDemoGallery::Scene& scene, const std::vector<BarSpec>& bars,
               const std::function<std::shared_ptr<Bar>(int type)>& make = {}, double top = 0) {
  const bool pad = platform::Environment::current().isPad();
  const double w = root.bounds().width();
  root.setBackgroundColor(qmxThemeBackgroundColorSection());
  auto owner = View::create<QMXUIBaseView>(root.bounds());
  scene.keep(owner);
  double y = top;
  for (const BarSpec& spec : bars) {
    const int type = pad ? spec.padType : spec.phoneType;
    auto bar = make ? make(type) : Bar::initWithFrame(Rect(), type);
    bar->setPDelegate(owner);
    if (spec.setup) spec.setup(*bar);
    root.addSubview(bar);
    bar->setFrame(Rect(0, y, w, kBarHeight));
    if (spec.after) spec.after(*bar);
    y += kBarHeight + 12;
  }
}

void stock(Bar& bar, const char* code, const char* name, int64_t type, int64_t status) {
  bar.setCurrentStockInfo(code, std::string(name));
  bar.setStockDetailInfo(type, status);
}

qmxDemoGallery::Entry entry(const std::string& className, const std::string& state, std::vector<BarSpec> bars) {
  return {className, state, [bars](View& root, qmxDemoGallery::Scene& scene) { buildBars(root, scene, bars); }};
}

}  // namespace

void qmxDemoGallery::addTitleBarEntries(std::vector<Entry>& entries) {
  const auto title = [](const char* text) { return [text](Bar& b) { b.setTitle(text); }; };
  entries.push_back(entry("QMXUIBaseTitleViewOld", "back-search", {{0x0101, 0x1101, title("行情")}}));
  entries.push_back(entry("QMXUIBaseTitleViewOld", "stock",
                          {{0x2111, 0x12111,
                            [](Bar& b) {
                              b.setNLeftViewWidth(240);
                              b.setTitle("港股");
                              stock(b, "08812", "HK.港远通信", 110, 0x11);
                            }},
                           {0x2011, 0x2011, [](Bar& b) { stock(b, "000002", "SH.海邦化工", 0x1101, 0x100); }},
                           {0x2001, 0x2001, [](Bar& b) { stock(b, "08806", "远恒控股", 0x2001, 0x10); }}}));
  entries.push_back(entry("QMXUIBaseTitleViewOld", "two-line",
                          {{0x0101, 0x1001, [](Bar& b) {
                              b.setTitle(platform::Environment::current().isPad() ? "沪深A股 涨幅排行"
                                                                                  : "沪深A股\\r\\n涨幅排行");
                            }}}));
  entries.push_back(entry("QMXUIBaseTitleViewOld", "edit-market-settings",
                          {{0x0144, 0x1004, title("自选股")}, {0x0408, 0x1001, title("市场")}}));
  entries.push_back({"QMXUIBaseTitleViewOld", "logo-badge", [=](View& root, qmxDemoGallery::Scene& scene) {
                       // The logo with a badge while the application's icon shows a number.
                       qmxMoblieStockComm::setApplicationIconBadgeNumber(3);
                       buildBars(root, scene, {{0x0502, 0x1102, title("首页")}});
                       qmxMoblieStockComm::setApplicationIconBadgeNumber(0);
                       buildBars(root, scene, {{0x0102, 0x1002, title("首页")}}, {}, kBarHeight + 12);
                     }});
  entries.push_back(entry("QMXUIBaseTitleViewOld", "account-close",
                          {{0x0301, 0x1001, title("账户")},
                           // The phone keeps no room for the close button: it heads screens without a
                           // right button; the tablet moves its search bar aside.
                           {0x0001, 0x1101, [](Bar& b) {
                              b.setBHasCloseBtn(true);
                              b.setTitle("公告");
                            }}}));
  entries.push_back({"QMXUIBaseTitleViewOld", "image-title", [=](View& root, qmxDemoGallery::Scene& scene) {
                       // The title image heads the home screen; the screen's own text is below it.
                       buildBars(root, scene, {{0x4100, 0x1000, title("首页"), title("首页")}});
                       qmxDemoGalleryLabel(root, "今日市场概览", Rect(16, kBarHeight + 16, root.bounds().width() - 32, 24), 16,
                                           qmxThemeTextColorLabel());
                     }});
  // Without a layout string the configured bar is the bar by type bits.
  const auto configured = [](int type) -> std::shared_ptr<Bar> { return QMXUIBaseTitleView::initWithFrame(Rect(), type); };
  entries.push_back({"QMXUIBaseTitleView", "plain", [=](View& root, qmxDemoGallery::Scene& scene) {
                       buildBars(root, scene, {{0x0101, 0x1101, title("资讯")}}, configured);
                     }});
  entries.push_back({"QMXUIBaseTitleView", "stock", [=](View& root, qmxDemoGallery::Scene& scene) {
                       buildBars(root, scene,
                                 {{0x2111, 0x2111, [](Bar& b) { stock(b, "08812", "港远通信", 110, 0x11); }}},
                                 configured);
                     }});
}
