/*
 * Checks a paged grid of icon cells built from '|'-separated record strings: how it places cells,
 * counts pages, reports taps, picks its background and follows trade-rights notifications. Most
 * tests fill a grid through one helper and then find its cells by tag, which ties a cell to its
 * position and not to its record. Notifications change which records remain, and the dictionaries
 * are kept in a global list that grids made later apply as well. That list is shared state, so the
 * counts expected of it hold only when a test starts with it empty.
 */
#include "Vantel/widgets/qmxUINineGridView.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Vantel/foundation/qmxThemeColor.h"
#include "tests/Vantel/widgets/NineGridFixture.h"

namespace {

using platform::Dictionary;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;
using platform::View;
using Ids = std::vector<int64_t>;

// The defaults describe the plain 3 x 3 grid with one page, so a case names only what differs from
// it.
struct GridShape {
  int64_t rows = 3;
  int64_t cols = 3;
  int64_t fixCol = 0;  // 0: left as setColCount set it
  // At 0 the rows keep the height they get from the grid; a size above that height makes them
  // grow, unless the grid is a more panel.
  double cellSize = 0;
  bool moreView = false;
};

class qmxUINineGridViewTest : public ninegridtest::NineGridFixture {
 protected:

  // A grid filled as an application fills one.
  std::shared_ptr<qmxUINineGridView> grid(const std::vector<std::string>& items, const GridShape& s = {},
                                          const Rect& frame = Rect(0, 0, 300, 300)) {
    // The order matters: setColCount also sets the fixed column count, so setNFixCol has to come
    // after it or its value is lost. The frame comes last, so the final layout sees all settings
    // and records.
    auto g = View::create<qmxUINineGridView>();
    g->setQmxdelegate(recorder);
    g->setFCellSize(s.cellSize);
    g->setBIsMoreView(s.moreView);
    g->setRowCount(s.rows);
    g->setColCount(s.cols);
    if (s.fixCol > 0) g->setNFixCol(s.fixCol);
    // The full list is what a trade-rights notification rebuilds from; the records on show are set
    // separately.
    g->setAyCellDataAll(items);
    g->setAyCellData(items);
    g->setFrame(frame);
    return g;
  }

  static std::shared_ptr<qmxNineCellView> cell(qmxUINineGridView& g, int64_t i) {
    // Gives null when the grid has made no view for that position. A view that is found may still
    // be hidden, left from an earlier and longer list.
    return std::dynamic_pointer_cast<qmxNineCellView>(g.viewWithTag(qmxUINineGridView::kCellTagBase + i));
  }

