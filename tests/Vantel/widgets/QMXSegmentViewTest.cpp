/*
 * Checks the segment view by its public results: frames, colours, fonts, selection and the reports
 * its owner hears. Each test makes a fresh view through the fixture, and most of them fill it,
 * select by code or by tap, and then read the segments and the sliding indicator. A selection from
 * code moves the indicator but reports nothing, while a tap goes through a shown window and
 * reports too. Animation records show whether the indicator really slid, so they are cleared where
 * an earlier step could have added some.
 */
#include "Vantel/widgets/QMXSegmentView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/Vantel/widgets/SegmentWidgetFixture.h"

namespace {

using platform::Color;
using platform::Font;
using platform::Rect;

// Keeps the sender as a bare pointer because it is only compared with the view under test and
// never followed.
class Reports : public qmxSegmentViewDelegate {
 public:
  std::vector<std::pair<platform::View*, int64_t>> heard;
  void qmxSegmentView_didSelectAtIndex(platform::View& sender, int64_t index) override {
    heard.emplace_back(&sender, index);
  }
};

class QMXSegmentViewTest : public segmenttest::SegmentWidgetFixture {
 protected:
  // The segments are built inside initWithFrame, before the owner and the colours are set. The
  // colour passed to setSelTextolor also paints the indicator, which is why the first test expects
  // it in red.
  std::shared_ptr<QMXSegmentView> make(const Rect& frame, std::vector<std::string> titles) {
    auto view = QMXSegmentView::initWithFrame(frame, titles);
    view->setQmxDelegate(reports);
    view->setColor(Color::gray());
    view->setSelectedColor(Color::blue());
    view->setSelTextolor(Color::red());
    return view;
  }
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

TEST_F(QMXSegmentViewTest, IndicatorLiesUnderTheSelectedTitleByItsShareOfTheFreeWidth) {
  struct Case {
    const char* why;
    size_t count;
    double segmentWidth;
    double titleWidth;  // the selected title, measured in the selected font
    bool segmentBorders;
    size_t selected;
    // The y of 38 is the height 40 less the indicator's own 2 points. With segment borders of 0.5
    // it becomes 37.5.
    Rect want;  // the indicator in a 40-point high view
  };
  // In the first row segment 1 covers 80 to 160, so a 40-point indicator centred on 120 starts at
  // 100. In the second it is 40 + 80/3 = 66.67 wide and centred in 160 to 320, so it starts at
  // 206.67. In the last the width is first raised to 40 and centred, (3 - 40) / 2 = -18.5, and
  // then moved by 2. Only after that is the width cut to the segment less 5, and 3 - 5 = -2
  // becomes 0.
  const Case cases[] = {
      {"four narrow segments: at least 40 wide", 4, 80, 28, false, 1, Rect(100, 38, 40, 2)},
      {"two wide segments: title plus a third of the free width", 2, 160, 40, false, 1,
       Rect(160 + (160 - (40 + 80.0 / 3)) / 2, 38, 40 + 80.0 / 3, 2)},
      {"wider than its one segment: the segment less 5, moved by 2", 1, 40, 50, false, 0, Rect(-8, 38, 35, 2)},
      {"segment borders lift it by their width", 4, 80, 28, true, 1, Rect(100, 37.5, 40, 2)},
      {"a segment narrower than 5 points gives no negative width", 1, 3, 0, false, 0, Rect(-18.5 + 2, 38, 0, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // One-character titles at 14 points, measured exactly as wide as the case asks.
    platform::TextMeasurer::Scope exact(std::make_shared<platform::FixedTextMeasurer>(c.titleWidth / 14));
    auto view = make(Rect(0, 0, c.segmentWidth * static_cast<double>(c.count), 40),
                     std::vector<std::string>(c.count, "a"));
    // A text font of 12 points makes the selected font 14, the size the measurer above was divided
    // by. For a title width of 28 it counts 28 / 14 = 2 per point, so one character at 14 points
    // is 28 wide.
    view->setTextFont(Font::named("x", 12));
    if (c.segmentBorders) {
      view->setBorderColor(Color::black());
      view->setBSepLine(true);
      // Fills the view again, now that the border settings are in place. This also selects the
      // first segment, so the indicator may already have moved before the step under test.
      view->SetSegmentViewItems(std::vector<std::string>(c.count, "a"));
    }
    // Drops what the set-up recorded, so that the single slide expected below can only come from
    // the next call.
    platform::Animation::clearRecords();
    view->setCurrentSelected(c.selected);
    EXPECT_EQ(view->selView()->frame(), c.want);
    EXPECT_EQ(view->selView()->backgroundColor(), Color::red());
    const auto slides = platform::Animation::recordsFor(*view->selView());
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_DOUBLE_EQ(slides[0].duration, 0.2);
    EXPECT_TRUE(slides[0].changed(*view->selView(), "frame"));
  }
}

TEST_F(QMXSegmentViewTest, NoTitlesBuildNothingAndSelectNothing) {
  auto view = make(Rect(0, 0, 320, 40), {});
  EXPECT_TRUE(view->btnArray().empty());
  // Index 0 is already past the end of an empty view. The call must leave the indicator, which
  // exists but has never been placed, with its empty frame.
  view->setCurrentSelected(0);
  EXPECT_EQ(view->GetCurrentSelBtn(), nullptr);
  EXPECT_EQ(view->selView()->frame(), Rect());
  view->SetSegmentViewItems({});
  EXPECT_TRUE(view->btnArray().empty());
}

TEST_F(QMXSegmentViewTest, SegmentsShareTheWidthAndCarryTheirTags) {
  auto view = make(Rect(0, 0, 100, 30), {"甲", "乙", "丙"});
  ASSERT_EQ(view->btnArray().size(), 3u);
  // 100 / 3 has no exact binary value, so the share is rounded to float before it is multiplied.
  // Expectations worked out in double would differ from these in the last digits.
  const float w = static_cast<float>(100.0 / 3);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& b = view->btnArray()[i];
    // Tags start at 100, so a segment's index is its tag less 100.
    EXPECT_EQ(b->tag(), 100 + static_cast<int64_t>(i));
    EXPECT_EQ(b->frame(), Rect(static_cast<float>(i) * w, 0, w, 30));
    EXPECT_FALSE(b->isSelected()) << "the builder selects nothing";
  }
  EXPECT_EQ(view->ayTitle(), (std::vector<std::string>{"甲", "乙", "丙"}));
  EXPECT_EQ(view->selView()->frame(), Rect()) << "no indicator before the first selection";
}

TEST_F(QMXSegmentViewTest, AnIndexPastTheEndShowsNothingSelectedAndKeepsTheIndicator) {
  auto view = make(Rect(0, 0, 300, 40), {"a", "b", "c"});
  view->setCurrentSelected(1);
  const Rect placed = view->selView()->frame();
  // Three segments have the indices 0 to 2, so 3 is the first one past the end. The view still
  // stores it as its current index, and callers have to expect a null button from
  // GetCurrentSelBtn.
  view->setCurrentSelected(3);
  EXPECT_EQ(view->currentSelected(), 3u);
  EXPECT_EQ(view->GetCurrentSelBtn(), nullptr);
  for (const auto& b : view->btnArray()) {
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(b->backgroundColor(), Color::gray());
  }
  EXPECT_EQ(view->selView()->frame(), placed);
  EXPECT_TRUE(reports->heard.empty());
}

// The second tap on the same segment must reach the owner again although neither the selection nor
// the indicator changes.
TEST_F(QMXSegmentViewTest, EveryTapReportsAlsoOfTheSegmentAlreadySelected) {
  auto view = make(Rect(0, 0, 300, 40), {"a", "b", "c"});
  show(view);
  tapView(*view->btnArray()[2]);
  tapView(*view->btnArray()[2]);
  tapView(*view->btnArray()[0]);
  const std::vector<std::pair<platform::View*, int64_t>> want{{view.get(), 2}, {view.get(), 2}, {view.get(), 0}};
  EXPECT_EQ(reports->heard, want);
  EXPECT_EQ(view->GetCurrentSelBtn(), view->btnArray()[0]);
  EXPECT_TRUE(view->btnArray()[0]->isSelected());
  EXPECT_EQ(view->btnArray()[0]->backgroundColor(), Color::blue());
  EXPECT_EQ(view->btnArray()[2]->backgroundColor(), Color::gray());
  // Three taps leave two records: the first moves the indicator to the third segment, the second
  // finds it already there and the last brings it back.
  EXPECT_EQ(platform::Animation::recordsFor(*view->selView()).size(), 2u) << "the indicator slid to the third and back";
}

// Segment 1 is selected beforehand, so the index 0 found afterwards shows that the rebuild resets
// the selection instead of keeping it.
TEST_F(QMXSegmentViewTest, ARebuildSelectsTheFirstSegmentSilently) {
  auto view = make(Rect(0, 0, 300, 40), {"a", "b"});
  view->setCurrentSelected(1);
  view->SetSegmentViewItems({"x", "y", "z"});
  ASSERT_EQ(view->btnArray().size(), 3u);
  EXPECT_EQ(view->currentSelected(), 0u);
  EXPECT_TRUE(view->btnArray()[0]->isSelected());
  EXPECT_EQ(view->btnArray()[1]->frame(), Rect(100, 0, 100, 40));
  EXPECT_EQ(view->subviews().back(), view->selView()) << "the indicator stays on top of the new segments";
  // Three segments share 300 points, so the first covers 0 to 100 and the indicator's middle lies
  // at 50.
  EXPECT_EQ(view->selView()->frame().midX(), 50);
  EXPECT_TRUE(reports->heard.empty());

  // An empty list is no way to clear a filled view: the call leaves the three segments standing.
  view->SetSegmentViewItems({});
  EXPECT_EQ(view->btnArray().size(), 3u) << "an empty list keeps the segments";
}

TEST_F(QMXSegmentViewTest, APlainViewFilledLaterSelectsWithoutAnIndicator) {
  // Made without initWithFrame, so there is no indicator at all. The selection that comes with
  // filling the view has to cope with a null selView.
  auto view = platform::View::create<QMXSegmentView>(Rect(0, 0, 200, 40));
  view->SetSegmentViewItems({"a", "b"});
  EXPECT_EQ(view->selView(), nullptr);
  EXPECT_TRUE(view->btnArray()[0]->isSelected());
}

TEST_F(QMXSegmentViewTest, TheTextFontGivesTheSelectedFontTwoPointsMore) {
  g_nsFontName = "Noto Sans CJK SC";
  auto view = make(Rect(0, 0, 200, 40), {"a", "b"});
  view->setTextFont(Font::named("DejaVu Sans", 13));
  // Only the size follows the text font, 13 + 2 = 15. The family is taken from the global
  // g_nsFontName, so the two fonts can differ in family.
  EXPECT_EQ(view->selectedFont(), Font::named("Noto Sans CJK SC", 15));
  EXPECT_EQ(view->btnArray()[1]->font(), Font::named("DejaVu Sans", 13));
  view->setCurrentSelected(1);
  EXPECT_EQ(view->btnArray()[1]->font(), Font::named("Noto Sans CJK SC", 15));
  EXPECT_EQ(view->btnArray()[0]->font(), Font::named("DejaVu Sans", 13));
  // The font name is global and the fixture's TearDown puts back only the skin. The checks above
  // are all EXPECT, which do not leave the test, so this line is reached even when one fails.
  g_nsFontName = "HelveticaNeue";
}

TEST_F(QMXSegmentViewTest, TitleColoursReachOnlyTheSegmentsThereAre) {
  auto view = make(Rect(0, 0, 200, 40), {"a", "b"});
  view->setTextColor(Color::green());
  EXPECT_EQ(view->btnArray()[0]->titleColorForState(platform::ControlState::Normal), Color::green());
  // The red comes from make(). Setting the normal colour must leave the selected state's colour
  // alone.
  EXPECT_EQ(view->btnArray()[0]->titleColorForState(platform::ControlState::Selected), Color::red());
  view->SetSegmentViewItems({"c", "d"});
  EXPECT_EQ(view->btnArray()[0]->titleColorForState(platform::ControlState::Normal), Color::whiteColor())
      << "rebuilt segments wait for the owner's colours";
}

TEST_F(QMXSegmentViewTest, BorderSettingsSizeAndColourTheOwnersSeparators) {
  auto view = make(Rect(0, 0, 200, 40), {"a", "b"});
  auto separator = platform::View::create(Rect(99, 5, 1, 30));
  // The separators are made by the owner and put into the view's list by hand. The two setters
  // below then reach them through that list.
  view->sepArray().push_back(separator);
  view->setBorderWidth(0.5);
  view->setBorderColor(Color::green());
  // Only the width changes, from 1 to 0.5; the position and the height stay as the owner chose
  // them.
  EXPECT_EQ(separator->frame(), Rect(99, 5, 0.5, 30));
  EXPECT_EQ(separator->backgroundColor(), Color::green());
  EXPECT_EQ(view->layer().borderWidth(), 0.5);
  EXPECT_EQ(view->layer().borderColor(), Color::green());
}

}  // namespace
