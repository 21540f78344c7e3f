/*
 * Checks the pop-up menu panel of a toolbar, which shows its items as a grid (show type 0) or a
 * list (show type 1): where the menu lands, how it looks, what a tap reports and how the panel
 * closes. Most tests describe a panel in a Layout, and panel() sets it up, shows it in a window
 * and gives it its frame, which builds the menu. Hide notifications and delegate clicks go into
 * one events list, so their order can be compared. Closing runs on the fixture's clock, so a test
 * must advance it before the panel leaves its window.
 */
#include "Vantel/bars/qmxToolbarMoreView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/ui/Animation.h"
#include "tests/Vantel/widgets/NineGridFixture.h"

namespace {

using platform::Color;
using platform::IndexPath;
using platform::Point;
using platform::Rect;
using platform::Size;

// The menu positions expected below follow from this height: a 200 high menu anchored to the
// bottom starts at 480 - 200 = 280.
constexpr double kPanelHeight = 480;
const Rect kPanelFrame(0, 0, 320, kPanelHeight);

// How the host sets a panel up, and where its menu should land.
struct Layout {
  // 0 builds the grid and 1 the list; with 2 neither is built.
  int64_t type = 0;
  int items = 3;
  // Bits that add up: 1 bottom, 2 top, 4 left, 8 right. So 10 is top and right; 0 leaves the menu
  // at the panel's top left corner.
  int64_t position = 0;
  // For a bottom menu the height counts upwards from the panel's edge; for a top menu it takes the
  // place of the default distance.
  Size offset{};
  // 0 makes the menu as wide as the panel, whatever edge it is tied to.
  double menuWidth = 0;
  double cellHeight = 0;
  // With 0 rows and columns the grid works out its own: 7 items give 3 x 3.
  int64_t rows = 0;
  int64_t cols = 0;
  // Null means the title is never set on the panel, so no strip is expected.
  const char* title = nullptr;
};

class qmxToolbarMoreViewTest : public ninegridtest::NineGridFixture {
 protected:
  void SetUp() override {
    NineGridFixture::SetUp();
    // The null sender lets this hear whichever panel a test makes. The text depends on whether the
    // panel still has a superview at that moment, so the tests that expect "hidden" also prove
    // that the notification comes before the panel is removed.
    hiddenToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        qmxToolbarMoreView::kHiddenMoreView, nullptr, [this](const platform::Notification& n) {
          auto* panel = n.senderAs<qmxToolbarMoreView>();
          events.push_back(panel && panel->superview() ? "hidden" : "hidden after removal");
        });
    // Shares the list with the notification, as the grid and the list differ in which of the two
    // comes first.
    recorder->onClick = [this] { events.push_back("click"); };
  }
  void TearDown() override {
    // The observer's lambda holds this fixture by a bare pointer, so it has to go before the
    // fixture does.
    platform::NotificationCenter::defaultCenter().removeObserver(hiddenToken_);
    // This title is static and would carry its six row limit over into later tests.
    qmxToolbarMoreView::setSixRowMainTitle(std::nullopt);
    QMXCSystermConfig::freeShareClass();
    NineGridFixture::TearDown();
  }

  // Item 1, for example, is "icon46.png|功能1|101|p": picture, title, command id and one more field.
  // The id is 100 plus the index, so a reported click shows which item it came from.
  static std::vector<std::string> items(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("icon46.png|功能" + std::to_string(i) + "|" + std::to_string(100 + i) + "|p");
    return out;
  }

  // An empty list stands for generated items, so a panel without items needs l.items = 0. The
  // setters come before setFrame because the first usable frame builds the menu from them; a later
  // frame just moves it. The final layout pass lets tests look up cells at once.
  std::shared_ptr<qmxToolbarMoreView> panel(const Layout& l, std::vector<std::string> list = {}) {
    auto p = qmxToolbarMoreView::initWithShowType(l.type);
    p->SetAyGridCell(list.empty() ? items(l.items) : list);
    p->setNPosition(l.position);
    p->setSzOffset(l.offset);
    p->setFMenuWidth(l.menuWidth);
    p->setFCellHeight(l.cellHeight);
    p->setNRowCount(l.rows);
    p->setNColCount(l.cols);
    if (l.title) p->setNsTitle(std::string(l.title));
    p->setPDelegate(recorder);
    window = show(p);
    p->setFrame(kPanelFrame);
    window->layoutIfNeeded();
    return p;
  }

