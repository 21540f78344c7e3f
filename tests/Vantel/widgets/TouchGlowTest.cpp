// Which buttons of the widgets glow under the finger: those a user presses to open or
// enter something. Each case finds its button the way a host's screen holds it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Button;
using platform::Rect;
using platform::View;

std::shared_ptr<Button> asButton(const std::shared_ptr<View>& view) { return std::dynamic_pointer_cast<Button>(view); }

std::shared_ptr<Button> nineCellButton() {
  auto grid = View::create<qmxUINineGridView>();
  grid->setColCount(3);
  grid->setAyCellData({"qmxFunc1.png|行情|101", "|资讯|102"});
  grid->setFrame(Rect(0, 0, 320, 200));
  auto cell = std::dynamic_pointer_cast<qmxNineCellView>(grid->viewWithTag(qmxUINineGridView::kCellTagBase));
  return cell ? cell->cellbtn() : nullptr;
}

std::shared_ptr<Button> textOnlyCellButton() {
  auto grid = View::create<qmxUINineGridView>();
  grid->setAyCellData({"|资讯|102"});
  grid->setFrame(Rect(0, 0, 320, 200));
  auto cell = std::dynamic_pointer_cast<qmxNineCellView>(grid->viewWithTag(qmxUINineGridView::kCellTagBase));
  return cell ? cell->cellbtn() : nullptr;
}

// The last guide page holds the check box, then the start button.
std::shared_ptr<Button> guideLastPageButton(size_t which) {
  auto guide = PavoGuideViewController::initWithNibName();
  auto last = guide->pageScroll()->viewWithTag(PavoGuideViewController::kPageTagBase + 4);
  if (!last || last->subviews().size() <= which) return nullptr;
  return asButton(last->subviews()[which]);
}

std::shared_ptr<qmxUIFunctionView> functionBar() {
  auto bar = qmxUIFunctionView::init();
  bar->setAyBtnData({View::create<qmxUISwitch>(), View::create<qmxUISwitch>()});
  auto fix = View::create<qmxUISwitch>();
  fix->setTag(77);
  bar->setFixBtn(fix);
  bar->setFrame(Rect(0, 0, 320, 44));
  return bar;
}

std::shared_ptr<Button> tabButton(size_t which) {
  auto tabs = View::create<qmxTabView>(Rect(0, 0, 320, 480));
  tabs->AddViewToTab(View::create(Rect(0, 0, 100, 100)), "买入");
  return asButton(tabs->ayButtonViews().at(0)->subviews().at(which));
}

TEST(TouchGlowTest, ButtonsThatOpenOrEnterGlowAndTheOthersDoNot) {
  testsupport::TempAppBundle app;
  platform::Environment::Scope env{platform::Environment{}};
  testsupport::ManualClock clock;
  struct Case {
    const char* component;
    const char* button;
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
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->showsTouchWhenHighlighted(), c.glows);
  }
}

}  // namespace
