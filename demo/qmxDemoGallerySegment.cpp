// Gallery entries of the segment view, section header, tag strip and function bar: each
// on a screen of its own, in the states a user meets (a choice made, a tag tapped, the
// bar with and without its separators).

#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/widgets/QMXSegSectionView.h"
#include "Vantel/widgets/QMXSegmentView.h"
#include "Vantel/widgets/QMXTagView.h"
#include "Vantel/widgets/qmxUIFunctionView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::TextAlignment;
using platform::View;

// Rows of a position list under a header, so the header reads as one.
void listRows(View& screen, double top, int rows) {
  const double w = screen.bounds().width();
  const char* names[] = {"演示科技", "海邦化工", "华宁环保", "富联地产", "光达物流", "新星电力"};
  const char* values[] = {"7.21", "35.86", "1688.00", "45.12", "8.97", "36.40"};
  // Rows repeat every 44 points and the sample names wrap after six, so a seventh row would show
  // the first name again rather than read past the arrays.
  for (int i = 0; i < rows; ++i) {
    const double y = top + i * 44;
    qmxDemoGalleryLabel(screen, names[i % 6], Rect(14, y + 10, w / 2, 24), 15, qmxThemeTextColorLabel());
    // The value column starts at mid-width and is w / 2 - 14 wide, so its right-aligned text ends
    // 14 points from the edge, the same margin as the names have on the left.
    qmxDemoGalleryLabel(screen, values[i % 6], Rect(w / 2, y + 10, w / 2 - 14, 24), 15, qmxThemeTextColorLabel(),
                        TextAlignment::Right);
    // The half-point line sits at y + 43.5 and so ends exactly where the next row begins, at y +
    // 44.
    auto line = View::create(Rect(0, y + 43.5, w, 0.5));
    line->setBackgroundColor(qmxThemeBorderColorGrid());
    screen.addSubview(line);
  }
}

// Shows the segment view over a list. The index counts from zero: the "first" entry passes 0 for
// 今日 and the "third" passes 2 for 5日.
void buildSegments(View& root, size_t chosen) {
  auto screen = qmxDemoGalleryFormPage::page(root, "资金流向");
  const double w = screen->bounds().width();
  auto segments = QMXSegmentView::initWithFrame(Rect(0, 44, w, 40), {"今日", "3日", "5日", "10日"});
  segments->setTextFont(platform::Font::named(g_nsFontName.get(), 14));
  segments->setColor(qmxThemeBackgroundColorSection());
  segments->setSelectedColor(qmxThemeBackgroundColorSectionSel());
  segments->setTextColor(qmxThemeTextColorForSection());
  segments->setSelTextolor(qmxThemeTextColorForSectionSel());
  segments->setBorderWidth(0.5);
  segments->setBorderColor(qmxThemeBorderColorGrid());
  segments->setCurrentSelected(chosen);
  screen->addSubview(segments);
  // The segments start at 44 and are 40 high, so the list begins at 84. A change to that frame
  // must be carried over here by hand, or the rows overlap the segments or leave a gap.
  listRows(*screen, 84, 5);
}

// Shows the section header with its separator line switched on and a selection set once it is on
// the screen. It shares its signature with the builders that use the scene, but has nothing to
// keep there.
void buildHeader(View& root, qmxDemoGallery::Scene& scene) {
  auto screen = qmxDemoGalleryFormPage::page(root, "我的交易");
  const double w = screen->bounds().width();
  auto header = QMXSegSectionView::initWithFrame(Rect(0, 44, w, 36), {"持仓", "委托", "成交", "资金"}, {});
  header->setBSepLine(true);
  screen->addSubview(header);
  header->setCurrentSelect(1);
  // The header covers 44 to 80, hence the list's top at 80.
  listRows(*screen, 80, 4);
  (void)scene;
}