  // Null when the panel built no menu, so callers check it before use.
  static std::shared_ptr<platform::View> menuOf(qmxToolbarMoreView& p) {
    if (p.nShowType() == 1) return p.pTableView();
    return p.pNineGridView();
  }

  // Takes a point in the panel and hands it over in window coordinates, as a real touch has it.
  // The touch names the panel itself as its view even where the point lies on the menu, so the
  // panel has to judge by position.
  static platform::Touches touchAt(qmxToolbarMoreView& p, Point point) {
    platform::Touch t;
    t.phase = platform::TouchPhase::Ended;
    t.windowLocation = p.convertPointTo(point, nullptr);
    t.view = std::static_pointer_cast<platform::View>(p.shared_from_this());
    return {t};
  }

  std::shared_ptr<platform::Window> window;
  std::vector<std::string> events;
  platform::NotificationCenter::Token hiddenToken_ = 0;
};

TEST_F(qmxToolbarMoreViewTest, PlacesTheMenuByPositionBitsOffsetWidthAndTitle) {
  struct Case {
    const char* why;
    Layout layout;
    Rect menu;
    Rect strip;  // empty: no title strip
    const char* system = "9.0";
    bool sixRows = false;
  };
  // Three grid rows of 64 make 192, and the room below them brings the frame to 200. A list shows
  // at most five rows, so 8 rows of 44 give 220 and start at 480 - 220 = 260. A title strip takes
  // 20: above a bottom menu it sits at 260 - 20 = 240, while under the top it keeps 65 and pushes
  // the rows to 85. An offset of 10 at the bottom gives 480 - 132 - 10 = 338.
  const Case cases[] = {
      {"grid of 7 anchored to the bottom: 3 x 3 of 64 and the room under them", {0, 7, 1}, Rect(0, 280, 320, 200),
       Rect()},
      {"grid with its own counts", {0, 5, 0, {}, 0, 0, 2, 4}, Rect(0, 0, 320, 136), Rect()},
      {"list of 8 rows of 44 at the bottom: 5 rows", {1, 8, 1, {}, 0, 44}, Rect(0, 260, 320, 220), Rect()},
      {"a title sits on top of every row", {1, 8, 1, {}, 0, 44, 0, 0, "更多功能"}, Rect(0, 260, 320, 220),
       Rect(0, 240, 320, 20)},
      {"grid with a title", {0, 6, 1, {}, 0, 0, 0, 0, "更多功能"}, Rect(0, 344, 320, 136), Rect(0, 324, 320, 20)},
      {"top without offset", {1, 3, 2, {}, 0, 44}, Rect(0, 65, 320, 132), Rect()},
      {"top with a title: the rows under it", {1, 3, 2, {}, 0, 44, 0, 0, "更多"}, Rect(0, 85, 320, 132),
       Rect(0, 65, 320, 20)},
      {"top without offset before system 7", {1, 3, 2, {}, 0, 44}, Rect(0, 45, 320, 132), Rect(), "6.1"},
      {"top with a vertical offset", {1, 3, 2, {0, 10}, 0, 44}, Rect(0, 10, 320, 132), Rect()},
      {"bottom with a vertical offset", {1, 3, 1, {0, 10}, 0, 44}, Rect(0, 338, 320, 132), Rect()},
      {"right edge, 120 wide", {1, 3, 10, {}, 120, 44}, Rect(200, 65, 120, 132), Rect()},
      {"right edge without a width: as wide as the panel", {1, 3, 8, {}, 0, 44}, Rect(0, 0, 320, 132), Rect()},
      {"left edge then shifted right", {1, 3, 4, {15, 0}, 100, 44}, Rect(15, 0, 100, 132), Rect()},
      {"a row height of 10 or less is 64", {1, 3, 0, {}, 0, 10}, Rect(0, 0, 320, 192), Rect()},
      {"six rows under the edition title, the place for six too", {1, 8, 1, {}, 0, 44}, Rect(0, 216, 320, 264),
       Rect(), "9.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment env = testsupport::device(false);
    env.systemVersion = c.system;
    // Must be in place before the panel is made and last through the checks, because the system
    // version decides the top distance: 65 on 9.0, 45 on 6.1.
    platform::Environment::Scope scope(env);
    // Six rows need the configured main title to equal the panel's static one. Then 6 x 44 = 264
    // and the list starts at 480 - 264 = 216.
    if (c.sixRows) {
      QMXCSystermConfig::getShareClass()->setStrMainTitle(std::string("六行版"));
      qmxToolbarMoreView::setSixRowMainTitle(std::string("六行版"));
    } else {
      qmxToolbarMoreView::setSixRowMainTitle(std::nullopt);
    }
    auto p = panel(c.layout);
    auto menu = menuOf(*p);
    ASSERT_TRUE(menu);
    // Read without advancing the clock: a view's frame already holds the end value while its
    // animation is still running.
    EXPECT_EQ(menu->frame(), c.menu);
    EXPECT_EQ(menu->superview(), p);
    EXPECT_EQ(menu->alpha(), 1) << "the page under the panel never shows through";
    const bool titled = !c.strip.isEmpty();
    EXPECT_EQ(p->labelTitle() != nullptr, titled);
    if (titled) {
      EXPECT_EQ(p->labelTitle()->frame(), c.strip);
      EXPECT_EQ(p->labelTitle()->text(), c.layout.title);
      EXPECT_EQ(p->labelTitle()->textColor(), colorWithRGBULong(0xC6C6C6));
      EXPECT_EQ(p->labelTitle()->backgroundColor(), qmxThemeBackgroundColorSection());
      // The panel dims the page behind it when it has a title; without one it has no background at
      // all.
      EXPECT_EQ(p->backgroundColor(), Color::white(0, 0.3));
    } else {
      EXPECT_EQ(p->backgroundColor(), std::nullopt);
    }
    if (c.layout.type == 0) {
      const auto& g = *p->pNineGridView();
      EXPECT_TRUE(g.bIsMoreView());
      EXPECT_EQ(g.aycelldata().size(), static_cast<size_t>(c.layout.items));
      EXPECT_EQ(g.aycelldataAll().size(), static_cast<size_t>(c.layout.items));
      EXPECT_EQ(g.fCellSize(), p->fCellHeight());
    }
  }
}

TEST_F(qmxToolbarMoreViewTest, OtherShowTypesEmptyFramesAndNoItemsShowNothing) {
  // Show type 2 is accepted, but the frame builds no menu for it.
  auto other = panel({2, 3});
  EXPECT_FALSE(other->pNineGridView());
  EXPECT_FALSE(other->pTableView());

  auto empty = panel({0, 0}, {});
  empty->SetAyGridCell({});
  empty->setFrame(kPanelFrame);
  EXPECT_FALSE(empty->pNineGridView());

  // A frame without height is ignored as a whole, so the panel keeps the one it had.
  auto p = panel({0, 3});
  p->setFrame(Rect(0, 0, 320, 0));
  EXPECT_EQ(p->frame(), kPanelFrame);
}

TEST_F(qmxToolbarMoreViewTest, SecondFrameMovesTheMenuWithoutRebuildingIt) {
  auto p = panel({0, 7, 1});
  const auto grid = p->pNineGridView();
  p->setFrame(Rect(0, 0, 320, 400));
  EXPECT_EQ(p->pNineGridView(), grid);
  // The same grid stays tied to the bottom of the lower panel: 400 - 200 = 200.
  EXPECT_EQ(grid->frame(), Rect(0, 200, 320, 200));
}

TEST_F(qmxToolbarMoreViewTest, GridRowsKeepTheirHeightAndTheLastTitlesClearOfTheBottomEdge) {
  // Under a panel anchored to the bottom lies the page bar: the titles of the last row end
  // the grid's room above it, and no row is cut off for that room.
  for (double cellHeight : {64.0, 80.0, 90.0}) {
    SCOPED_TRACE(cellHeight);
    auto p = panel({0, 9, 1, {}, 0, cellHeight});
    auto& grid = *p->pNineGridView();
    for (int64_t i = 0; i < 9; ++i) {
      SCOPED_TRACE(i);
      auto cell = std::dynamic_pointer_cast<qmxNineCellView>(grid.viewWithTag(qmxUINineGridView::kCellTagBase + i));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->frame().height(), cellHeight);
      const auto& label = *cell->celllab();
      // The label's own coordinates start inside its cell, so they are converted to the panel's
      // before being compared with the grid and the bottom edge.
      const Rect inPanel = label.convertRectTo(label.bounds(), p.get());
      EXPECT_GE(inPanel.minY(), grid.frame().minY());
      EXPECT_LE(inPanel.maxY(), kPanelHeight - qmxUINineGridView::kMoreViewBottomMargin);
    }
  }
}

