/*
 * Checks a page control through what it draws and what it reports. A recording context captures
 * the dots, taps go in through the window that holds the control, and an action for ValueChanged
 * appends the current page to a list. The fixture is built anew for a test with four pages, so the
 * list holds that test's changes alone. Pages set from code leave the list empty, while taps that
 * move the page add to it.
 */
#include "platform/ui/PageControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>(Rect(0, 0, 320, 568));
    control = PageControl::pageControl(Rect(105, 500, 110, 15));
    window->addSubview(control);
    control->setNumberOfPages(4);
    // The page is read when the action runs, so an entry is the page after the change.
    control->addAction([this](Control&) { changes.push_back(control->currentPage()); }, ControlEvent::ValueChanged);
  }
  // The shared application outlives the fixture, so its windows are cleared after a test.
  void TearDown() override { Application::shared()->removeAllWindows(); }

  // Draws straight into a recorder, without the window; one filled rectangle stands for one dot.
  std::vector<RecordingContext::Operation> dots() {
    RecordingContext context;
    control->drawRect(context, control->bounds());
    return context.operationsOf(RecordingContext::Kind::FillRect);
  }

  std::shared_ptr<Window> window;
  std::shared_ptr<PageControl> control;
  std::vector<int64_t> changes;
};

TEST_F(PageControlTest, DrawsOneDotPerPageCentredWithTheCurrentOneMarked) {
  control->setCurrentPage(2);
  control->setPageIndicatorTintColor(Color::white(0.3, 0.5));
  control->setCurrentPageIndicatorTintColor(Color::white(0.9, 0.5));
  const auto ops = dots();
  ASSERT_EQ(ops.size(), 4u);
  // Four dots take 3 x 16 + 7 = 55 points: they start at (110 - 55) / 2.
  for (size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE(i);
    // Dots are 7 wide with 9 between them, hence the step of 16: the third starts at 27.5 + 32 =
    // 59.5. In height (15 - 7) / 2 = 4.
    EXPECT_EQ(ops[i].rect, Rect(27.5 + 16.0 * static_cast<double>(i), 4, 7, 7));
    EXPECT_EQ(ops[i].cornerRadius, 3.5);
    EXPECT_EQ(ops[i].color, i == 2 ? Color::white(0.9, 0.5) : Color::white(0.3, 0.5));
  }
  EXPECT_EQ(PageControl::sizeForNumberOfPages(4), (Size{55, 7}));
}

TEST_F(PageControlTest, PagesAndTheCurrentPageStayInRange) {
  struct Case {
    const char* why;
    int64_t pages;
    int64_t page;
    int64_t wantPages;
    int64_t wantPage;
  };
  const Case cases[] = {
      {"in range", 5, 3, 5, 3},
      {"past the last page", 5, 9, 5, 4},
      {"below the first", 5, -2, 5, 0},
      {"no pages", -1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The count goes in before the page, because the page is held to the count in force: page 9 of
    // 5 becomes 4.
    control->setNumberOfPages(c.pages);
    control->setCurrentPage(c.page);
    EXPECT_EQ(control->numberOfPages(), c.wantPages);
    EXPECT_EQ(control->currentPage(), c.wantPage);
  }
  control->setNumberOfPages(6);
  control->setCurrentPage(5);
  control->setNumberOfPages(2);
  EXPECT_EQ(control->currentPage(), 1) << "fewer pages pull the current page in";
  EXPECT_TRUE(changes.empty());
}

TEST_F(PageControlTest, ASinglePageCanHideTheDots) {
  control->setNumberOfPages(1);
  EXPECT_EQ(dots().size(), 1u);
  control->setHidesForSinglePage(true);
  EXPECT_TRUE(dots().empty());
  // With one page there is nowhere to step, so the tap reports nothing.
  window->tap(Point{200, 507});
  EXPECT_TRUE(changes.empty());
  control->setNumberOfPages(2);
  EXPECT_EQ(dots().size(), 2u);
}

TEST_F(PageControlTest, TapsBesideTheCurrentDotStepOnePage) {
  control->setCurrentPage(1);  // its dot's centre lies at 105 + 43.5 + 3.5 = 152 in the window
  struct Case {
    double x;
    int64_t want;
  };
  // The cases run on from each other, starting on page 1. The dots' centres lie at 136, 152, 168
  // and 184, so 200 and 212 step to 2 and 3; 214 stays on the last page, and 120, left of the
  // first dot, stays on page 0.
  const Case cases[] = {{200, 2}, {212, 3}, {214, 3}, {110, 2}, {110, 1}, {110, 0}, {120, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    window->tap(Point{c.x, 507});
    EXPECT_EQ(control->currentPage(), c.want);
  }
  EXPECT_EQ(changes, (std::vector<int64_t>{2, 3, 2, 1, 0})) << "only taps that change the page report";
  control->setEnabled(false);
  // From page 0 this tap would step to page 1 if the control were enabled.
  window->tap(Point{200, 507});
  EXPECT_EQ(control->currentPage(), 0);
}

}  // namespace
}  // namespace platform
