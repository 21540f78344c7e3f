/*
 * Looks up the command strings of a trade page type in a fixed table and builds a centred row of
 * buttons from them. SetBtnArrayByPageType copies the matching strings into pBtnArray_, and
 * GreatBtnArray turns that list into buttons whose tags carry the command ids. A tap goes through
 * OnButton to the delegate, which is called by method name. The row is centred on the bounds at
 * the time it is built, so the frame should be set before the buttons are, and a change to
 * pBtnArray_ shows only after another GreatBtnArray.
 */
#include "Vantel/bars/qmxUITradeToolBarView.h"

#include <cmath>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr double kButtonWidth = 60;
constexpr double kButtonHeight = 28;
constexpr double kButtonSpacing = 20;
constexpr double kButtonTop = 4;

struct Range {
  int64_t first;
  int64_t last;
};

// One set of page types and the buttons they share, each written "<title>|<command id>" and shown
// from left to right in this order.
struct PageRow {
  std::vector<Range> pageTypes;  // both ends included
  std::vector<std::string> buttons;
};

const std::vector<PageRow>& pageRows() {
  // Built once, on the first call, and then shared. A single page type is a range with equal ends.
  // The lookup takes the first match, so a page type added to two rows would get the buttons of
  // the earlier one.
  static const std::vector<PageRow> rows = {
      {{{3803, 3804}, {3901, 3906}, {3922, 3927}, {3929, 3930}, {4001, 4006}, {4021, 4021}, {4049, 4051},
        {4301, 4302}, {12310, 12311}, {12710, 12712}, {12720, 12722}, {13010, 13015}, {14011, 14011},
        {50002, 50004}, {50022, 50022}, {50042, 50043}, {50045, 50046}, {50082, 50087}, {50102, 50103},
        {50172, 50177}},
       {"确定|6801", "刷新|6802", "清空|6803"}},
      {{{3805, 3805}, {3823, 3823}, {3907, 3908}, {4007, 4008}, {4057, 4057}, {4348, 4348}, {12340, 12341},
        {12800, 12801}, {12806, 12806}, {13040, 13041}, {13440, 13440}, {50005, 50005}, {50024, 50024},
        {50068, 50068}, {50071, 50071}, {50105, 50105}, {50125, 50126}},
       {"刷新|6802", "撤单|6807"}},
      {{{3808, 3809}, {3811, 3811}, {3845, 3845}, {3847, 3848}, {3850, 3850}, {4014, 4015}, {4058, 4060},
        {12330, 12332}, {12715, 12715}, {12740, 12742}, {18001, 18002}, {50122, 50124}, {50132, 50133},
        {50202, 50205}},
       {"确定|6801"}},
      {{{3810, 3810},   {3821, 3822},   {3824, 3829},   {3846, 3846},   {3849, 3849},   {3851, 3853},
        {3880, 3881},   {3909, 3909},   {3932, 3933},   {3935, 3940},   {3942, 3947},   {3952, 3952},
        {3957, 3963},   {3965, 3971},   {3973, 3974},   {4010, 4013},   {4020, 4020},   {4023, 4023},
        {4025, 4025},   {4027, 4027},   {4030, 4030},   {4038, 4038},   {4053, 4053},   {4063, 4063},
        {4066, 4067},   {12336, 12336}, {12342, 12342}, {12360, 12362}, {12366, 12366}, {12380, 12383},
        {12802, 12802}, {12823, 12823}, {12840, 12843}, {13020, 13020}, {13220, 13220}, {15202, 15202},
        {15206, 15206}, {15218, 15218}, {15260, 15261}, {15305, 15305}, {19100, 19100}, {50023, 50023},
        {50027, 50028}, {50044, 50044}, {50047, 50048}, {50069, 50070}, {50072, 50073}, {50088, 50088},
        {50106, 50107}, {50128, 50129}, {50137, 50137}, {50178, 50179}, {50206, 50206}, {50208, 50208}},
       {"刷新|6802"}},
      {{{3844, 3844}}, {"刷新|6802", "归集|6817"}},
      {{{50025, 50026}}, {"购回|6807"}},
      {{{50062, 50065}}, {"确定|6801", "刷新|6802"}},
  };
  return rows;
}

}  // namespace

