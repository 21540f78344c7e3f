// Gallery entries of the bottom page bar and the self-drawn tab bar, each at the foot of a
// screen and drawn from the skin's tab-bar profile: the page bar as the profile gives it,
// with the news page's status number set by a web page, and with a page held under the
// finger; the tab bar with its five pages, one selected, and with a touched page's icon at
// the top of its bounce.

#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUITabBar.h"
#include "Vantel/bars/QMXUITabBarItem.h"
#include "Vantel/bars/QMXUIToolBarView.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/ui/Environment.h"

namespace {

using platform::Rect;
using platform::View;

// The news page's place in the demo's profiles.
constexpr size_t kNewsPage = 3;

// Both bars read the shared profile: load the one of the skin this picture is drawn in.
void loadProfile() {
  if (!g_pQMXTabBarProfile) g_pQMXTabBarProfile = std::make_shared<QMXTabBarProfile>();
  g_pQMXTabBarProfile->LoadTabBarItem();
}

// Both bars draw the logo at their head (the page bar on a tablet only) and start their
// pages at the profile's head margin whatever the logo covers: the host leaves the logo its
// room, as the demo application does.
void leaveLogoRoom() {
  const auto logo = imageQmxNamed("QMXLogo.png");
  if (logo && g_pQMXTabBarProfile->nMarginHead() == 0)
    g_pQMXTabBarProfile->setNMarginHead(static_cast<int>(logo->size().width) + 20);
}

std::shared_ptr<View> screen(View& root, const std::string& title, const std::string& line) {
  auto page = qmxDemoGalleryFormPage::page(root, title);
  const double w = page->bounds().width();
  qmxDemoGalleryLabel(*page, line, Rect(16, 64, w - 32, 24), 15, qmxThemeTextColorLabel());
  return page;
}

// The page held under the finger in the "held" picture: the quotes page.
constexpr int64_t kHeldPage = 1;

void buildPageBar(View& root, int status, bool held = false) {
  loadProfile();
  auto page = screen(root, "资讯",
                     held         ? std::string("按下行情页")
                     : status > 0 ? "资讯页有" + std::to_string(status) + "条新消息"
                                  : std::string("底部导航栏"));
  const bool pad = platform::Environment::current().isPad();
  if (pad) leaveLogoRoom();
  const double height = pad ? 56 : 49;
  auto bar = View::create<QMXUIToolBarView>();
  page->addSubview(bar);
  if (status > 0 && g_pQMXTabBarProfile->ayTabBarItem().size() > kNewsPage) {
    // As the status notification leaves it after a web page's command.
    g_pQMXTabBarProfile->ayTabBarItem()[kNewsPage]->setNStatus(status);
  }
  bar->setFrame(Rect(0, page->bounds().height() - height, page->bounds().width(), height));
  if (held) {
    // As a finger resting on the button leaves it: highlighted, not yet switched.
    if (auto button = bar->buttonAt(kHeldPage)) button->setHighlighted(true);
  }
}


class TabOwner : public platform::Object, public UITabBarDelegateEx {
 public:
  QMX_OBJECT(TabOwner, platform::Object)
  void tabBarItemClicked(const std::shared_ptr<platform::TabBarItem>& item) override { (void)item; }
};

void buildTabBar(View& root, qmxDemoGallery::Scene& scene, bool bouncing) {
  loadProfile();
  auto page = screen(root, "行情", bouncing ? "点击交易页" : "自绘标签栏");
  const double height = 49;
  leaveLogoRoom();
  // The bar spreads its slots by half the room left on each side of every slot: the host
  // gives the slots a width that fills the room beside the logo.
  const double w = page->bounds().width();
  const auto items = qmxDemoGallery::profileTabItems();
  const double room = w - g_pQMXTabBarProfile->nMarginHead() - g_pQMXTabBarProfile->nMarginTail();
  if (!items.empty()) g_pQMXTabBarProfile->setNFixedIconWidth(static_cast<int>(room / static_cast<double>(items.size())));
  auto bar = View::create<QMXUITabBar>(Rect(0, page->bounds().height() - height, page->bounds().width(), height));
  page->addSubview(bar);
  bar->SetItemList(items);
  bar->ChangeSelect(1);
  if (bouncing) {
    auto owner = std::make_shared<TabOwner>();
    scene.keep(owner);
    bar->setDelegate(owner);
    int64_t gap = 0;
    int64_t width = 0;
    const Rect first = bar->InitDrawRect(gap, width);
    const platform::Point inBar{first.minX() + 2.5 * static_cast<double>(width + gap) - static_cast<double>(gap) / 2, 20};
    platform::Touch touch;
    touch.windowLocation = bar->convertPointTo(inBar, nullptr);
    touch.view = bar;
    bar->touchesBegan({touch});
    // Six ticks into the bounce: the icon at its highest.
    for (int tick = 0; tick < 6; ++tick) bar->OnMoved();
    bar->EndMovieTimer();
  }
}

}  // namespace

void qmxDemoGallery::addPageBarEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"QMXUIToolBarView", "", [](View& root, Scene&) { buildPageBar(root, 0); }});
  entries.push_back(Entry{"QMXUIToolBarView", "status", [](View& root, Scene&) { buildPageBar(root, 2); }});
  entries.push_back(Entry{"QMXUIToolBarView", "held", [](View& root, Scene&) { buildPageBar(root, 0, true); }});
  entries.push_back(Entry{"QMXUITabBar", "", [](View& root, Scene& s) { buildTabBar(root, s, false); }});
  entries.push_back(Entry{"QMXUITabBar", "bounce", [](View& root, Scene& s) { buildTabBar(root, s, true); }});
}

std::vector<std::shared_ptr<platform::TabBarItem>> qmxDemoGallery::profileTabItems() {
  std::vector<std::shared_ptr<platform::TabBarItem>> items;
  for (const auto& page : g_pQMXTabBarProfile->ayTabBarItem()) {
    auto item = CreateTabBarItem(*page);
    item->setTitle(page->nsPageName());
    item->setUnselectedImage(page->ImgNormal());
    if (!item->selectedImage()) {
      const std::string& normal = page->nsImgNormal();
      item->setSelectedImage(imageQmxNamed(normal.substr(0, normal.find('.')) + "_sel.png"));
    }
    items.push_back(std::move(item));
  }
  return items;
}
