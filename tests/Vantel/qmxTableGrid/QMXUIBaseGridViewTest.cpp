// The grid frame: how it cuts its area into the four parts and how many rows a page and a
// window hold, the parts kept in step while a finger drags them (the scroll view's drag
// driver on the manual clock), the paging check at every scroll end with its page tip,
// and the window shift that keeps the same rows in view.

#include "Vantel/qmxTableGrid/QMXUIBaseGridView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"
#include "tests/support/ManualClock.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::Size;

// A grid whose page operations write themselves down and answer what the test says.
class PagingGrid : public QMXUIBaseGridView {
 public:
  QMX_VIEW(PagingGrid, QMXUIBaseGridView)

  std::vector<std::string> calls;
  // Returned by both page operations. The rows tip starts at this number, so a test picks the row
  // the tip names by setting it.
  int64_t answer = 1;

  int64_t OnPageNext() override {
    calls.push_back("next");
    return answer;
  }
  int64_t OnPageBack() override {
    calls.push_back("back");
    return answer;
  }

 protected:
  PagingGrid() = default;
};

platform::Environment tablet() {
  platform::Environment env;
  env.idiom = platform::Idiom::Pad;
  env.screenSize = {768, 1024};
  return env;
}

// Members are built in order of declaration: clock stands ahead of grid, so it is there before the
// first view is made and goes after the fixture lets go of the grid. Swapping the two would turn
// that round.
class QMXUIBaseGridViewTest : public ::testing::Test {
 protected:
  // Animation records are kept outside the grid, so they are cleared here; otherwise a test could
  // read one left by an earlier test. Most numbers below rest on this frame: 35 points of titles
  // leave 445, which hold nine whole rows of 45, and three pages of them make a window of 27 rows.
  void SetUp() override {
    platform::Animation::clearRecords();
    grid = platform::View::create<PagingGrid>(Rect(0, 0, 320, 480));
  }

  // The page tip: the one label the frame puts on itself.
  std::shared_ptr<platform::Label> tip() const {
    // Gives null until a tip has been shown once. After that the hidden label is found too, so
    // callers have to look at isHidden as well.
    for (const auto& v : grid->subviews())
      if (auto label = std::dynamic_pointer_cast<platform::Label>(v)) return label;
    return nullptr;
  }
  bool tipShows(const std::string& text) const {
    auto label = tip();
    return label && !label->isHidden() && label->text() == text;
  }
  // A scroll of the data area that ends at `y` without deceleration.
  void endScrollAt(double y) {
    // The offset is set and the scroll end called by hand, so the paging check sees exactly `y`; a
    // drag would first pass through the axis lock and the limits of the content.
    grid->centerview()->setContentOffset({grid->centerview()->contentOffset().x, y});
    grid->setScrollViewEnd(*grid->centerview(), true);
  }

  testsupport::ManualClock clock;
  std::shared_ptr<PagingGrid> grid;
};

