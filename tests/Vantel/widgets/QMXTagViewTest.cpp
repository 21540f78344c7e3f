/*
 * Checks how the tag strip turns "title|tag" strings into buttons, places the marker under the
 * selected one and reports selections. The data and the index are set first, and giving the strip
 * a frame then builds or reuses the buttons, so a test that changes the data sets the frame again.
 * Buttons can be reached by index, which follows the valid items, or by tag, which stays with a
 * button even while it is hidden. Taps and selections from code share one set of expectations, and
 * a manual clock shows when the marker's slide ends.
 */
#include "Vantel/widgets/QMXTagView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/Vantel/widgets/SegmentWidgetFixture.h"

namespace {

using platform::Button;
using platform::Rect;

class Reports : public qmxTagViewDelegate {
 public:
  struct Report {
    // May be null: the strip also reports when no button ends up selected.
    std::shared_ptr<Button> button;
    int64_t index;
  };
  std::vector<Report> heard;
  void qmxTagView_OnButtonClick_AtIndex(QMXTagView&, const std::shared_ptr<Button>& button, int64_t index) override {
    heard.push_back({button, index});
  }
};

class QMXTagViewTest : public segmenttest::SegmentWidgetFixture {
 protected:
  void SetUp() override {
    SegmentWidgetFixture::SetUp();
    // The marker's picture, 10 x 6 points. The expected frames in these tests derive from this
    // size, and the file has to exist before a strip is laid out.
    writeImage("triangled.png", 10, 6);
    // The font name is global, so it is set here for each test and does not depend on what ran
    // before.
    g_nsFontName = "HelveticaNeue";
  }
  // The order matters: setFrame starts the layout, which needs the data and the selected index to
  // be there already. The owner is set first so that a report made during the layout would be
  // heard.
  std::shared_ptr<QMXTagView> make(std::vector<std::string> data, const Rect& frame, int64_t selected = 0) {
    auto strip = QMXTagView::init();
    strip->setDelegate(reports);
    strip->setAyData(std::move(data));
    strip->setNDefaultSelectIndex(selected);
    strip->setFrame(frame);
    return strip;
  }
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

TEST_F(QMXTagViewTest, ValidItemsShareTheWidthAndTheMarkerStandsUnderTheSelectedOne) {
  struct Want {
    int64_t tag;
    const char* title;
    Rect frame;
    bool selected;
  };
  struct Case {
    const char* why;
    std::vector<std::string> data;
    Rect frame;
    int64_t selected;
    std::vector<Want> buttons;  // in index order
    // Follows from the slot of the selected button: centred in it, with its top at the strip's
    // height less the marker's 6 points.
    Rect marker;
  };
  // In the first row 300 / 3 gives slots of 100, the buttons are 40 - 6 = 34 high and the marker
  // starts at 50 - 5 = 45. In the second only two items have a tag, so the slots are 150 wide,
  // index 1 means C, and the marker starts at 225 - 5 = 220. Slots of 24 / 4 = 6 are narrower than
  // the marker, which then takes the slot's x and width. A strip 4 high puts the marker at 4 - 6 =
  // -2, while the button height stops at 0.
  const Case cases[] = {
      {"three tags in thirds",
       {"A|1", "B|2", "C|3"},
       Rect(0, 0, 300, 40),
       0,
       {{1, "A", Rect(0, 1, 100, 34), true}, {2, "B", Rect(100, 1, 100, 34), false}, {3, "C", Rect(200, 1, 100, 34), false}},
       Rect(45, 34, 10, 6)},
      {"invalid items take no slot and no index",
       {"A|1", "B", "", "C|3"},
       Rect(0, 0, 300, 40),
       1,
       {{1, "A", Rect(0, 1, 150, 34), false}, {3, "C", Rect(150, 1, 150, 34), true}},
       Rect(220, 34, 10, 6)},
      {"tag 0 is a tag like any other; extra fields ignored",
       {"A|0|x", "B|5"},
       Rect(0, 0, 200, 30),
       0,
       {{0, "A", Rect(0, 1, 100, 24), true}, {5, "B", Rect(100, 1, 100, 24), false}},
       Rect(45, 24, 10, 6)},
      {"a repeated tag keeps its first item",
       {"A|1", "B|1", "C|2"},
       Rect(0, 0, 200, 30),
       1,
       {{1, "A", Rect(0, 1, 100, 24), false}, {2, "C", Rect(100, 1, 100, 24), true}},
       Rect(145, 24, 10, 6)},
      {"a marker wider than a slot is squeezed into it",
       {"A|1", "B|2", "C|3", "D|4"},
       Rect(0, 0, 24, 30),
       2,
       {{1, "A", Rect(0, 1, 6, 24), false},
        {2, "B", Rect(6, 1, 6, 24), false},
        {3, "C", Rect(12, 1, 6, 24), true},
        {4, "D", Rect(18, 1, 6, 24), false}},
       Rect(12, 24, 6, 6)},
      {"a marker taller than the strip leaves the buttons no height",
       {"A|1", "B|2"},
       Rect(0, 0, 100, 4),
       0,
       {{1, "A", Rect(0, 1, 50, 0), true}, {2, "B", Rect(50, 1, 50, 0), false}},
       Rect(20, -2, 10, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto strip = make(c.data, c.frame, c.selected);
    // An ASSERT, because the loop below indexes the strip's list by the expected count.
    ASSERT_EQ(strip->ayButton().size(), c.buttons.size());
    for (size_t i = 0; i < c.buttons.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& b = strip->ayButton()[i];
      // The list by index and the lookup by tag must lead to the same object.
      EXPECT_EQ(b, strip->buttonForTag(c.buttons[i].tag));
      EXPECT_EQ(b->tag(), c.buttons[i].tag);
      EXPECT_EQ(b->titleForState(platform::ControlState::Normal), c.buttons[i].title);
      EXPECT_EQ(b->frame(), c.buttons[i].frame);
      EXPECT_EQ(b->isSelected(), c.buttons[i].selected);
      EXPECT_EQ(b->font().pointSize(), c.buttons[i].selected ? 16 : 14);
      EXPECT_FALSE(b->isHidden());
      // Matters for the row with tag 0: a lookup by that tag must find the button and not the
      // strip, which is a view with a tag of its own.
      EXPECT_NE(b.get(), static_cast<platform::View*>(strip.get()));
    }
    ASSERT_NE(strip->selectedSegmentLayer(), nullptr);
    EXPECT_EQ(strip->selectedSegmentLayer()->frame(), c.marker);
    EXPECT_TRUE(reports->heard.empty()) << "a layout reports nothing";
  }
}

TEST_F(QMXTagViewTest, TagsThatLeaveTheDataAreHiddenAndLoseTheirIndex) {
  auto strip = make({"A|1", "B|2", "C|3"}, Rect(0, 0, 300, 40));
  // Holds the button itself, so that it can be checked while its tag is out of the data and
  // compared when the tag returns.
  const auto b = strip->buttonForTag(2);
  strip->setAyData(std::vector<std::string>{"C|3", "A|1", "D|4"});
  // Setting the same frame again is what brings the new data into the buttons.
  strip->setFrame(Rect(0, 0, 300, 40));
  EXPECT_TRUE(b->isHidden());
  ASSERT_EQ(strip->ayButton().size(), 3u);
  EXPECT_EQ(strip->ayButton()[0]->tag(), 3);
  EXPECT_EQ(strip->ayButton()[1]->tag(), 1);
  EXPECT_EQ(strip->ayButton()[2]->tag(), 4);
  EXPECT_EQ(strip->ayButton()[0]->frame(), Rect(0, 1, 100, 34)) << "C moved to the first slot";

  strip->setAyData(std::vector<std::string>{});
  strip->setFrame(Rect(0, 0, 300, 40));
  EXPECT_TRUE(strip->ayButton().empty());
  // Tags without data lose their place in ayButton but are still found by tag, hidden. That is how
  // a button can be used again later.
  for (int64_t tag : {1, 2, 3, 4}) EXPECT_TRUE(strip->buttonForTag(tag)->isHidden());
  EXPECT_TRUE(strip->selectedSegmentLayer()->isHidden());

  strip->setAyData(std::vector<std::string>{"B|2"});
  strip->setFrame(Rect(0, 0, 300, 40));
  EXPECT_EQ(strip->buttonForTag(2), b) << "a tag that comes back gets its button again";
  EXPECT_FALSE(b->isHidden());
  EXPECT_FALSE(strip->selectedSegmentLayer()->isHidden());
}

TEST_F(QMXTagViewTest, TapsAndSelectionsFromCodeSlideTheMarkerAndReport) {
  auto strip = make({"A|1", "B", "C|3", "D|4"}, Rect(0, 0, 300, 40));
  show(strip);
  // A reference to the strip's own list, so each step sees the list as it is at that moment.
  const auto& buttons = strip->ayButton();
  ASSERT_EQ(buttons.size(), 3u);

  struct Step {
    const char* why;
    int tapIndex;   // >= 0: tap that button
    int codeIndex;  // used when tapIndex < 0
    std::shared_ptr<Button> reported;
    int64_t index;
    // The invalid "B" leaves three slots of 100. The marker is 10 wide, so it stands at 45, 145 or
    // 245, which is the slot's middle less 5.
    double markerX;
    bool slides;  // the marker moves (staying put needs no animation)
  };
  // The steps build on each other, so their order counts. After a refused index the old one stays
  // stored and the marker stays at 145, yet no button is left selected and the report carries a
  // null button with the old index.
  const Step steps[] = {
      {"tap the last tag", 2, 0, buttons[2], 2, 245, true},
      {"tap it again: reported again", 2, 0, buttons[2], 2, 245, false},
      {"select the second from code", -1, 1, buttons[1], 1, 145, true},
      {"an index past the end keeps the old one", -1, 3, nullptr, 1, 145, false},
      {"a negative index keeps the old one", -1, -1, nullptr, 1, 145, false},
      {"tap the first", 0, 0, buttons[0], 0, 45, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    reports->heard.clear();
    platform::Animation::clearRecords();
    if (s.tapIndex >= 0) tapView(*buttons[static_cast<size_t>(s.tapIndex)]);
    else strip->qmxTagView_setSelectIndex(nullptr, s.codeIndex);
    ASSERT_EQ(reports->heard.size(), 1u);
    EXPECT_EQ(reports->heard[0].button, s.reported);
    EXPECT_EQ(reports->heard[0].index, s.index);
    EXPECT_EQ(strip->nDefaultSelectIndex(), s.index);
    for (size_t j = 0; j < buttons.size(); ++j) {
      // With a null report this is false for every button, so the loop then checks that all of
      // them went back to the unselected look.
      const bool on = s.reported && buttons[j] == s.reported;
      EXPECT_EQ(buttons[j]->isSelected(), on) << j;
      EXPECT_EQ(buttons[j]->font().pointSize(), on ? 16 : 14) << j;
    }
    // The frame already has its final value here, before the clock has moved: the slide only
    // affects what is drawn on the way.
    EXPECT_EQ(strip->selectedSegmentLayer()->frame(), Rect(s.markerX, 34, 10, 6));
    const auto slides = platform::Animation::recordsFor(*strip->selectedSegmentLayer());
    if (!s.slides) {
      EXPECT_TRUE(slides.empty());
      continue;
    }
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_DOUBLE_EQ(slides[0].duration, 0.2);
    // 0.19 s is just short of the 0.2 s slide and 0.19 + 0.02 = 0.21 s is just past it. The
    // records are fetched again each time because `slides` is a copy from before the clock moved.
    // The slide is also over before the next step begins.
    clock.advance(0.19);
    EXPECT_FALSE(platform::Animation::recordsFor(*strip->selectedSegmentLayer())[0].completed);
    clock.advance(0.02);
    EXPECT_TRUE(platform::Animation::recordsFor(*strip->selectedSegmentLayer())[0].completed);
  }
}

// An index of 2 is stored although there is nothing to select. It survives both calls and is the
// index in the one report they give together.
TEST_F(QMXTagViewTest, AStripWithoutButtonsMovesNothingAndReportsNoButton) {
  auto strip = make({}, Rect(0, 0, 300, 40), 2);
  EXPECT_EQ(strip->selectedSegmentLayer(), nullptr);
  EXPECT_EQ(rgb(strip->backgroundColor()), 0x222324u);
  strip->qmxTagView_setSelectIndex(nullptr, 0);
  strip->OnButtonClick(nullptr);
  ASSERT_EQ(reports->heard.size(), 1u);
  EXPECT_EQ(reports->heard[0].button, nullptr);
  EXPECT_EQ(reports->heard[0].index, 2);
  EXPECT_TRUE(platform::Animation::records().empty());

  auto never = QMXTagView::init();
  // This strip has no owner either, so the call must get by without a list, a marker or anyone to
  // tell.
  never->qmxTagView_setSelectIndex(nullptr, 0);  // never laid out: no data, no frame
  EXPECT_EQ(never->nDefaultSelectIndex(), 0);
}

TEST_F(QMXTagViewTest, EmptyFramesAreIgnoredAndALayoutPassRestylesForTheSkin) {
  // An empty frame builds nothing even though valid data is waiting. The same data is used as soon
  // as a real frame arrives.
  auto strip = make({"A|1", "B|2"}, Rect());
  EXPECT_TRUE(strip->ayButton().empty());
  EXPECT_TRUE(strip->frame().isEmpty());
  strip->setFrame(Rect(0, 0, 200, 30));
  g_nSkinType = 1;
  // layoutIfNeeded does nothing unless a layout is pending, so the strip is marked first. The
  // colours are then read again from the new skin, which the fixture's TearDown puts back.
  strip->setNeedsLayout();
  strip->layoutIfNeeded();
  EXPECT_EQ(rgb(strip->backgroundColor()), 0x2E3443u);
  EXPECT_EQ(rgb(strip->ayButton()[0]->titleColorForState(platform::ControlState::Normal)), 0x515151u);
}

}  // namespace
