/*
 * Checks the data pane of the grid from two sides: what it paints and what it reports when
 * touched. Painting goes into a recording context, and the tests compare the recorded fills,
 * images and texts in their order, in which the row colours come before the selection bar and the
 * lines. The fixture's recorder is the pane's delegate and logs `should:row` for the row the
 * selection goes to and `select:row:click` for a reported tap. Image files stay in the bundle once
 * written, so cases that need an image absent have to run before the one that writes it.
 */
#include "Vantel/qmxTableGrid/QMXUIHQINCenterView.h"

#include <gtest/gtest.h>

#include "Vantel/foundation/qmxThemeColor.h"
#include "tests/Vantel/qmxTableGrid/HQINPaneFixture.h"

namespace {

using gridpanetest::rows;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::TouchPhase;
using Kind = platform::RecordingContext::Kind;
using Log = std::vector<std::string>;

// By default five rows are set and three of them hold data, which sets painted rows apart from
// data rows: rows 3 and 4 get a colour but no text.
class QMXUIHQINCenterViewTest : public gridpanetest::PaneFixture {
 protected:
  // Four columns of 80 x 45 and five rows, in the window.
  std::shared_ptr<QMXUIHQINCenterView> pane(int dataRows = 3, int cells = 4) {
    auto p = platform::View::create<QMXUIHQINCenterView>(Rect(0, 0, 320, 225));
    p->setColCount(4);
    p->setRowCount(5);
    p->setAyGridData(rows(dataRows, cells));
    p->setDelegate(recorder);
    window->addSubview(p);
    return p;
  }
  static std::vector<Rect> rectsOf(const std::vector<platform::RecordingContext::Operation>& ops) {
    std::vector<Rect> out;
    for (const auto& op : ops) out.push_back(op.rect);
    return out;
  }
};

TEST_F(QMXUIHQINCenterViewTest, PaintsEveryRowAndTheCellsOfTheDataRows) {
  auto p = pane(3, 4);
  (*p->ayGridData())[1]->pop_back();  // a short row leaves its last cell empty
  platform::RecordingContext context;
  // drawRect is called directly here, so the layout is settled by hand first.
  p->layoutIfNeeded();
  p->drawRect(context, p->bounds());
  const auto fills = context.operationsOf(Kind::FillRect);
  ASSERT_EQ(fills.size(), 5u);  // rows beyond the data are painted as empty rows
  for (size_t j = 0; j < fills.size(); ++j) {
    EXPECT_EQ(fills[j].rect, Rect(0, j * 45.0, 320, 45));
    EXPECT_EQ(fills[j].color, j % 2 ? qmxThemeHQReportCellColorEx() : qmxThemeHQReportCellColor()) << j;
  }
  EXPECT_EQ(context.texts(), (std::vector<std::string>{"r0c0", "r0c1", "r0c2", "r0c3", "r1c0", "r1c1", "r1c2", "r2c0",
                                                       "r2c1", "r2c2", "r2c3"}));
  const auto texts = context.operationsOf(Kind::Text);
  // Entry 5 is r1c1, after the four texts of row 0 and r1c0. Column 1 starts at 80, and the text
  // gets 2 points less than the column's width of 80.
  EXPECT_EQ(texts[5].style.alignment, platform::TextAlignment::Center);
  EXPECT_EQ(texts[5].rect.origin.x, 80);
  EXPECT_EQ(texts[5].rect.width(), 78);
}

TEST_F(QMXUIHQINCenterViewTest, DrawsNoMoreRowsThanItsRowCount) {
  // Eight rows of data meet a row count of five, and the last three are not drawn. Without data
  // the five row colours stay and the texts go.
  auto p = pane(8, 1);
  p->setColCount(1);
  EXPECT_EQ(paint(*p, Kind::Text).size(), 5u);
  p->setAyGridData(nullptr);
  EXPECT_EQ(paint(*p, Kind::Text).size(), 0u);
  EXPECT_EQ(paint(*p, Kind::FillRect).size(), 5u);
}

TEST_F(QMXUIHQINCenterViewTest, ColoursFollowTheGridKindAndTheCellOrTheFallback) {
  auto p = pane(1, 2);
  (*(*p->ayGridData())[0])[0]->setTextColor(Color::red());
  (*(*p->ayGridData())[0])[1]->setTextColor(std::nullopt);
  p->setNGridType(1);
  p->setCurIndexRow(0);
  const auto fills = paint(*p, Kind::FillRect);
  EXPECT_EQ(fills[0].color, qmxThemeJYReportCellColor());
  EXPECT_EQ(fills[1].color, qmxThemeJYReportCellColorEx());
  // The bar is painted after the row colours, so it is the last fill and lies over the colour of
  // row 0.
  EXPECT_EQ(fills.back().color, qmxJYTableSelectColor());
  const auto texts = paint(*p, Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  // A cell's own colour wins; a cell without one gets the fallback colour.
  EXPECT_EQ(texts[0].color, Color::red());
  EXPECT_EQ(texts[1].color, qmxThemeHQFixTextColor());
}

TEST_F(QMXUIHQINCenterViewTest, SelectionBarLiesOnTheSelectedDataRowOnly) {
  struct Case {
    const char* why;
    int64_t selected;
    bool bar;
  };
  // Row 3 is one of the five painted rows but holds no data, so it gets no bar. Row 2 adds a sixth
  // fill at 2 x 45 = 90.
  const Case cases[] = {
      {"a data row", 2, true},
      {"no selection", -1, false},
      {"a row beyond the data", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto p = pane(3, 4);
    p->setCurIndexRow(c.selected);
    const auto fills = paint(*p, Kind::FillRect);
    ASSERT_EQ(fills.size(), c.bar ? 6u : 5u);
    if (c.bar) {
      EXPECT_EQ(fills.back().rect, Rect(0, 90, 320, 45));
      EXPECT_EQ(fills.back().color, qmxThemeHQTableSelectColor());
    }
  }
}

TEST_F(QMXUIHQINCenterViewTest, ImageModeFallsBackToColoursWithoutImages) {
  struct Case {
    const char* why;
    bool images;
    const char* flag;
    bool lines;
    size_t imageOps;
    size_t fills;  // row bands and row lines
  };
  // The cases without images come first: an image once written stays in the bundle.
  const Case cases[] = {
      {"images missing: colours, and no lines in image mode", false, "0", true, 0, 5},
      {"background flag 1 paints colours and lines", false, "1", true, 0, 5 + 6},
      // The last of the rowCount + 1 images lies below the pane and is not painted.
      {"images present: row images, no lines", true, "0", true, 5, 0},
      {"background flag 1 keeps the colours", true, "1", true, 0, 5 + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.images) writeImage("QMXReportContentBG.png");
    // The mode is a global and not a setting of the pane. Without data there is neither text nor
    // bar, so the fills are the five row colours, plus six lines where lines are drawn: one above
    // each row and one below the last. Image mode drops the lines even when it falls back to
    // colours; background flag 1 brings back both.
    g_nUsePNGInTableGrid = 1;
    auto p = pane(0, 0);
    p->setNsBackBg(c.flag);
    p->setBGridLines(c.lines);
    const auto images = paint(*p, Kind::Image);
    EXPECT_EQ(images.size(), c.imageOps);
    if (!images.empty()) {
      // The fifth image belongs to row 4 at 4 x 45 = 180; a sixth would start at 225, right on the
      // pane's lower edge.
      EXPECT_EQ(images.back().rect, Rect(0, 180, 320, 45));
    }
    EXPECT_EQ(paint(*p, Kind::FillRect).size(), c.fills);
  }
}

TEST_F(QMXUIHQINCenterViewTest, RowLinesSitAboveEachRow) {
  auto p = pane(0, 0);
  p->setBGridLines(true);
  auto fills = paint(*p, Kind::FillRect);
  // The five row colours come first, and what remains are the lines. Line i lies at 45 x i - 1,
  // thus at -1, 44, 89 and so on to 224, where the last one closes row 4.
  fills.erase(fills.begin(), fills.begin() + 5);
  ASSERT_EQ(fills.size(), 6u);
  for (size_t i = 0; i < fills.size(); ++i) {
    EXPECT_EQ(fills[i].rect, Rect(0, -1 + 45.0 * i, 320, 0.5));
    EXPECT_EQ(fills[i].color, qmxThemeHQGridColor());
  }
}

// Row colours and row lines reach across the pane whether the columns fill less of it
// (a tablet) or more (columns to scroll to).
TEST_F(QMXUIHQINCenterViewTest, RowColoursAndLinesReachTheEdgeOfPaneOrColumns) {
  struct Case {
    const char* why;
    double paneWidth;
    double cellWidth;
    int64_t columns;
    double want;
  };
  // Six columns of 105 make 630, less than the pane's 649, so the lines take the pane's width.
  // Eight columns of 80 make 640, more than the pane's 320, so they take the width of the columns.
  const Case cases[] = {
      {"columns narrower than the pane", 649, 105, 6, 649},
      {"columns wider than the pane", 320, 80, 8, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto p = platform::View::create<QMXUIHQINCenterView>(Rect(0, 0, c.paneWidth, 90));
    p->setCellWidth(c.cellWidth);
    p->setColCount(c.columns);
    p->setRowCount(2);
    p->setBGridLines(true);
    window->addSubview(p);
    const auto fills = paint(*p, Kind::FillRect);
    ASSERT_EQ(fills.size(), 5u);  // two rows, three lines
    // Not the same as the lines in the second case: there the colour is 320 wide and the lines are
    // 640.
    EXPECT_EQ(fills[0].rect.width(), c.paneWidth) << "the row colour spans the pane";
    for (size_t i = 2; i < fills.size(); ++i) EXPECT_EQ(fills[i].rect, Rect(0, -1 + 45.0 * (i - 2), c.want, 0.5));
    p->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINCenterViewTest, FirstColumnLeftAlignedBehindABlank) {
  auto p = pane(1, 2);
  p->setBFirstColLeft(true);
  const auto texts = paint(*p, Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  // The blank is part of the drawn text and sets it off the left edge. The second column keeps its
  // text unchanged.
  EXPECT_EQ(texts[0].text, " r0c0");
  EXPECT_EQ(texts[0].style.alignment, platform::TextAlignment::Left);
  EXPECT_EQ(texts[1].text, "r0c1");
}

TEST_F(QMXUIHQINCenterViewTest, ButtonImageInColumnTwoOfEveryRow) {
  writeImage("QMXReportSort.png");
  auto p = pane(2, 4);
  p->initdata();  // loads the button image written above
  // Columns, rows and data are given after initdata, so the result does not hang on what initdata
  // does to the values pane() set.
  p->setColCount(4);
  p->setRowCount(5);
  p->setAyGridData(rows(2, 4));
  p->setHaveButton(true);
  // Column 2 starts at 2 x 80 = 160. There are two images for five rows, as the button goes with
  // the rows that hold data.
  EXPECT_EQ(rectsOf(paint(*p, Kind::Image)), (std::vector<Rect>{Rect(160, 0, 80, 45), Rect(160, 45, 80, 45)}));
}

// The selected row's button is blended hard-light at full opacity; a selection beyond
// the rows drawn puts the highlight on the first row, none puts it nowhere.
TEST_F(QMXUIHQINCenterViewTest, SelectedRowsButtonIsBlendedHardLight) {
  using platform::BlendMode;
  struct Case {
    const char* why;
    int64_t selected;
    std::vector<BlendMode> blends;  // rows 0, 1, 2
  };
  const Case cases[] = {
      {"second row selected", 1, {BlendMode::Normal, BlendMode::HardLight, BlendMode::Normal}},
      {"no selection", -1, {BlendMode::Normal, BlendMode::Normal, BlendMode::Normal}},
      {"selection beyond the drawn rows", 7, {BlendMode::HardLight, BlendMode::Normal, BlendMode::Normal}},
  };
  writeImage("QMXReportSort.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto p = pane(3, 4);
    p->initdata();  // loads the button image written above
    p->setColCount(4);
    p->setRowCount(5);
    p->setAyGridData(rows(3, 4));
    p->setHaveButton(true);
    p->setCurIndexRow(c.selected);
    std::vector<BlendMode> blends;
    // The buttons are the only images painted here, one to a data row from the top down, so the
    // position in the list is the row.
    for (const auto& op : paint(*p, Kind::Image)) {
      blends.push_back(op.blend);
      EXPECT_EQ(op.alpha, 1);
    }
    EXPECT_EQ(blends, c.blends);
    // The blend stays with the button: the texts after it are drawn normally.
    for (const auto& op : paint(*p, Kind::Text)) EXPECT_EQ(op.blend, BlendMode::Normal) << op.text;
    p->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINCenterViewTest, PaintsOnlyTheRowsAClippingScrollerShows) {
  // A long window: the part on show decides what is painted, not the window's size.
  auto clipper = platform::View::create<platform::View>(Rect(0, 0, 320, 90));
  clipper->setClipsToBounds(true);
  window->addSubview(clipper);
  // The pane starts 450 points, or ten rows of 45, above an opening 90 points high, so rows 10 and
  // 11 of the thousand are on show.
  auto p = platform::View::create<QMXUIHQINCenterView>(Rect(0, -450, 320, 45 * 1000));
  p->setColCount(1);
  p->setRowCount(1000);
  p->setAyGridData(rows(1000, 1));
  clipper->addSubview(p);
  platform::RecordingContext context;
  // Drawn from the clipper down, so that its clip bounds what the pane paints. The rects come out
  // in the clipper's coordinates: row 10 lies at -450 + 450 = 0.
  platform::drawViewTree(*clipper, context);
  EXPECT_EQ(context.texts(), (std::vector<std::string>{"r10c0", "r11c0"}));
  std::vector<Rect> bands;
  // Fills in the clear colour show nothing and are left out, so that the row bands alone are
  // compared.
  for (const auto& op : context.operationsOf(Kind::FillRect))
    if (op.color != Color::clear()) bands.push_back(op.rect);
  EXPECT_EQ(bands, (std::vector<Rect>{Rect(0, -450 + 450, 320, 45), Rect(0, -450 + 495, 320, 45)}));
}

struct TapCase {
  const char* why;
  bool pad;
  int64_t gridType;
  // The tap count is what the touch claims. The pane does not simply pass it on but also weighs
  // how far the tap lies from the one before.
  std::vector<std::pair<double, int>> taps;  // y of each tap and its tap count
  Log log;
  int64_t selected;  // afterwards
};

TEST_F(QMXUIHQINCenterViewTest, TapsReportRowAndClickNumber) {
  // The row is y / 45 rounded down: 60 is row 1, 100 is row 2, 200 is row 4. The press sends
  // `should`, the release `select`; on a phone with grid type 0 a `should:-1` follows. A second
  // tap 2 points off is click 2, one 5 points off is click 1 even though its tap count is 2. Row 4
  // lies beyond the three data rows: it becomes the selected row, yet no `select` is sent.
  const TapCase cases[] = {
      {"phone, quote grid: the bar goes after the tap", false, 0, {{60, 1}}, {"should:1", "select:1:1", "should:-1"}, -1},
      {"tablet keeps the bar", true, 0, {{60, 1}}, {"should:1", "select:1:1"}, 1},
      {"trading grid keeps the bar on a phone", false, 1, {{100, 1}}, {"should:2", "select:2:1"}, 2},
      {"double tap", true, 0, {{60, 1}, {62, 2}}, {"should:1", "select:1:1", "should:1", "select:1:2"}, 1},
      {"second tap 5 points away is a single tap", true, 0, {{50, 1}, {55, 2}},
       {"should:1", "select:1:1", "should:1", "select:1:1"}, 1},
      {"below the data: no selection", true, 0, {{200, 1}}, {"should:4"}, 4},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.why);
    // The device is set before the pane is made, and the recorder, shared by all cases, is
    // emptied, so a case sees its own device and its own log.
    platform::Environment::setCurrent(gridpanetest::device(c.pad));
    recorder->log.clear();
    auto p = pane(3, 4);
    p->setNGridType(c.gridType);
    for (const auto& [y, count] : c.taps) tap(*p, Point{100, y}, count);
    EXPECT_EQ(recorder->log, c.log);
    EXPECT_EQ(p->curIndexRow(), c.selected);
    p->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINCenterViewTest, CancelledTouchIsNoSelection) {
  auto p = pane(3, 4);
  touch(*p, TouchPhase::Began, Point{100, 60});
  touch(*p, TouchPhase::Cancelled, Point{100, 60});
  // The press has already reported row 1, so the cancel takes it back with `should:-1`, and no
  // `select` is sent in between.
  EXPECT_EQ(recorder->log, (Log{"should:1", "should:-1"}));
  EXPECT_EQ(p->curIndexRow(), -1);
}

TEST_F(QMXUIHQINCenterViewTest, SelectingFromOutsideReportsOnlyRealRows) {
  platform::Environment::setCurrent(gridpanetest::device(true));
  auto p = pane(3, 4);
  // Here `select` comes before `should`, the other way round from a tap. Row -1 clears the
  // selection and sends no `select`.
  p->doSelectAtRow(2, false);
  p->doSelectAtRow(-1, false);
  EXPECT_EQ(recorder->log, (Log{"select:2:1", "should:2", "should:-1"}));
  EXPECT_EQ(p->curIndexRow(), -1);
}

TEST_F(QMXUIHQINCenterViewTest, ZeroRowHeightIsSettledBeforeDrawingAndTouches) {
  auto p = pane(3, 4);
  p->setCellHeight(0);
  // With a height of 0 a y belongs to no row, so the tap has to end without a report. It must come
  // before the painting, which puts the height back to 45 and would let the tap through.
  tap(*p, Point{100, 60});
  EXPECT_TRUE(recorder->log.empty());
  paint(*p, Kind::FillRect);
  EXPECT_EQ(p->cellHeight(), 45);
}

}  // namespace
