// The report grid: how a window of rows is split over the panes, taps on rows and titles
// reaching the owner with the right row and click number (through the window, as a finger
// would), stepping to the previous and next stock, and an owner that serves windows of a
// 1,000-row list whenever the grid asks, the finger dragging the data on the manual clock.

#include "Vantel/qmxTableGrid/QMXUIReportGridView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Vantel/qmxTableGrid/QMXUIHQINCenterView.h"
#include "Vantel/qmxTableGrid/QMXUIHQINLeftView.h"
#include "Vantel/qmxTableGrid/QMXUIHQINTopView.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"
#include "tests/support/DeviceEnvironment.h"

namespace {

using platform::Point;
using platform::Rect;
using Titles = QMXUIReportGridView::Titles;

std::shared_ptr<QMXGridData> cell(const std::string& text) {
  auto c = std::make_shared<QMXGridData>();
  c->setText(text);
  return c;
}

// The tag is set after the text because it is worked out from it: 名称 gets 7 and 涨幅 gets 0 in the
// title tap test. The row is handed out as const, so one set of titles can serve several pages.
std::shared_ptr<const Titles> titles(const std::vector<std::string>& texts) {
  auto row = std::make_shared<Titles>();
  for (const auto& text : texts) {
    auto t = std::make_shared<QMXGridDataTitle>();
    t->setText(text);
    t->setTagValue();
    row->push_back(t);
  }
  return row;
}

// Row i of the list: name, price, change, volume, code.
std::shared_ptr<QMXGridDataRow> listRow(int64_t i) {
  // The values follow from i, so a test can name an expected cell without storing the list. Row 21
  // is 股票0021, 10.21 (10 + 21 % 7), 3.1% (21 % 9 and 21 % 10), 2100 and 600021.
  return std::make_shared<QMXGridDataRow>(QMXGridDataRow{
      cell(platform::format("股票%04d", {i})), cell(platform::format("%d.%02d", {10 + i % 7, i % 100})),
      cell(platform::format("%d.%d%%", {i % 9, i % 10})), cell(platform::format("%d", {i * 100})),
      cell(platform::format("6%05d", {i}))});
}

// The text of cell `column` of list row i.
std::string listRowText(int64_t i, size_t column) { return (*listRow(i))[column]->text(); }

// A null cell becomes "(nil)" rather than being left out, so positions in the compared lists still
// match the columns.
std::vector<std::string> texts(const QMXGridDataRow& row) {
  std::vector<std::string> out;
  for (const auto& c : row) out.push_back(c ? c->text() : "(nil)");
  return out;
}

std::vector<std::string> texts(const Titles& row) {
  std::vector<std::string> out;
  for (const auto& t : row) out.push_back(t ? t->text() : "(nil)");
  return out;
}

// The owner of a quote list: writes down what the grid tells it and serves windows of
// its list, one page on or back per request, as a screen would after its server answered.
class ListOwner : public qmxGridViewDelegate {
 public:
  std::vector<std::string> log;
  // Weak, so the owner does not keep the grid alive. It has to be set before show() or a page
  // request runs, since those use the locked pointer without a check.
  std::weak_ptr<QMXUIReportGridView> grid;
  int64_t total = 1000;
  // List row at the top of the window now served, counted from 1. The page requests below measure
  // their shift from it.
  int64_t start = 1;
  std::shared_ptr<const Titles> columns = titles({"名称", "最新", "涨幅", "总手", "代码"});

  // Shows the window beginning at list row `first`, moved by `shift` rows.
  void show(int64_t first, int64_t shift) {
    auto g = grid.lock();
    const int64_t window = g->rowCount();
    auto rows = std::make_shared<QMXGridDataRows>();
    // Stops at the end of the list, so a window near the end may hold fewer rows than rowCount().
    for (int64_t i = first; i < first + window && i <= total; ++i) rows->push_back(listRow(i));
    start = first;
    g->setIndexStarPos(first);
    g->setNValueCount(total);
    // Rounds up: 1000 rows in steps of 9 give (1000 + 8) / 9 = 112 pages. The max keeps a step of
    // 0 from dividing by zero.
    g->setNPageCount((total + g->reqAdd() - 1) / std::max<int64_t>(1, g->reqAdd()));
    g->CreatePageData(rows, columns, shift);
  }

