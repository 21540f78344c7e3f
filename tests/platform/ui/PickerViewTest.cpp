/*
 * Drives a picker of two components through a stub that is both its data source and its delegate.
 * The stub's fields set how many letters there are and whether they come as views, and the picker
 * takes up a change when it is reloaded. Rows selected from code leave the stub's list of stops
 * empty, while turns made by touch add a (row, component) pair. Drawing goes into a recording
 * context after a layout pass.
 */
#include "platform/ui/PickerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Two components: ten numbers and three letters; the letters may come as views.
class Wheel : public PickerViewDataSource, public PickerViewDelegate {
 public:
  int64_t letters = 3;
  bool lettersAsViews = false;
  std::vector<std::pair<int64_t, int64_t>> stops;  // (row, component)

  int64_t numberOfComponentsInPickerView(PickerView&) override { return 2; }
  int64_t pickerView_numberOfRowsInComponent(PickerView&, int64_t component) override {
    return component == 0 ? 10 : letters;
  }
  std::optional<std::string> pickerView_titleForRow_forComponent(PickerView&, int64_t row, int64_t component) override {
    if (component == 0) return std::to_string(row);
    return std::string(1, static_cast<char>('A' + row));
  }
  std::shared_ptr<View> pickerView_viewForRow_forComponent_reusingView(PickerView&, int64_t row, int64_t component,
                                                                       std::shared_ptr<View> reusing) override {
    // Returning null makes the picker fall back on the title, as the numbers do in either mode.
    if (component != 1 || !lettersAsViews) return nullptr;
    // A view handed back is used again; otherwise a new one is made. The tag is set in both cases,
    // since a reused view may still carry another row's tag: row 1 gets 101.
    if (!reusing) reusing = View::create();
    reusing->setTag(100 + row);
    return reusing;
  }
  void pickerView_didSelectRow_inComponent(PickerView&, int64_t row, int64_t component) override {
    stops.emplace_back(row, component);
  }
};

class PickerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>(Rect(0, 0, 320, 568));
    picker = PickerView::pickerView();
    picker->setFrame(Rect(0, 300, 320, 216));
    window->addSubview(picker);
    picker->setDataSource(wheel);
    picker->setDelegate(wheel);
    // Lays the rows out before a test touches or measures them.
    picker->layoutIfNeeded();
  }
  void TearDown() override { Application::shared()->removeAllWindows(); }

  // The middle of component c's band, in window coordinates.
  Point band(int64_t c) {
    // The component's rectangle has the picker's full height, so its middle is the band's middle.
    // For component 0 that is (83.25, 108), or (83.25, 408) in the window.
    const Rect r = picker->rectForComponent(c);
    return picker->convertPointTo(Point{r.midX(), r.midY()}, nullptr);
  }
  std::vector<std::string> drawnTexts() {
    RecordingContext context;
    // Layout comes first, so that a selection or reload just made is in the drawing.
    picker->layoutIfNeeded();
    picker->drawRect(context, picker->bounds());
    return context.texts();
  }

  // The picker does not keep its data source or delegate alive, so the fixture has to own the
  // stub.
  std::shared_ptr<Wheel> wheel = std::make_shared<Wheel>();
  std::shared_ptr<Window> window;
  std::shared_ptr<PickerView> picker;
};

TEST_F(PickerViewTest, AnEmptyFrameTakesTheWheelsOwnSize) {
  EXPECT_EQ(PickerView::pickerView()->frame(), Rect(0, 0, 320, 216));
}

TEST_F(PickerViewTest, ComponentsShareTheWidthAndStartOnTheFirstRow) {
  EXPECT_EQ(picker->numberOfComponents(), 2);
  EXPECT_EQ(picker->numberOfRowsInComponent(1), 3);
  // A component that does not exist has no rows, and below its selected row is -1.
  EXPECT_EQ(picker->numberOfRowsInComponent(2), 0);
  // From 320 come off 9 at either side and 5 between the components: 297 is left, 148.5 for each.
  // The second starts at 162.5.
  const double share = (320 - 2 * 9 - 5) / 2.0;
  EXPECT_EQ(picker->rowSizeForComponent(0), (Size{share, 32}));
  EXPECT_EQ(picker->rectForComponent(1), Rect(9 + share + 5, 0, share, 216));
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
  EXPECT_EQ(picker->selectedRowInComponent(5), -1);
}

