/*
 * Checks free functions that attach values to a view, compute its position and act on it. The
 * position test builds one tree of nested views and sums origins through it, with and without an
 * ancestor to stop at. The tests for index, names and the statistics hook write to a view and read
 * back what it keeps or which calls it makes. The phone list tests go through the dialog registry
 * and the key window, both shared state that the fixture resets around a test. The snapshot test
 * draws at a fixed screen scale and looks at single pixels.
 */
#include "Kestrum/base/qmxViewPrivate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using platform::Rect;
using platform::Value;
using platform::View;

namespace {

TEST(qmxViewPrivateTest, WindowPositionAddsOriginsAndTakesOffScrollOffsets) {
  // top (5,7) > a (1,2) > scroll (10,100) scrolled by (3,50) > plain (4,6) with its own
  // bounds origin (which only scroll views count) > view (20,30).
  auto top = View::create(Rect(5, 7, 500, 500));
  auto a = View::create(Rect(1, 2, 400, 400));
  auto scroll = View::create<platform::ScrollView>(Rect(10, 100, 300, 300));
  auto plain = View::create(Rect(4, 6, 200, 200));
  auto view = View::create(Rect(20, 30, 10, 10));
  auto stranger = View::create(Rect(1000, 1000, 1, 1));
  top->addSubview(a);
  a->addSubview(scroll);
  scroll->addSubview(plain);
  plain->addSubview(view);
  scroll->setContentOffset({3, 50});
  // This origin must not show in the sums. If it were taken off like a scroll offset, x up to a
  // would be 23 instead of 31.
  plain->setBounds(Rect(8, 9, 200, 200));

  struct Case {
    const char* why;
    const View* of;
    const View* ancestor;
    double x, y;
  };
  // Up to a, the sums are x = 20 + 4 + 10 - 3 = 31 and y = 30 + 6 + 100 - 50 = 86. Going on to the
  // top adds the origins of a and top, which gives 37 and 95.
  const Case cases[] = {
      {"the ancestor itself", a.get(), a.get(), 0, 0},
      {"through the scroll view", view.get(), a.get(), 20 + 4 + 10 - 3, 30 + 6 + 100 - 50},
      {"the scroll view's own offset does not count for it", scroll.get(), a.get(), 10, 100},
      {"no ancestor: up to the top, with its origin", view.get(), nullptr, 20 + 4 + 10 - 3 + 1 + 5,
       30 + 6 + 100 - 50 + 2 + 7},
      {"not an ancestor: the same as none", view.get(), stranger.get(), 20 + 4 + 10 - 3 + 1 + 5,
       30 + 6 + 100 - 50 + 2 + 7},
      {"a view without superview", top.get(), a.get(), 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_DOUBLE_EQ(getqmxwindowx(*c.of, c.ancestor), c.x);
    EXPECT_DOUBLE_EQ(getqmxwindowy(*c.of, c.ancestor), c.y);
  }
}

TEST(qmxViewPrivateTest, IndexIsKeptAsTextAndReadAsThirtyTwoBits) {
  struct Case {
    const char* why;
    int64_t set;
    int64_t want;
  };
  // Saturation differs from plain narrowing here: the low 32 bits of 2 to the power 40 are zero,
  // so a cast would give 0 and not the limit.
  const Case cases[] = {
      {"small", 5, 5},
      {"negative", -12, -12},
      {"above 32 bits saturates", int64_t{1} << 40, std::numeric_limits<int32_t>::max()},
      {"below 32 bits saturates", -(int64_t{1} << 40), std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto view = View::create();
    setQmxIndex(*view, c.set);
    EXPECT_EQ(getQmxIndex(*view), c.want);
  }
  // A view whose index was never set answers 0, so the getter cannot tell that apart from a stored
  // 0.
  EXPECT_EQ(getQmxIndex(*View::create()), 0);
}

TEST(qmxViewPrivateTest, NameAndTraceNameAreSeparateTexts) {
  auto view = View::create();
  EXPECT_FALSE(getQmxName(*view));
  EXPECT_FALSE(getQmxTraceName(*view));

  setQmxName(*view, Value("buy"));
  setQmxTraceName(*view, Value(42));
  EXPECT_EQ(getQmxName(*view), "buy");
  EXPECT_EQ(getQmxTraceName(*view), "42");

  // A null value does not remove the name. It is stored as the text "(null)", and the trace name
  // beside it stays as it was.
  setQmxName(*view, Value());
  EXPECT_EQ(getQmxName(*view), "(null)");
  EXPECT_EQ(getQmxTraceName(*view), "42");
  EXPECT_EQ(getQmxIndex(*view), 0);
}

TEST(qmxViewPrivateTest, StatisticsHookIsCalledOnlyWhenTheViewHasIt) {
  auto view = View::create();
  onSetViewRequest(*view, true);  // no hook: nothing happens

  std::vector<bool> calls;
  platform::MethodRegistry::shared().addMethod(*view, "DealWithStaticstic:",
                                               [&](platform::Object&, const std::any& a1, const std::any&) {
                                                 calls.push_back(platform::anyValue(a1).boolValue());
                                                 return std::any();
                                               });
  onSetViewRequest(*view, true);
  onSetViewRequest(*view, false);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// Sheets are listed in a registry that outlives one test, so it is cleared before and after. The
// window is made key first because the sheet is expected to appear in the key window and not in
// the view passed in.
class qmxViewPrivateSheetTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::Dialog::clearRegistry();
    window_ = View::create<platform::Window>(Rect(0, 0, 320, 480));
    window_->makeKeyWindow();
  }
  void TearDown() override {
    platform::Dialog::clearRegistry();
    // The key window is dropped while window_ still holds it, so no later test finds this one in
    // place.
    platform::Window::setKeyWindow(nullptr);
  }

  std::shared_ptr<platform::Window> window_;
};

TEST_F(qmxViewPrivateSheetTest, PhoneListShowsTheNumberAndCancelInTheKeyWindow) {
  auto view = View::create();
  qmxShowPhoneList(*view, "");
  // An empty number brings up no sheet, not even one with a cancel button.
  EXPECT_TRUE(platform::ActionSheet::visibleSheets().empty());

  qmxShowPhoneList(*view, "95555");
  auto sheets = platform::ActionSheet::visibleSheets();
  // A fatal check, because the next line takes the first element.
  ASSERT_EQ(sheets.size(), 1u);
  const auto& sheet = sheets[0];
  EXPECT_EQ(sheet->title(), "拨打电话");
  EXPECT_EQ(sheet->shownInView(), window_);
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->firstOtherButtonIndex()), "95555");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取消");
  // With -1 for the destructive button and two buttons in all, the sheet holds the number and
  // cancel and nothing else.
  EXPECT_EQ(sheet->destructiveButtonIndex(), -1);
  EXPECT_EQ(sheet->numberOfButtons(), 2);

