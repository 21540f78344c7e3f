// Which buttons of the widgets glow under the finger: those a user presses to open or
// enter something. Each case finds its button the way a host's screen holds it. A held
// icon cell shows its glow over the icon in the drawn picture.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/bars/qmxToolbarMoreView.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/widgets/PavoGuideViewController.h"
#include "Vantel/widgets/qmxNineCellView.h"
#include "Vantel/widgets/qmxTabView.h"
#include "Vantel/widgets/qmxUIFunctionView.h"
#include "Vantel/widgets/qmxUINineGridView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/Vantel/widgets/NineGridFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Button;
using platform::Rect;
using platform::View;

// The cast gives null both for a missing view and for a view that is not a Button, so the caller
// needs one null check for either.
std::shared_ptr<Button> asButton(const std::shared_ptr<View>& view) { return std::dynamic_pointer_cast<Button>(view); }

// The grid is given its data and then its frame before a cell is looked up by tag. Its one named
// image sits in the first record, so the cell at kCellTagBase is the icon cell. A cell that is not
// found gives null, which the test reports as a missing button.
std::shared_ptr<Button> nineCellButton() {
  auto grid = View::create<qmxUINineGridView>();
  grid->setColCount(3);
  grid->setAyCellData({"qmxFunc1.png|行情|101", "|资讯|102"});
  grid->setFrame(Rect(0, 0, 320, 200));
  auto cell = std::dynamic_pointer_cast<qmxNineCellView>(grid->viewWithTag(qmxUINineGridView::kCellTagBase));
  return cell ? cell->cellbtn() : nullptr;
}

// With a single record whose image field is empty, the first cell is the text-only one. No column
// count is set, so the grid keeps its own.
std::shared_ptr<Button> textOnlyCellButton() {
  auto grid = View::create<qmxUINineGridView>();
  grid->setAyCellData({"|资讯|102"});
  grid->setFrame(Rect(0, 0, 320, 200));
  auto cell = std::dynamic_pointer_cast<qmxNineCellView>(grid->viewWithTag(qmxUINineGridView::kCellTagBase));
  return cell ? cell->cellbtn() : nullptr;
}

// The last guide page holds the check box, then the start button.
std::shared_ptr<Button> guideLastPageButton(size_t which) {
  // Pages are tagged from kPageTagBase, so the offset 4 names the fifth page. The size check
  // stands before the index because subviews()[which] has no bounds check of its own; too few
  // subviews give null instead of undefined behaviour.
  auto guide = PavoGuideViewController::initWithNibName();
  auto last = guide->pageScroll()->viewWithTag(PavoGuideViewController::kPageTagBase + 4);
  if (!last || last->subviews().size() <= which) return nullptr;
  return asButton(last->subviews()[which]);
}

// Two switches fill the list of function buttons and a third is the fixed button, so the cases can
// tell the two roles apart although the class is the same. The arrow is not set here; it is the
// bar's own.
std::shared_ptr<qmxUIFunctionView> functionBar() {
  auto bar = qmxUIFunctionView::init();
  bar->setAyBtnData({View::create<qmxUISwitch>(), View::create<qmxUISwitch>()});
  auto fix = View::create<qmxUISwitch>();
  fix->setTag(77);
  bar->setFixBtn(fix);
  bar->setFrame(Rect(0, 0, 320, 44));
  return bar;
}

// Within a tab's header the close button is subview 0 and the title button subview 1, and the
// cases rely on that order. The at() calls throw if the tab or the subview does not exist, which
// fails the test rather than reading past the end.
std::shared_ptr<Button> tabButton(size_t which) {
  auto tabs = View::create<qmxTabView>(Rect(0, 0, 320, 480));
  tabs->AddViewToTab(View::create(Rect(0, 0, 100, 100)), "买入");
  return asButton(tabs->ayButtonViews().at(0)->subviews().at(which));
}

