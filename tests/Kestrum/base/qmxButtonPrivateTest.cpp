/*
 * Checks the helpers that set a button's titles, colours and images, and the one that builds a
 * title of several lines. The state helpers are tested by giving states an old value first and
 * then seeing which ones changed. A title of several lines is a stack of labels among the button's
 * subviews, one for each line; the tests find them by tag and check their text, frame and style,
 * including what a second call does with the labels of the first.
 */
#include "Kestrum/base/qmxButtonPrivate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/Label.h"

using platform::Button;
using platform::Color;
using platform::ControlState;
using platform::Rect;

namespace {

// The order matters: the changes lists in the cases below are indexed by it.
constexpr ControlState kStates[] = {ControlState::Normal, ControlState::Highlighted, ControlState::Selected,
                                    ControlState::Disabled};

std::shared_ptr<Button> makeButton(double height = 40) {
  return platform::View::create<Button>(Rect(0, 0, 100, height));
}

// Every state is first given a value of its own, so a state the helper leaves alone keeps it.
TEST(qmxButtonPrivateTest, TitleHelpersSetExactlyTheirStates) {
  struct Case {
    const char* why;
    std::function<void(Button&, const std::string&)> helper;
    std::vector<bool> changes;  // in the order of kStates
  };
  const Case cases[] = {
      {"setQmxTitle", [](Button& b, const std::string& t) { setQmxTitle(b, t); }, {true, true, false, false}},
      {"setAllStateTitle", [](Button& b, const std::string& t) { setAllStateTitle(b, t); }, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto button = makeButton();
    for (ControlState s : kStates) button->setTitle("old", s);
    c.helper(*button, "new");
    for (size_t i = 0; i < std::size(kStates); ++i) {
      EXPECT_EQ(button->titleForState(kStates[i]), c.changes[i] ? "new" : "old") << "state " << i;
    }
  }
}

TEST(qmxButtonPrivateTest, ColourHelpersSetExactlyTheirStates) {
  struct Case {
    const char* why;
    std::function<void(Button&, const Color&)> helper;
    std::vector<bool> changes;
  };
  const Case cases[] = {
      {"setQmxTitleColor", [](Button& b, const Color& c) { setQmxTitleColor(b, c); }, {true, true, false, false}},
      {"setAllStateTitleColor", [](Button& b, const Color& c) { setAllStateTitleColor(b, c); },
       {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto button = makeButton();
    for (ControlState s : kStates) button->setTitleColor(Color::green(), s);
    c.helper(*button, Color::red());
    for (size_t i = 0; i < std::size(kStates); ++i) {
      EXPECT_EQ(button->titleColorForState(kStates[i]), c.changes[i] ? Color::red() : Color::green()) << "state " << i;
    }
  }
}

TEST(qmxButtonPrivateTest, ImageHelpersSetTheNormalStateOnly) {
  auto old = platform::Image::withColor(Color::green());
  auto fresh = platform::Image::withColor(Color::red());
  auto button = makeButton();
  // Only this state gets the old image, and it must come through both helpers unchanged.
  button->setImage(old, ControlState::Highlighted);
  button->setBackgroundImage(old, ControlState::Highlighted);
  setQmxImage(*button, fresh);
  setQmxBackgroundImage(*button, fresh);
  EXPECT_EQ(button->imageForState(ControlState::Normal), fresh);
  EXPECT_EQ(button->backgroundImageForState(ControlState::Normal), fresh);
  EXPECT_EQ(button->imageForState(ControlState::Highlighted), old);
  EXPECT_EQ(button->backgroundImageForState(ControlState::Highlighted), old);
}

// Line k carries the tag kQmxTitleExLabelTag + k, so k = 0 finds the top line. Only direct
// subviews are searched; the result is null when none has the tag or the first one that has it is
// not a label.
std::shared_ptr<platform::Label> lineLabel(Button& button, int64_t k) {
  for (const auto& v : button.subviews())
    if (v->tag() == kQmxTitleExLabelTag + k) return std::dynamic_pointer_cast<platform::Label>(v);
  return nullptr;
}

// Text splits at a carriage return with line feed. Each line gets the button's height divided by
// the number of lines, cut to whole points: 45 / 2 = 22.5 gives 22, so the second label starts at
// 22.
TEST(qmxButtonPrivateTest, MultiLineTitleStacksOneLabelPerLine) {
  struct Case {
    const char* why;
    double height;
    const char* title;
    std::vector<std::string> lines;
    double lineHeight;
  };
  const Case cases[] = {
      {"two lines share the height", 40, "800001\r\n演示科技", {"800001", "演示科技"}, 20},
      {"the line height is cut to whole points", 45, "a\r\nb", {"a", "b"}, 22},
      {"one line fills the button", 45, "only", {"only"}, 45},
      {"a lone line feed does not split", 45, "a\nb", {"a\nb"}, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto button = makeButton(c.height);
    button->setTitle("own", ControlState::Normal);
    setQmxTitleEx(*button, c.title);
    for (size_t k = 0; k < c.lines.size(); ++k) {
      auto label = lineLabel(*button, static_cast<int64_t>(k));
      ASSERT_TRUE(label) << "line " << k;
      EXPECT_EQ(label->text(), c.lines[k]);
      EXPECT_EQ(label->frame(), Rect(0, c.lineHeight * static_cast<double>(k), 100, c.lineHeight));
      EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
      EXPECT_EQ(label->backgroundColor(), Color::clear());
    }
    // No label may exist past the last line, and the button's own title must be left as it was.
    EXPECT_FALSE(lineLabel(*button, static_cast<int64_t>(c.lines.size())));
    EXPECT_EQ(button->titleForState(ControlState::Normal), "own");
  }
}

TEST(qmxButtonPrivateTest, MultiLineTitleRestylesLabelsItFindsAndKeepsLongerOnes) {
  auto button = makeButton(60);
  // Set before the first call, yet new labels do not take this colour; it is applied when a later
  // call finds the label again.
  button->setTitleColor(Color::red(), ControlState::Normal);
  button->titleLabel()->setTextAlignment(platform::TextAlignment::Right);
  setQmxTitleEx(*button, "a\r\nb\r\nc");
  auto first = lineLabel(*button, 0);
  ASSERT_TRUE(first);
  const platform::Font platformFont = first->font();
  EXPECT_NE(first->textColor(), Color::red());  // a new label keeps the platform's look

  setQmxTitleEx(*button, "x\r\ny");
  // The same label object is used again, now 30 high because 60 is shared by two lines instead of
  // three, which gave 20.
  EXPECT_EQ(lineLabel(*button, 0), first);
  EXPECT_EQ(first->text(), "x");
  EXPECT_EQ(first->frame(), Rect(0, 0, 100, 30));
  EXPECT_EQ(first->font(), platform::Font::named(g_nsFontNameBold.get(), 13));
  EXPECT_NE(first->font(), platformFont);
  EXPECT_EQ(first->textAlignment(), platform::TextAlignment::Right);
  EXPECT_EQ(first->textColor(), Color::red());
  auto third = lineLabel(*button, 2);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->text(), "c");  // left from the longer title
  EXPECT_EQ(button->subviews().size(), 2u + 3u);  // title label, image view, three lines
}

TEST(qmxButtonPrivateTest, MultiLineTitleIgnoresTheButtonsOwnTag) {
  // Gives the button the tag of its own first line. A search by tag that also looked at the button
  // itself would take it for the label, so the line must be looked for among the subviews only.
  auto button = makeButton(40);
  button->setTag(kQmxTitleExLabelTag);
  setQmxTitleEx(*button, "a");
  setQmxTitleEx(*button, "b");
  auto label = lineLabel(*button, 0);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "b");
  // Title label, image view and one line: the second call used the label again instead of adding
  // another.
  EXPECT_EQ(button->subviews().size(), 3u);
}

}  // namespace
