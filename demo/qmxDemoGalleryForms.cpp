// Gallery entries of the form controls: labels, text fields (empty with placeholders,
// filled, secure), the multi-line text view and the stock keyboard, laid out as the rows
// of a trading form would place them.

#include <memory>
#include <string>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/qmxKeyboardView.h"
#include "Vantel/forms/qmxUILabel.h"
#include "Vantel/forms/qmxUITextField.h"
#include "Vantel/forms/qmxUITextView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/core/Text.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"

namespace {

using platform::Rect;
using platform::View;

using qmxDemoGalleryFormPage::page;
using qmxDemoGalleryFormPage::row;

// The common start of a field's property string. The field begins at x 105 and is 120 narrower
// than the screen, which leaves 15 free on the right: on a width of 375 it is 255 wide and ends at
// 360. At y 7 and 30 high it sits in the middle of a 44 high row. The closing "|" lets callers
// append further properties directly.
std::string fieldRect(const View& screen) {
  const double w = screen.bounds().width();
  // The cast matches the %d and drops any fraction of the width.
  return platform::format("rect=105,7,%d,30|", static_cast<int>(w - 120));
}

void buildLabels(View& root, qmxDemoGallery::Scene&) {
  auto screen = page(root, "标签");
  const double w = screen->bounds().width();
  // The first row starts 6 below the 44 high title band, and the following ones step by the row
  // height: 50, 94, 138, 182.
  row(*screen, 50, "证券代码")->addSubview(qmxUILabel::initWithProperty("text=600001 示例银行|rect=105,,60%,", w, 44));
  row(*screen, 94, "可用资金")->addSubview(
      qmxUILabel::initWithProperty("text=128,560.00|textalignment=right|textcolor=230,60,60|font=17|rect=105,,60%,", w,
                                   44));
  row(*screen, 138, "委托状态")->addSubview(
      qmxUILabel::initWithProperty("text=已报|textalignment=center|backgroundcolor=56,117,197|textcolor=255,255,255|"
                                   "rect=105,,80,",
                                   w, 44));
  row(*screen, 182, "不可用")->addSubview(qmxUILabel::initWithProperty("text=停牌中|enabled=0|rect=105,,60%,", w, 44));
  auto notice = qmxUILabel::initWithProperty(
      "text=提示：委托价格超出涨跌停范围的申报为无效申报，请核对后再提交。|lines=0|font=13|rect=10,232,,70", w - 20, 44);
  // Sets the whole frame outright, whatever the rect property gave: margins of 10 on both sides
  // and a bottom edge at 302, which leaves 8 before the last row at 310.
  notice->setFrame(Rect(10, 232, w - 20, 70));
  notice->setUIEdgeInsets({6, 8, 6, 8});
  // Skin 0 gets a dark grey block and the other skins a pale yellow one, written as the same
  // "r,g,b" text that the colour properties use.
  notice->setStrBackgroundColor(std::string(g_nSkinType.load() == 0 ? "60,60,60" : "255,244,214"));
  screen->addSubview(notice);
  // An empty caption adds no label to the row, so this text can start at x 10 instead of 105.
  row(*screen, 310, "")->addSubview(
      qmxUILabel::initWithProperty("text=自动缩小以适应宽度的一段很长很长的说明文字|adjustsfontsizetofitwidth=1|"
                                   "rect=10,,90%,",
                                   w, 44));
}

void buildFieldsEmpty(View& root, qmxDemoGallery::Scene&) {
  auto screen = page(root, "买入");
  const std::string rect = fieldRect(*screen);
  row(*screen, 50, "证券代码")->addSubview(qmxUITextField::initWithProperty(rect + "placeholder=请输入证券代码|type=isnumber"));
  row(*screen, 94, "委托价格")->addSubview(
      qmxUITextField::initWithProperty(rect + "placeholder=请输入价格|placeholdertextcolor=56,117,197|type=isnumber"));
  // Two type flags are joined with "&" here, since "|" already separates the properties.
  row(*screen, 138, "委托数量")->addSubview(
      qmxUITextField::initWithProperty(rect + "placeholder=股|textalignment=center|type=isnumber&nodot"));
  row(*screen, 182, "备注")->addSubview(qmxUITextField::initWithProperty(rect + "placeholder=选填|keyboardtype=chinese"));
}

void buildFieldsFilled(View& root, qmxDemoGallery::Scene&) {
  auto screen = page(root, "买入");
  const std::string rect = fieldRect(*screen);
  row(*screen, 50, "证券代码")->addSubview(qmxUITextField::initWithProperty(rect + "text=600001|type=isnumber"));
  row(*screen, 94, "委托价格")->addSubview(
      qmxUITextField::initWithProperty(rect + "text=12.34|textalignment=right|type=isnumber|textcolor=230,60,60"));
  row(*screen, 138, "委托数量")->addSubview(
      qmxUITextField::initWithProperty(rect + "text=1000|textalignment=left|type=isnumber&nodot"));
  row(*screen, 182, "不可改")->addSubview(
      qmxUITextField::initWithProperty(rect + "text=深圳A股|enabled=0|backgroundcolor=230,230,230"));
}

// One filled and one empty password field, so that the hidden text and the placeholder of a secure
// field appear in the same picture.
void buildFieldsSecure(View& root, qmxDemoGallery::Scene&) {
  auto screen = page(root, "登录");
  const std::string rect = fieldRect(*screen);
  row(*screen, 50, "资金账号")->addSubview(qmxUITextField::initWithProperty(rect + "text=880012345|textalignment=left"));
  row(*screen, 94, "交易密码")->addSubview(
      qmxUITextField::initWithProperty(rect + "text=135790|password=1|textalignment=left|keyboardtype=numberonly"));
  row(*screen, 138, "通讯密码")->addSubview(
      qmxUITextField::initWithProperty(rect + "placeholder=请输入通讯密码|password=1|keyboardtype=chinese"));
}

void buildTextView(View& root, qmxDemoGallery::Scene&) {
  auto screen = page(root, "留言");
  const double w = screen->bounds().width();
  screen->addSubview(qmxUILabel::initWithProperty("text=问题描述|rect=10,52,200,24", w, 44));
  // The doubled backslash puts a backslash and an "n" into the property string, not a real line
  // break. The rect leaves width and height blank; the next caption stands at y 200, so the view
  // has 120 to grow in before it would cover it.
  auto grown = qmxUITextView::initWithProperty(
      "text=委托已提交，但成交回报迟迟未到。\\n请帮忙查询今日委托的状态。|minlines=2|maxlines=4|rect=10,80,,");
  screen->addSubview(grown);
  screen->addSubview(qmxUILabel::initWithProperty("text=联系方式（只读）|rect=10,200,200,24", w, 44));
  auto readOnly = qmxUITextView::initWithProperty("text=客服热线 95500\\n工作日 9:00-17:00|enabled=0|rect=10,228,,60|"
                                                  "textcolor=136,136,136");
  screen->addSubview(readOnly);
  screen->addSubview(qmxUILabel::initWithProperty("text=补充说明|rect=10,300,200,24", w, 44));
  screen->addSubview(qmxUITextView::initWithProperty("rect=10,328,,"));
}

// Shows the form with its price field focused and the stock keyboard attached. Only this builder
// uses the scene, because the focused field has to be kept for as long as the picture is shown.
// The next call of page() takes the focus away again.
void buildKeyboard(View& root, qmxDemoGallery::Scene& scene) {
  auto screen = page(root, "买入");
  const std::string rect = fieldRect(*screen);
  row(*screen, 50, "证券代码")->addSubview(qmxUITextField::initWithProperty(rect + "text=600001|type=isnumber"));
  auto price = qmxUITextField::initWithProperty(rect + "text=12.3|type=isnumber|textalignment=left");
  row(*screen, 94, "委托价格")->addSubview(price);
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  // Without a keyboard the picture is just the form: the price field is neither focused nor kept.
  if (!keyboard) return;
  // A tablet takes the platform keyboard; the picture shows the stock one there too.
  price->setInputView(keyboard);
  // The input view is set before the field takes the focus, so the field already has the stock
  // keyboard when it asks for input.
  price->becomeFirstResponder();
  // The layout is read from the field, so the keyboard shown follows the field's type property and
  // need not be changed separately.
  keyboard->setKeyboardViewType(price->qmxKeyboardType());
  scene.keep(price);
}

}  // namespace

// The builders are handed over as plain functions, which is why they all take a Scene even where
// they ignore it. A control with a single picture has an empty state.
void qmxDemoGallery::addFormEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxUILabel", "", buildLabels});
  entries.push_back(Entry{"qmxUITextField", "placeholder", buildFieldsEmpty});
  entries.push_back(Entry{"qmxUITextField", "text", buildFieldsFilled});
  entries.push_back(Entry{"qmxUITextField", "secure", buildFieldsSecure});
  entries.push_back(Entry{"qmxUITextView", "", buildTextView});
  entries.push_back(Entry{"qmxKeyboardView", "", buildKeyboard});
}