// Runs one table over four components. Each row builds its component afresh, so no state passes
// from one row to the next, and the rows expecting false keep the glow from being turned on for
// every button alike.
TEST(TouchGlowTest, ButtonsThatOpenOrEnterGlowAndTheOthersDoNot) {
  testsupport::TempAppBundle app;
  // The bundle, the environment and the clock are declared before the table and the loop, so they
  // exist before the first view is built and are destroyed after the last button is released.
  platform::Environment::Scope env{platform::Environment{}};
  testsupport::ManualClock clock;
  struct Case {
    const char* component;
    const char* button;
    // Holds the way to build the button, not the button itself: nothing is created until the loop
    // calls it, inside the trace that names the case.
    std::function<std::shared_ptr<Button>()> find;
    bool glows;
  };
  const Case cases[] = {
      {"function-icon grid", "icon cell", nineCellButton, true},
      {"function-icon grid", "text-only cell", textOnlyCellButton, true},
      {"guide pages", "start button", [] { return guideLastPageButton(1); }, true},
      {"guide pages", "check box", [] { return guideLastPageButton(0); }, false},
      {"function bar", "fixed button", [] { return std::static_pointer_cast<Button>(functionBar()->fixBtn()); }, true},
      {"function bar", "function button", [] { return functionBar()->ayBtnData().at(0); }, false},
      {"function bar", "arrow", [] { return std::static_pointer_cast<Button>(functionBar()->fixArrow()); }, false},
      {"closable tab view", "close button", [] { return tabButton(0); }, false},
      {"closable tab view", "title button", [] { return tabButton(1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.component) + ", " + c.button);
    const std::shared_ptr<Button> button = c.find();
    // An ASSERT, because the next line dereferences the button; a null one ends the whole test.
    // The glow check is an EXPECT, so a wrong row does not hide the rows after it.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->showsTouchWhenHighlighted(), c.glows);
  }
}

// Holding a cell of an icon grid, alone or in the more panel, lightens the icon the finger
// is on: its pixels change in the picture, and every changed one is lighter.
class HeldCellGlowTest : public ninegridtest::NineGridFixture {
 protected:
  // Every darker pixel is also counted in changed, and pixels counts all those compared. If either
  // picture could not be made, all three stay 0, and the caller's lower limit on changed then
  // fails.
  struct Change {
    int changed = 0;
    int darker = 0;
    int pixels = 0;
  };
  // The button's pixels in two pictures of `root`, not held and held by a touch.
  static Change holdAndCompare(platform::Window& window, View& root, Button& button) {
    constexpr double kScale = 2;
    // Layout is settled before the first picture, so that the touch is what differs between the
    // two.
    root.layoutIfNeeded();
    const auto before = platform::renderToImage(root, kScale);
    // The same bounds are needed twice: in the root's coordinates to find the pixels in its
    // picture, and in the window's coordinates to aim the touch.
    const Rect area = button.convertRectTo(button.bounds(), &root);
    const Rect inWindow = button.convertRectTo(button.bounds(), nullptr);
    window.sendTouch(platform::TouchPhase::Began, platform::Point{inWindow.midX(), inWindow.midY()});
    EXPECT_TRUE(button.isHighlighted());
    const auto held = platform::renderToImage(root, kScale);
    // The touch is cancelled, not ended, so that holding the button does not turn into a tap on
    // it.
    window.sendTouch(platform::TouchPhase::Cancelled, platform::Point{inWindow.midX(), inWindow.midY()});
    Change c;
    if (!before || !held) return c;
    // Points become pixels by the scale: a 46-point button covers about 92 x 92 = 8,464 pixels, an
    // 80-point one 160 x 160 = 25,600.
    for (int y = static_cast<int>(area.minY() * kScale); y < static_cast<int>(area.maxY() * kScale); ++y)
      for (int x = static_cast<int>(area.minX() * kScale); x < static_cast<int>(area.maxX() * kScale); ++x) {
        const auto a = before->pixelAt(x, y);
        const auto b = held->pixelAt(x, y);
        ++c.pixels;
        if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
        ++c.changed;
        // Lightness is judged by the sum of the three channels, so one channel may fall as long as
        // the others make up for it.
        if (b.r + b.g + b.b < a.r + a.g + a.b) ++c.darker;
      }
    return c;
  }

  // Filled by each case's build function and kept here so that the window outlives that call and
  // is still there for the touch.
  std::shared_ptr<platform::Window> window_;
};

TEST_F(HeldCellGlowTest, AHeldIconCellLightensItsIcon) {
  struct Case {
    const char* where;
    // Builds the component on a window; gives the root to draw and the cell's button.
    std::function<std::pair<std::shared_ptr<View>, std::shared_ptr<Button>>()> build;
    double iconSide;
  };
  const auto cellButton = [](qmxUINineGridView& grid) {
    auto cell = std::dynamic_pointer_cast<qmxNineCellView>(grid.viewWithTag(qmxUINineGridView::kCellTagBase));
    return cell ? cell->cellbtn() : nullptr;
  };
  const Case cases[] = {
      {"3 x 3 grid",
       [&] {
         auto grid = View::create<qmxUINineGridView>();
         grid->setColCount(3);
         grid->setAyCellData(cells({1201, 1202, 1203}));
         window_ = show(grid);
         grid->setFrame(Rect(0, 0, 320, 270));
         grid->setFrame(grid->frame());
         return std::make_pair(std::static_pointer_cast<View>(grid), cellButton(*grid));
       },
       46},
      {"more panel's grid",
       [&] {
         auto panel = qmxToolbarMoreView::initWithShowType(0);
         std::vector<std::string> items;
         // Makes the records "icon80.png|功能0|100" to "icon80.png|功能5|105": six cells, so two rows
         // at three columns.
         for (int i = 0; i < 6; ++i) items.push_back("icon80.png|功能" + std::to_string(i) + "|" + std::to_string(100 + i));
         panel->SetAyGridCell(items);
         panel->setNPosition(1);
         panel->setFCellHeight(80);
         panel->setNColCount(3);
         window_ = show(panel);
         panel->setFrame(Rect(0, 0, 320, 480));
         clock.advance(1);
         return std::make_pair(std::static_pointer_cast<View>(panel),
                               panel->pNineGridView() ? cellButton(*panel->pNineGridView()) : nullptr);
       },
       80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    auto [root, button] = c.build();
    ASSERT_NE(button, nullptr);
    // The pixel count covers the button's area, so it speaks for the icon only while the two have
    // the same size.
    ASSERT_EQ(button->frame().size, (platform::Size{c.iconSide, c.iconSide})) << "the icon fills the button";
    ASSERT_NE(button->currentImage(), nullptr);
    // At scale 2 the disc's radius is 40 pixels, and π x 40² is about 5,027. The limit of 4,000
    // leaves room for pixels that the glow does not alter.
    const Change change = holdAndCompare(*window_, *root, *button);
    // The glow is a disc of 20 points' radius inside the icon: about 5,000 pixels at
    // scale 2.
    EXPECT_GT(change.changed, 4000) << change.changed << " of " << change.pixels;
    // This would also hold if nothing had changed; it has meaning only together with the lower
    // limit above.
    EXPECT_EQ(change.darker, 0);
    // Takes this case's window out of the shared application, so the next case starts without it.
    platform::Application::shared()->removeAllWindows();
  }
}

}  // namespace