// Builds the same strip for both entries; they differ only in the tap at the end, so the two
// pictures can be compared directly.
void buildTags(View& root, bool tapped) {
  auto screen = qmxDemoGalleryFormPage::page(root, "市场");
  const double w = screen->bounds().width();
  auto strip = QMXTagView::init();
  // Each item is one string of a title and a number joined by a bar, such as "美股|3".
  strip->setAyData(std::vector<std::string>{"沪深|1", "港股|2", "美股|3", "基金|4", "债券|5"});
  strip->setFrame(Rect(0, 44, w, 36));
  screen->addSubview(strip);
  // The rows are added before the tap, so the screen is complete when the tap's effect is drawn.
  listRows(*screen, 80, 5);
  if (tapped) {
    // Through the window, as a finger does; the picture shows where the marker ends.
    auto window = root.window();
    // Index 2 is the third button, so the strip must hold at least three items for this to be
    // valid.
    const auto& target = strip->ayButton()[2];
    const Rect r = target->convertRectTo(target->bounds(), window.get());
    // The tap goes to the middle of the button in window coordinates, which is why its bounds were
    // converted first. When the root is in no window there is no tap, and the picture matches the
    // "before" entry.
    if (window) window->tap(platform::Point{r.midX(), r.midY()});
  }
}

// Makes one button of the function bar, with the function id carried in its tag. Both states get
// the same title, so a change of state shows in the colours and the image, not in the words.
std::shared_ptr<qmxUISwitch> functionSwitch(const std::string& title, int64_t functionId) {
  auto button = View::create<qmxUISwitch>();
  button->setTag(functionId);
  button->setYestitle(title);
  button->setNotitle(title);
  button->setFontSize(14);
  button->setQmxTitleColor(qmxThemeTextColorForSectionSel());
  button->setPUnCheckedColor(qmxThemeTextColorForSection());
  button->setYesImage(platform::Image::withColor(qmxThemeBackgroundColorSectionSel()));
  button->showChecked();
  return button;
}

// Assembles the bar from four titled switches and one fixed button, then gives it its frame and
// its current button before it joins the screen.
void buildFunctionBar(View& root, bool separators) {
  auto screen = qmxDemoGalleryFormPage::page(root, "交易");
  const double w = screen->bounds().width();
  auto bar = qmxUIFunctionView::init();
  bar->setBackgroundColor(qmxThemeBackgroundColorSection());
  bar->setBNeedSepLine(separators);
  std::vector<std::shared_ptr<platform::Button>> buttons;
  const char* titles[] = {"买入", "卖出", "撤单", "查询"};
  // Ids follow the order of the titles: 买入 gets 2001 and 查询 gets 2004. The loop bound must match
  // the number of titles.
  for (int i = 0; i < 4; ++i) buttons.push_back(functionSwitch(titles[i], 2001 + i));
  bar->setAyBtnData(buttons);
  // The fixed button shows only the arrow centred on it.
  auto more = View::create<qmxUISwitch>();
  // The tag lies outside 2001 to 2004, so the fixed button can't be mistaken for one of the four
  // functions.
  more->setTag(2100);
  bar->setFixBtn(more);
  bar->setFrame(Rect(0, 44, w, 44));
  // Passes the very object that went into the bar's button list, not a new switch with the same
  // tag.
  bar->setBtnState(buttons[0]);
  screen->addSubview(bar);
  listRows(*screen, 88, 4);
}

}  // namespace

// Adds each entry as a name, a state and a builder. The builders aren't run here, and they capture
// nothing, so an entry can be built at any later time. The state is empty where a view has a
// single picture.
void qmxDemoGallery::addSegmentEntries(std::vector<Entry>& entries) {
  entries.push_back({"QMXSegmentView", "first", [](View& root, Scene&) { buildSegments(root, 0); }});
  entries.push_back({"QMXSegmentView", "third", [](View& root, Scene&) { buildSegments(root, 2); }});
  entries.push_back({"QMXSegSectionView", "", [](View& root, Scene& scene) { buildHeader(root, scene); }});
  entries.push_back({"QMXTagView", "before", [](View& root, Scene&) { buildTags(root, false); }});
  entries.push_back({"QMXTagView", "tapped", [](View& root, Scene&) { buildTags(root, true); }});
  entries.push_back({"qmxUIFunctionView", "separators", [](View& root, Scene&) { buildFunctionBar(root, true); }});
  entries.push_back({"qmxUIFunctionView", "plain", [](View& root, Scene&) { buildFunctionBar(root, false); }});
}
