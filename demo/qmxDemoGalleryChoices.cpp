// Gallery entries of the choice controls: push buttons, check boxes, two-state switches
// and a radio group in each of their states, and the drop list closed and open, laid out
// as the rows of a trading form would place them.

#include <memory>
#include <string>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/qmxGroupRadioView.h"
#include "Vantel/forms/qmxUIButton.h"
#include "Vantel/forms/qmxUICheckButton.h"
#include "Vantel/forms/qmxUIDroplistView.h"
#include "Vantel/forms/qmxUILabel.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/core/Text.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::View;

std::string number(double v) { return platform::format("%d", static_cast<int>(v)); }

using qmxDemoGalleryFormPage::page;
using qmxDemoGalleryFormPage::row;

// Starts at x 105, right of the row's caption, and by default ends 15 short of the right edge,
// since 105 + (w - 120) = w - 15. A width of 0 or less selects that default. The result ends in
// "|", so callers append further properties directly, without a separator of their own.
std::string controlRect(const View& screen, double width = 0) {
  const double w = screen.bounds().width();
  return "rect=105,7," + number(width > 0 ? width : w - 120) + ",30|";
}

// Title colours that read on either skin's background.
std::string labelColour() { return g_nSkinType.load() == 0 ? "255,255,255" : "34,34,34"; }

// Both states share one layout; `pressed` changes the buy button alone, which is why that one is
// held in a variable while the others are added straight away.
void buildButtons(View& root, bool pressed) {
  auto screen = page(root, "委托");
  const double w = screen->bounds().width();
  // The 30 is a margin of 10 on each side and a gap of 10 between the two buttons. On a width of
  // 375, half is "172", the second button starts at 192 and ends at 364.
  const std::string half = number((w - 30) / 2);
  auto buy = qmxUIButton::initWithProperty("title=买入|textcolor=255,255,255|backcolor=200,40,40|radius=4|font=17|"
                                           "rect=10,60," + half + ",40|height=40",
                                           w);
  screen->addSubview(buy);
  screen->addSubview(qmxUIButton::initWithProperty("title=卖出|textcolor=255,255,255|backcolor=56,117,197|radius=4|"
                                                   "font=17|rect=" + number(20 + (w - 30) / 2) + ",60," + half + ",40",
                                                   w));
  screen->addSubview(qmxUIButton::initWithProperty("type=imagebutton|title=选择账户|valueimage=QMXSelectBtnBack_dropDown.png|"
                                                   "imagealignment=right|textcolor=" + labelColour() +
                                                       "|rect=10,116," + number(w - 20) + ",40",
                                                   w));
  screen->addSubview(qmxUIButton::initWithProperty("type=imagebutton|title=已选中|valueimage=QMXChoosed.png|"
                                                   "textcolor=" + labelColour() + "|rect=10,166," + number(w - 20) + ",40",
                                                   w));
  screen->addSubview(qmxUIButton::initWithProperty("title=撤单（不可用）|enabled=0|textcolor=160,160,160|"
                                                   "backcolor=220,220,220|radius=4|rect=10,222," + number(w - 20) + ",40",
                                                   w));
  if (pressed) {
    // No touch happens while a picture is made, so the pressed look is set by hand, on the control
    // and on its inner button, and the inner button is also dimmed to 0.6.
    buy->setHighlighted(true);
    buy->valuebtn()->setHighlighted(true);
    buy->valuebtn()->setAlpha(0.6);
  }
}

// The state travels as the text property, "1" or "0", so all three boxes agree, the disabled one
// included. The rows are 44 apart: 50, 94, 138.
void buildCheckBoxes(View& root, bool on) {
  auto screen = page(root, "开户协议");
  const std::string value = on ? "1" : "0";
  // The third field of the rect is left empty: no width is given here. This box has a title for
  // each state, while the two below keep one title for both.
  row(*screen, 50, "")->addSubview(qmxUICheckButton::initWithProperty(
      "rect=10,7,,30|notitle=我已阅读并同意风险揭示书|yestitle=已同意风险揭示书|text=" + value));
  row(*screen, 94, "")->addSubview(qmxUICheckButton::initWithProperty(
      "rect=10,7,,30|type=right|title=记住账号|textalignment=right|text=" + value));
  row(*screen, 138, "")->addSubview(qmxUICheckButton::initWithProperty(
      "rect=10,7,,30|title=开通创业板（不可改）|enabled=0|font=13|textcolor=136,136,136|text=" + value));
}

