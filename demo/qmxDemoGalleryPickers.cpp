// Gallery entries of the pickers: the date picker panel with its buttons over a query
// screen, and the picker combo with its popup open, presented by the host's own screen.

#include <algorithm>
#include <any>
#include <memory>
#include <string>

#include "Kestrum/base/qmxUINavigationController.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/QMXCMyComboxView.h"
#include "Vantel/forms/qmxUIDatePicker.h"
#include "Vantel/forms/qmxUIDatePickerZone.h"
#include "Vantel/forms/qmxUILabel.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/core/DateFormat.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace {

using platform::Rect;
using platform::View;

using qmxDemoGalleryFormPage::page;
using qmxDemoGalleryFormPage::row;

// The demo host's screen class, which the picker combo finds by name: it presents a
// popup over a dimmed screen at the rectangle it is asked for, kept inside the screen, and
// keeps the popup while it is shown.
class QMXUIBaseViewController : public platform::ViewController {
 public:
  QMX_OBJECT(QMXUIBaseViewController, platform::ViewController)

  void present(const std::shared_ptr<platform::ViewController>& popup, Rect at) {
    presented_ = popup;
    const Rect screen = view()->bounds();
    auto dim = View::create(screen);
    dim->setBackgroundColor(platform::Color::white(0, 0.4));
    view()->addSubview(dim);
    at.origin.x = std::max(0.0, std::min(at.origin.x, screen.width() - at.width()));
    at.origin.y = std::max(0.0, std::min(at.origin.y, screen.height() - at.height()));
    popup->view()->setFrame(at);
    view()->addSubview(popup->view());
  }

 private:
  std::shared_ptr<platform::ViewController> presented_;
};

void registerHostPresenter() {
  static const bool once = [] {
    platform::MethodRegistry::shared().addMethod(
        QMXUIBaseViewController::staticClassName(), std::string(QMXCMyComboxView::kPresentSelector),
        [](platform::Object& self, const std::any& popup, const std::any& rect) -> std::any {
          auto controller = std::dynamic_pointer_cast<platform::ViewController>(platform::anyObject(popup));
          const Rect* at = std::any_cast<Rect>(&rect);
          if (controller && at) static_cast<QMXUIBaseViewController&>(self).present(controller, *at);
          return {};
        });
    return true;
  }();
  (void)once;
}

// A value beside its caption on a form row.
void value(View& r, double width, const std::string& text) {
  r.addSubview(qmxUILabel::initWithProperty("text=" + text + "|rect=105,,160,", width, 44));
}

void buildDatePicker(View& root) {
  auto screen = page(root, "历史成交查询");
  const double w = screen->bounds().width();
  value(*row(*screen, 50, "起始日期"), w, "20150601");
  value(*row(*screen, 94, "终止日期"), w, "20150615");
  auto panel = qmxUIDatePicker::init();
  screen->addSubview(panel);
  const double h = 260;
  panel->setFrame(Rect(0, screen->bounds().height() - h, w, h));
  panel->setShowBtn(true);
  // A day long past, so the picture does not move with the calendar.
  panel->setCurDate(platform::DateFormat("yyyyMMdd", qmxDatePickerTimeZone()).parse("20150615"));
}

void buildCombox(View& root, qmxDemoGallery::Scene& scene) {
  registerHostPresenter();
  auto host = platform::ViewController::create<QMXUIBaseViewController>();
  auto screen = page(root, "银证转账");
  host->setView(screen);
  const double w = screen->bounds().width();
  value(*row(*screen, 50, "股东账号"), w, "A123456789");
  value(*row(*screen, 94, "转账金额"), w, "5000.00");
  auto navigation = platform::NavigationController::withRoot(host);
  g_navigationController = navigation;
  scene.keep(navigation);
  scene.keep(host);

  // Opened from the shareholder row: below it on a tablet, along the bottom on a phone.
  const double pw = QMXCMyComboxViewPopup::kWidth;
  const double ph = QMXCMyComboxViewPopup::kHeight;
  const bool wide = w > 2 * pw;
  const Rect from = wide ? Rect(105, 94, 160, 44) : Rect((w - pw) / 2, screen->bounds().height() - ph - 8, 0, 0);
  auto combo = QMXCMyComboxView::initWithFrame(screen->bounds(), from);
  screen->insertSubview(combo, 0);
  combo->SetCombox(1, {"沪A A123456789", "深A 0123456789", "沪B C987654321", "信用 E555666777"}, 1);
  scene.keep(combo);
  g_navigationController.reset();
}

}  // namespace

void qmxDemoGallery::addPickerEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxUIDatePicker", "", [](View& root, Scene&) { buildDatePicker(root); }});
  entries.push_back(Entry{"QMXCMyComboxView", "open", [](View& root, Scene& s) { buildCombox(root, s); }});
}
