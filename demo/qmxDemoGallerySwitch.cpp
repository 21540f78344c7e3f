// Gallery entries of the toggle switch, slide switch, two-label segment and switch title bar.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Vantel/bars/qmxUINewTitleView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/widgets/DralCustomSwitch.h"
#include "Vantel/widgets/QMXToggleSwitch.h"
#include "Vantel/widgets/qmxUISegment.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::View;
using qmxDemoGalleryFormPage::page;
using qmxDemoGalleryFormPage::row;

// Shows three switches in the given state and a fourth, disabled one in the opposite state, so
// either picture has both an on and an off switch in it.
void buildToggleSwitches(View& root, bool on) {
  auto screen = page(root, "推送设置");
  const double w = screen->bounds().width();
  const char* captions[] = {"行情提醒", "成交回报", "资讯推送"};
  for (int i = 0; i < 3; ++i) {
    auto r = row(*screen, 50 + 44 * i, captions[i]);
    // The frame has no width or height of its own, so the left edge is worked out from the
    // platform's fixed switch width, which leaves 10 points to the right of the switch.
    auto toggle = View::create<QMXToggleSwitch>(Rect(w - 10 - platform::Switch::kWidth, 6, 0, 0));
    // The last row in the house blue, the others in the platform's green.
    if (i == 2) toggle->setOnTintColor(Color(56 / 255.0, 117 / 255.0, 197 / 255.0));
    toggle->setOn(on);
    r->addSubview(toggle);
  }
  // The fourth row carries on the 44-point pitch: 50, 94 and 138 are taken by the loop, so this
  // one is at 182.
  auto locked = row(*screen, 50 + 44 * 3, "夜间免打扰");
  auto disabled = View::create<QMXToggleSwitch>(Rect(w - 10 - platform::Switch::kWidth, 6, 0, 0));
  // With on true this switch is off, and the other way round.
  disabled->setOn(!on);
  disabled->setEnabled(false);
  // The dimming is set here explicitly, in addition to disabling the switch.
  disabled->setAlpha(0.5);
  locked->addSubview(disabled);
}

// Shows three slide switches in one state, the first without words of its own and the others with
// a pair each.
void buildSlideSwitches(View& root, bool on) {
  auto screen = page(root, "交易设置");
  const double w = screen->bounds().width();
  const char* captions[] = {"默认价格", "委托确认", "成交提示"};
  const char* words[][2] = {{"", ""}, {"开", "关"}, {"买", "卖"}};
  for (int i = 0; i < 3; ++i) {
    auto r = row(*screen, 50 + 44 * i, captions[i]);
    // At w - 130 and 120 wide, the switch ends 10 points from the right edge, as the toggles do; 7
    // above and 30 high centres it in the 44-point row.
    auto slide = View::create<DralCustomSwitch>(Rect(w - 130, 7, 120, 30));
    // Row 0 skips both text setters, so it shows the switch as it comes. The first pair in words
    // is never read and only keeps the indices in step with the captions.
    if (i > 0) {
      slide->setOnText(words[i][0]);
      slide->setOffText(words[i][1]);
    }
    // The state is set after the words and before the switch joins its row.
    slide->setOn(on, false);
    r->addSubview(slide);
  }
}

// The segment as the title bar shows it: on the title colour, in the bar's colours.
void buildSegment(View& root, bool right) {
  auto screen = page(root, "功能切换");
  const double w = screen->bounds().width();
  auto band = View::create(Rect(0, 60, w, 44));
  band->setBackgroundColor(qmxThemeBackgroundColorTitle());
  screen->addSubview(band);
  // The frame is relative to the band, so y is 0 although the band itself is at 60. The x centres
  // the segment: on a width of 320 it is 50, leaving 50 on either side.
  auto segment = View::create<qmxUISegment>(Rect((w - 220) / 2, 0, 220, 44));
  segment->setSliderTextColor(colorWithRGBULong(0xF3B2B2));
  segment->setTextColor(colorWithRGBULong(0xFAFAFA));
  segment->setOnText("行情");
  segment->setOffText("交易");
  segment->setOn(right);
  band->addSubview(segment);

  // Without colours of its own: white for the chosen word, the light text colour beside it.
  auto plain = View::create<qmxUISegment>(Rect((w - 220) / 2, 0, 220, 44));
  // Both colour setters take an optional, and an empty one stands for no colour given.
  plain->setTextColor(std::nullopt);
  plain->setSliderTextColor(std::nullopt);
  plain->setOnText("自选");
  plain->setOffText("资讯");
  plain->setOn(right);
  // The first band ends at 104, so this one leaves a gap of 16 below it.
  auto second = View::create(Rect(0, 120, w, 44));
  second->setBackgroundColor(qmxThemeBackgroundColorTitle());
  second->addSubview(plain);
  screen->addSubview(second);
}

// Builds its own screen instead of using the shared page, because the bar under test is the
// screen's title bar.
void buildTitleView(View& root, qmxDemoGallery::Scene& scene) {
  const double w = root.bounds().width();
  auto screen = View::create(root.bounds());
  screen->setBackgroundColor(qmxThemeBackgroundColor());
  root.addSubview(screen);
  auto bar = View::create<qmxUINewTitleView>();
  // Placed at the top of the screen, under the status bar, which the bar keeps free.
  screen->addSubview(bar);
  // The bar reaches up by the root's own offset and grows by the same amount, so its lower edge
  // stays at 44. With the root at 20 the frame is y -20 and height 64.
  bar->setFrame(Rect(0, -root.frame().minY(), w, 44 + root.frame().minY()));
  // Each item joins an id and a title with a bar, as in "1001|行情".
  bar->setSegControlItems({"1001|行情", "1002|交易"});
  // The buttons' look is the screen's: here plain words.
  const std::pair<platform::Button*, const char*> buttons[] = {{bar->pLeftBtn().get(), "返回"},
                                                               {bar->pRightBtn().get(), "刷新"}};
  // The raw pointers are borrowed from the bar, which the local shared pointer keeps alive
  // throughout the loop.
  for (const auto& [button, title] : buttons) {
    button->setTitle(title, platform::ControlState::Normal);
    button->setFont(platform::Font::systemFont(14));
    button->setTitleColor(Color::whiteColor(), platform::ControlState::Normal);
  }
  // The local pointer ends with this function, so the bar is handed to the scene, which keeps it
  // for the picture.
  scene.keep(bar);
}

}  // namespace

// Adds an entry for each state, with false standing for off or left and true for on or right. Only
// the title bar's builder uses the scene; the others ignore it.
void qmxDemoGallery::addSwitchEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"QMXToggleSwitch", "off", [](View& root, Scene&) { buildToggleSwitches(root, false); }});
  entries.push_back(Entry{"QMXToggleSwitch", "on", [](View& root, Scene&) { buildToggleSwitches(root, true); }});
  entries.push_back(Entry{"DralCustomSwitch", "off", [](View& root, Scene&) { buildSlideSwitches(root, false); }});
  entries.push_back(Entry{"DralCustomSwitch", "on", [](View& root, Scene&) { buildSlideSwitches(root, true); }});
  entries.push_back(Entry{"qmxUISegment", "left", [](View& root, Scene&) { buildSegment(root, false); }});
  entries.push_back(Entry{"qmxUISegment", "right", [](View& root, Scene&) { buildSegment(root, true); }});
  entries.push_back(Entry{"qmxUINewTitleView", "", [](View& root, Scene& s) { buildTitleView(root, s); }});
}