  static Ids range(int from, int to) {
    Ids ids;
    for (int i = from; i <= to; ++i) ids.push_back(i);
    return ids;
  }
  static std::vector<int> ints(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
  }
};

// Cells fill a row across the whole content before the next row starts, not page by page. With 6
// columns and 3 per page a column is 300 / 3 = 100 wide, so record 4 lies in the first row at x =
// 400, on the second page.
TEST_F(qmxUINineGridViewTest, LaysCellsOutRowByRowOverThePages) {
  struct Case {
    const char* why;
    GridShape shape;
    int records;
    Ids shown;            // the records on show, by index
    Rect record4;         // where record 4 lies (when shown)
    Size content;
    int64_t pages;        // 0: no indicator on show
  };
  // Pages are the columns over the columns per page, rounded up: 7 / 3 gives 3, while the content
  // stays 700 wide and not 900. Rows of 120 make the content 3 * 120 = 360 high, and shorter rows
  // leave it at the grid's 300. Of 10 records a 3 x 3 grid shows 9; the tenth is dropped from view
  // without an error.
  const Case cases[] = {
      {"3 x 3 shows 9 of 10 records in 90-point rows", {}, 10, range(0, 8), Rect(100, 90, 100, 90), Size{300, 300}, 0},
      {"6 columns, 3 per page: records fill the whole content row by row", {3, 6, 3}, 18, range(0, 17),
       Rect(400, 0, 100, 90), Size{600, 300}, 2},
      {"7 columns, 3 per page give 3 pages", {3, 7, 3}, 21, range(0, 20), Rect(400, 0, 100, 90), Size{700, 300}, 3},
      {"rows grow to the icon size and scroll down", {3, 3, 0, 120}, 9, range(0, 8), Rect(100, 120, 100, 120),
       Size{300, 360}, 0},
      {"rows of the more panel never grow", {3, 3, 0, 120, true}, 9, range(0, 8), Rect(100, 90, 100, 90),
       Size{300, 300}, 0},
      {"rows of the more panel share its height less the room under the last", {4, 3, 0, 0, true}, 12,
       range(0, 11), Rect(100, 73, 100, 73), Size{300, 300}, 0},
      {"counts below 1 become 3", {0, -2}, 9, range(0, 8), Rect(100, 90, 100, 90), Size{300, 300}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto g = grid(cells(ints(0, c.records - 1)), c.shape);
    Ids shown;
    // Record i carries id i here, so the collected ids can be compared with the expected indexes
    // directly.
    for (int64_t i = 0; i < c.records; ++i)
      if (auto v = cell(*g, i); v && !v->isHidden()) shown.push_back(v->cellData()->cmdid());
    EXPECT_EQ(shown, c.shown);
    if (auto v = cell(*g, 4)) {
      EXPECT_EQ(v->frame(), c.record4);
    }
    EXPECT_EQ(g->pScrollView()->contentSize(), c.content);
    EXPECT_EQ(g->pScrollView()->frame(), Rect(0, 0, 300, 300));
    const auto& dots = g->pageControl();
    // A page control that is missing and one that is hidden both count as 0 pages.
    EXPECT_EQ(dots && !dots->isHidden() ? dots->numberOfPages() : 0, c.pages);
    if (c.pages > 0) {
      // The indicator is centred on the bottom edge: (300 - 110) / 2 = 95 across and 300 - 10 =
      // 290 down.
      EXPECT_EQ(dots->frame(), Rect(95, 290, 110, 10));
    }
  }
}

TEST_F(qmxUINineGridViewTest, NewCellPlacesItsTitleAtItsFirstLayout) {
  // The cells are made by the one layout that the records start.
  auto g = View::create<qmxUINineGridView>(Rect(0, 0, 300, 300));
  g->setAyCellData(cells({1201, 2, 3}));
  auto first = cell(*g, 0);
  ASSERT_TRUE(first);
  // A 100 x 90 cell with a 46-point icon: the label lies 2 points under the icon.
  EXPECT_EQ(first->celllab()->frame(), Rect(10, 63, 80, 13));
  EXPECT_EQ(first->celllab()->text(), "买入");
  g->setFrame(g->frame());
  EXPECT_EQ(first->celllab()->frame(), Rect(10, 63, 80, 13));
}

// Nine views stay in the grid when only two records remain. The first two are given the new
// records, the rest are hidden, and a pointer to a cell view therefore stays valid but may come to
// show another record.
TEST_F(qmxUINineGridViewTest, CellViewsAreReusedAndHiddenWithoutRecords) {
  auto g = grid(cells(ints(0, 8)));
  EXPECT_EQ(g->aycell().size(), 9u);
  const auto kept = cell(*g, 0);
  g->setAyCellData(cells({7, 8}));
  EXPECT_EQ(g->aycell().size(), 9u);
  EXPECT_EQ(cell(*g, 0), kept);
  EXPECT_EQ(shownIds(*g), (Ids{7, 8}));
}

TEST_F(qmxUINineGridViewTest, EmptyStringsAreSkippedAndShortOnesGiveDefaults) {
  // The two-field string names an image, yet its record gets the default image and id 0; only the
  // string with a third field gets its own id. The empty string makes no record, so the indexes
  // move up by one.
  auto g = grid({"", "icon46.png|a", "icon46.png|b|5"});
  ASSERT_EQ(g->aycelldata().size(), 2u);
  EXPECT_EQ(g->aycelldata()[0]->image(), "Icon.png");
  EXPECT_EQ(g->aycelldata()[0]->cmdid(), 0);
  EXPECT_EQ(g->aycelldata()[1]->cmdid(), 5);
}

// Setting the column count, even to the value it already has, makes all columns fixed. That leaves
// one page, and the indicator is hidden at once, without a new frame.
TEST_F(qmxUINineGridViewTest, ColumnCountAfterFixedColumnsEndsPaging) {
  auto g = grid(cells(ints(0, 20)), {3, 7, 3});
  ASSERT_TRUE(g->pageControl());
  EXPECT_FALSE(g->pageControl()->isHidden());
  g->setColCount(7);
  EXPECT_EQ(g->nFixCol(), 7);
  EXPECT_TRUE(g->pageControl()->isHidden());
  g->setNFixCol(2);
  // A new fixed count takes effect at the next layout: 7 columns at 2 per page give 4 pages.
  g->setFrame(g->frame());
  EXPECT_FALSE(g->pageControl()->isHidden());
  EXPECT_EQ(g->pageControl()->numberOfPages(), 4);
}

// Rounding up means that any offset past a page's start already names the next page: 300 / 300 is
// page 1, but 301 / 300 is page 2.
TEST_F(qmxUINineGridViewTest, CurrentPageIsTheOffsetOverTheWidthRoundedUp) {
  auto g = grid(cells(ints(0, 20)), {3, 7, 3});
  auto& area = *g->pScrollView();
  struct Case {
    double x;
    int64_t page;
  };
  const Case cases[] = {{0, 0}, {150, 1}, {300, 1}, {301, 2}, {450, 2}, {400.7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    area.setContentOffset(Point{c.x, 0});
    g->scrollViewDidEndDecelerating(area);
    EXPECT_EQ(g->pageControl()->currentPage(), c.page);
  }
  // A drag that ends where it stops tells the page too.
  area.setContentOffset(Point{0, 0});
  // Dragging left by 160 moves the offset to the right, into the range above 0 and up to 300 that
  // gives page 1. The loop ended on page 2, so this is a real change.
  area.drag(Point{-160, 0});
  EXPECT_EQ(g->pageControl()->currentPage(), 1);
}

// A width of 0 would divide by zero, and at 0.5 an offset of 10 would come out as page 20. For
// both the page must stay at the first.
TEST_F(qmxUINineGridViewTest, CurrentPageOfAGridWithoutWidthIsTheFirst) {
  for (double width : {0.0, 0.5}) {
    SCOPED_TRACE(width);
    auto g = grid(cells(ints(0, 20)), {3, 7, 3}, Rect(0, 0, width, 200));
    ASSERT_TRUE(g->pageControl());
    g->pScrollView()->setContentOffset(Point{10, 0});
    g->scrollViewDidEndDragging(*g->pScrollView(), false);
    g->scrollViewWillBeginDecelerating(*g->pScrollView());
    EXPECT_EQ(g->pageControl()->currentPage(), 0);
  }
}

TEST_F(qmxUINineGridViewTest, TapReachesTheDelegateWithTheGrid) {
  auto g = grid(cells({1201, 1202, 3}));
  auto window = show(g);
  tapView(*cell(*g, 1)->cellbtn());
  ASSERT_EQ(recorder->clicks.size(), 1u);
  EXPECT_EQ(recorder->clicks[0].grid, g);
  EXPECT_EQ(recorder->clicks[0].data->cmdid(), 1202);
  // Beside the buttons nothing happens, and without a delegate a tap is lost.
  tapAt(*window, Point{150, 280});
  g->setQmxdelegate({});
  tapView(*cell(*g, 0)->cellbtn());
  EXPECT_EQ(recorder->clicks.size(), 1u);
}

// The background is chosen during a layout pass, so each setter is followed by one. The colour is
// still set when the image is added, which shows that the image goes first.
TEST_F(qmxUINineGridViewTest, BackgroundIsTheImageElseTheColourElseTheTheme) {
  auto g = grid(cells({1}));
  g->layoutIfNeeded();
  EXPECT_EQ(g->backgroundColor(), qmxThemeBackgroundColorJY());
  g->setBgColor(platform::Color::red());
  g->setNeedsLayout();
  g->layoutIfNeeded();
  EXPECT_EQ(g->backgroundColor(), platform::Color::red());
  EXPECT_EQ(g->pScrollView()->backgroundColor(), platform::Color::red());
  g->setNsBackImage("icon20.png");
  g->setNeedsLayout();
  g->layoutIfNeeded();
  ASSERT_TRUE(g->backgroundColor());
  EXPECT_TRUE(g->backgroundColor()->patternImage());
}

// Trade rights with three grids alive: two with a full list, one filled only with
// setAyCellData. Each step is one notification; after it, what the grids show, what a
// grid made then shows, and how many dictionaries are kept.
TEST_F(qmxUINineGridViewTest, TradeRightsSequencesWithThreeGridsAlive) {
  const std::vector<int> ids = {4, 5, 6, 7};
  auto a = grid(cells(ids));
  auto b = grid(cells(ids), {3, 3}, Rect(0, 0, 200, 200));
  auto c = View::create<qmxUINineGridView>(Rect(0, 0, 300, 300));
  // This grid gets no full list, yet a function hidden earlier has to return to it too, so
  // filtering must not lose the records it was given.
  c->setAyCellData(cells(ids));

  struct Step {
    const char* why;
    Value object;
    Ids shown;
    size_t kept;
  };
  const Step steps[] = {
      {"a function hidden", Dictionary{{"FunctionID", 5}, {"Show", 0}}, {4, 6, 7}, 1},
      {"another hidden: the first stays hidden", Dictionary{{"FunctionID", "6"}, {"Show", "0"}}, {4, 7}, 2},
      {"no object: nothing", Value(), {4, 7}, 2},
      {"not a dictionary: nothing", Value("FunctionID=7"), {4, 7}, 2},
      {"the latest word on a function wins", Dictionary{{"FunctionID", 5}, {"Show", 1}}, {4, 5, 7}, 3},
      {"keys in any case; a missing Show hides", Dictionary{{"functionid", 7}}, {4, 5}, 4},
      {"ShowAll shows everything and keeps nothing", Dictionary{{"ShowAll", 1}, {"FunctionID", 4}}, {4, 5, 6, 7}, 0},
      {"a missing id names function 0", Dictionary{{"Show", 0}}, {4, 5, 6, 7}, 1},
      {"hidden again after the reset", Dictionary{{"FunctionID", 4}, {"Show", 0}}, {5, 6, 7}, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    postTradeRights(s.object);
    for (auto* g : {a.get(), b.get(), c.get()}) {
      EXPECT_EQ(idsOf(g->aycelldata()), s.shown);
      EXPECT_EQ(shownIds(*g), s.shown);
    }
    // A grid made after the notifications has received none of them; it has to apply the kept
    // dictionaries when it is filled.
    EXPECT_EQ(idsOf(grid(cells(ids))->aycelldata()), s.shown);
    ASSERT_TRUE(g_ayTradeRights);
    EXPECT_EQ(g_ayTradeRights->size(), s.kept);
  }
}

// Record 3 is only in the full list, and it appears once a notification arrives, because the
// rebuild replaces the records on show instead of filtering them.
TEST_F(qmxUINineGridViewTest, TradeRightsRebuildFromTheFullList) {
  auto g = grid(cells({1, 2}));
  g->setAyCellDataAll(cells({1, 2, 3}));
  postTradeRights(Dictionary{{"FunctionID", 2}, {"Show", 0}});
  EXPECT_EQ(idsOf(g->aycelldata()), (Ids{1, 3}));
  EXPECT_EQ(shownIds(*g), (Ids{1, 3}));
}

// Listening for notifications must not keep a grid alive. The dictionary is kept even when no grid
// is there to receive it, ready for the next one made.
TEST_F(qmxUINineGridViewTest, GoneGridIsNoLongerCalled) {
  auto g = grid(cells({1, 2}));
  std::weak_ptr<qmxUINineGridView> weak = g;
  g.reset();
  EXPECT_TRUE(weak.expired());
  postTradeRights(Dictionary{{"FunctionID", 2}, {"Show", 0}});
  ASSERT_TRUE(g_ayTradeRights);
  EXPECT_EQ(g_ayTradeRights->size(), 1u);
}

}  // namespace
