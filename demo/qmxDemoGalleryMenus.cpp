// Gallery entries of the menus: the menu list view of the demo's menu list file, with its
// sections closed, and with the quotes section and its first market open down to the
// chosen entry (marked on a tablet).

#include <memory>
#include <string>

#include "Vantel/qmxtablelist/qmxUITableListView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/ui/View.h"

namespace {

using platform::Rect;
using platform::View;

constexpr const char* kMenuFile = "qmxDemoMenu";
constexpr const char* kMenuList = "main";
// The entry the open menu shows as chosen: 上证A股 in the quotes section.
constexpr int64_t kChosenMsgType = 1111;

void buildMenu(View& root, bool open) {
  auto screen = qmxDemoGalleryFormPage::page(root, "功能菜单");
  const Rect b = screen->bounds();
  auto menu = qmxUITableListView::initWithFrame(Rect(0, 44, b.width(), b.height() - 44));
  menu->setPlistfile(kMenuFile, kMenuList);
  if (open) {
    // A tablet opens the way to the chosen entry by itself; a phone keeps its sections as
    // the screen leaves them, so the quotes section and its first market are opened here.
    menu->SetMsgType(kChosenMsgType);
    const auto& quotes = menu->aylist().front();
    quotes->setCellExpand(true);
    quotes->cellayChild().front()->setCellExpand(true);
    menu->reloadData();
  }
  screen->addSubview(menu);
}

}  // namespace

void qmxDemoGallery::addMenuEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxUITableListView", "closed", [](View& root, Scene&) { buildMenu(root, false); }});
  entries.push_back(Entry{"qmxUITableListView", "open", [](View& root, Scene&) { buildMenu(root, true); }});
}