TEST_F(QMXUIBaseGridViewTest, CutsItsAreaIntoFourPartsAndAWindowOfPages) {
  struct Case {
    const char* why;
    bool pad;
    Rect frame;
    int64_t reqPage;
    int64_t fixCol;
    int64_t rows;
    int64_t reqAdd;
    Size content;
    Rect corner, title, left, data;
  };
  // On the phone 480 - 35 = 445 points hold nine whole rows (445 / 45 = 9.9); three pages are 27
  // rows and 27 x 45 = 1215 points of content. On the tablet 989 points hold 19 rows of 51, which
  // gives 57 rows and 2907 points. With nReqPage 0 the window is one page and reqAdd is 0. Sizes
  // that would come out negative end at 0, while the corner keeps its 79 x 35 even in a smaller
  // frame.
  const Case cases[] = {
      {"phone, three pages of nine rows", false, Rect(0, 0, 320, 480), 3, 1, 27, 9, {320, 1215},
       Rect(0, 0, 79, 35), Rect(79, 0, 241, 35), Rect(0, 35, 79, 445), Rect(79, 35, 241, 445)},
      {"phone without paging holds one page", false, Rect(0, 0, 320, 480), 0, 1, 9, 0, {320, 405},
       Rect(0, 0, 79, 35), Rect(79, 0, 241, 35), Rect(0, 35, 79, 445), Rect(79, 35, 241, 445)},
      {"tablet rows and columns", true, Rect(0, 0, 768, 1024), 3, 1, 57, 19, {768, 2907},
       Rect(0, 0, 119, 35), Rect(119, 0, 649, 35), Rect(0, 35, 119, 989), Rect(119, 35, 649, 989)},
      {"no fixed column: the corner has no width", false, Rect(0, 0, 320, 480), 3, 0, 27, 9, {320, 1215},
       Rect(0, 0, 0, 35), Rect(0, 0, 320, 35), Rect(0, 35, 0, 445), Rect(0, 35, 320, 445)},
      {"lower than the titles: no rows, no negative sizes", false, Rect(0, 0, 320, 30), 3, 1, 0, 0, {320, 0},
       Rect(0, 0, 79, 35), Rect(79, 0, 241, 35), Rect(0, 35, 79, 0), Rect(79, 35, 241, 0)},
      {"narrower than the fixed column", false, Rect(0, 0, 60, 480), 3, 1, 27, 9, {320, 1215},
       Rect(0, 0, 79, 35), Rect(79, 0, 0, 35), Rect(0, 35, 79, 445), Rect(79, 35, 0, 445)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Stays empty for a phone. The scope ends with each turn of the loop, so the tablet does not
    // reach the next case, and it has to be in place before the grid is made.
    std::optional<platform::Environment::Scope> device;
    if (c.pad) device.emplace(tablet());
    auto g = platform::View::create<PagingGrid>();
    EXPECT_EQ(g->centerview(), nullptr) << "no parts before a frame";
    g->setNReqPage(c.reqPage);
    g->setFixColCount(c.fixCol);
    g->setFrame(c.frame);
    ASSERT_NE(g->centerview(), nullptr);
    EXPECT_EQ(g->rowCount(), c.rows);
    EXPECT_EQ(g->reqAdd(), c.reqAdd);
    EXPECT_EQ(g->szCenterViewSize(), c.content);
    EXPECT_EQ(g->topleftview()->frame(), c.corner);
    EXPECT_EQ(g->topview()->frame(), c.title);
    EXPECT_EQ(g->leftview()->frame(), c.left);
    EXPECT_EQ(g->centerview()->frame(), c.data);
    EXPECT_EQ(g->centerview()->contentSize(), c.content);
    // The title strip shares the content's width and the fixed-column strip its height, so an
    // offset of the data area is valid in the strip that follows it. On the other axis a strip's
    // content is as large as the strip.
    EXPECT_EQ(g->topview()->contentSize(), (Size{c.content.width, c.corner.height()}));
    EXPECT_EQ(g->leftview()->contentSize(), (Size{c.corner.width(), c.content.height}));
  }
}

TEST_F(QMXUIBaseGridViewTest, AShortWindowGrowsOneRowPerLayoutUntilItFillsThePartlyShownRow) {
  // In 445 points nine whole rows take 405 and leave 40 for part of a tenth, so the growth ends at
  // ten.
  grid->setRowCount(5);
  const int64_t want[] = {6, 7, 8, 9, 10, 10, 10};
  for (int64_t rows : want) {
    // Setting the same frame again is enough for a layout, and one layout adds one row at most.
    grid->setFrame(grid->frame());
    EXPECT_EQ(grid->rowCount(), rows);
    EXPECT_EQ(grid->szCenterViewSize(), (Size{320, 45.0 * static_cast<double>(rows)}));
    EXPECT_EQ(grid->leftview()->contentSize().height, 45.0 * static_cast<double>(rows));
  }
  // A frame whose rows fit exactly (35 + 9 x 45) has no partly shown row.
  grid->setRowCount(5);
  grid->setFrame(Rect(0, 0, 320, 440));
  // Laid out twice, as a second pass could add another row. 440 - 35 = 405 is nine rows with
  // nothing left over, so the count stays at 5 even though four more rows would fit.
  grid->setFrame(Rect(0, 0, 320, 440));
  EXPECT_EQ(grid->rowCount(), 5);
}

TEST_F(QMXUIBaseGridViewTest, TitleHeightIsWorkedOutOnlyWhenNotSet) {
  grid->setFixRowCount(2);
  EXPECT_EQ(grid->nTopViewHeight(), 35);
  EXPECT_EQ(grid->topleftview()->frame().height(), 35);
  // 0 stands for a height that is not set. While 35 is in place, a second title row does not
  // change it; once it is 0, the layout works it out and the data area gets the rest, 480 - 75 =
  // 405.
  grid->setNTopViewHeight(0);
  grid->setNDefaultCellHeight(10);  // raised to 20, and lays out again at once
  EXPECT_EQ(grid->nDefaultCellHeight(), 20);
  EXPECT_EQ(grid->nTopViewHeight(), 75);
  EXPECT_EQ(grid->centerview()->frame(), Rect(79, 75, 241, 405));
}

TEST_F(QMXUIBaseGridViewTest, ThePartsScrollInStepUnderTheFinger) {
  grid->setColCount(10);  // 800 points of columns: the data scrolls across too
  auto center = grid->centerview();
  auto left = grid->leftview();
  auto title = grid->topview();
  const auto offsets = [&] {
    return std::vector<Point>{title->contentOffset(), left->contentOffset(), center->contentOffset()};
  };
  struct Step {
    const char* why;
    bool onLeft;      // drag the fixed-column strip instead of the data area
    Point finger;     // the finger's move
    std::vector<Point> want;  // title strip, fixed-column strip, data area
  };
  // The steps build on one another: each starts from the offsets the one before left. Offsets move
  // against the finger, so 100 up gives y 100 and 60 down takes it to 40. (-10, -10) is a tie and
  // goes to the vertical: y from 40 to 50, x left at 50. (-11, -10) goes sideways: x from 50 to
  // 61. The last step would reach 61 - 400 and stops at 0.
  const Step steps[] = {
      {"data area up", false, {0, -100}, {{0, 0}, {0, 100}, {0, 100}}},
      {"data area to the left: the titles follow", false, {-50, 0}, {{50, 0}, {0, 100}, {50, 100}}},
      {"fixed-column strip down: the data follows", true, {0, 60}, {{50, 0}, {0, 40}, {50, 40}}},
      {"as much across as down locks vertically", false, {-10, -10}, {{50, 0}, {0, 50}, {50, 50}}},
      {"a little more across locks sideways", false, {-11, -10}, {{61, 0}, {0, 50}, {61, 50}}},
      {"never left of the first column", false, {400, 0}, {{0, 0}, {0, 50}, {0, 50}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    auto part = s.onLeft ? left : center;
    ASSERT_TRUE(part->drag(s.finger));
    EXPECT_EQ(offsets(), s.want);
    EXPECT_EQ(part->orientationScroll(), QMXUIScrollView::kLockFree) << "released at the scroll end";
  }

  // Thrown: the deceleration steps on the clock keep the parts in step too.
  ASSERT_TRUE(center->drag({0, -40}, {0, 600}));
  EXPECT_TRUE(center->isDecelerating());
  // Looked at in mid-flight, since a strip that caught up only at the scroll end would still pass
  // the checks after the stop.
  clock.advance(0.2);
  EXPECT_GT(center->contentOffset().y, 90);
  EXPECT_EQ(left->contentOffset().y, center->contentOffset().y);
  clock.advance(5);
  EXPECT_FALSE(center->isDecelerating());
  EXPECT_EQ(center->contentOffset(), (Point{0, 390}));
  EXPECT_EQ(left->contentOffset(), (Point{0, 390}));
  EXPECT_EQ(center->orientationScroll(), QMXUIScrollView::kLockFree);
}

TEST_F(QMXUIBaseGridViewTest, FollowingAPartWithoutWidthOrHeightLeavesTheOffsetsAlone) {
  struct Case {
    const char* why;
    Rect frame;
    Point move;       // the data area's offset set from outside
    Point wantTitle;  // where the title strip and
    Point wantLeft;   // the fixed-column strip end up
  };
  // A frame 79 wide is used up by the fixed column, one 35 high by the titles. On the axis where
  // the data area has no size the strip keeps its offset, on the other it follows: of (50, 200)
  // only the 200 is passed on, of (30, 100) only the 30.
  const Case cases[] = {
      {"data area 0 wide: the titles stay, the rows follow", Rect(0, 0, 79, 480), {50, 200}, {0, 0}, {0, 200}},
      {"data area 0 high: the rows stay, the titles follow", Rect(0, 0, 320, 35), {30, 100}, {30, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto g = platform::View::create<PagingGrid>(c.frame);
    g->setColCount(8);
    // Setting the offset is enough to move the strips; it takes neither a drag nor a scroll end.
    g->centerview()->setContentOffset(c.move);
    EXPECT_EQ(g->topview()->contentOffset(), c.wantTitle);
    EXPECT_EQ(g->leftview()->contentOffset(), c.wantLeft);
    g->dataupdataOffset(3);
    g->setScrollViewEnd(*g->centerview(), true);
    for (const auto& part : {g->topview(), g->leftview(), g->centerview()}) {
      // The window shift and the scroll end have now run on the empty area as well. A division by
      // its zero width or height would leave infinity or NaN in an offset.
      EXPECT_TRUE(std::isfinite(part->contentOffset().x));
      EXPECT_TRUE(std::isfinite(part->contentOffset().y));
    }
  }
}

TEST_F(QMXUIBaseGridViewTest, AScrollEndAsksForAWindowAndShowsThePageTip) {
  // Content 1215 high in an area 445 high: the window scrolls 770 points.
  const double over = 770;
  struct Case {
    const char* why;
    int64_t start;       // indexStarPos
    int64_t valueCount;  // nValueCount
    int64_t pageCount;   // nPageCount
    int64_t answer;      // what the page operation answers
    double y;            // where the scroll ends
    std::vector<std::string> calls;
    std::string tip;     // "" = none
  };
  // The limits are 770 / 3 = 256.7 and 770 x 2 / 3 = 513.3. A window of 27 rows from row 5 ends at
  // row 31, short of 40, so y 600 asks for the next one; from row 14 it ends at row 40, the last,
  // so the bottom shows a tip and asks nothing. A rows tip that starts at 1 ends at 19; one that
  // starts at 31 would end at 49 and is cut to the count of 40.
  const Case cases[] = {
      {"exactly two thirds asks nothing", 5, 0, 2, 1, over * 2 / 3, {}, ""},
      {"just past two thirds asks for the next window", 5, 0, 1, 1, over * 2 / 3 + 1, {"next"}, ""},
      {"exactly one third asks nothing", 5, 0, 2, 1, over / 3, {}, ""},
      {"below a third asks for the window before", 5, 0, 1, 1, 100, {"back"}, ""},
      {"the top of the first window", 1, 0, 1, 1, 0, {}, "第一页"},
      {"the top of the first window of an uncounted list asks back", 1, 0, 0, 1, 0, {"back"}, "第一页"},
      {"rows of the next window, cut at the count", 5, 40, 2, 31, 600, {"next"}, "当前第31～40,共40条"},
      {"an answer below 1 shows row 1", 5, 40, 2, -1, 600, {"next"}, "当前第1～19,共40条"},
      {"a single page shows no rows tip", 5, 40, 1, 31, 600, {"next"}, ""},
      {"the bottom of the last window", 14, 40, 2, 1, over, {}, "最后一页"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // One grid serves all cases, so the calls of the case before have to go. Its tip is hidden by
    // the clock at the end of the loop.
    grid->calls.clear();
    grid->answer = c.answer;
    grid->setIndexStarPos(c.start);
    grid->setNValueCount(c.valueCount);
    grid->setNPageCount(c.pageCount);
    endScrollAt(c.y);
    EXPECT_EQ(grid->calls, c.calls);
    // No tip means either that no label was made yet, as in the first cases, or that the label of
    // an earlier case is hidden.
    if (c.tip.empty()) {
      EXPECT_TRUE(!tip() || tip()->isHidden());
    } else {
      EXPECT_TRUE(tipShows(c.tip)) << (tip() ? tip()->text() : "no tip");
      // Centred, and 5 points above the lower edge: (320 - 150) / 2 = 85 and 480 - 30 - 5 = 445.
      EXPECT_EQ(tip()->frame(), Rect(85, 445, 150, 30));
      EXPECT_TRUE(tip()->layer().hasAnimation(QMXUIBaseGridView::kTipAnimationKey));
    }
    clock.advance(QMXUIBaseGridView::kTipDuration + 0.01);
    EXPECT_TRUE(!tip() || tip()->isHidden()) << "the tip shows only while its transition runs";
  }
  // The label exists by now, as later cases showed a tip. The records reach back to SetUp, so the
  // last one belongs to the tip shown last.
  const auto records = platform::Animation::recordsFor(*tip());
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, platform::AnimationKind::Transition);
  EXPECT_EQ(records.back().transitionType, platform::TransitionType::Push);
  EXPECT_EQ(records.back().transitionSubtype, platform::TransitionSubtype::FromTop);
  EXPECT_DOUBLE_EQ(records.back().duration, 0.6);
}

TEST_F(QMXUIBaseGridViewTest, ATipShownAgainBeforeTheLastEndedStaysUntilItsOwnEnd) {
  grid->setIndexStarPos(1);
  endScrollAt(0);
  // The first tip runs from 0 to 0.6, the second from 0.4 to 1.0. The check at 0.8 lies between
  // the two ends, the one at 1.1 after both.
  clock.advance(0.4);
  endScrollAt(0);
  EXPECT_TRUE(tipShows("第一页"));
  clock.advance(0.4);
  EXPECT_TRUE(tipShows("第一页")) << "the first transition's end does not hide the second";
  clock.advance(0.3);
  EXPECT_TRUE(tip()->isHidden());
}

TEST_F(QMXUIBaseGridViewTest, AWindowHoldingTheLastRowOfACountedListAsksForNoNextOne) {
  struct Case {
    const char* why;
    int64_t rows;        // rowCount set by the owner
    int64_t start;       // indexStarPos
    int64_t valueCount;  // 0: the owner never counted the list
    double y;            // where each of the two scrolls ends
    std::vector<std::string> calls;
  };
  // The last row of a window is start + rows - 1: 973 + 26 = 999 leaves one row of 1000 to ask
  // for, 974 + 26 = 1000 leaves none. With a count of 0 the end is unknown, so both scroll ends
  // ask.
  const Case cases[] = {
      {"short counted list: no request at any scroll end", 6, 1, 5, 0, {}},
      {"short list of an owner that never counts asks every time", 6, 1, 0, 0, {"next", "next"}},
      {"long list, window one row short of the end", 27, 973, 1000, 770, {"next", "next"}},
      {"long list, window ending on the last row", 27, 974, 1000, 770, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto g = platform::View::create<PagingGrid>(Rect(0, 0, 320, 480));
    g->setRowCount(c.rows);
    g->setFrame(g->frame());
    g->setIndexStarPos(c.start);
    g->setNValueCount(c.valueCount);
    // Pages of 27 rows, rounded up: (1000 + 26) / 27 = 38. An uncounted list is given one page.
    g->setNPageCount(c.valueCount > 0 ? (c.valueCount + 26) / 27 : 1);
    // Twice from the same state: PagingGrid loads nothing, so the window stays where it is, and
    // the second request shows that the first does not block it.
    for (int i = 0; i < 2; ++i) {
      g->centerview()->setContentOffset({0, c.y});
      g->setScrollViewEnd(*g->centerview(), false);
    }
    EXPECT_EQ(g->calls, c.calls);
  }
}

TEST_F(QMXUIBaseGridViewTest, AWindowShiftKeepsTheSameRowsInView) {
  struct Case {
    const char* why;
    int64_t shift;
    double want;
  };
  // 27 rows of 45 points: the area scrolls 770 points; the view starts 10 rows down.
  const Case cases[] = {
      {"ten rows on: ten rows up", 10, 0},
      {"five rows on", 5, 225},
      {"five rows back", -5, 675},
      {"ten rows back: held at the bottom", -10, 770},
      {"more than the window on: the bottom", 28, 770},
      {"more than the window back: the top", -28, 0},
      {"no shift", 0, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    grid->centerview()->setContentOffset({30, 450});
    grid->centerview()->CatchStarPoint();
    // The content moves 45 points a row against the shift: 450 - 5 x 45 = 225 and 450 + 5 x 45 =
    // 675. Ten rows back would be 900 and is held at 770. With a shift of 28 no row of the old 27
    // is left to keep in view, so the view goes to the bottom for a shift on and to the top for
    // one back.
    grid->dataupdataOffset(c.shift);
    EXPECT_EQ(grid->centerview()->contentOffset(), (Point{30, c.want}));
    EXPECT_EQ(grid->leftview()->contentOffset().y, c.want);
    EXPECT_EQ(grid->topview()->contentOffset().x, 30);
    EXPECT_EQ(grid->centerview()->orientationScroll(), QMXUIScrollView::kLockFree);
  }
  // The last case left the offset at (30, 450), and it has to stay there.
  grid->setNReqPage(0);
  grid->dataupdataOffset(10);
  EXPECT_EQ(grid->centerview()->contentOffset(), (Point{30, 450})) << "no paging, no shift";
}

TEST_F(QMXUIBaseGridViewTest, WithoutPagingNoWindowIsAskedForAndNoTipShown) {
  grid->setNReqPage(0);
  // The top, the middle third and the bottom: with paging, the first and the last are places where
  // a request or a tip can come up.
  for (double y : {0.0, 300.0, 770.0}) endScrollAt(y);
  EXPECT_TRUE(grid->calls.empty());
  // Null and not merely hidden: without paging the label is not even made.
  EXPECT_EQ(tip(), nullptr);
}

TEST_F(QMXUIBaseGridViewTest, ScrollSwitchReachesTheDraggableParts) {
  // The switch covers the data area and the fixed-column strip. Turning it on again must not open
  // the title strip, which follows the data area instead.
  grid->setBScrollEnable(false);
  EXPECT_FALSE(grid->centerview()->drag({0, -100}));
  EXPECT_FALSE(grid->leftview()->isScrollEnabled());
  grid->setBScrollEnable(true);
  EXPECT_TRUE(grid->centerview()->drag({0, -100}));
  EXPECT_FALSE(grid->topview()->isScrollEnabled()) << "the title strip is never dragged";
}

TEST_F(QMXUIBaseGridViewTest, SetCenterViewSizeRefusesAnUnchangedSizeAndAGridWithoutParts) {
  // Made without a frame, so there are no parts to size and the call answers false.
  auto bare = platform::View::create<PagingGrid>();
  EXPECT_FALSE(bare->SetCenterViewSize({100, 100}));
  EXPECT_FALSE(grid->SetCenterViewSize(grid->szCenterViewSize()));
  // A new size answers true and reaches both strips at once: the title strip takes the width of
  // 500 and keeps its 35, the fixed-column strip takes the height of 900 and keeps its 79.
  EXPECT_TRUE(grid->SetCenterViewSize({500, 900}));
  EXPECT_EQ(grid->topview()->contentSize(), (Size{500, 35}));
  EXPECT_EQ(grid->leftview()->contentSize(), (Size{79, 900}));
}

}  // namespace
