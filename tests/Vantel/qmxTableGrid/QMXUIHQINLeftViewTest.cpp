/*
 * Checks the fixed-column pane, which paints row colours, selection bar and lines itself but shows
 * its texts and icons in subviews that are found by tag. Every test builds it beside a data pane
 * and joins the two with setInScrollView. The selected row is handed on to the data pane, and taps
 * reach the recorder through it, since the recorder is set as the data pane's delegate and not on
 * the fixed-column pane. Labels and icons are looked up after layoutIfNeeded, painting by its
 * recorded operations.
 */
#include "Vantel/qmxTableGrid/QMXUIHQINLeftView.h"

#include <gtest/gtest.h>

#include <set>

#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxTableGrid/QMXUIHQINCenterView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/Vantel/qmxTableGrid/HQINPaneFixture.h"

namespace {

using gridpanetest::cell;
using gridpanetest::rows;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::TouchPhase;
using Kind = platform::RecordingContext::Kind;
using Log = std::vector<std::string>;

// Each call of pane() puts two new views in the window and points `data` at the newer data pane.
// The loops that send touches take both views out again before the next case.
class QMXUIHQINLeftViewTest : public gridpanetest::PaneFixture {
 protected:
  // A fixed-column pane of one 100-point column over a data pane, both in the window, with
  // five rows of which `dataRows` hold cells.
  std::shared_ptr<QMXUIHQINLeftView> pane(int dataRows = 3, int cells = 2) {
    data = platform::View::create<QMXUIHQINCenterView>(Rect(100, 0, 240, 225));
    data->setColCount(3);
    data->setRowCount(5);
    data->setAyGridData(rows(dataRows, 3));
    data->setDelegate(recorder);
    window->addSubview(data);
    auto p = platform::View::create<QMXUIHQINLeftView>(Rect(0, 0, 100, 225));
    p->setRowCount(5);
    p->setAyFixGridData(rows(dataRows, cells));
    p->setInScrollView(data);
    window->addSubview(p);
    return p;
  }
  // Null for a tag that no view has and for a view that is not a label, such as an icon.
  static std::shared_ptr<platform::Label> label(QMXUIHQINLeftView& p, int64_t tag) {
    return std::dynamic_pointer_cast<platform::Label>(p.viewWithTag(tag));
  }
  // The text of a shown label, "-" for a hidden one, "?" for none.
  static std::string shown(QMXUIHQINLeftView& p, int64_t tag) {
    auto l = label(p, tag);
    if (!l) return "?";
    return l->isHidden() ? "-" : l->text();
  }