TEST_F(qmxToolbarMoreViewTest, ListRowsShowTitlesInAlternatingColours) {
  struct Case {
    const char* why;
    std::optional<Color> bg;
    Color odd;
  };
  // Each colour part drops by 5/255 and the alpha stays: 100, 150, 200 become 95, 145, 195. A part
  // that would fall below zero stops there, so 3, 0, 10 become 0, 0, 5.
  const Case cases[] = {
      {"odd rows 5/255 darker", Color::rgba(100 / 255.0, 150 / 255.0, 200 / 255.0, 0.8),
       Color::rgba(95 / 255.0, 145 / 255.0, 195 / 255.0, 0.8)},
      {"held at 0", Color::rgba(3 / 255.0, 0, 10 / 255.0), Color::rgba(0, 0, 5 / 255.0)},
      {"no colour: odd rows clear", std::nullopt, Color::rgba(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Set up by hand because Layout carries neither colour nor font size; both are again set
    // before the frame.
    auto p = qmxToolbarMoreView::initWithShowType(1);
    p->SetAyGridCell({"a|买入|1201", "b|卖出|1202", "c|撤单|1203", "d|查询|1204"});
    p->setBgColor(c.bg);
    p->setNFontSize(14);
    window = show(p);
    p->setFrame(kPanelFrame);
    window->layoutIfNeeded();
    auto& table = *p->pTableView();
    const char* titles[] = {"买入", "卖出", "撤单", "查询"};
    std::vector<platform::View*> selectedViews;
    for (int64_t row = 0; row < 4; ++row) {
      auto cell = table.cellForRowAtIndexPath(IndexPath::forRow(row));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->textLabel()->text(), titles[row]);
      EXPECT_EQ(cell->textLabel()->textColor(), colorWithRGBULong(0xC6C6C6));
      EXPECT_EQ(cell->textLabel()->textAlignment(), platform::TextAlignment::Center);
      EXPECT_EQ(cell->textLabel()->font().pointSize(), 14);
      EXPECT_EQ(cell->backgroundColor(), row % 2 ? std::optional<Color>(c.odd) : c.bg);
      ASSERT_TRUE(cell->selectedBackgroundView());
      EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), colorWithRGBULong(0x008CDC));
      selectedViews.push_back(cell->selectedBackgroundView().get());
    }
    // Each row has its own selection view: one view can lie in one row only.
    std::sort(selectedViews.begin(), selectedViews.end());
    // unique drops neighbouring duplicates only, hence the sort before it. Reaching the end means
    // the four pointers all differ.
    EXPECT_EQ(std::unique(selectedViews.begin(), selectedViews.end()), selectedViews.end());
  }
}