TEST_F(PickerViewTest, SelectingKeepsWithinTheRowsAndTellsNobody) {
  struct Case {
    int64_t row;
    int64_t want;
  };
  // With three letters, row 7 is held to 2 and row -3 to 0. The selection is in place at once,
  // even when animated.
  for (const Case c : {Case{2, 2}, Case{7, 2}, Case{-3, 0}}) {
    SCOPED_TRACE(c.row);
    picker->selectRow(c.row, 1, true);
    EXPECT_EQ(picker->selectedRowInComponent(1), c.want);
  }
  picker->selectRow(2, 1, false);
  wheel->letters = 2;
  // The reload is what makes the picker see the new count: row 2 of two rows becomes 1.
  picker->reloadComponent(1);
  EXPECT_EQ(picker->selectedRowInComponent(1), 1) << "the selection stays within fewer rows";
  // With no rows there is nothing to select, which shows as -1 and not as row 0.
  wheel->letters = 0;
  picker->reloadAllComponents();
  EXPECT_EQ(picker->selectedRowInComponent(1), -1);
  EXPECT_TRUE(wheel->stops.empty());
}

TEST_F(PickerViewTest, TurningAComponentStopsOnTheNearestRowAndReportsIt) {
  picker->selectRow(5, 0, false);
  struct Case {
    const char* why;
    double dy;  // how far the finger moves down
    int64_t want;
  };
  // The cases run on from each other, starting on row 5, with rows 32 high. Down 64 is two rows
  // back, to 3; up 40 is 1.25 rows, to 4.25 and so 4; 500 and -900 are held to 0 and 9; down 10
  // gives 8.69, which settles on 9 again.
  const Case cases[] = {
      {"down two rows brings the rows above", 64, 3},
      {"up one and a bit", -40, 4},
      {"not past the first row", 500, 0},
      {"not past the last row", -900, 9},
      {"back to where it started is still a stop", 10, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Cleared so that the check below sees this turn's stop alone: one report per gesture, even if
    // the row is unchanged.
    wheel->stops.clear();
    const Point start = band(0);
    window->sendTouch(TouchPhase::Began, start);
    window->sendTouch(TouchPhase::Moved, Point{start.x, start.y + c.dy});
    window->sendTouch(TouchPhase::Ended, Point{start.x, start.y + c.dy});
    EXPECT_EQ(picker->selectedRowInComponent(0), c.want);
    EXPECT_EQ(wheel->stops, (std::vector<std::pair<int64_t, int64_t>>{{c.want, 0}}));
  }
  EXPECT_EQ(picker->selectedRowInComponent(1), 0) << "the other component stays";
}

TEST_F(PickerViewTest, ATapOnARowOutsideTheBandTurnsItIn) {
  const Point middle = band(1);
  // One row height below the band's middle is row 1, as row 0 is selected.
  window->tap(Point{middle.x, middle.y + 32});
  EXPECT_EQ(picker->selectedRowInComponent(1), 1);
  window->tap(middle);
  EXPECT_EQ(wheel->stops, (std::vector<std::pair<int64_t, int64_t>>{{1, 1}})) << "a tap on the band is no turn";
}

TEST_F(PickerViewTest, DrawsTheTitlesInSightAndTheSelectionLines) {
  picker->selectRow(5, 0, false);
  picker->setShowsSelectionIndicator(true);
  RecordingContext context;
  picker->layoutIfNeeded();
  // The band starts at (216 - 32) / 2 = 92. Row 5 sits there, row 2 runs from -4 to 28 and row 8
  // from 188 to 220, so both show in part, while row 1 ends at -4 and is left out. The letters
  // begin in the band, with nothing above A.
  picker->drawRect(context, picker->bounds());
  // 216 high with 32-point rows: the band and three rows above and below (partly) show.
  EXPECT_EQ(context.texts(), (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8", "A", "B", "C"}));
  std::vector<double> lines;
  for (const auto& op : context.operationsOf(RecordingContext::Kind::FillRect)) lines.push_back(op.rect.minY());
  // One line lies at the band's top, the other half a point above its bottom, at 123.5.
  EXPECT_EQ(lines, (std::vector<double>{92, 92 + 32 - 0.5}));
  for (const auto& op : context.operationsOf(RecordingContext::Kind::Text))
    if (op.text == "5" || op.text == "A") EXPECT_EQ(op.style.color, Color::black()) << op.text;
    else EXPECT_EQ(op.style.color, Color::gray()) << op.text;
}

TEST_F(PickerViewTest, RowViewsTakeThePlaceOfTitles) {
  wheel->lettersAsViews = true;
  // The flag has no effect on rows already built, so the picker is asked to fetch them again.
  picker->reloadAllComponents();
  const auto view = picker->viewForRow_forComponent(1, 1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->tag(), 101);
  EXPECT_EQ(view->superview(), picker);
  // Row 0 is in the band at 92, so row 1 stands directly below, at 124 in the picker.
  EXPECT_EQ(view->frame(), Rect(picker->rectForComponent(1).minX(), 92 + 32, picker->rowSizeForComponent(1).width, 32));
  EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"0", "1", "2", "3"})) << "the letters are views";
  // Turning to row 2 puts row 1 at 60, above the band but in sight, where the tap below can reach
  // it.
  picker->selectRow(2, 1, false);
  EXPECT_EQ(picker->viewForRow_forComponent(2, 1)->frame().minY(), 92);
  // A tap on a row view turns the wheel, as a tap on a title does.
  window->tap(picker->viewForRow_forComponent(1, 1)->convertPointTo(Point{10, 10}, nullptr));
  EXPECT_EQ(picker->selectedRowInComponent(1), 1);
  // The selection made from code is missing here; the tap's stop is the single entry.
  EXPECT_EQ(wheel->stops, (std::vector<std::pair<int64_t, int64_t>>{{1, 1}}));
}