  std::shared_ptr<QMXUIHQINCenterView> data;
};

// Row r starts at tag B + r x (colCount + 2): the row number is at +0, the code at +1, the first
// column at +2 and further columns after it. Row 1 thus starts at B + 3 with one column and at B +
// 5 with three. The icon's tag is worked out from the row's start by iconTag.
constexpr int64_t B = QMXUIHQINLeftView::kTagBase;

TEST_F(QMXUIHQINLeftViewTest, LaysOutNameCodeAndNumberOfEachRow) {
  struct Case {
    const char* why;
    int64_t haveIndex;
    int64_t haveCode;
    Rect name;
    Rect code;
  };
  // The name starts 2 points down and takes the other 43 of the row while the code label has no
  // height; with a code line the name gets 30 and the code 13, from 28 on. Row numbers move the
  // left edge from 7 to 19, so the width goes from 100 - 7 = 93 to 100 - 19 = 81.
  const Case cases[] = {
      {"plain", 0, 0, Rect(7, 2, 93, 43), Rect(7, 2, 93, 0)},
      {"code line under the name", 0, 1, Rect(7, 2, 93, 30), Rect(7, 28, 93, 13)},
      {"row numbers widen the left strip", 1, 1, Rect(19, 2, 81, 30), Rect(19, 28, 81, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto p = pane(3, 3);
    p->setHaveIndex(c.haveIndex);
    p->setHaveCode(c.haveCode);
    p->layoutIfNeeded();
    const int64_t row1 = B + 1 * (1 + 2);  // row base with one column
    // The table gives the frames for row 0, and row 1 lies 45 points lower.
    EXPECT_EQ(label(*p, row1 + 2)->frame(), c.name.offsetBy(0, 45));
    EXPECT_EQ(label(*p, row1 + 1)->frame(), c.code.offsetBy(0, 45));
    // A row has either a number or an icon view, not both. Row 1 is number 2, filled up with
    // blanks to three places.
    if (c.haveIndex) {
      EXPECT_EQ(label(*p, row1)->frame(), Rect(0, 45, 17, 45));
      EXPECT_EQ(shown(*p, row1), "  2");
      EXPECT_EQ(p->viewWithTag(QMXUIHQINLeftView::iconTag(row1)), nullptr);
    } else {
      EXPECT_NE(p->viewWithTag(QMXUIHQINLeftView::iconTag(row1)), nullptr);
    }
    // Name from the cell after the code cell when there is a code line.
    EXPECT_EQ(shown(*p, row1 + 2), c.haveCode ? "r1c1" : "r1c0");
    EXPECT_EQ(shown(*p, row1 + 1), c.haveCode ? "r1c0" : "-");
    // Rows without data keep their labels hidden.
    EXPECT_EQ(shown(*p, B + 4 * 3 + 2), "-");
    p->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINLeftViewTest, FurtherFixedColumnsAndRowNumbersFromTheStart) {
  auto p = pane(2, 3);
  p->setFrame(Rect(0, 0, 240, 225));
  p->setColCount(3);
  p->setFrame(Rect(0, 0, 240, 225));  // the columns share the width
  p->setHaveIndex(1);
  p->setIndexStarPos(41);
  p->layoutIfNeeded();
  const int64_t row1 = B + 1 * (3 + 2);
  EXPECT_EQ(p->cellWidth(), 80);
  // Window start 41 plus row 1 gives 42, again filled up to three places.
  EXPECT_EQ(shown(*p, row1), " 42");
  EXPECT_EQ(shown(*p, row1 + 2), "r1c0");
  EXPECT_EQ(shown(*p, row1 + 3), "r1c1");
  // A further column fills its whole cell and is centred; the margins of the name do not apply to
  // it.
  EXPECT_EQ(label(*p, row1 + 3)->frame(), Rect(80, 45, 80, 45));
  EXPECT_EQ(label(*p, row1 + 3)->textAlignment(), platform::TextAlignment::Center);
  EXPECT_EQ(shown(*p, row1 + 4), "r1c2");
}

TEST_F(QMXUIHQINLeftViewTest, MarketIconsForHongKongAndUsStocks) {
  writeImage("QMXUSIcon@2x.png", 24, 18);
  writeImage("QMXHKIcon@2x.png", 24, 18);
  struct Case {
    const char* why;
    bool setting;
    int64_t haveIndex;
    std::vector<bool> icons;  // per row
  };
  const Case cases[] = {
      {"US, Hong Kong, other, no type", true, 0, {true, true, false, false}},
      {"setting off", false, 0, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Dictionary list;
    list.set("MarketIcon", platform::Value(c.setting));
    config(list, std::nullopt);
    auto p = pane(4, 1);
    p->setHaveIndex(c.haveIndex);
    // The second type is a string and still gives an icon. There are three types for four rows, so
    // the last row has no entry and must end up without an icon.
    p->setAyStockType(std::make_shared<const platform::Array>(
        platform::Array{platform::Value(int64_t{0x5F41}), platform::Value("110"), platform::Value(int64_t{0x1101})}));
    p->layoutIfNeeded();
    for (int64_t i = 0; i < 4; ++i) {
      auto icon = std::dynamic_pointer_cast<platform::ImageView>(p->viewWithTag(QMXUIHQINLeftView::iconTag(B + i * 3)));
      // The image view is there in every row; a row without a market icon merely hides it.
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(!icon->isHidden(), c.icons[i]) << i;
      if (c.icons[i]) {
        EXPECT_NE(icon->image(), nullptr);
      }
    }
    QMXCSystermConfig::freeShareClass();
    p->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINLeftViewTest, TagsOfManyRowsNeverMeet) {
  // 400 rows of 3 tags each: the icons' tags must not land on later rows' labels.
  auto p = pane(400, 1);
  // The pane itself stays 225 points high, yet all 400 rows get their labels, on show or not.
  p->setRowCount(400);
  p->layoutIfNeeded();
  std::set<int64_t> tags;
  // insert answers false for a tag that is already taken, so a clash is reported with its number.
  for (const auto& v : p->subviews()) EXPECT_TRUE(tags.insert(v->tag()).second) << v->tag();
  EXPECT_EQ(tags.size(), 400u * 3);
  // With a tag used twice the lookup could return another row's view, which would show here as a
  // wrong text.
  for (int64_t i = 0; i < 400; ++i) ASSERT_EQ(shown(*p, B + i * 3 + 2), "r" + std::to_string(i) + "c0") << i;
}

TEST_F(QMXUIHQINLeftViewTest, NegativeSizesBecomeZero) {
  auto p = pane(2, 1);
  p->setFrame(Rect(0, 0, 3, 225));
  p->setHaveCode(1);
  // Width 3 is less than the left margin of 7, and height 1 less than the 2 points above the name,
  // so plain subtraction would give -4 and -1.
  p->setCellHeight(1);
  p->layoutIfNeeded();
  for (const auto& v : p->subviews()) {
    EXPECT_GE(v->frame().width(), 0) << v->tag();
    EXPECT_GE(v->frame().height(), 0) << v->tag();
    EXPECT_GE(v->bounds().size.width, 0) << v->tag();
    EXPECT_GE(v->bounds().size.height, 0) << v->tag();
  }
}

TEST_F(QMXUIHQINLeftViewTest, PaintsRowsSelectionBarAndLines) {
  writeImage("QMXTradeGridContenLine.png");
  auto p = pane(3, 1);
  p->setBGridLines(true);
  p->setCurIndexRow(1);
  const auto fills = paint(*p, Kind::FillRect);
  // Five row colours and the bar. The lines are images in this pane, so they do not count among
  // the fills.
  ASSERT_EQ(fills.size(), 6u);
  EXPECT_EQ(fills[0].color, qmxThemeHQReportCellColor());
  EXPECT_EQ(fills[1].color, qmxThemeHQReportCellColorEx());
  EXPECT_EQ(fills[5].rect, Rect(0, 45, 100, 45));
  EXPECT_EQ(fills[5].color, qmxThemeHQTableSelectColor());
  EXPECT_EQ(paint(*p, Kind::Image).size(), 6u);  // the line image above each row and below the last
  EXPECT_EQ(data->curIndexRow(), 1);              // the data pane follows the bar

  g_nUsePNGInTableGrid = 1;  // image mode without row images: colours, and no lines
  EXPECT_EQ(paint(*p, Kind::FillRect).size(), 6u);
  EXPECT_EQ(paint(*p, Kind::Image).size(), 0u);

  // Row 3 is painted but holds no data, so the bar's fill goes and the five row colours stay.
  p->setCurIndexRow(3);  // beyond the data
  EXPECT_EQ(paint(*p, Kind::FillRect).size(), 5u);
}

struct TapCase {
  const char* why;
  bool pad;
  int64_t gridType;
  int tapCount;
  Log log;
  int64_t bar;  // the fixed-column pane's selected row afterwards
};

TEST_F(QMXUIHQINLeftViewTest, TapsReachTheGridThroughTheDataPane) {
  // y 100 is row 2. Unlike a tap on the data pane itself, no `should:2` is logged, but on a phone
  // with grid type 0 the `should:-1` still follows. A single touch with tap count 2 is reported as
  // click 2, with no first tap before it.
  const TapCase cases[] = {
      {"phone, quote grid", false, 0, 1, {"select:2:1", "should:-1"}, -1},
      {"tablet keeps the bar", true, 0, 1, {"select:2:1"}, 2},
      {"trading grid keeps the bar", false, 1, 1, {"select:2:1"}, 2},
      {"second tap of a double tap", true, 0, 2, {"select:2:2"}, 2},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment::setCurrent(gridpanetest::device(c.pad));
    recorder->log.clear();
    auto p = pane(3, 1);
    p->setNGridType(c.gridType);
    data->setNGridType(c.gridType);
    tap(*p, Point{50, 100}, c.tapCount);
    EXPECT_EQ(recorder->log, c.log);
    EXPECT_EQ(p->curIndexRow(), c.bar);
    p->removeFromSuperview();
    data->removeFromSuperview();
  }
}

TEST_F(QMXUIHQINLeftViewTest, TouchBelowTheDataSelectsNothing) {
  auto p = pane(3, 1);
  // 200 / 45 falls in row 4, beyond the three data rows. The press leaves the selection at -1,
  // where the data pane would select the row.
  touch(*p, TouchPhase::Began, Point{50, 200});
  EXPECT_EQ(p->curIndexRow(), -1);
  touch(*p, TouchPhase::Ended, Point{50, 200});
  EXPECT_TRUE(recorder->log.empty());
}

TEST_F(QMXUIHQINLeftViewTest, CancelledTouchIsNeverASelection) {
  for (bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    platform::Environment::setCurrent(gridpanetest::device(pad));
    recorder->log.clear();
    auto p = pane(3, 1);
    touch(*p, TouchPhase::Began, Point{50, 60});
    EXPECT_EQ(p->curIndexRow(), 1);  // the press shows at once
    EXPECT_EQ(data->curIndexRow(), 1);
    touch(*p, TouchPhase::Cancelled, Point{50, 60});
    // Unlike the data pane, this one logs nothing when a touch is cancelled. On a phone the bar is
    // taken back in both panes, on a tablet it stays on the pressed row.
    EXPECT_EQ(recorder->log, Log{});
    EXPECT_EQ(p->curIndexRow(), pad ? 1 : -1);
    EXPECT_EQ(data->curIndexRow(), pad ? 1 : -1);
    p->removeFromSuperview();
    data->removeFromSuperview();
  }
}

}  // namespace