  std::optional<int64_t> qmxGridView_pageNextAtPage(platform::View*, int64_t) override {
    log.push_back("next");
    auto g = grid.lock();
    // The last start that still fills a window: 1000 - 27 + 1 = 974. The outer max keeps a list
    // shorter than the window at row 1.
    const int64_t last = std::max<int64_t>(1, total - g->rowCount() + 1);
    const int64_t first = std::min(start + g->reqAdd(), last);
    // The shift is worked out from the old start before show() overwrites it. Near the end it is
    // smaller than a full step: from 973 to 974 it is 1, not 9.
    show(first, first - start);
    return first;
  }
  std::optional<int64_t> qmxGridView_pageBackAtPage(platform::View*, int64_t) override {
    log.push_back("back");
    auto g = grid.lock();
    // Going back stops at row 1. From 10 with a step of 9 the shift is -9, while from row 1 it is
    // 0 and the same window is served again.
    const int64_t first = std::max<int64_t>(1, start - g->reqAdd());
    show(first, first - start);
    return first;
  }
  void qmxGridView_didSelectRowAtIndex(platform::View* gridView, int64_t row, int64_t clicknum,
                                       const std::shared_ptr<QMXGridDataRow>& data) override {
    // The owner must be told of the grid itself, not of the inner pane that took the tap.
    EXPECT_EQ(gridView, grid.lock().get());
    // The row counts from 0 within the served window, pinned rows included, while the names count
    // from 1. Row 2 of the first window is therefore 股票0003.
    log.push_back(platform::format("select %d click %d %@", {row, clicknum, data && !data->empty() ? (*data)[0]->text() : "(nil)"}));
  }
  void qmxGridView_didClickTitle(platform::View*, int64_t index, const std::shared_ptr<QMXGridDataTitle>& title) override {
    // A missing title is logged with tag -2, so it cannot be mistaken for a title whose tag is -1.
    log.push_back(platform::format("title %d %@ tag %d", {index, title ? title->text() : "(nil)", title ? title->tag() : -2}));
  }
};

using testsupport::device;

// Holds the clock, the device, the window and the owner that a grid on screen needs. Tests that
// loop over cases build the grid afresh with showGrid() and remove the windows themselves at the
// end of a round.
class QMXUIReportGridViewTest : public ::testing::Test {
 protected:
  // The application object is shared by the whole process, so a window left in it would still be
  // there for the next test.
  void TearDown() override { platform::Application::shared()->removeAllWindows(); }

  // A grid on screen in a window of the device, fed by the owner from list row 1.
  std::shared_ptr<QMXUIReportGridView> showGrid(bool pad, int64_t fixRows = 0, int64_t gridType = 0,
                                                bool haveCode = true) {
    // The device is put in place before the window and the grid are created. In a loop, emplace
    // ends the previous scope before it begins the new one.
    scope.emplace(device(pad));
    window = platform::View::create<platform::Window>();
    window->makeKeyAndVisible();
    auto g = platform::View::create<QMXUIReportGridView>();
    g->setHaveCode(haveCode);
    g->setFixRowCount(fixRows);
    g->setNTopViewHeight(0);  // worked out with the pinned rows
    g->setNGridType(gridType);
    // The frame comes after the code, pinned row and grid type settings, so the first layout
    // already sees them.
    g->setFrame(Rect(0, 0, pad ? 768 : 320, 480));
    window->addSubview(g);
    g->setDelegate(owner);
    // The owner needs the grid before show(), which asks it for the row count and hands the first
    // page back to it.
    owner->grid = g;
    owner->show(1, 0);
    return g;
  }

  // The middle of a pane's cell, in window coordinates.
  Point at(const platform::View& pane, double x, double y) const { return pane.convertPointTo(Point{x, y}, nullptr); }
  // Taps the middle of a row, which may lie in the data or in the fixed columns. A double tap is
  // sent as tap 1 and then tap 2, so the owner hears of both.
  void tapRow(const platform::View& pane, double rowHeight, int64_t row, int taps = 1) {
    const double y = rowHeight * static_cast<double>(row) + rowHeight / 2;
    for (int t = 1; t <= taps; ++t) window->tap(at(pane, 30, y), t);
  }
  // The list row at the top of the data area.
  std::string topRowName(const QMXUIReportGridView& g) const {
    // The cast cuts off the part of a row already scrolled away: 195 / 45 = 4.33 gives index 4,
    // the row partly in sight at the top.
    const auto index = static_cast<size_t>(g.centerview()->contentOffset().y / g.nDefaultCellHeight());
    const auto& rows = *g.fixColumnPane()->ayFixGridData();
    if (index >= rows.size()) return "(beyond)";
    return (*rows[index])[1]->text();  // after the grey code cell
  }
  std::shared_ptr<platform::Label> tip(const QMXUIReportGridView& g) const {
    // Finds the first label that is a direct child of the grid. The labels of cells lie deeper,
    // inside the panes, and are not met here.
    for (const auto& v : g.subviews())
      if (auto label = std::dynamic_pointer_cast<platform::Label>(v)) return label;
    return nullptr;
  }

