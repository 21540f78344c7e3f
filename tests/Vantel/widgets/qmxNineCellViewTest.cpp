/*
 * Checks a cell that shows its record either as an icon button with a title label under it or,
 * without an image name, as a button carrying the text itself. Geometry follows from the cell's
 * frame, the wanted icon size and whether there is a text, while colours are settled at layout.
 * Cells are reused, so a new record has to undo what the former one left. The helpers therefore
 * feed a cell in a fixed order, and the tests call them again on the same cell.
 */
#include "Vantel/widgets/qmxNineCellView.h"

#include <gtest/gtest.h>

#include <string>

#include "Vantel/foundation/qmxThemeColor.h"
#include "tests/Vantel/widgets/NineGridFixture.h"

namespace {

using platform::Rect;
using platform::View;

class qmxNineCellViewTest : public ninegridtest::NineGridFixture {
 protected:
  // A cell shown as the grid shows one: record, frame, record.
  std::shared_ptr<qmxNineCellView> cellFor(const std::string& cell, double iconSize = 0,
                                           const Rect& frame = Rect(0, 0, 100, 90)) {
    auto view = View::create<qmxNineCellView>();
    // The icon size goes in before the first record, so that each placement already reckons with
    // it.
    view->setFCellSize(iconSize);
    showIn(*view, cell, frame);
    return view;
  }
  // Kept apart from cellFor so that a test can show a further record in a cell that already has
  // one.
  static void showIn(qmxNineCellView& view, const std::string& cell, const Rect& frame = Rect(0, 0, 100, 90)) {
    auto data = qmxNineCellData::init();
    data->setCellData(cell);
    view.setCellData(data);
    view.setFrame(frame);
    view.setCellData(data);
  }
};

// The icon is centred in the button's room: at 46 points, x = 10 + (80 - 46) / 2 = 27 and y = 2 +
// (72 - 46) / 2 = 15, and the label starts 2 points under it at 15 + 46 + 2 = 63. An 80-point
// image is cut to the room's height of 72, so x is 14 and the label is at 76. Without a text the
// room is 88 high, which puts the icon at 2 + (88 - 46) / 2 = 23.
TEST_F(qmxNineCellViewTest, PlacesTheIconAndTheTitleUnderIt) {
  // A 100 x 90 cell: with a text the button takes (10, 2, 80, 72), the label (10, 76, 80, 13).
  struct Case {
    const char* why;
    const char* cell;
    double iconSize;
    Rect button;
    Rect label;
  };
  const Case cases[] = {
      {"the image's size", "icon46.png|买入|1", 0, Rect(27, 15, 46, 46), Rect(10, 63, 80, 13)},
      {"a small image is raised to 46", "icon20.png|买入|1", 0, Rect(27, 15, 46, 46), Rect(10, 63, 80, 13)},
      {"a large image is held to the button", "icon80.png|买入|1", 0, Rect(14, 2, 72, 72), Rect(10, 76, 80, 13)},
      {"a missing image still gets 46", "none.png|买入|1", 0, Rect(27, 15, 46, 46), Rect(10, 63, 80, 13)},
      {"the grid's icon size", "icon46.png|买入|1", 60, Rect(20, 8, 60, 60), Rect(10, 70, 80, 13)},
      {"an icon size below 46 is raised", "icon46.png|买入|1", 30, Rect(27, 15, 46, 46), Rect(10, 63, 80, 13)},
      {"no text: the button takes the label's room", "icon46.png||1", 0, Rect(27, 23, 46, 46), Rect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto view = cellFor(c.cell, c.iconSize);
    EXPECT_EQ(view->cellbtn()->frame(), c.button);
    EXPECT_EQ(view->celllab()->frame(), c.label);
    EXPECT_FALSE(view->celllab()->isHidden());
    // Compares two truths: a picture is set exactly when the file name does not start with "none".
    // The missing one still keeps its 46-point place.
    EXPECT_NE(view->cellbtn()->imageForState(platform::ControlState::Normal) != nullptr,
              std::string(c.cell).starts_with("none"));
  }
}

// The id 1201 has a title of its own, which wins over the record's "Buy". The id 77 has none, so
// the text stands.
TEST_F(qmxNineCellViewTest, TitleIsTheLocalisedFunctionTitleElseTheText) {
  EXPECT_EQ(cellFor("icon46.png|Buy|1201")->celllab()->text(), "买入");
  EXPECT_EQ(cellFor("icon46.png|自选|77")->celllab()->text(), "自选");
}

TEST_F(qmxNineCellViewTest, RecordWithoutImageNameIsATextButton) {
  auto view = cellFor("|撤单|1203");
  const auto& button = *view->cellbtn();
  // With no icon to centre, the button keeps the whole room instead of shrinking to 46.
  EXPECT_EQ(button.frame(), Rect(10, 2, 80, 72));
  EXPECT_TRUE(view->celllab()->isHidden());
  EXPECT_EQ(button.titleForState(platform::ControlState::Normal), "撤单");
  EXPECT_EQ(button.imageForState(platform::ControlState::Normal), nullptr);
  const platform::EdgeInsets insets = button.titleEdgeInsets();
  // A negative top inset moves the title up, and equal insets at the sides keep it centred.
  EXPECT_LT(insets.top, 0);
  EXPECT_GT(insets.left, 0);
  EXPECT_EQ(insets.left, insets.right);
  view->layoutIfNeeded();
  EXPECT_EQ(button.titleColorForState(platform::ControlState::Normal), qmxThemeTextColorButton());
}

// Goes from text to icon and back, since each form must clear what the other set: the title
// becomes empty and the image null.
TEST_F(qmxNineCellViewTest, ReusedCellShowsOnlyItsNewRecord) {
  auto view = cellFor("|撤单|1203");
  showIn(*view, "icon46.png|买入|1");
  EXPECT_FALSE(view->celllab()->isHidden());
  EXPECT_EQ(view->cellbtn()->titleForState(platform::ControlState::Normal), "");
  EXPECT_NE(view->cellbtn()->imageForState(platform::ControlState::Normal), nullptr);

  showIn(*view, "|撤单|1203");
  EXPECT_TRUE(view->celllab()->isHidden());
  EXPECT_EQ(view->cellbtn()->imageForState(platform::ControlState::Normal), nullptr);
  EXPECT_EQ(view->cellbtn()->titleForState(platform::ControlState::Normal), "撤单");
}

TEST_F(qmxNineCellViewTest, LayoutsAgainNeverMoveTheLabel) {
  // With a text the label is placed anew; without one (its title then comes from the
  // function id) it has no place of its own and stays where it is.
  for (const char* item : {"icon46.png|买入|1", "icon46.png||1201"}) {
    SCOPED_TRACE(item);
    auto view = cellFor(item);
    const Rect once = view->celllab()->frame();
    // Showing the record repeatedly would add up any shift made relative to the label's present
    // place; one placed outright stays put.
    for (int i = 0; i < 3; ++i) showIn(*view, item);
    EXPECT_EQ(view->celllab()->frame(), once);
  }
}

TEST_F(qmxNineCellViewTest, EmptyFramePlacesNothing) {
  auto view = cellFor("icon46.png|买入|1");
  const Rect button = view->cellbtn()->frame();
  // A height of 0 leaves no room to place anything in, so the button keeps its last frame.
  view->setFrame(Rect(0, 0, 100, 0));
  EXPECT_EQ(view->cellbtn()->frame(), button);
}

TEST_F(qmxNineCellViewTest, TitleColourIsWhiteWhenSetThenTheThemeLabelColourAtLayout) {
  // The skin is a global that the theme colours are read from, so it is set before the cell is
  // made.
  g_nSkinType = 1;
  auto view = cellFor("icon46.png|买入|1");
  EXPECT_EQ(view->celllab()->textColor(), platform::Color::whiteColor());
  view->layoutIfNeeded();
  EXPECT_EQ(view->celllab()->textColor(), qmxThemeTextColorLabel());
  view->setClText(platform::Color::red());
  // The first layout has already run, so layoutIfNeeded needs this mark to do another pass and
  // pick up the new colour.
  view->setNeedsLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(view->celllab()->textColor(), platform::Color::red());
}

TEST_F(qmxNineCellViewTest, ButtonReportsTheRecordWithoutAGrid) {
  auto view = cellFor("icon46.png|买入|1201");
  view->setQmxdelegate(recorder);
  auto window = show(view);
  tapView(*view->cellbtn());
  ASSERT_EQ(recorder->clicks.size(), 1u);
  EXPECT_EQ(recorder->clicks[0].grid, nullptr);
  // The delegate receives the very record the cell holds, not merely an equal one.
  EXPECT_EQ(recorder->clicks[0].data, view->cellData());
}

}  // namespace
