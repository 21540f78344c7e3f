/*
 * Checks the strip of column titles and pinned rows by laying it out, tapping it and painting it.
 * A helper builds a three-column strip inside the fixture's window with a recorder as its
 * delegate, so a test can change one setting before layout and then read labels back by tag. Taps
 * are judged by the recorder's log, and painting by the operations a recording context collected.
 * Settings such as the cell width, the corner flag or the pinned rows have to be in place before
 * the layout, tap or paint that uses them.
 */
#include "Vantel/qmxTableGrid/QMXUIHQINTopView.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/ui/Label.h"
#include "tests/Vantel/qmxTableGrid/HQINPaneFixture.h"

namespace {

using gridpanetest::cell;
using gridpanetest::title;
using platform::Color;
using platform::Point;
using platform::Rect;
using Kind = platform::RecordingContext::Kind;
using Log = std::vector<std::string>;

// Label tags run row by row from this base, as base + row * columns + column. The title row is row
// 0, so with three columns the first pinned row starts at L + 3.
constexpr int64_t L = QMXUIHQINTopView::kLabelTagBase;
// A mark's tag counts by title column. The mark sits below its title's label in the view tree, so
// it is found both from that label and from the whole strip.
constexpr int64_t M = QMXUIHQINTopView::kSortMarkTagBase;

class QMXUIHQINTopViewTest : public gridpanetest::PaneFixture {
 protected:
  // Three 80-point columns, a 35-point title row and `pinned` rows of 45 under it.
  std::shared_ptr<QMXUIHQINTopView> pane(int64_t pinned = 0) {
    // The height grows with the pinned rows: none give 35 points, one gives 80 and two give 125.
    // Taps and the bottom line depend on this.
    auto p = platform::View::create<QMXUIHQINTopView>(Rect(0, 0, 240, 35 + 45.0 * pinned));
    p->setCellWidth(80);
    p->setCellHeight(45);
    p->setColCount(3);
    p->setRowCount(pinned);
    p->setDelegate(recorder);
    auto t = std::make_shared<QMXGridDataTitleRows>();
    t->titles = {title("名称"), title("最新↓"), title("代码")};
    p->setAyTitle(t);
    window->addSubview(p);
    return p;
  }
  static std::shared_ptr<platform::Label> label(platform::View& p, int64_t tag) {
    return std::dynamic_pointer_cast<platform::Label>(p.viewWithTag(tag));
  }
  // Tells three states apart in one string: "?" when no label has the tag, "-" when the label
  // exists but is hidden, and otherwise its text, which may be empty.
  static std::string shown(platform::View& p, int64_t tag) {
    auto l = label(p, tag);
    if (!l) return "?";
    return l->isHidden() ? "-" : l->text();
  }
};

TEST_F(QMXUIHQINTopViewTest, TitlesWithSortMarksOnlyOnSortableColumns) {
  config({}, "▼");
  auto p = pane();
  p->layoutIfNeeded();
  EXPECT_EQ(shown(*p, L + 0), "名称");
  EXPECT_EQ(shown(*p, L + 1), "最新↓");
  EXPECT_EQ(shown(*p, L + 2), "代码");
  // The label is 5 points narrower than its 80-point column, so column 1 covers 80 to 155.
  EXPECT_EQ(label(*p, L + 1)->frame(), Rect(80, 0, 75, 35));
  EXPECT_EQ(label(*p, L + 0)->textColor(), qmxThemeHQFixTextColor());
  // Sortable: the mark; sortable but already marked by its text: none; not sortable: none.
  EXPECT_EQ(shown(*label(*p, L + 0), M + 0), "▼");
  // In a title outside the corner the mark starts 5 points before the label's right edge: 75 - 5 =
  // 70, measured inside the label.
  EXPECT_EQ(label(*p, M + 0)->frame().origin.x, 70);
  EXPECT_EQ(shown(*label(*p, L + 1), M + 1), "-");
  EXPECT_EQ(shown(*label(*p, L + 2), M + 2), "-");
  EXPECT_EQ(label(*p, M + 2)->text(), "");
}

TEST_F(QMXUIHQINTopViewTest, WithoutConfigurationTheMarkIsEmptyButShown) {
  auto p = pane();
  p->layoutIfNeeded();
  auto mark = label(*p, M + 0);
  ASSERT_NE(mark, nullptr);
  // A missing mark text does not hide the mark, so an empty shown label has to be told apart from
  // a hidden one.
  EXPECT_FALSE(mark->isHidden());
  EXPECT_EQ(mark->text(), "");
}

TEST_F(QMXUIHQINTopViewTest, CornerPanePadsItsFirstTitleOnAPhoneOnly) {
  for (bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    platform::Environment::setCurrent(gridpanetest::device(pad));
    auto p = pane();
    p->setBLeftTop(true);
    p->layoutIfNeeded();
    // The phone's corner title carries four trailing blanks. As the text is centred, they push the
    // visible characters to the left and leave room for the mark.
    EXPECT_EQ(shown(*p, L + 0), pad ? "名称" : "名称    ");
    // The corner label is moved in by 5 points and narrowed to 70, so its right edge stays at 75
    // like that of the other first-column titles.
    EXPECT_EQ(label(*p, L + 0)->frame(), Rect(5, 0, 70, 35));
    // The mark begins at the title's width less 3 (fixed metrics: every character, blanks
    // too, is half the font size wide).
    const double ch = label(*p, L + 0)->font().pointSize() * 0.5;
    EXPECT_EQ(label(*p, M + 0)->frame().origin.x, 2 * ch - 3);
    p->removeFromSuperview();
  }
}

// Where each sort mark's glyph ends up on screen: inside the title label (not cut), and
// clear of the centred title text, for the corner's first title and the others, on a
// phone (padded corner title) and a tablet.
TEST_F(QMXUIHQINTopViewTest, SortMarksShowWholeAndBesideTheTitles) {
  config({}, "▼");
  const auto& measurer = *platform::TextMeasurer::current();
  for (bool pad : {false, true}) {
    for (bool corner : {false, true}) {
      SCOPED_TRACE(std::string(pad ? "tablet" : "phone") + (corner ? ", corner" : ""));
      platform::Environment::setCurrent(gridpanetest::device(pad));
      auto p = pane();
      // The titles are replaced before layout, so none of them carries an arrow in its own text
      // that would suppress the mark.
      p->ayTitle()->titles = {title("名称"), title("最新"), title("涨幅")};
      p->setBLeftTop(corner);
      p->layoutIfNeeded();
      for (int64_t i : {0, 2}) {
        SCOPED_TRACE(i);
        auto titleLabel = label(*p, L + i);
        auto mark = label(*p, M + i);
        ASSERT_TRUE(titleLabel && mark);
        ASSERT_FALSE(mark->isHidden());
        const double width = titleLabel->bounds().width();
        const std::string text = titleLabel->text();
        // The label centres its whole text, blanks included, so the text starts at half the spare
        // width. Adding the width of the title without its blanks gives the end of the visible
        // characters.
        const double textEnd =
            (width - measurer.sizeOfLine(text, titleLabel->font()).width) / 2 +
            measurer.sizeOfLine(p->ayTitle()->titles[i]->text(), titleLabel->font()).width;
        const double markWidth = measurer.sizeOfLine(mark->text(), mark->font()).width;
        EXPECT_LE(markWidth, QMXUIHQINTopView::kSortMarkRoom);
        EXPECT_GT(markWidth, 0);
        // Together with the right alignment this pins the glyph to the last markWidth points of
        // the label, which the check on textEnd below relies on.
        EXPECT_EQ(mark->frame().maxX(), width) << "right-aligned up to the label's edge, nothing cut";
        EXPECT_EQ(mark->textAlignment(), platform::TextAlignment::Right);
        EXPECT_LE(textEnd, width - markWidth) << "the glyph starts after the title's text";
        if (corner && i == 0) {
          EXPECT_EQ(mark->frame().minX(), measurer.sizeOfLine("名称", titleLabel->font()).width - 3);
        } else {
          EXPECT_EQ(mark->frame().minX(), width - 5);
        }
      }
      p->removeFromSuperview();
    }
  }
}

TEST_F(QMXUIHQINTopViewTest, PinnedRowsSkipTheCodeCellAndNeedEnoughRows) {
  struct Case {
    const char* why;
    int64_t haveCode;
    size_t pinnedRows;
    std::vector<std::string> row1;  // labels of the first pinned row
  };
  const Case cases[] = {
      {"all cells", 0, 1, {"A", "B", "C"}},
      {"the code cell is skipped; the last column keeps its own cell", 1, 1, {"B", "C", "D"}},
      {"too few pinned rows: nothing shown", 0, 0, {"-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto p = pane(1);
    p->setHaveCode(c.haveCode);
    if (c.pinnedRows) {
      // Four cells for three columns: the spare one lets the skipped cell be replaced from the
      // right, so that column 2 shows "D" instead of running out of cells.
      p->ayTitle()->pinned.push_back(std::make_shared<QMXGridDataRow>(
          QMXGridDataRow{cell("A"), cell("B", std::nullopt), cell("C"), cell("D")}));
    }
    p->layoutIfNeeded();
    std::vector<std::string> got;
    // The factor 1 is the row after the titles and 3 the column count, so the tags read are L + 3
    // to L + 5.
    for (int64_t k = 0; k < 3; ++k) got.push_back(shown(*p, 1 * 3 + k + L));
    EXPECT_EQ(got, c.row1);
    if (c.pinnedRows) {
      EXPECT_EQ(label(*p, 3 + L)->frame(), Rect(0, 35, 75, 43));  // the last pinned row is 2 points shorter
      EXPECT_EQ(label(*p, 3 + L)->textAlignment(), platform::TextAlignment::Right);
    }
    // The window is shared by the cases, so the strip goes before the next one is laid over it.
    p->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINTopViewTest, APinnedRowShorterThanTheColumnsLeavesLabelsHidden) {
  auto p = pane(1);
  p->setBLeftTop(true);
  // One cell for three columns. Passing nullopt for its second argument makes the label fall back
  // to the theme's fixed text colour, as checked below.
  p->ayTitle()->pinned.push_back(std::make_shared<QMXGridDataRow>(QMXGridDataRow{cell("A", std::nullopt)}));
  p->layoutIfNeeded();
  EXPECT_EQ(shown(*p, 3 + L), "A");
  EXPECT_EQ(label(*p, 3 + L)->textAlignment(), platform::TextAlignment::Left);
  EXPECT_EQ(label(*p, 3 + L)->textColor(), qmxThemeHQFixTextColor());
  // Column 1 has no cell in the row, so its label stays hidden and nothing past the row's end is
  // read.
  EXPECT_EQ(shown(*p, 4 + L), "-");
}

TEST_F(QMXUIHQINTopViewTest, TapsOnTitlesAndPinnedRows) {
  struct Case {
    const char* why;
    Point at;
    double cellWidth;
    Log log;
  };
  // The column comes from x / cellWidth and the pinned row from (y - 35) / 45. A tap at x = 100 is
  // in column 1, and y = 100 gives 65 / 45, which is pinned row 1. With a width of 0 no column can
  // be worked out, so nothing is reported.
  const Case cases[] = {
      {"sortable title", {20, 10}, 80, {"title:0:7"}},
      {"sortable title marked by its text", {100, 10}, 80, {"title:1:-1"}},
      {"title that cannot sort", {200, 10}, 80, {}},
      {"first pinned row", {20, 50}, 80, {"select:0:3"}},
      {"second pinned row", {20, 100}, 80, {"select:1:3"}},
      {"no column width", {20, 10}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The recorder outlives a single case, so its log has to be emptied or earlier taps would be
    // compared again.
    recorder->log.clear();
    auto p = pane(2);
    // "最新↓" is not a known title: enable it by hand, as an owner marking its sort column does.
    p->ayTitle()->titles[1]->setEnabled(true);
    p->setCellWidth(c.cellWidth);
    tap(*p, c.at);
    EXPECT_EQ(recorder->log, c.log);
    p->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINTopViewTest, ClicksOutsideTheTitlesAreIgnored) {
  auto p = pane();
  // Covers one below the first column, one past the last (3 with three columns) and a column far
  // outside.
  for (int64_t column : {-1, 3, 99}) p->clickedAt(column);
  p->setAyTitle(nullptr);
  p->clickedAt(0);
  EXPECT_TRUE(recorder->log.empty());
}

TEST_F(QMXUIHQINTopViewTest, BackgroundAndBottomLine) {
  struct Case {
    const char* why;
    int32_t images;        // g_nUsePNGInTableGrid
    const char* flag;      // nsBlackBg
    bool lines;            // bGridLines
    int64_t columns;
    size_t imageOps;       // title band, pinned band, line
    bool colourLine;
  };
  const Case cases[] = {
      {"colours, line off", 0, "0", false, 3, 0, false},
      {"colours, line on", 0, "0", true, 3, 0, true},
      {"flag 1 draws the line", 0, "1", false, 3, 0, true},
      {"no columns: no line", 0, "1", true, 0, 0, false},
      {"image mode", 1, "0", true, 3, 3, false},
      {"flag 1: colours, but the line image", 1, "1", false, 3, 1, false},
  };
  // The image files must exist before the first paint, because image mode falls back to colours
  // when it finds none.
  writeImage("QMXReportTitleBG.png");
  writeImage("QMXReportContentBG.png");
  writeImage("QMXTradeGridContenLine.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g_nUsePNGInTableGrid = c.images;
    auto p = pane(1);
    p->setNsBlackBg(c.flag);
    p->setBGridLines(c.lines);
    p->setColCount(c.columns);
    EXPECT_EQ(paint(*p, Kind::Image).size(), c.imageOps);
    const auto fills = paint(*p, Kind::FillRect);
    // Two or more image operations mean that both bands were images. A single one is the line
    // alone, so the two bands are still colour fills, as in the last case.
    const size_t bands = c.imageOps >= 2 ? 0 : 2;
    ASSERT_EQ(fills.size(), bands + (c.colourLine ? 1 : 0));
    if (bands) {
      // The title band is 40 points high, 5 more than the title row, and it is filled before the
      // pinned band.
      EXPECT_EQ(fills[0].rect, Rect(0, 0, 240, 40));
      EXPECT_EQ(fills[0].color, qmxThemeHQTitleBackColor());
      EXPECT_EQ(fills[1].color, Color::black());
    }
    if (c.colourLine) {
      // The strip is 35 + 45 = 80 points high and the half-point line lies 1 point above its
      // bottom, at 79.
      EXPECT_EQ(fills.back().rect, Rect(0, 79, 240, 0.5));
    }
    p->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINTopViewTest, ImageModeFallsBackToColoursWithoutImages) {
  g_nUsePNGInTableGrid = 1;
  auto p = pane(1);
  p->setNGridType(1);
  p->setBGridLines(true);
  EXPECT_TRUE(paint(*p, Kind::Image).empty());
  const auto fills = paint(*p, Kind::FillRect);
  // Title band, pinned band and line, in this order: each image that is not found is replaced by a
  // fill.
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0].color, qmxThemeJYTitleBackColor());
  EXPECT_EQ(fills[2].color, qmxThemeJYGridColor());
  EXPECT_EQ(label(*p, L)->textColor(), qmxThemeTextColorLabel());
}

}  // namespace