std::vector<std::string> qmxUITradeToolBarView::buttonsForPageType(int64_t pageType) {
  // For example, 3907 falls between 3906 and 3922 in the first row, then matches 3907 to 3908 in
  // the second and gets "刷新|6802" and "撤单|6807".
  for (const PageRow& row : pageRows())
    for (const Range& range : row.pageTypes)
      if (pageType >= range.first && pageType <= range.last) return row.buttons;
  return {};
}

void qmxUITradeToolBarView::SetBtnArrayByPageType(int64_t pageType) {
  const std::vector<std::string> buttons = buttonsForPageType(pageType);
  // The host may have reset the optional, and assign needs a value to work on.
  if (!pBtnArray_) pBtnArray_.emplace();
  pBtnArray_->assign(buttons.begin(), buttons.end());
  GreatBtnArray();
}

void qmxUITradeToolBarView::GreatBtnArray() {
  // No list leaves the present buttons alone, while an empty list goes on and removes them.
  if (!pBtnArray_) return;
  // Taken as a separate list because removeFromSuperview changes the view's own children during
  // the loop.
  const std::vector<std::shared_ptr<platform::View>> subviews = this->subviews();
  // Every direct child that is a button goes, including one the host added itself; other children,
  // such as the background image view, stay.
  for (const auto& sub : subviews)
    if (std::dynamic_pointer_cast<platform::Button>(sub)) sub->removeFromSuperview();

  const double n = static_cast<double>(pBtnArray_->size());
  // Three buttons take 3 * 60 + 2 * 20 = 220 points, so on a width of 320 they start at x 50, 130
  // and 210. Truncation keeps the start on a whole point: two buttons on 375 give 117.5, used as
  // 117. A row wider than the bar gets a negative start and sticks out on both sides.
  const double x0 = std::trunc((bounds().width() - kButtonWidth * n - kButtonSpacing * (n - 1)) / 2);
  for (size_t i = 0; i < pBtnArray_->size(); ++i) {
    const std::string& entry = (*pBtnArray_)[i];
    if (entry.empty()) continue;
    const std::vector<std::string> fields = platform::split(entry, "|");
    // Skipped entries still count in n and i, so the buttons after them keep their positions.
    if (fields.size() < 2) continue;
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(platform::Rect(x0 + static_cast<double>(i) * (kButtonWidth + kButtonSpacing), kButtonTop,
                                    kButtonWidth, kButtonHeight));
    // The target is this bar, which is what lets the handler cast the object back to the bar type
    // without a check.
    button->addTarget(
        sharedView(),
        [](platform::Object& bar, platform::Control& sender) {
          static_cast<qmxUITradeToolBarView&>(bar).OnButton(sender.sharedAs<platform::Object>());
        },
        platform::ControlEvent::TouchUpInside);
    button->setTitle(fields[0], platform::ControlState::Normal);
    button->setBackgroundImage(imageQmxNamed("QMXButton.png"), platform::ControlState::Normal);
    // The tag is all that ties a button to its command: "确定|6801" gives the title "确定" and the tag
    // 6801.
    button->setTag(platform::intValue(fields[1]));
    addSubview(button);
  }
}

void qmxUITradeToolBarView::OnButton(const std::shared_ptr<platform::Object>& sender) {
  const std::shared_ptr<platform::Object> owner = pDelegate();
  // The method is looked up by name, so the delegate needs no particular base class; without that
  // method the tap is dropped. Both strings must stay identical, or the check would cover a
  // different method from the one called.
  if (owner && platform::responds(owner.get(), "OnToolbarMenuClick:"))
    qmxperformSelector(owner.get(), "OnToolbarMenuClick:", platform::objectArg(sender));
}

void qmxUITradeToolBarView::setFrame(const platform::Rect& frame) {
  QMXUIBaseView::setFrame(frame);
  // The origin is 0, 0 because the image view is placed in the bar's own coordinates, not its
  // parent's.
  const platform::Rect cover(0, 0, frame.width(), frame.height());
  if (!pBGimage_) {
    pBGimage_ = platform::View::create<platform::ImageView>(cover);
    pBGimage_->setBackgroundColor(platform::Color::clear());
    addSubview(pBGimage_);
  } else {
    pBGimage_->setFrame(cover);
  }
}