  EXPECT_TRUE(sheet->pressButtonTitled("95555"));
  EXPECT_TRUE(platform::ActionSheet::visibleSheets().empty());
}

TEST(qmxViewPrivateSnapshotTest, SnapshotIsTheViewFromItsOriginOnOpaqueBlack) {
  platform::Environment env;
  env.screenScale = 2;
  // The scale of 2 applies while this scope lives, so it has to be set up before the snapshot is
  // drawn.
  platform::Environment::Scope scope(env);

  auto view = View::create(Rect(50, 50, 20, 10));
  view->setBackgroundColor(platform::Color::red());
  auto inner = View::create(Rect(10, 0, 10, 10));
  inner->setBackgroundColor(platform::Color::blue());
  view->addSubview(inner);

  // The rectangle's origin is not used; it is larger than the view.
  auto image = qmxGetCurrentScreenImage(*view, Rect(100, 100, 30, 10));
  ASSERT_TRUE(image);
  // The size follows the rectangle and not the view: 30 by 10 points at scale 2 are 60 by 20
  // pixels.
  EXPECT_EQ(image->pixelWidth(), 60);
  EXPECT_EQ(image->pixelHeight(), 20);
  using Pixel = platform::Image::Pixel;
  // Pixels are halved to get points. Pixel 2 is point 1 in the red view, pixel 30 is point 15 in
  // the blue inner view, and pixel 50 is point 25, right of the 20 point wide view, where opaque
  // black remains.
  EXPECT_EQ(image->pixelAt(2, 2), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(image->pixelAt(30, 2), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(image->pixelAt(50, 2), (Pixel{0, 0, 0, 255}));

  auto same = qmxBurryImage(*view, Rect(0, 0, 30, 10), 9);
  ASSERT_TRUE(same);
  // The two rectangles differ in origin alone, and the image must come out the same pixel for
  // pixel, whatever the third argument of 9 says.
  EXPECT_EQ(same->argb(), image->argb());
  // A rectangle without width gives a null image, so callers have to test the result.
  EXPECT_FALSE(qmxGetCurrentScreenImage(*view, Rect(0, 0, 0, 10)));
}

}  // namespace
