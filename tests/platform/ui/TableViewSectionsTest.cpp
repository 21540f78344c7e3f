/*
 * Checks a table with several sections: geometry, headers that hold to the top, cell layout,
 * selection, dragging and deletion by swipe. One object serves as both data source and delegate;
 * it answers the table's questions from plain vectors and records what the table tells it. Touches
 * enter through the window, and a deletion makes a full circle: the button's tap reaches the data
 * source, which removes the row from its data and then tells the table. The table starts at y =
 * 100 in the window, so a content position c appears at 100 + c - offset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

// Sections of rows "s.r" with headers of the given heights; deletions remove the row
// from the data and tell the table.
class Sections : public TableViewDataSource, public TableViewDelegate {
 public:
  // Two rows, none and three, so an empty section lies between filled ones. The header heights
  // below are indexed by the same section number without a check, so the two vectors must keep
  // equal lengths.
  std::vector<std::vector<std::string>> rows{{"0.0", "0.1"}, {}, {"2.0", "2.1", "2.2"}};
  std::vector<double> headerHeights{30, 20, 0};
  bool takesDeletions = true;
  // Empty locks nothing, as an empty optional equals no row number.
  std::optional<int64_t> lockedRow;  // a row of section 2 that may not be edited
  std::vector<IndexPath> selected;
  std::vector<IndexPath> deleted;
  std::vector<std::string> drags;
  // Lets a test see that a reload asks for new header views instead of keeping the old ones.
  int headersMade = 0;

  int64_t numberOfSectionsInTableView(TableView&) override { return static_cast<int64_t>(rows.size()); }
  int64_t tableView_numberOfRowsInSection(TableView&, int64_t s) override {
    return static_cast<int64_t>(rows[static_cast<size_t>(s)].size());
  }
  std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
    // A reused cell still carries the text of its former row, so the label is set on both paths.
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = TableViewCell::cell(TableViewCellStyle::Subtitle, "row");
    cell->textLabel()->setText(rows[static_cast<size_t>(ip.section)][static_cast<size_t>(ip.row)]);
    return cell;
  }
  std::optional<double> tableView_heightForHeaderInSection(TableView&, int64_t s) override {
    // A height of 0, as for section 2, means the table does not ask for a header view.
    return headerHeights[static_cast<size_t>(s)];
  }
  std::shared_ptr<View> tableView_viewForHeaderInSection(TableView&, int64_t s) override {
    ++headersMade;
    auto header = View::create();
    // The tag tells which section a header was made for.
    header->setTag(1000 + s);
    return header;
  }
  std::optional<int64_t> tableView_indentationLevelForRowAtIndexPath(TableView&, const IndexPath& ip) override {
    // Rows of section 2 are indented by their own row number, which gives the layout test a level
    // other than zero; other sections state no level.
    return ip.section == 2 ? std::optional<int64_t>(ip.row) : std::nullopt;
  }
  void tableView_didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
  // Switching this off stands for a data source without support for deletion, in which case a
  // swipe offers no button.
  bool implementsCommitEditingStyle() const override { return takesDeletions; }
  bool tableView_canEditRowAtIndexPath(TableView&, const IndexPath& ip) override {
    return !(ip.section == 2 && lockedRow == ip.row);
  }
  void tableView_commitEditingStyle_forRowAtIndexPath(TableView& table, TableViewCellEditingStyle style,
                                                      const IndexPath& ip) override {
    // A failed assertion returns from this method alone, before the data is touched; the test that
    // caused the call goes on.
    ASSERT_EQ(style, TableViewCellEditingStyle::Delete);
    deleted.push_back(ip);
    auto& section = rows[static_cast<size_t>(ip.section)];
    // The data shrinks before the table is told, so a table that asks for row counts during the
    // deletion gets the new ones.
    section.erase(section.begin() + ip.row);
    table.deleteRowsAtIndexPaths({ip});
  }
  void scrollViewWillBeginDragging(ScrollView&) override { drags.push_back("begin"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    // Records whether the table will keep moving after the finger lifts.
    drags.push_back(decelerate ? "end decelerate" : "end");
  }
};

class TableViewSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>(Rect(0, 0, 320, 568));
    // The table shows 150 points of the 270 points of content, so the furthest offset is 120,
    // which several tests use to bring section 2 into view.
    table = TableView::tableView(Rect(0, 100, 320, 150));
    window->addSubview(table);
    table->setDataSource(data);
    // The same object takes both roles, so row counts, headers and events share one state.
    table->setDelegate(data);
    table->reloadData();
  }
  void TearDown() override { Application::shared()->removeAllWindows(); }

  // A finger moving sideways over a point of the table, in window coordinates.
  void swipe(Point from, double dx) {
    // The finger covers the distance in two equal moves at a constant height, so the motion is
    // purely sideways. A negative distance swipes to the left.
    window->sendTouch(TouchPhase::Began, from);
    window->sendTouch(TouchPhase::Moved, Point{from.x + dx / 2, from.y});
    window->sendTouch(TouchPhase::Moved, Point{from.x + dx, from.y});
    window->sendTouch(TouchPhase::Ended, Point{from.x + dx, from.y});
  }

  // Declared first, so it is in place before the window and table are made and outlives them.
  testsupport::ManualClock clock;
  std::shared_ptr<Sections> data = std::make_shared<Sections>();
  std::shared_ptr<Window> window;
  std::shared_ptr<TableView> table;
};

TEST_F(TableViewSectionsTest, SectionsStackHeadersAndRows) {
  // Section 0: header 0-30, rows 30-74, 74-118; section 1: header 118-138, no rows;
  // section 2: no header, rows 138-182, 182-226, 226-270.
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->numberOfRowsInSection(1), 0);
  // Section 3 does not exist; the table answers 0 here and an empty rectangle below instead of
  // failing.
  EXPECT_EQ(table->numberOfRowsInSection(3), 0);
  // 30 + 2 * 44 for section 0, 20 for section 1 and 3 * 44 for section 2 make 270.
  EXPECT_EQ(table->contentSize(), (Size{320, 270}));
  EXPECT_EQ(table->rectForSection(0), Rect(0, 0, 320, 118));
  EXPECT_EQ(table->rectForSection(1), Rect(0, 118, 320, 20));
  EXPECT_EQ(table->rectForSection(2), Rect(0, 138, 320, 132));
  EXPECT_EQ(table->rectForSection(3), Rect::zero());
  EXPECT_EQ(table->rectForHeaderInSection(1), Rect(0, 118, 320, 20));
  // The arguments are row first, then section: this is row 1 of section 0.
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(1, 0)), Rect(0, 74, 320, 44));
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(2, 2)), Rect(0, 226, 320, 44));
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(0, 1)), Rect::zero());

  struct Case {
    double y;
    std::optional<IndexPath> want;
  };
  // Rows include their top edge and exclude their bottom one: 30 is already the first row, 117.9
  // still the second, and 270, the end of the content, belongs to none.
  const Case cases[] = {
      {0, std::nullopt},  // a header
      {29.9, std::nullopt},
      {30, IndexPath::forRow(0, 0)},
      {117.9, IndexPath::forRow(1, 0)},
      {125, std::nullopt},  // the empty section's header
      {138, IndexPath::forRow(0, 2)},
      {269, IndexPath::forRow(2, 2)},
      {270, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, c.y}), c.want);
  }
}

TEST_F(TableViewSectionsTest, PlainHeadersHoldToTheTopWhileTheirSectionPasses) {
  const auto header0 = table->headerViewForSection(0);
  ASSERT_NE(header0, nullptr);
  EXPECT_EQ(header0->tag(), 1000);
  EXPECT_EQ(header0->superview(), table);
  EXPECT_EQ(header0->frame(), Rect(0, 0, 320, 30));
  EXPECT_EQ(table->headerViewForSection(2), nullptr) << "a header of no height is not asked for";

  struct Case {
    double offset;
    double header0Y;  // nothing below 0: out of sight
    double header1Y;
  };
  // A header sits at the offset but no lower than its section's end less its own height. For
  // section 0 that limit is 118 - 30 = 88, so offset 50 gives 50 and offset 100 gives 88. For
  // section 1 it is 138 - 20 = 118, which is also its resting place, so that header does not move.
  const Case cases[] = {
      {50, 50, 118},   // held at the top edge
      {100, 88, 118},  // pushed up by the end of its section
      {130, -1, 118},  // gone; the next one cannot leave its own (empty) section
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    table->setContentOffset(Point{0, c.offset});
    const auto h0 = table->headerViewForSection(0);
    if (c.header0Y < 0) {
      EXPECT_EQ(h0, nullptr);
    } else {
      ASSERT_NE(h0, nullptr);
      EXPECT_EQ(h0->frame().minY(), c.header0Y);
    }
    const auto h1 = table->headerViewForSection(1);
    ASSERT_NE(h1, nullptr);
    EXPECT_EQ(h1->frame().minY(), c.header1Y);
  }
  // Headers lie above the rows.
  const auto& subs = table->subviews();
  // Later subviews are drawn over earlier ones, so a cell must come before the header in the list,
  // or rows would cover it while they scroll past.
  const auto headerAt = std::find(subs.begin(), subs.end(), table->headerViewForSection(1));
  for (const auto& cell : table->visibleCells())
    EXPECT_LT(std::find(subs.begin(), subs.end(), cell), headerAt);

  // A grouped table leaves them in place.
  auto grouped = TableView::tableView(Rect(0, 0, 320, 150), TableViewStyle::Grouped);
  grouped->setDataSource(data);
  grouped->setDelegate(data);
  // At this offset a plain table would hold the first header at 20.
  grouped->setContentOffset(Point{0, 20});
  ASSERT_NE(grouped->headerViewForSection(0), nullptr);
  EXPECT_EQ(grouped->headerViewForSection(0)->frame().minY(), 0);
}

TEST_F(TableViewSectionsTest, ReloadMakesTheHeadersAnew) {
  // The test's own reference keeps the old header alive, so its removal from the table can still
  // be checked after the reload.
  const auto before = table->headerViewForSection(0);
  const int made = data->headersMade;
  table->reloadData();
  EXPECT_GT(data->headersMade, made);
  EXPECT_NE(table->headerViewForSection(0), before);
  EXPECT_EQ(before->superview(), nullptr);
}

TEST_F(TableViewSectionsTest, CellsIndentAndMakeRoomForTheAccessory) {
  // Row 2 of section 2 spans 226-270, below the first 150 points, so it has a cell only after
  // scrolling.
  table->setContentOffset(Point{0, 120});
  const auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(2, 2));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->indentationLevel(), 2);
  cell->layoutIfNeeded();
  // A margin of 15 plus two levels of 10 each. The detail label below starts at the same x.
  EXPECT_EQ(cell->textLabel()->frame().minX(), 15 + 2 * 10);
  ASSERT_NE(cell->detailTextLabel(), nullptr) << "a subtitle cell";
  EXPECT_EQ(cell->detailTextLabel()->frame().minX(), 35);
  EXPECT_GT(cell->detailTextLabel()->frame().minY(), cell->textLabel()->frame().minY());

  cell->setIndentationWidth(20);
  auto mark = View::create(Rect(0, 0, 30, 30));
  cell->setAccessoryView(mark);
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->textLabel()->frame().minX(), 15 + 2 * 20);
  EXPECT_EQ(mark->superview(), cell);
  // The accessory stays 10 points from the right edge and is centred in the 44-point row: (44 -
  // 30) / 2 = 7. The content view then ends where the accessory begins, at 280.
  EXPECT_EQ(mark->frame(), Rect(320 - 10 - 30, 7, 30, 30));
  EXPECT_EQ(cell->contentView()->frame().width(), 280);
  cell->setAccessoryView(nullptr);
  EXPECT_EQ(mark->superview(), nullptr);

  // A selected background view goes behind the content.
  auto back = View::create();
  cell->setSelectedBackgroundView(back);
  cell->setSelected(true);
  // The first subview is the lowest, so the selected background cannot hide the labels.
  EXPECT_EQ(cell->subviews().front(), back);
  EXPECT_EQ(back->frame(), cell->bounds());
}

TEST_F(TableViewSectionsTest, TapsSelectRowsOfAnySection) {
  // Content position 80 lies in the row at 74-118.
  window->tap(Point{100, 100 + 80});  // section 0, row 1
  table->setContentOffset(Point{0, 120});
  // Content position 190 lies in the row at 182-226, and the window position is reduced by the
  // offset.
  window->tap(Point{100, 100 + 190 - 120});  // section 2, row 1
  window->tap(Point{100, 100 + 5});  // the header of section 1, held at the top
  // The third tap falls on a header, so it adds no entry and leaves the earlier selection in
  // place.
  EXPECT_EQ(data->selected, (std::vector<IndexPath>{IndexPath::forRow(1, 0), IndexPath::forRow(1, 2)}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(1, 2));
}

TEST_F(TableViewSectionsTest, DragsThroughTouchesReachTheScrollDelegate) {
  window->sendTouch(TouchPhase::Began, Point{100, 240});
  window->sendTouch(TouchPhase::Moved, Point{100, 200});
  window->sendTouch(TouchPhase::Moved, Point{100, 180});
  // Time must pass between the moves for the finger to have a speed: the next move covers 10
  // points in 0.02 seconds.
  clock.advance(0.02);
  window->sendTouch(TouchPhase::Moved, Point{100, 170});
  window->sendTouch(TouchPhase::Ended, Point{100, 170});
  EXPECT_EQ(data->drags, (std::vector<std::string>{"begin", "end decelerate"})) << "a finger still moving throws";
  // Ample time for the throw to run out; it stops at the furthest offset, 270 - 150.
  clock.advance(5);
  EXPECT_EQ(table->contentOffset().y, 120) << "comes to rest at the end";
  // A touch that became a drag must not also select the row it began on.
  EXPECT_TRUE(data->selected.empty());
}

TEST_F(TableViewSectionsTest, ASwipeOffersDeletionAndItsButtonPassesItOn) {
  // Selects a row below the one to be deleted, so that the shift of its index can be seen later.
  table->selectRowAtIndexPath(IndexPath::forRow(2, 2), false, TableViewScrollPosition::None);
  table->setContentOffset(Point{0, 120});
  // Row 0 of section 2 lies at 138-182 in the content, 118-162 on screen.
  swipe(Point{200, 100 + 40}, -60);
  // The swipe at 40 on screen meets content position 160, inside row 0 of section 2.
  ASSERT_EQ(table->rowShowingDeleteConfirmation(), IndexPath::forRow(0, 2));
  const auto button = std::dynamic_pointer_cast<Button>(table->deleteConfirmationButton());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->currentTitle(), "Delete");
  EXPECT_EQ(button->superview(), table->cellForRowAtIndexPath(IndexPath::forRow(0, 2)));
  EXPECT_EQ(table->contentOffset().y, 120) << "a swipe does not scroll";
  // The swipe alone deletes nothing; it takes the tap on the button.
  EXPECT_TRUE(data->deleted.empty());

  // Turns a point inside the button into window coordinates, which the tap expects, so the test
  // does not depend on where the button is placed.
  window->tap(button->convertPointTo(Point{40, 20}, nullptr));
  EXPECT_EQ(data->deleted, (std::vector<IndexPath>{IndexPath::forRow(0, 2)}));
  EXPECT_EQ(table->rowShowingDeleteConfirmation(), std::nullopt);
  EXPECT_EQ(table->numberOfRowsInSection(2), 2);
  // Row 2 became row 1 when row 0 went away. The delegate hears of neither the selection made by
  // code nor this shift, as the last check shows.
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(1, 2)) << "the selection follows its row";
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath::forRow(1, 2))->isSelected());
  EXPECT_TRUE(data->selected.empty());
}

TEST_F(TableViewSectionsTest, ATouchElsewherePutsTheDeleteButtonAway) {
  // The table is not scrolled here, so the swipe meets row 0 of section 0, at 30-74.
  swipe(Point{200, 100 + 40}, -60);
  ASSERT_TRUE(table->rowShowingDeleteConfirmation());
  // Position 80 is row 1 of section 0, a tap that would select it if no button were showing.
  window->tap(Point{50, 100 + 80});
  EXPECT_EQ(table->rowShowingDeleteConfirmation(), std::nullopt);
  EXPECT_TRUE(data->selected.empty()) << "that touch only put the button away";
  EXPECT_TRUE(data->deleted.empty());
}

TEST_F(TableViewSectionsTest, RowsThatCannotBeDeletedShowNoButton) {
  struct Case {
    const char* why;
    bool takes;
    std::optional<int64_t> locked;
    double dx;
  };
  // A leftward swipe of 60 is enough in the tests above, so each case changes one condition from
  // that working setup. The locked row 0 is the row the swipe meets at this offset.
  const Case cases[] = {
      {"the data source takes no deletions", false, std::nullopt, -60},
      {"the row may not be edited", true, 0, -60},
      {"too short a swipe", true, std::nullopt, -20},
      {"a swipe to the right", true, std::nullopt, 60},
  };
  table->setContentOffset(Point{0, 120});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Both settings are written for each case, so nothing carries over from the one before.
    data->takesDeletions = c.takes;
    data->lockedRow = c.locked;
    swipe(Point{150, 100 + 40}, c.dx);
    EXPECT_EQ(table->rowShowingDeleteConfirmation(), std::nullopt);
    EXPECT_TRUE(data->selected.empty());
  }
}

}  // namespace
}  // namespace platform
