#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

// Rows "row 0".. with reusable default cells; counts the cells it had to make.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  int64_t count = 100;
  int made = 0;
  std::vector<int64_t> selected;
  std::vector<int64_t> deselected;
  std::optional<double> tallRowHeight;  // for row 3
  std::optional<std::optional<IndexPath>> redirect;

  int64_t tableView_numberOfRowsInSection(TableView&, int64_t) override { return count; }
  std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      cell = TableViewCell::cell(TableViewCellStyle::Default, "row");
      ++made;
    }
    cell->textLabel()->setText("row " + std::to_string(ip.row));
    return cell;
  }
  std::optional<double> tableView_heightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
    if (ip.row == 3 && tallRowHeight) return tallRowHeight;
    return std::nullopt;
  }
  std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    return redirect ? *redirect : std::optional<IndexPath>(ip);
  }
  void tableView_didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip.row); }
  void tableView_didDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    deselected.push_back(ip.row);
  }
};

class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>(Rect(0, 0, 320, 568));
    table = TableView::tableView(Rect(0, 100, 320, 200));
    window->addSubview(table);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->reloadData();
  }
  void TearDown() override { Application::shared()->removeAllWindows(); }

  std::vector<std::string> visibleTexts() {
    std::vector<std::string> texts;
    for (const auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
    return texts;
  }

  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  std::shared_ptr<Window> window;
  std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, ShowsTheRowsInSightAndReusesCellsWhileScrolling) {
  EXPECT_EQ(table->numberOfRowsInSection(0), 100);
  EXPECT_EQ(table->contentSize(), (Size{320, 4400}));
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"row 0", "row 1", "row 2", "row 3", "row 4"}));
  const auto first = table->cellForRowAtIndexPath(IndexPath::forRow(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->frame(), Rect(0, 0, 320, 44));
  EXPECT_EQ(first->superview(), table);

  for (double y = 0; y <= 4400 - 200; y += 30) table->setContentOffset(Point{0, y});
  EXPECT_EQ(visibleTexts().front(), "row 95");
  EXPECT_EQ(visibleTexts().back(), "row 99");
  EXPECT_LE(rows->made, 7) << "cells that left the screen are used again";
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(0)), nullptr);

  rows->count = 2;
  table->reloadData();
  EXPECT_EQ(table->contentSize().height, 88);
  table->setContentOffset(Point{0, 0});
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"row 0", "row 1"}));
}

TEST_F(TableViewTest, RowHeightsComeFromTheDelegate) {
  rows->tallRowHeight = 100;
  table->reloadData();
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(3)), Rect(0, 132, 320, 100));
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(4)), Rect(0, 232, 320, 44));
  struct Case {
    Point p;
    std::optional<int64_t> row;
  };
  for (const Case& c : {Case{{5, 0}, 0}, Case{{5, 131.9}, 2}, Case{{5, 132}, 3}, Case{{5, 231}, 3},
                        Case{{5, 4456 + 1}, std::nullopt}, Case{{5, -1}, std::nullopt}}) {
    SCOPED_TRACE(c.p.y);
    const auto ip = table->indexPathForRowAtPoint(c.p);
    EXPECT_EQ(ip ? std::optional<int64_t>(ip->row) : std::nullopt, c.row);
  }
}

TEST_F(TableViewTest, ATapSelectsTheRowUnderIt) {
  window->tap(Point{100, 100 + 44 + 10});  // row 1
  EXPECT_EQ(rows->selected, (std::vector<int64_t>{1}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(1));
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath::forRow(1))->isSelected());

  window->tap(Point{100, 100 + 10});  // row 0 takes the selection
  EXPECT_EQ(rows->selected, (std::vector<int64_t>{1, 0}));
  EXPECT_EQ(rows->deselected, (std::vector<int64_t>{1}));
  EXPECT_FALSE(table->cellForRowAtIndexPath(IndexPath::forRow(1))->isSelected());

  // The delegate may pick another row, or none.
  rows->redirect = std::optional<IndexPath>(IndexPath::forRow(4));
  window->tap(Point{100, 100 + 10});
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(4));
  rows->redirect = std::optional<IndexPath>();
  window->tap(Point{100, 100 + 10});
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(4));

  table->deselectRowAtIndexPath(IndexPath::forRow(4), false);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  EXPECT_FALSE(table->cellForRowAtIndexPath(IndexPath::forRow(4))->isSelected());
}

TEST_F(TableViewTest, ADragScrollsAndSelectsNothing) {
  testsupport::ManualClock clock;
  window->sendTouch(TouchPhase::Began, Point{100, 250});
  window->sendTouch(TouchPhase::Moved, Point{100, 200});
  window->sendTouch(TouchPhase::Moved, Point{100, 150});
  window->sendTouch(TouchPhase::Ended, Point{100, 150});
  EXPECT_EQ(table->contentOffset().y, 100);
  EXPECT_TRUE(rows->selected.empty());
  // Past the top at half pace, then back to it.
  window->sendTouch(TouchPhase::Began, Point{100, 110});
  window->sendTouch(TouchPhase::Moved, Point{100, 290});
  EXPECT_EQ(table->contentOffset().y, -40);
  window->sendTouch(TouchPhase::Ended, Point{100, 290});
  clock.advance(1);
  EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(TableViewTest, ScrollsARowIntoPlace) {
  struct Case {
    const char* why;
    int64_t row;
    TableViewScrollPosition position;
    double start;
    double want;
  };
  const Case cases[] = {
      {"top", 10, TableViewScrollPosition::Top, 0, 440},
      {"middle", 10, TableViewScrollPosition::Middle, 0, 440 + 22 - 100},
      {"bottom", 10, TableViewScrollPosition::Bottom, 0, 484 - 200},
      {"none: already in sight", 2, TableViewScrollPosition::None, 0, 0},
      {"none: below, to the bottom edge", 10, TableViewScrollPosition::None, 0, 284},
      {"none: above, to the top edge", 10, TableViewScrollPosition::None, 1000, 440},
      {"top of the last row stops at the end", 99, TableViewScrollPosition::Top, 0, 4200},
      {"bottom of the first row stops at the start", 0, TableViewScrollPosition::Bottom, 500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    table->setContentOffset(Point{0, c.start});
    table->scrollToRowAtIndexPath(IndexPath::forRow(c.row), c.position, true);
    EXPECT_EQ(table->contentOffset().y, c.want);
    EXPECT_NE(table->cellForRowAtIndexPath(IndexPath::forRow(c.row)), nullptr);
  }
  // Selecting with a position scrolls as well, and tells the delegate nothing.
  table->selectRowAtIndexPath(IndexPath::forRow(50), false, TableViewScrollPosition::Top);
  EXPECT_EQ(table->contentOffset().y, 2200);
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath::forRow(50))->isSelected());
  EXPECT_TRUE(rows->selected.empty());
}

TEST_F(TableViewTest, ControlsInsideCellsKeepTheirTouches) {
  auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(0));
  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setFrame(Rect(250, 5, 60, 30));
  int pressed = 0;
  button->addAction([&](Control&) { ++pressed; }, ControlEvent::TouchUpInside);
  cell->contentView()->addSubview(button);
  window->tap(Point{270, 100 + 20});
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(rows->selected.empty());
}

TEST_F(TableViewTest, TheTableKeepsNeitherDataSourceNorDelegateAlive) {
  std::weak_ptr<Rows> watch = rows;
  rows.reset();
  EXPECT_TRUE(watch.expired());
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(table->visibleCells().empty());
}

}  // namespace
}  // namespace platform
