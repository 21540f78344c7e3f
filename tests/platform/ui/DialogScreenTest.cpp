/*
 * Shows alerts and action sheets on a simulated screen and checks where they lie, what they draw
 * and how they close. An alert gets a window of its own at alert level, which must be gone once a
 * button is pressed. A sheet is placed by the current Environment: at the bottom edge on a phone,
 * next to an anchor rectangle on a tablet.
 */
#include <gtest/gtest.h>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Fixes the environment and the text measurer for each test, so layout does not depend on the
// host. TearDown runs before the two scopes end, so leftover dialogs and windows are cleared while
// those settings still apply.
class DialogScreenTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Dialog::clearRegistry();
    Application::shared()->removeAllWindows();
  }
  Environment::Scope phone_{Environment()};
  TextMeasurer::Scope fixed_{std::make_shared<FixedTextMeasurer>()};
};

TEST_F(DialogScreenTest, AnAlertLiesInAWindowOfItsOwnAndItsDrawnButtonsPress) {
  int64_t pressed = -1;
  auto alert = AlertView::withTitle("系统提示", "确认委托?", {}, "取消", {"确定"});
  alert->setCompletion([&](AlertView&, int64_t index) { pressed = index; });
  alert->show();
  auto window = alert->dialogWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowLevel(), kWindowLevelAlert);
  EXPECT_EQ(alert->superview(), window);
  EXPECT_EQ(Application::shared()->visibleWindows().back(), window);
  EXPECT_EQ(alert->frame().width(), AlertView::kWidth);
  EXPECT_EQ(alert->center(), window->center());

  RecordingContext context;
  drawViewTree(*alert, context);
  // The texts are compared in drawing order: title, message, then the buttons by index, with
  // cancel at 0.
  EXPECT_EQ(context.texts(), (std::vector<std::string>{"系统提示", "确认委托?", "取消", "确定"}));

  const std::vector<Rect> buttons = alert->buttonRects();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_LT(buttons[0].minX(), buttons[1].minX()) << "two buttons side by side, cancel left";
  // buttonRects is in the alert's own coordinates, while tap expects a point in the window.
  const Point tapAt = alert->convertPointTo({buttons[1].midX(), buttons[1].midY()}, nullptr);
  window->tap(tapAt);
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(alert->dialogWindow(), nullptr);
  // Drops the test's own reference, so that it cannot be what keeps the alert window alive during
  // the check below.
  window.reset();
  for (const auto& w : Application::shared()->windows()) EXPECT_LT(w->windowLevel(), kWindowLevelAlert);
}

TEST_F(DialogScreenTest, ASheetSitsAtTheBottomOfAPhoneAndBesideItsRectangleOnATablet) {
  auto sheet = ActionSheet::withTitle("", {}, "取消", "删除", {"复制"});
  sheet->showInView(nullptr);
  const Rect screen = Environment::current().screenBounds();
  EXPECT_EQ(sheet->frame().maxY(), screen.maxY() - 8);
  const std::vector<Rect> rects = sheet->buttonRects();
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_GT(rects[2].minY(), rects[1].maxY()) << "the cancel button lies apart";
  // Index 2 is the cancel button, after the destructive button at 0 and the copy button at 1. The
  // sheet is closed before the environment changes to a tablet.
  sheet->dismissWithClickedButtonIndex(2, false);

  Environment pad;
  pad.idiom = Idiom::Pad;
  pad.screenSize = {768, 1024};
  // Nested inside the fixture's phone scope, and ended first when the test returns.
  Environment::Scope tablet(pad);
  auto host = View::create<Window>();
  auto anchor = View::create(Rect(100, 200, 300, 300));
  host->addSubview(anchor);
  auto panel = ActionSheet::withTitle("", {}, "取消", "", {"一", "二"});
  panel->showFromRect(Rect(10, 20, 40, 30), anchor, true);
  EXPECT_EQ(panel->frame().width(), ActionSheet::kPanelWidth);
  // The rectangle ends at 20 + 30 = 50 inside the anchor, the anchor starts at 200, and the gap is
  // 8, so the panel's top is at 258. anchorRect still returns the rectangle in the anchor's
  // coordinates.
  EXPECT_EQ(panel->frame().minY(), 200 + 50 + 8) << "just below the rectangle";
  EXPECT_TRUE(panel->lastShowAnimated());
  EXPECT_EQ(panel->anchorRect(), Rect(10, 20, 40, 30));
}

}  // namespace
}  // namespace platform