// Two rows of three switches, one plain and one underlined, stand above a single switch in a form
// row. Only the form switch follows `on` directly; see the checked state in the loops.
void buildSwitches(View& root, bool on) {
  auto screen = page(root, "设置");
  const double w = screen->bounds().width();
  const auto yes = platform::Image::withColor(Color(56 / 255.0, 117 / 255.0, 197 / 255.0), {4, 4});
  const auto no = platform::Image::withColor(Color(0.62, 0.62, 0.62), {4, 4});
  const char* titles[][2] = {{"自选", "自选股"}, {"行情", "行情"}, {"交易", "交易"}};
  // Each switch is 4 narrower than its slot, which leaves the gap. On a width of 375 a slot is
  // 118.33, so the switches start at 10, 128 and 246, each 114 wide.
  const double slot = (w - 20) / 3;
  for (int i = 0; i < 3; ++i) {
    auto s = qmxUISwitch::initWithProperty("notitle=" + std::string(titles[i][0]) + "|yestitle=" + titles[i][1] +
                                           "|font=14|rect=" + number(10 + i * slot) + ",60," + number(slot - 4) + ",36");
    s->setYesImage(yes);
    s->setNoImage(no);
    // With `on` the outer two are checked and the middle one is not; without it only the middle
    // one is. Both pictures therefore show both looks side by side.
    s->setChecked(on == (i != 1));
    screen->addSubview(s);
  }
  // The underline look of a page bar.
  for (int i = 0; i < 3; ++i) {
    auto s = qmxUISwitch::initWithProperty("type=radio|title=" + std::string(titles[i][0]) + "|font=14|rect=" +
                                           number(10 + i * slot) + ",112," + number(slot - 4) + ",36");
    s->setBUnderLine(true);
    s->setNsUnderLineColor("230,60,60");
    // The unchecked title needs a grey per skin: light on the black skin (0), darker on the white
    // one.
    s->setPUnCheckedColor(g_nSkinType.load() == 0 ? Color(0.8, 0.8, 0.8) : Color(0.4, 0.4, 0.4));
    s->setQmxTitleColor(Color(230 / 255.0, 60 / 255.0, 60 / 255.0));
    s->setChecked(on == (i != 1));
    screen->addSubview(s);
  }
  // The explicit width of 80 replaces the default that would fill the row, giving
  // "rect=105,7,80,30|".
  auto form = qmxUISwitch::initWithProperty("notitle=关|yestitle=开|text=" + std::string(on ? "1" : "0") +
                                            "|" + controlRect(*screen, 80));
  form->setYesImage(yes);
  form->setNoImage(no);
  form->setChecked(on);
  row(*screen, 164, "消息提醒")->addSubview(form);
}

// `chosen` is a zero-based index applied to both groups, and a negative value leaves them
// unselected. The second group has two items, so only 0 and 1 mark a box in each.
void buildRadioGroup(View& root, qmxDemoGallery::Scene& scene, int chosen) {
  auto screen = page(root, "转账方式");
  const double w = screen->bounds().width();
  const auto selected = imageQmxNamed("qmxradio-checked.png");
  auto direction = qmxGroupRadioView::initWithFrame_andItems_withSelectedIamge(
      Rect(105, 2, w - 115, 40), {"转入|qmxradio.png", "转出|qmxradio.png", "查询|qmxradio.png"}, selected);
  row(*screen, 50, "转账方向")->addSubview(direction);
  auto account = qmxGroupRadioView::initWithFrame_andItems_withSelectedIamge(
      Rect(10, 2, w - 20, 40), {"普通账户|qmxradio.png", "信用账户|qmxradio.png"}, selected);
  row(*screen, 94, "")->addSubview(account);
  for (const auto& group : {direction, account}) {
    // Layout is brought up to date before the boxes are looked up by tag.
    group->layoutIfNeeded();
    if (chosen >= 0)
      if (auto box = std::dynamic_pointer_cast<qmxUICheckButton>(group->viewWithTag(qmxGroupRadioView::kFirstTag + chosen)))
        box->setSelected(true);
    // Runs whatever `chosen` is: the scene holds each group until the picture is taken.
    scene.keep(group);
  }
}