TEST_F(PickerViewTest, ThePickerKeepsNeitherDataSourceNorDelegateAlive) {
  std::weak_ptr<Wheel> watch = wheel;
  // Drops the last strong reference, so the pointer can expire only if the picker holds none.
  wheel.reset();
  EXPECT_TRUE(watch.expired());
  picker->reloadAllComponents();
  EXPECT_EQ(picker->numberOfComponents(), 0);
  // With no components left, a tap must still pass through without harm.
  window->tap(band(0));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST_F(PickerViewTest, ATextColourDrawsTheBandInItAndTheOtherRowsAtHalfStrength) {
  // Gathers the distinct text colours in the order they are first drawn, so the count of colours
  // can be checked as well.
  const auto colours = [&] {
    RecordingContext context;
    picker->layoutIfNeeded();
    picker->drawRect(context, picker->bounds());
    std::vector<Color> seen;
    for (const auto& op : context.operationsOf(RecordingContext::Kind::Text))
      if (std::find(seen.begin(), seen.end(), op.style.color) == seen.end()) seen.push_back(op.style.color);
    return seen;
  };
  const auto has = [](const std::vector<Color>& seen, const Color& c) {
    return std::find(seen.begin(), seen.end(), c) != seen.end();
  };
  std::vector<Color> seen = colours();
  EXPECT_TRUE(has(seen, Color::black())) << "no colour given: black in the band";
  EXPECT_TRUE(has(seen, Color::gray()));

  const Color light(0.9, 0.9, 0.9);
  picker->setTextColor(light);
  seen = colours();
  EXPECT_TRUE(has(seen, light));
  // Rows outside the band take the given colour at half alpha in place of gray.
  EXPECT_TRUE(has(seen, light.withAlpha(0.5)));
  EXPECT_FALSE(has(seen, Color::black()));
  // Exactly two: both components use the same pair of colours.
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace

}  // namespace platform
