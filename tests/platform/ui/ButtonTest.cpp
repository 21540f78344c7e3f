/*
 * Checks which title, colour and images a button shows in each control state, how its label
 * follows state changes, and where image and title are placed. Values are stored per state, and a
 * lookup with no value for the exact state uses the normal one. The layout test swaps in a fixed
 * text measurer, so its frames do not depend on real fonts.
 */
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include "platform/ui/FixedTextMeasurer.h"

namespace platform {
namespace {

TEST(ButtonTest, AStateWithoutAValueShowsTheNormalOne) {
  auto button = View::create<Button>(Rect(0, 0, 100, 40));
  const auto normalImage = Image::withColor(Color::red());
  const auto selectedImage = Image::withColor(Color::blue());
  button->setTitle("买入", ControlState::Normal);
  button->setTitle("卖出", ControlState::Selected);
  button->setTitleColor(Color::black(), ControlState::Normal);
  button->setTitleColor(Color::red(), ControlState::Highlighted);
  button->setImage(normalImage, ControlState::Normal);
  button->setBackgroundImage(selectedImage, ControlState::Selected);

  struct Case {
    ControlState state;
    const char* title;
    Color color;
    std::shared_ptr<const Image> image;
    std::shared_ptr<const Image> background;
  };
  // The last case combines two states that each have values of their own. The lookup wants an
  // exact match, so it gives the normal title and colour, not the selected title or the
  // highlighted colour. A background without a normal value is null.
  const Case cases[] = {
      {ControlState::Normal, "买入", Color::black(), normalImage, nullptr},
      {ControlState::Highlighted, "买入", Color::red(), normalImage, nullptr},
      {ControlState::Selected, "卖出", Color::black(), normalImage, selectedImage},
      {ControlState::Disabled, "买入", Color::black(), normalImage, nullptr},
      {ControlState::Selected | ControlState::Highlighted, "买入", Color::black(), normalImage, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.state));
    EXPECT_EQ(button->titleForState(c.state), c.title);
    EXPECT_EQ(button->titleColorForState(c.state), c.color);
    EXPECT_EQ(button->imageForState(c.state), c.image);
    EXPECT_EQ(button->backgroundImageForState(c.state), c.background);
  }
}

TEST(ButtonTest, TheTitleLabelFollowsTheState) {
  auto button = View::create<Button>(Rect(0, 0, 100, 40));
  EXPECT_EQ(button->currentTitleColor(), Color::whiteColor()) << "a custom button's default title colour";
  EXPECT_EQ(Button::buttonWithType(ButtonType::System)->currentTitleColor(), Color(0, 122.0 / 255, 1));
  button->setTitle("确定", ControlState::Normal);
  button->setTitle("按下", ControlState::Highlighted);
  button->setTitleColor(Color::red(), ControlState::Highlighted);
  EXPECT_EQ(button->titleLabel()->text(), "确定");
  // The label changes with the flag itself; no layout pass is asked for.
  button->setHighlighted(true);
  EXPECT_EQ(button->titleLabel()->text(), "按下");
  EXPECT_EQ(button->titleLabel()->textColor(), Color::red());
  button->setHighlighted(false);
  EXPECT_EQ(button->titleLabel()->text(), "确定");
  EXPECT_FALSE(button->titleLabel()->isHidden());
  EXPECT_TRUE(button->imageView()->isHidden()) << "no image, no image view";
}

TEST(ButtonTest, LaysOutImageAndTitleByAlignment) {
  TextMeasurer::Scope fixed(std::make_shared<FixedTextMeasurer>());
  auto button = View::create<Button>(Rect(0, 0, 100, 40));
  button->setFont(Font::systemFont(10));  // title "abcd": 20 x 12
  button->setTitle("abcd", ControlState::Normal);
  button->setImage(Image::withColor(Color::red(), {10, 10}), ControlState::Normal);

  struct Case {
    const char* why;
    ContentHorizontalAlignment h;
    ContentVerticalAlignment v;
    EdgeInsets content;
    EdgeInsets title;
    Rect imageFrame;
    Rect titleFrame;
  };
  // Image and title form a block 10 + 20 = 30 wide. Centred, it starts at (100 - 30) / 2 = 35, and
  // each part is centred vertically by itself: (40 - 10) / 2 = 15 and (40 - 12) / 2 = 14. With
  // insets of 5 at the right and bottom, the block starts at 95 - 30 = 65 and the parts end at 35.
  const Case cases[] = {
      {"centred block", ContentHorizontalAlignment::Center, ContentVerticalAlignment::Center, {}, {},
       Rect(35, 15, 10, 10), Rect(45, 14, 20, 12)},
      {"left, top", ContentHorizontalAlignment::Left, ContentVerticalAlignment::Top, {}, {},
       Rect(0, 0, 10, 10), Rect(10, 0, 20, 12)},
      {"right with content insets", ContentHorizontalAlignment::Right, ContentVerticalAlignment::Bottom,
       {0, 0, 5, 5}, {}, Rect(65, 25, 10, 10), Rect(75, 23, 20, 12)},
      {"a left title inset moves a centred title by half", ContentHorizontalAlignment::Center,
       ContentVerticalAlignment::Center, {}, {0, 10, 0, 0}, Rect(35, 15, 10, 10), Rect(50, 14, 20, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // One button serves all the cases, so each pass sets all four properties and nothing carries
    // over.
    button->setContentHorizontalAlignment(c.h);
    button->setContentVerticalAlignment(c.v);
    button->setContentEdgeInsets(c.content);
    button->setTitleEdgeInsets(c.title);
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), c.imageFrame) << button->imageView()->frame().description();
    EXPECT_EQ(button->titleLabel()->frame(), c.titleFrame) << button->titleLabel()->frame().description();
  }
  // Insets run top, left, bottom, right: 30 + 2 + 4 = 36 wide and 12 + 1 + 3 = 16 high. The title
  // inset from the last case is still set and adds nothing.
  button->setContentEdgeInsets({1, 2, 3, 4});
  EXPECT_EQ(button->sizeThatFits({}), (Size{36, 16}));
}

}  // namespace
}  // namespace platform