TEST_F(qmxToolbarMoreViewTest, ReusedListRowWithoutTitleShowsNone) {
  std::vector<std::string> list = items(7);
  // With a single field there is no title to show, and the row must not keep the text of a row
  // whose cell it took over.
  list.push_back("only-one-field");
  auto p = panel({1, 8, 0, {}, 0, 44}, list);
  auto& table = *p->pTableView();
  EXPECT_EQ(table.frame().height(), 220);
  // Eight rows of 44 are 352 high and 220 of that is visible, so an offset of 132 scrolls three
  // rows away and brings rows 3 to 7 into view.
  table.setContentOffset(Point{0, 352 - 220});
  window->layoutIfNeeded();
  auto last = table.cellForRowAtIndexPath(IndexPath::forRow(7));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->textLabel()->text(), "");
  EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath::forRow(6))->textLabel()->text(), "功能6");
}

TEST_F(qmxToolbarMoreViewTest, GridTapClosesThenReportsTheGridsRecord) {
  auto p = panel({0, 7, 1});
  const auto grid = p->pNineGridView();
  auto cell = std::dynamic_pointer_cast<qmxNineCellView>(grid->viewWithTag(qmxUINineGridView::kCellTagBase + 4));
  ASSERT_TRUE(cell);
  tapView(*cell->cellbtn());
  // The grid closes first and clicks second, the reverse of the list.
  EXPECT_EQ(events, (std::vector<std::string>{"hidden", "click"}));
  ASSERT_EQ(recorder->clicks.size(), 1u);
  EXPECT_EQ(recorder->clicks[0].grid, grid);
  // The delegate gets the grid's own record, not an equal one built for the click.
  EXPECT_EQ(recorder->clicks[0].data, grid->aycelldata()[4]);
  // The grid collapses toward the bottom edge, and the panel leaves when that ends.
  EXPECT_EQ(grid->frame(), Rect(0, 480, 320, 0));
  // The collapse takes 0.2: at 0.19 the panel is still in the window, at 0.21 it is gone.
  clock.advance(0.19);
  EXPECT_EQ(p->superview(), window);
  clock.advance(0.02);
  EXPECT_EQ(p->superview(), nullptr);
}

