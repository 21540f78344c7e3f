/*
 * Checks that a radio group builds its check boxes from item texts, keeps at most one checked when
 * they are tapped, and reports to its delegate. The helper group() creates the group, sets the
 * delegate, adds it to the window and lays it out, so that taps can reach the check boxes. Each
 * box is found again by its tag, which counts up from kFirstTag in item order.
 */
#include "Vantel/forms/qmxGroupRadioView.h"

#include <gtest/gtest.h>

#include "Vantel/forms/qmxUICheckButton.h"
#include "tests/Vantel/forms/ChoiceFixture.h"

namespace {

using platform::ControlState;
using platform::Rect;
using Log = std::vector<std::string>;

class Choices : public qmxGroupRadioViewDelegate {
 public:
  Log log;
  void qmxGroupRadioView_selectAtIndex_forState(qmxGroupRadioView&, uint64_t index, bool checked) override {
    log.push_back(std::to_string(index) + ":" + (checked ? "1" : "0"));
  }
};

class qmxGroupRadioViewTest : public formstest::ChoiceFixture {
 protected:
  std::shared_ptr<qmxGroupRadioView> group(const std::vector<std::string>& items, const Rect& frame = {0, 100, 300, 40}) {
    auto g = qmxGroupRadioView::initWithFrame_andItems_withSelectedIamge(frame, items, selected);
    g->setQmxDelegate(choices);
    window->addSubview(g);
    g->layoutIfNeeded();
    return g;
  }
  std::shared_ptr<qmxUICheckButton> choice(qmxGroupRadioView& g, int64_t i) {
    return std::dynamic_pointer_cast<qmxUICheckButton>(g.viewWithTag(qmxGroupRadioView::kFirstTag + i));
  }
  // "1" or "0" per choice.
  std::string states(qmxGroupRadioView& g) {
    std::string s;
    // Each entry in ayItems must have its check box, since the lookup result is used without a
    // null check.
    for (size_t i = 0; i < g.ayItems().size(); ++i) s += choice(g, static_cast<int64_t>(i))->checked() ? "1" : "0";
    return s;
  }
  std::shared_ptr<const platform::Image> selected = platform::Image::withColor(platform::Color(1, 0, 0), {16, 16});
  std::shared_ptr<Choices> choices = std::make_shared<Choices>();
};

TEST_F(qmxGroupRadioViewTest, MakesOneCheckBoxPerChoiceInEqualSlots) {
  writeImage("bank.png", 16, 16);
  // An item reads as text, then image name, split at "|"; a further part is ignored and an empty
  // item is dropped. Two choices remain, so each slot is 300 / 2 = 150 wide.
  auto g = group({"银行卡|bank.png|extra", "", "现金"});
  ASSERT_EQ(g->ayItems().size(), 2u);
  EXPECT_EQ(*g->ayItems()[1].find(qmxGroupRadioView::kImageKey)->asString(), "");
  auto first = choice(*g, 0);
  auto second = choice(*g, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->frame(), Rect(0, 0, 150, 40));
  EXPECT_EQ(second->frame(), Rect(150, 0, 150, 40));
  EXPECT_EQ(first->qmxtagcode(), std::optional<std::string>("4660"));
  EXPECT_EQ(first->infolab()->text(), "银行卡");
  EXPECT_EQ(second->infolab()->text(), "现金");
  EXPECT_NE(first->checkbtn()->imageForState(ControlState::Normal), nullptr);
  EXPECT_EQ(second->checkbtn()->imageForState(ControlState::Normal), nullptr);
  EXPECT_EQ(first->checkbtn()->imageForState(ControlState::Selected), selected);
  EXPECT_EQ(states(*g), "00") << "nothing is checked after creation";
  EXPECT_EQ(g->selectedIndex(), 0u);

  g->setFrame(Rect(0, 100, 200, 30));
  g->layoutIfNeeded();
  EXPECT_EQ(choice(*g, 1), second) << "resizing moves the same check boxes";
  EXPECT_EQ(second->frame(), Rect(100, 0, 100, 30));
}

TEST_F(qmxGroupRadioViewTest, KeepsOneChoiceAndReportsEachChange) {
  struct Step {
    int64_t tap;
    const char* states;
    Log reports;
  };
  // The log grows over the steps. Moving to another choice reports only the newly checked one, not
  // the one that goes off. Tapping the checked choice again clears it and reports "2:0", so no
  // choice is left, yet selectedIndex stays at 2.
  const std::vector<Step> steps = {
      {1, "010", {"1:1"}},
      {0, "100", {"1:1", "0:1"}},
      {2, "001", {"1:1", "0:1", "2:1"}},
      {2, "000", {"1:1", "0:1", "2:1", "2:0"}},
      {0, "100", {"1:1", "0:1", "2:1", "2:0", "0:1"}},
  };
  auto g = group({"全部", "买入", "卖出"});
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tap);
    tapView(*choice(*g, s.tap));
    EXPECT_EQ(states(*g), s.states);
    EXPECT_EQ(choices->log, s.reports);
    EXPECT_EQ(g->selectedIndex(), static_cast<uint64_t>(s.tap));
  }
}

TEST_F(qmxGroupRadioViewTest, SelectedIndexAloneChecksNothing) {
  auto g = group({"a", "b", "c"});
  // Setting the state from code skips the group's tap handling, which is how two choices can be
  // checked at once here.
  choice(*g, 0)->setCheckButtonState(true);
  choice(*g, 2)->setCheckButtonState(true);
  g->setSelectedIndex(1);
  EXPECT_EQ(states(*g), "101");
  // This unchecks choices 0 and 2 but does not check the selected choice 1, and the delegate hears
  // none of it.
  g->updateStates();
  EXPECT_EQ(states(*g), "000");
  EXPECT_TRUE(choices->log.empty());
}

TEST_F(qmxGroupRadioViewTest, AGroupWithoutChoicesLaysOutNothing) {
  // Created without items, the group has no count to divide its width by, and layout must cope
  // with that.
  auto g = platform::View::create<qmxGroupRadioView>(Rect(0, 0, 300, 40));
  window->addSubview(g);
  g->layoutIfNeeded();
  EXPECT_TRUE(g->subviews().empty());
}

}  // namespace