// The rows are added out of their vertical order, with those at 138 and 182 before the one at 94,
// so a list opened from 94 comes later among the siblings than the rows it hangs over.
void buildDroplist(View& root, qmxDemoGallery::Scene& scene, bool open) {
  auto screen = page(root, "银证转账");
  const std::string rect = controlRect(*screen);
  auto secure = qmxUIDroplistView::initWithProperty(
      rect + "type=listsecure|listvalue=6222020200112345678,6217000010002468|listdata=01,02|title=银行卡|dropdelete=1");
  secure->setSelectindex(0);
  row(*screen, 138, "银行卡号")->addSubview(secure);
  row(*screen, 182, "转账金额")->addSubview(qmxUIDroplistView::initWithProperty(
      rect + "type=listedit|textlen=10|placeholder=请输入金额|listvalue=1000,5000,10000"));
  // listvalue and listdata run in parallel, six names to six codes, so an entry added to one needs
  // its partner at the same place in the other.
  auto account = qmxUIDroplistView::initWithProperty(
      rect + "listvalue=人民币,港币,美元,日元,欧元,英镑|listdata=0,1,2,3,4,5|placeholder=请选择币种");
  account->setSelectindex(1);
  auto r = row(*screen, 94, "币种");
  r->addSubview(account);
  auto holder = row(*screen, 50, "股东账号");
  // Gets neither a list nor a selection, only its placeholder.
  auto shareholder = qmxUIDroplistView::initWithProperty(rect + "placeholder=请选择股东账号");
  holder->addSubview(shareholder);
  if (open) {
    // The open table lies over the rows below it.
    screen->bringSubviewToFront(r);
    // Called last, when the control already sits in its row and that row is in front.
    account->doShowList();
  }
  scene.keep(account);
}

}  // namespace

// Appends without clearing what other groups added. Class and state go into the picture's file
// name, as in "qmxUIButton-pressed-0-phone.png", so each pair must be unique or one picture would
// overwrite another. The lambdas capture nothing and build new views on every run, so an entry can
// be drawn again for each skin and device.
void qmxDemoGallery::addChoiceEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxUIButton", "", [](View& root, Scene&) { buildButtons(root, false); }});
  entries.push_back(Entry{"qmxUIButton", "pressed", [](View& root, Scene&) { buildButtons(root, true); }});
  entries.push_back(Entry{"qmxUICheckButton", "off", [](View& root, Scene&) { buildCheckBoxes(root, false); }});
  entries.push_back(Entry{"qmxUICheckButton", "on", [](View& root, Scene&) { buildCheckBoxes(root, true); }});
  entries.push_back(Entry{"qmxUISwitch", "off", [](View& root, Scene&) { buildSwitches(root, false); }});
  entries.push_back(Entry{"qmxUISwitch", "on", [](View& root, Scene&) { buildSwitches(root, true); }});
  // -1 selects nothing; the "chosen" entry passes 1, the second box of both groups.
  entries.push_back(Entry{"qmxGroupRadioView", "none", [](View& root, Scene& s) { buildRadioGroup(root, s, -1); }});
  entries.push_back(Entry{"qmxGroupRadioView", "chosen", [](View& root, Scene& s) { buildRadioGroup(root, s, 1); }});
  entries.push_back(Entry{"qmxUIDroplistView", "closed", [](View& root, Scene& s) { buildDroplist(root, s, false); }});
  entries.push_back(Entry{"qmxUIDroplistView", "open", [](View& root, Scene& s) { buildDroplist(root, s, true); }});
}