TEST_F(qmxToolbarMoreViewTest, ListTapReportsANewRecordThenCloses) {
  auto p = panel({1, 3, 2, {}, 0, 44});
  auto row = p->pTableView()->cellForRowAtIndexPath(IndexPath::forRow(1));
  ASSERT_TRUE(row);
  tapView(*row);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "hidden"}));
  ASSERT_EQ(recorder->clicks.size(), 1u);
  const auto& data = *recorder->clicks[0].data;
  EXPECT_EQ(recorder->clicks[0].grid, nullptr);
  // The list makes its record from the item's text. The picture is a fixed name rather than the
  // item's own, the id is the third field, and the parameter is the whole item string.
  EXPECT_EQ(data.image(), "Icon.png");
  EXPECT_EQ(data.text(), "功能1");
  EXPECT_EQ(data.cmdid(), 101);
  EXPECT_EQ(data.cmdparam(), "icon46.png|功能1|101|p");
  // Anchored to the top, the list collapses toward its top edge.
  EXPECT_EQ(p->pTableView()->frame(), Rect(0, 65, 320, 0));
  clock.advance(0.2);
  EXPECT_EQ(p->superview(), nullptr);
}

TEST_F(qmxToolbarMoreViewTest, NothingMoreOnceClosingHasBegun) {
  struct Case {
    const char* why;
    int64_t type;
    std::function<void(qmxToolbarMoreView&)> first;
    std::function<void(qmxToolbarMoreView&)> second;
    size_t clicks;
  };
  const auto tapCell = [](qmxToolbarMoreView& p) {
    // A second finger reaches the cell while the grid is still collapsing.
    auto cell = std::dynamic_pointer_cast<qmxNineCellView>(
        p.pNineGridView()->viewWithTag(qmxUINineGridView::kCellTagBase + 1));
    cell->onClicked();
  };
  // Calls the table's delegate method directly, so the tap arrives even though the list is already
  // collapsing.
  const auto tapRow = [](qmxToolbarMoreView& p) {
    p.tableView_didSelectRowAtIndexPath(*p.pTableView(), IndexPath::forRow(1));
  };
  // A point near the panel's top edge, clear of a menu anchored to the bottom.
  const auto touchOutside = [this](qmxToolbarMoreView& p) { p.touchesEnded(touchAt(p, Point{160, 20})); };
  const auto hide = [](qmxToolbarMoreView& p) { p.hideMoreBar(); };
  const Case cases[] = {
      {"grid: a second tap", 0, tapCell, tapCell, 1},
      {"grid: a tap after a touch outside", 0, touchOutside, tapCell, 0},
      {"grid: closing again", 0, tapCell, hide, 1},
      {"list: a second tap", 1, tapRow, tapRow, 1},
      {"list: a tap after a touch outside", 1, touchOutside, tapRow, 0},
      {"list: a second touch outside", 1, touchOutside, touchOutside, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    events.clear();
    recorder->clicks.clear();
    auto p = panel({c.type, 7, 1});
    c.first(*p);
    c.second(*p);
    EXPECT_EQ(recorder->clicks.size(), c.clicks);
    // Two closing actions must still post a single notification, or the host would handle the same
    // closing twice.
    EXPECT_EQ(std::count(events.begin(), events.end(), "hidden"), 1);
    EXPECT_TRUE(p->isClosing());
    // Lets the collapse finish, so this panel has left its window before the next case builds one.
    clock.advance(0.2);
  }
}

TEST_F(qmxToolbarMoreViewTest, TouchesOutsideTheMenuClose) {
  struct Case {
    const char* why;
    int64_t type;
    Point at;  // in the panel
    bool closes;
    bool viaWindow;  // also a real tap (a tap on a list row selects it)
  };
  // The grid's 3 rows and the room under them lie at 280-480 under the strip at 260, the
  // list's 5 rows at 260-480 under the strip at 240.
  const Case cases[] = {
      {"above the grid", 0, {160, 100}, true, true},
      {"on the grid beside the cells", 0, {300, 450}, false, true},
      {"on the title strip", 0, {160, 278}, true, true},
      {"above the list", 1, {160, 100}, true, true},
      {"on the list", 1, {160, 400}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    events.clear();
    auto p = panel({c.type, 7, 1, {}, 0, 0, 0, 0, "更多"});
    p->touchesEnded(touchAt(*p, c.at));
    // In the closing cases this tap reaches a panel that is already closing, so it must not add a
    // second event. On the grid it checks that a real tap beside the cells keeps the panel open
    // too: 7 items leave one cell in the last row, which spans 408 to 472.
    if (c.viaWindow) tapAt(*window, p->convertPointTo(c.at, nullptr));
    EXPECT_EQ(p->isClosing(), c.closes);
    EXPECT_EQ(events.size(), c.closes ? 1u : 0u);
    clock.advance(0.2);
  }
}

TEST_F(qmxToolbarMoreViewTest, TapWithoutAClickDelegateOnlyCloses) {
  // A bare object has no click method, so the panel has to close without calling one.
  auto plain = std::make_shared<platform::Object>();
  auto grid = panel({0, 3, 1});
  grid->setPDelegate(plain);
  tapView(*std::dynamic_pointer_cast<qmxNineCellView>(
                 grid->pNineGridView()->viewWithTag(qmxUINineGridView::kCellTagBase))
               ->cellbtn());
  EXPECT_TRUE(grid->isClosing());

  // A list item of two fields has no id to report.
  auto list = panel({1}, {"a|买入"});
  list->tableView_didSelectRowAtIndexPath(*list->pTableView(), IndexPath::forRow(0));
  EXPECT_TRUE(list->isClosing());
  EXPECT_TRUE(recorder->clicks.empty());
}

TEST_F(qmxToolbarMoreViewTest, ListTapBeyondTheItemsKeepsThePanelOpen) {
  auto p = panel({1, 3});
  // Three items have rows 0 to 2, so row 3 is one past the end. It is ignored, and unlike an item
  // without an id it does not close the panel.
  p->tableView_didSelectRowAtIndexPath(*p->pTableView(), IndexPath::forRow(3));
  EXPECT_FALSE(p->isClosing());
  EXPECT_TRUE(events.empty());
}

TEST_F(qmxToolbarMoreViewTest, PanelWithoutItemsClosesOnATouch) {
  // Made with a frame but no items, so there is no menu and a touch anywhere counts as outside.
  auto p = qmxToolbarMoreView::initWithFrame(kPanelFrame);
  window = show(p);
  p->touchesEnded(touchAt(*p, Point{10, 10}));
  EXPECT_EQ(events, (std::vector<std::string>{"hidden"}));
  clock.advance(0.2);
  EXPECT_EQ(p->superview(), nullptr);
}

TEST_F(qmxToolbarMoreViewTest, MenuAnimatesInAndOutOnTheClock) {
  // Drops the records of earlier animations, so the ones read below come from this panel.
  platform::Animation::clearRecords();
  auto p = panel({0, 7, 1});
  const auto in = platform::Animation::recordsFor(*p->pNineGridView());
  ASSERT_FALSE(in.empty());
  EXPECT_TRUE(in.back().changed(*p->pNineGridView(), "frame"));
  EXPECT_DOUBLE_EQ(in.back().duration, qmxToolbarMoreView::kDefaultAnimationDuration);
  p->hideMoreBar();
  const auto out = platform::Animation::recordsFor(*p->pNineGridView());
  // Closing adds a record of its own, so the last one is the collapse and not the opening read
  // before.
  ASSERT_GT(out.size(), in.size());
  EXPECT_DOUBLE_EQ(out.back().duration, 0.2);
  EXPECT_FALSE(out.back().completed);
  clock.advance(0.2);
  EXPECT_TRUE(platform::Animation::recordsFor(*p->pNineGridView()).back().completed);
}

}  // namespace