  // Declared before the window, so it is destroyed after it, and timers of views still alive at
  // the end keep their clock.
  testsupport::ManualClock clock;
  std::optional<platform::Environment::Scope> scope;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<ListOwner> owner = std::make_shared<ListOwner>();
};

TEST_F(QMXUIReportGridViewTest, SplitsEachRowIntoFixedAndScrollingCells) {
  struct Case {
    const char* why;
    bool haveCode;
    int64_t fixRows;
    std::vector<std::string> fixTitles, gridTitles;
    std::vector<std::vector<std::string>> fixPinned, gridPinned, fixRows2, gridRows2;  // first two rows
    int64_t columns;
  };
  // The scrolling titles and cells have the same length in each case, but with a code column the
  // fixed cells are one longer than the fixed titles: one title stands over code and name.
  const Case cases[] = {
      {"code moved to the front of the fixed cells", true, 0, {"名称"}, {"最新", "涨幅", "总手"}, {}, {},
       {{"600001", "股票0001"}, {"600002", "股票0002"}}, {{"11.01", "1.1%", "100"}, {"12.02", "2.2%", "200"}}, 3},
      {"without a code column the code scrolls", false, 0, {"名称"}, {"最新", "涨幅", "总手", "代码"}, {}, {},
       {{"股票0001"}, {"股票0002"}}, {{"11.01", "1.1%", "100", "600001"}, {"12.02", "2.2%", "200", "600002"}}, 4},
      {"two pinned rows go under the titles", true, 2, {"名称"}, {"最新", "涨幅", "总手"},
       {{"600001", "股票0001"}, {"600002", "股票0002"}}, {{"11.01", "1.1%", "100"}, {"12.02", "2.2%", "200"}},
       {{"600003", "股票0003"}, {"600004", "股票0004"}}, {{"13.03", "3.3%", "300"}, {"14.04", "4.4%", "400"}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    owner = std::make_shared<ListOwner>();
    auto g = showGrid(false, c.fixRows, 0, c.haveCode);
    EXPECT_EQ(texts(g->ayFixTitle()->titles), c.fixTitles);
    EXPECT_EQ(texts(g->ayGridTitle()->titles), c.gridTitles);
    ASSERT_EQ(g->ayFixTitle()->pinned.size(), c.fixPinned.size());
    for (size_t i = 0; i < c.fixPinned.size(); ++i) {
      EXPECT_EQ(texts(*g->ayFixTitle()->pinned[i]), c.fixPinned[i]);
      EXPECT_EQ(texts(*g->ayGridTitle()->pinned[i]), c.gridPinned[i]);
    }
    // With two pinned rows the data rows start at list row 3, because the pinned rows are taken
    // out of the window and not shown twice.
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(texts(*(*g->ayFixData())[i]), c.fixRows2[i]);
      EXPECT_EQ(texts(*(*g->ayGriddata())[i]), c.gridRows2[i]);
    }
    EXPECT_EQ(g->colCount(), c.columns);
    // The panes show the grid's own arrays, and the owner's rows are shared, not copied.
    EXPECT_EQ(g->fixColumnPane()->ayFixGridData(), g->ayFixData());
    EXPECT_EQ(g->dataPane()->ayGridData(), g->ayGriddata());
    EXPECT_EQ(g->titlePane()->ayTitle(), g->ayGridTitle());
    EXPECT_EQ(g->fixTitlePane()->ayTitle(), g->ayFixTitle());
    // The first list row is in the pinned rows if there are any, and otherwise at the top of the
    // data.
    const auto& firstFixed = c.fixRows > 0 ? g->ayFixTitle()->pinned[0] : (*g->ayFixData())[0];
    // Compares pointers, so an equal copy of the cell would fail. The index is 1 when the code
    // cell stands in front of the name.
    EXPECT_EQ((*firstFixed)[c.haveCode ? 1 : 0], (*(*g->ayData())[0])[0]);
    const auto& codeCell = (*(*g->ayData())[0])[4];
    // As cells are shared, the grey is set on the owner's own cell and can be read from the
    // original row, where the code is still at index 4.
    EXPECT_EQ(codeCell->textColor() == std::optional<platform::Color>(platform::Color::gray()), c.haveCode)
        << "only a code column moved to the front turns grey";
  }
}

TEST_F(QMXUIReportGridViewTest, CreatePageDataIgnoresAMissingListOrTitles) {
  auto g = showGrid(false);
  const auto before = g->ayData();
  g->CreatePageData(nullptr, owner->columns, 0);
  g->CreatePageData(std::make_shared<QMXGridDataRows>(), nullptr, 0);
  // Compares the pointer, so the earlier rows must still be the same list, not merely an equal
  // one. Neither incomplete call may split or clear anything.
  EXPECT_EQ(g->ayData(), before);
  EXPECT_EQ(g->ayFixData()->size(), before->size());
}

TEST_F(QMXUIReportGridViewTest, ShowColNumSetsTheScrollingColumns) {
  struct Case {
    const char* why;
    bool pad;
    int64_t maxCols;
    int64_t asked;
    int64_t cols;
    double cellWidth;
    // The marker for no second call is -100 because 0 is itself a value worth asking for.
    int64_t again = -100;  // a second call, when not -100
  };
  // A phone has 320 - 80 = 240 points beside the fixed column: 240 / 2 = 120 and 240 / 1 = 240.
  // With a maximum of 6 there are 5 columns, one less than the maximum, whatever is asked.
  const Case cases[] = {
      {"0 means 3", false, -1, 0, 3, 80},
      {"two on a phone share 240 points", false, -1, 2, 2, 120},
      {"one on a phone takes 240 points", false, -1, 1, 1, 240},
      {"a tablet keeps its width", true, -1, 2, 2, 105},
      {"a maximum fixes the count", false, 6, 9, 5, 80},
      {"a maximum fixes the count, also for 0 later", false, 6, 9, 5, 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto g = showGrid(c.pad);
    // The maximum is set first because setShowColNum() takes it into account when it is called.
    g->setNMaxColNum(c.maxCols);
    g->setShowColNum(c.asked);
    if (c.again != -100) g->setShowColNum(c.again);
    EXPECT_EQ(g->colCount(), c.cols);
    EXPECT_EQ(g->nDefaultCellWidth(), c.cellWidth);
    EXPECT_EQ(g->titlePane()->colCount(), c.cols);
    EXPECT_EQ(g->titlePane()->cellWidth(), c.cellWidth);
    EXPECT_EQ(g->dataPane()->colCount(), c.cols);
    platform::Application::shared()->removeAllWindows();
  }
}

TEST_F(QMXUIReportGridViewTest, TapsReachTheOwnerWithTheRowAndClickNumber) {
  enum class Where { Data, Fixed, Pinned };
  struct Case {
    const char* why;
    bool pad;
    int64_t gridType;
    int64_t fixRows;
    Where where;
    int64_t row;   // in the pane
    int taps;
    std::vector<std::string> log;
    int64_t barAfter;  // the data pane's bar after the tap
  };
  // A tap in the data is reported as pane row plus pinned rows: row 0 under one pinned row becomes
  // 1, 股票0002. A bar of -1 means that no row is marked.
  const Case cases[] = {
      {"single tap on a phone: the bar goes again", false, 0, 0, Where::Data, 2, 1,
       {"select 2 click 1 股票0003"}, -1},
      {"double tap", false, 0, 0, Where::Data, 2, 2, {"select 2 click 1 股票0003", "select 2 click 2 股票0003"}, -1},
      {"a trading grid keeps the bar", false, 1, 0, Where::Data, 4, 1, {"select 4 click 1 股票0005"}, 4},
      {"a tablet keeps the bar", true, 0, 0, Where::Data, 4, 1, {"select 4 click 1 股票0005"}, 4},
      {"a tap on the fixed columns", false, 1, 0, Where::Fixed, 3, 1, {"select 3 click 1 股票0004"}, 3},
      {"rows under a pinned row count it", false, 0, 1, Where::Data, 0, 1, {"select 1 click 1 股票0002"}, -1},
      {"a tap on the pinned row", false, 0, 1, Where::Pinned, 0, 1, {"select 0 click 1 股票0001"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    owner = std::make_shared<ListOwner>();
    auto g = showGrid(c.pad, c.fixRows, c.gridType);
    switch (c.where) {
      case Where::Data: tapRow(*g->dataPane(), g->nDefaultCellHeight(), c.row, c.taps); break;
      case Where::Fixed: tapRow(*g->fixColumnPane(), g->nDefaultCellHeight(), c.row, c.taps); break;
      // 35 + 22 is about the middle of the first 45-point pinned row, so the title above it is not
      // hit.
      case Where::Pinned: {
        // The pinned band lies under the 35-point title row of the title pane.
        window->tap(at(*g->titlePane(), 40, 35 + 22));
        break;
      }
    }
    EXPECT_EQ(owner->log, c.log);
    EXPECT_EQ(g->dataPane()->curIndexRow(), c.barAfter);
    // A row tapped in either pane has to leave the same bar in both, as they show two parts of the
    // same rows.
    if (c.where != Where::Pinned) {
      EXPECT_EQ(g->fixColumnPane()->curIndexRow(), c.barAfter);
    }
    platform::Application::shared()->removeAllWindows();
  }
}

TEST_F(QMXUIReportGridViewTest, ATouchTakenBackIsNeverASelection) {
  // Reported rows have the pinned rows added. With one pinned row a missing row -1 would turn into
  // 0, a valid pinned row, so both counts are tried.
  for (int64_t fixRows : {0, 1}) {
    for (bool onFixed : {false, true}) {
      SCOPED_TRACE(platform::format("pinned rows %d, on the %@", {fixRows, onFixed ? "fixed columns" : "data"}));
      owner = std::make_shared<ListOwner>();
      auto g = showGrid(false, fixRows);
      // The two panes have different types, so both sides are cast to the common base to give the
      // conditional one type.
      const platform::View& pane = onFixed ? static_cast<platform::View&>(*g->fixColumnPane())
                                           : static_cast<platform::View&>(*g->dataPane());
      const Point p = at(pane, 30, 45 * 2 + 22);
      window->sendTouch(platform::TouchPhase::Began, p);
      window->sendTouch(platform::TouchPhase::Cancelled, p);
      // front() is evaluated only when the expectation fails, and then the log has an entry.
      EXPECT_TRUE(owner->log.empty()) << owner->log.front();
      EXPECT_EQ(g->curIndexRow(), -1);
      EXPECT_EQ(g->dataPane()->curIndexRow(), -1);
      EXPECT_EQ(g->fixColumnPane()->curIndexRow(), -1);
      // Told directly, the grid does not turn the missing row into one of the pinned rows.
      g->qmxGridView_didSelectRowAtIndex(nullptr, -1, 1, nullptr);
      EXPECT_TRUE(owner->log.empty());
      EXPECT_EQ(g->curIndexRow(), -1);
      platform::Application::shared()->removeAllWindows();
    }
  }
}

TEST_F(QMXUIReportGridViewTest, SortableTitleTapsReachTheOwner) {
  // Set before showGrid(), which already serves the first page with these titles.
  owner->columns = titles({"名称", "最新", "涨幅", "买卖", "代码"});
  auto g = showGrid(false, 0, 0, /*haveCode=*/false);
  // Without a code column 最新, 涨幅 and 买卖 are scrolling columns 0, 1 and 2, so the taps below go to
  // w * 1 + 20 and w * 2 + 20.
  const double w = g->nDefaultCellWidth();
  window->tap(at(*g->titlePane(), w * 1 + 20, 17));  // 涨幅
  window->tap(at(*g->titlePane(), w * 2 + 20, 17));  // 买卖: not sortable
  window->tap(at(*g->fixTitlePane(), 20, 17));       // 名称 in the corner
  // The index counts within the pane that was tapped: 涨幅 is 1 although it is the third title of
  // the list, and 名称 is 0 in the corner. The title passed along tells the owner which column is
  // meant.
  EXPECT_EQ(owner->log, (std::vector<std::string>{"title 1 涨幅 tag 0", "title 0 名称 tag 7"}));
}

TEST_F(QMXUIReportGridViewTest, StepsToThePreviousAndNextStock) {
  auto g = showGrid(false);
  const auto name = [](const std::shared_ptr<QMXGridDataRow>& row) { return row ? (*row)[0]->text() : "(nil)"; };
  // The last index in the served window, 26 for 27 rows. Stepping wraps within these rows and does
  // not ask the owner for another page.
  const int64_t last = static_cast<int64_t>(g->ayData()->size()) - 1;
  EXPECT_EQ(name(g->qmxGetCurrent()), "(nil)") << "nothing selected";
  EXPECT_EQ(name(g->qmxGetPreStock()), "股票0027") << "from no selection to the last row";
  EXPECT_EQ(g->curIndexRow(), last);
  EXPECT_EQ(name(g->qmxGetNextStock()), "股票0001") << "past the last row to the first";
  EXPECT_EQ(name(g->qmxGetNextStock()), "股票0002");
  EXPECT_EQ(name(g->qmxGetPreStock()), "股票0001");
  EXPECT_EQ(name(g->qmxGetPreStock()), "股票0027");
  EXPECT_EQ(name(g->qmxGetCurrent()), "股票0027");
  EXPECT_EQ(g->dataPane()->curIndexRow(), -1) << "stepping moves no bar";
  g->setCurIndexRow(-1);
  // With the selection cleared qmxGetCurStock() still answers a row, unlike qmxGetCurrent(), which
  // gave none when nothing was selected.
  EXPECT_EQ(name(g->qmxGetCurStock()), "股票0027");

  // A tap, then stepping on from the tapped row.
  g->setNGridType(1);
  // Selecting by code reaches the owner like a single tap. Type 1 keeps the row afterwards, so the
  // next step goes from row 5 to row 6, 股票0007.
  g->setSelectRow(5);
  EXPECT_EQ(owner->log.back(), "select 5 click 1 股票0006");
  EXPECT_EQ(name(g->qmxGetNextStock()), "股票0007");

  // Without rows there is nothing to wrap to, so a step must answer null and not index an empty
  // list.
  g->CreatePageData(std::make_shared<QMXGridDataRows>(), owner->columns, 0);
  EXPECT_EQ(name(g->qmxGetNextStock()), "(nil)");
  EXPECT_EQ(name(g->qmxGetPreStock()), "(nil)");
  // This grid was never given a page, which is a different state from having received an empty
  // one.
  auto fresh = platform::View::create<QMXUIReportGridView>(Rect(0, 0, 320, 480));
  EXPECT_EQ(fresh->qmxGetNextStock(), nullptr);
  EXPECT_EQ(fresh->qmxGetCurStock(), nullptr);
}

TEST_F(QMXUIReportGridViewTest, AnOwnerServesWindowsOfALongListAsTheFingerScrolls) {
  auto g = showGrid(false);
  ASSERT_EQ(g->rowCount(), 27);
  // The step is a third of the window, so two thirds of the rows stay when a new window arrives
  // and the view can go on from the same place.
  ASSERT_EQ(g->reqAdd(), 9);
  auto center = g->centerview();

  // Down past two thirds of the window: the next window, the same rows still in view.
  ASSERT_TRUE(center->drag({0, -600}));
  EXPECT_EQ(owner->log, (std::vector<std::string>{"next"}));
  EXPECT_EQ(g->indexStarPos(), 10);
  // The drag reached 600. The new window starts 9 rows later, so 9 * 45 = 405 points are taken off
  // and the finger's rows stay where they were: 600 - 405 = 195.
  EXPECT_EQ(center->contentOffset().y, 195);
  EXPECT_EQ(g->leftview()->contentOffset().y, 195);
  // Four whole rows are scrolled away from a window starting at 10, which gives 14.
  EXPECT_EQ(topRowName(*g), "股票0014");
  EXPECT_EQ(tip(*g)->text(), "当前第10～28,共1000条");
  EXPECT_FALSE(tip(*g)->isHidden());
  clock.advance(1);
  EXPECT_TRUE(tip(*g)->isHidden());

  // Back up into the first third: the window before.
  ASSERT_TRUE(center->drag({0, 100}));
  EXPECT_EQ(owner->log.back(), "back");
  EXPECT_EQ(g->indexStarPos(), 1);
  // 195 - 100 = 95 is in the first third. The window moves 9 rows back, so 405 points are added:
  // 500, with row 1 + 11 = 12 on top.
  EXPECT_EQ(center->contentOffset().y, 500);
  EXPECT_EQ(topRowName(*g), "股票0012");

  // Thrown to the end again and again, decelerating on the clock, until the last row.
  size_t asked = owner->log.size();
  // From row 1 to 974 in steps of 9 takes 109 windows, so 200 rounds leave room. The loop ends
  // when a throw brings no further request.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(center->drag({0, -100}, {0, 3000}));
    // Runs the manual clock on so that the throw can come to rest before its requests are counted.
    clock.advance(5);
    if (owner->log.size() == asked) break;
    asked = owner->log.size();
  }
  EXPECT_EQ(g->indexStarPos(), 974);
  EXPECT_EQ((*g->ayData()->back())[0]->text(), "股票1000");
  // The end of the content: 27 * 45 = 1215 less the 480 - 35 = 445 points in view gives 770. That
  // is 17 whole rows down, so 974 + 17 = 991 is on top.
  EXPECT_EQ(center->contentOffset().y, 770);
  EXPECT_EQ(topRowName(*g), "股票0991");
  EXPECT_EQ(tip(*g)->text(), "最后一页");
  ASSERT_TRUE(center->drag({0, -50}));
  EXPECT_EQ(owner->log.size(), asked) << "the last window asks for no further one";
}

TEST_F(QMXUIReportGridViewTest, WithoutAnOwnerThePageOperationsAnswerMinusOne) {
  auto g = showGrid(false);
  g->setDelegate({});
  EXPECT_EQ(g->OnPageNext(), -1);
  EXPECT_EQ(g->OnPageBack(), -1);
  EXPECT_EQ(g->OnPageRefresh(), -1);
  g->setDelegate(owner);
  // ListOwner answers requests for the next and the previous page but does not override a refresh,
  // so the result equals that of having no owner.
  EXPECT_EQ(g->OnPageRefresh(), -1) << "an owner that does not serve refreshes";
  g->setIndexStarPos(5);
  g->setDelegate({});
  // The same offset that made the grid ask for the next window in the scrolling test. Here nobody
  // answers, and the tip counts from 1 although the start was set to 5.
  g->centerview()->setContentOffset({0, 600});
  g->setScrollViewEnd(*g->centerview(), false);
  EXPECT_EQ(tip(*g)->text(), "当前第1～19,共1000条");
}

TEST_F(QMXUIReportGridViewTest, AMovedWindowClearsAPhoneSelectionButNotATablets) {
  for (bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    owner = std::make_shared<ListOwner>();
    auto g = showGrid(pad);
    g->setCurIndexRow(3);
    g->centerview()->setContentOffset({0, 400});
    // The window moves on by 3 rows, so row index 3 now holds list row 7 instead of 4. The phone
    // drops the selection, while the tablet keeps the index.
    owner->show(4, 3);
    EXPECT_EQ(g->curIndexRow(), pad ? 3 : -1);
    EXPECT_EQ(g->dataPane()->curIndexRow(), pad ? 3 : -1);
    EXPECT_EQ(g->fixColumnPane()->curIndexRow(), pad ? 3 : -1);
    // The offset follows the shift in whole rows, on a phone 400 - 3 * 45 = 265, so the rows in
    // view do not jump.
    EXPECT_EQ(g->centerview()->contentOffset().y, 400 - 3 * g->nDefaultCellHeight());
    owner->show(4, 0);
    EXPECT_EQ(g->centerview()->contentOffset().y, 400 - 3 * g->nDefaultCellHeight()) << "no shift, no move";
    platform::Application::shared()->removeAllWindows();
  }
}

TEST_F(QMXUIReportGridViewTest, ClearGridDataEmptiesThePanesButKeepsTheRows) {
  auto g = showGrid(false);
  g->setCurIndexRow(2);
  g->centerview()->setContentOffset({20, 300});
  // Holds the pointer to compare with later: clearing empties what the panes show but must leave
  // the owner's list in place.
  const auto rows = g->ayData();
  g->ClearGridData();
  EXPECT_TRUE(g->dataPane()->ayGridData()->empty());
  EXPECT_TRUE(g->fixColumnPane()->ayFixGridData()->empty());
  EXPECT_TRUE(g->titlePane()->ayTitle()->empty());
  EXPECT_EQ(g->ayData(), rows);
  EXPECT_EQ(g->curIndexRow(), -1);
  EXPECT_EQ(g->centerview()->contentOffset(), (Point{0, 0}));
}

TEST_F(QMXUIReportGridViewTest, DrawsTheTextsOfTheRowsAndColumnsInSightOnly) {
  auto g = showGrid(false);
  // Set before the row count, so that the 100 rows asked for hold when the page is served. The
  // assertion below checks this first.
  g->setNReqPage(0);
  g->setRowCount(100);
  g->setNDefaultCellWidth(120);  // three columns of 120 points: wider than the area
  owner->show(1, 0);
  ASSERT_EQ(g->rowCount(), 100);
  // Row 20 at the top, the data scrolled past its first column.
  g->centerview()->setContentOffset({130, 20 * 45});
  platform::RecordingContext drawn;
  // Drawing comes after scrolling because the texts handed out depend on the offset at that time.
  // 445 points from 900 reach to 1345: row index 29 (股票0030) begins at 1305 and is in sight, index
  // 30 begins at 1350 and is not.
  platform::drawViewTree(*g, drawn);
  std::set<std::string> texts;
  for (const auto& op : drawn.operationsOf(platform::RecordingContext::Kind::Text)) texts.insert(op.text);
  const auto shows = [&](const std::string& t) { return texts.count(t) > 0; };
  struct Case {
    const char* why;
    std::string text;
    bool drawn;
  };
  // The offset of 130 is past the first 120-point column, so list row 21 shows its change but not
  // its price.
  const Case cases[] = {
      {"name of the top row", "股票0021", true},
      {"code of the top row", "600021", true},
      {"name of the last row in sight", "股票0030", true},
      {"a name scrolled out above", "股票0020", false},
      {"the name of the row just below", "股票0031", false},
      {"a column scrolled out to the left", listRowText(21, 1), false},
      {"the first column in sight", listRowText(21, 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(shows(c.text), c.drawn) << c.text;
  }
  // The fixed-column pane's name labels: only the rows in sight carry a text.
  const auto pane = g->fixColumnPane();
  // A row takes colCount() + 2 tags, and its name label is at offset 2 within them. This has to
  // agree with the pane's own numbering, or the lookups find other labels or none.
  const auto nameLabel = [&](int64_t row) {
    return std::dynamic_pointer_cast<platform::Label>(
        pane->viewWithTag(QMXUIHQINLeftView::kTagBase + row * (pane->colCount() + 2) + 2));
  };
  const auto showsName = [&](int64_t row) {
    // A label that is missing, hidden or empty counts as showing no name, so the checks do not
    // depend on how a row gives its text up.
    auto label = nameLabel(row);
    return label && !label->isHidden() && !label->text().empty();
  };
  EXPECT_TRUE(showsName(20));
  EXPECT_FALSE(showsName(0));
  // Scrolled back to the top, the first rows get their names again and the rows left
  // behind give theirs up.
  g->centerview()->setContentOffset({0, 0});
  platform::RecordingContext again;
  platform::drawViewTree(*g, again);
  bool first = false;
  for (const auto& op : again.operationsOf(platform::RecordingContext::Kind::Text)) first = first || op.text == "股票0001";
  EXPECT_TRUE(first);
  EXPECT_TRUE(showsName(0));
  // The ten rows seen in the first drawing. Their labels stay in the tree but must be hidden and
  // emptied, or old names would remain on rows out of sight.
  for (int64_t row = 20; row < 30; ++row) {
    ASSERT_NE(nameLabel(row), nullptr);
    EXPECT_TRUE(nameLabel(row)->isHidden()) << row;
    EXPECT_EQ(nameLabel(row)->text(), "") << row;
  }
  // Fewer rows: the labels are placed again and the rows in sight still show.
  g->setRowCount(50);
  // Served again after the change, because show() reads the row count to size its window.
  owner->show(1, 0);
  // Drawn for its effect on the labels. The context still holds the earlier operations, so the
  // checks read the labels instead.
  platform::drawViewTree(*g, again);
  EXPECT_TRUE(showsName(0));
  EXPECT_FALSE(showsName(20));
}

TEST_F(QMXUIReportGridViewTest, LaysThePanesIntoTheFourParts) {
  auto g = showGrid(false);
  EXPECT_EQ(g->fixTitlePane()->superview(), g->topleftview());
  EXPECT_EQ(g->titlePane()->superview(), g->topview());
  EXPECT_EQ(g->fixColumnPane()->superview(), g->leftview());
  EXPECT_EQ(g->dataPane()->superview(), g->centerview());
  EXPECT_EQ(g->fixColumnPane()->inScrollView(), g->dataPane());
  EXPECT_EQ(g->getLeftTopViewFrame(), Rect(0, 0, 79, 35)) << "the corner's frame";
  // The data area begins where the 79-point corner ends, 320 - 79 = 241 points wide, and is as
  // high as the window of rows: 27 * 45 = 1215.
  EXPECT_EQ(g->dataPane()->frame(), Rect(0, 0, 241, 1215));
  EXPECT_EQ(g->fixColumnPane()->frame(), Rect(0, 0, 80, 1215));
  EXPECT_TRUE(g->bLeftTop() == false && g->fixTitlePane()->bLeftTop());

  // Without fixed columns the fixed panes hide and the first data column aligns left.
  g->setFixColCount(0);
  g->CreatePageData(g->ayData(), owner->columns, 0);
  EXPECT_TRUE(g->fixTitlePane()->isHidden());
  EXPECT_TRUE(g->fixColumnPane()->isHidden());
  EXPECT_TRUE(g->dataPane()->bFirstColLeft());
  // The scrolling titles are now the leftmost ones and take over the corner's part, which the
  // fixed title pane had before.
  EXPECT_TRUE(g->titlePane()->bLeftTop());
  EXPECT_EQ(g->centerview()->frame().minX(), 0);

  // Created without a frame or a page, so no panes exist yet. The getters must cope with that, and
  // the start position is already 1 because list rows count from 1.
  auto bare = platform::View::create<QMXUIReportGridView>();
  EXPECT_EQ(bare->dataPane(), nullptr);
  EXPECT_EQ(bare->getLeftTopViewFrame(), Rect());
  EXPECT_EQ(bare->indexStarPos(), 1);
}

}  // namespace
