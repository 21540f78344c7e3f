/*
 * Exercises a captioned check box built from "key=value|key=value" property strings and placed in
 * a window with a recording delegate. Taps, value text, a reload and the platform's setSelected
 * are reported to that delegate, while setCheckButtonState changes the value without telling it.
 * The recorder writes "checked:tag:state", so with the fixture's tag of 7 a box being checked
 * reads "checked:7:1".
 */
#include "Vantel/forms/qmxUICheckButton.h"

#include <gtest/gtest.h>

#include "tests/Vantel/forms/ChoiceFixture.h"

namespace {

using formstest::CheckRecorder;
using platform::ControlState;
using platform::Rect;
using Log = std::vector<std::string>;

class qmxUICheckButtonTest : public formstest::ChoiceFixture {
 protected:
  void SetUp() override {
    ChoiceFixture::SetUp();
    // Both images are 20 by 20 and are written before a box is made, because the layout test
    // derives its frames from that size.
    writeImage("qmxcheckbox.png", 20, 20);
    writeImage("qmxcheckbox-checked.png", 20, 20);
  }
  // The tag and the delegate are set only after the property string has been read, so the recorder
  // does not hear the starting state given by text=1.
  std::shared_ptr<qmxUICheckButton> box(const std::string& property) {
    auto b = qmxUICheckButton::initWithProperty(property);
    b->setTag(7);
    b->setQmxdelegate(checks);
    window->addSubview(b);
    return b;
  }
  std::shared_ptr<CheckRecorder> checks = std::make_shared<CheckRecorder>();
};

TEST_F(qmxUICheckButtonTest, ReadsItsCaptionsAndStartingState) {
  struct Case {
    const char* why;
    const char* property;
    // An absent caption (nullopt) and an empty one ("") are different answers: a left-out notitle
    // gives the first, "notitle=" gives the second and is not replaced by title.
    std::optional<std::string> no;
    std::optional<std::string> yes;
    const char* value;
  };
  const Case cases[] = {
      {"both captions", "notitle=不同意|yestitle=同意", "不同意", "同意", "0"},
      {"title stands for both", "title=记住账号", "记住账号", "记住账号", "0"},
      {"yestitle alone leaves the unchecked caption empty", "yestitle=已选", std::nullopt, "已选", "0"},
      {"an empty notitle counts", "notitle=|title=x", "", "", "0"},
      {"text 1 starts checked", "title=记住|text=1", "记住", "记住", "1"},
      {"text 0 starts unchecked", "title=记住|text=0", "记住", "记住", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto b = box(c.property);
    EXPECT_EQ(b->notitle(), c.no);
    EXPECT_EQ(b->yestitle(), c.yes);
    EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>(c.value));
    // The label shows the caption that belongs to the current state, and an absent caption shows
    // as empty text.
    const auto& shown = std::string(c.value) == "1" ? c.yes : c.no;
    EXPECT_EQ(b->infolab()->text(), shown.value_or(""));
  }
}

TEST_F(qmxUICheckButtonTest, TapsToggleAndReportEachChange) {
  auto b = box("notitle=否|yestitle=是|rect=0,100,200,40");
  int changes = 0;
  b->addAction([&](platform::Control&) { ++changes; }, platform::ControlEvent::ValueChanged);
  // The first tap lands on the caption and the second on the box; either one toggles the same
  // state.
  tapView(*b->infolab());
  EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("1"));
  EXPECT_EQ(b->infolab()->text(), "是");
  EXPECT_TRUE(b->checkbtn()->isSelected());
  tapView(*b->checkbtn());
  EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("0"));
  EXPECT_EQ(b->infolab()->text(), "否");
  EXPECT_EQ(checks->log, Log({"checked:7:1", "checked:7:0"}));
  EXPECT_EQ(changes, 2);
}

TEST_F(qmxUICheckButtonTest, ValueTextChecksOnlyForOne) {
  auto b = box("title=x|text=1");
  struct Case {
    std::optional<std::string> in;
    const char* want;
  };
  // The "1" entries between the others put the box back to checked, so "yes" and nullopt are seen
  // to uncheck it. The last entry, "01", finds it already unchecked and still counts towards the
  // seven reports, so the delegate is told even when nothing changes.
  const Case cases[] = {{"1", "1"}, {"0", "0"}, {"1", "1"}, {"yes", "0"}, {"1", "1"}, {std::nullopt, "0"}, {"01", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.value_or("nil"));
    b->setqmxUIBaseViewValue(c.in);
    EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>(c.want));
  }
  EXPECT_EQ(checks->log.size(), 7u) << "every value reaches the delegate";
}

TEST_F(qmxUICheckButtonTest, TheDelegateHearsTheStartingStateOfAReload) {
  auto b = box("title=x");
  checks->log.clear();
  // The tag key of the property string goes to qmxtagcode, not to the view's own tag, which is why
  // the report still says 7 and not 88.
  b->setProperty("title=x|text=1|tag=88|checkdata=1");
  EXPECT_EQ(checks->log, Log({"checked:7:1"}));
  EXPECT_EQ(b->qmxtagcode(), std::optional<std::string>("88"));
  b->setProperty("title=x");
  EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("0")) << "a reload starts unchecked";
  EXPECT_FALSE(b->qmxtagcode());
  EXPECT_FALSE(b->qmxcheckdate());
}

TEST_F(qmxUICheckButtonTest, DataCheckWantsAVisibleRequiredBoxChecked) {
  // With checkdata=1 an unchecked box fails the check only while it is visible; without that key
  // it passes unchecked.
  auto b = box("title=x|checkdata=1");
  EXPECT_FALSE(b->onCheckdata());
  b->setHidden(true);
  EXPECT_TRUE(b->onCheckdata());
  b->setHidden(false);
  b->setqmxUIBaseViewValue(std::string("1"));
  EXPECT_TRUE(b->onCheckdata());
  EXPECT_TRUE(box("title=x")->onCheckdata());
}

TEST_F(qmxUICheckButtonTest, LaysBoxAndCaptionOutBySide) {
  // In a width of 200 the 20 wide box takes 23, which leaves 177 for the caption. On the right the
  // button itself is 23 wide, on the left it is 20 wide and the caption starts at 23. The box is
  // centred vertically: (40 - 20) / 2 = 10.
  auto right = box("type=right|rect=0,0,200,40|title=x");
  EXPECT_FALSE(right->checkleft());
  EXPECT_EQ(right->infolab()->frame(), Rect(0, 0, 177, 40));
  EXPECT_EQ(right->checkbtn()->frame(), Rect(177, 10, 23, 20));
  auto left = box("type=left|rect=0,0,200,40|title=x");
  EXPECT_EQ(left->checkbtn()->frame(), Rect(0, 10, 20, 20));
  EXPECT_EQ(left->infolab()->frame(), Rect(23, 0, 177, 40));
  EXPECT_NE(left->checkbtn()->imageForState(ControlState::Normal), nullptr);
  auto bare = box("image=none|rect=0,0,200,40|title=x");
  EXPECT_EQ(bare->checkbtn()->imageForState(ControlState::Normal), nullptr) << "any image value: no box images";
}

TEST_F(qmxUICheckButtonTest, AnEmptyPropertyStringGivesAnUncheckedBoxWithoutImages) {
  // Even with nothing to read, the box and the label are created and the view gets a frame of its
  // own.
  auto b = box("");
  ASSERT_NE(b->checkbtn(), nullptr);
  ASSERT_NE(b->infolab(), nullptr);
  EXPECT_EQ(b->checkbtn()->imageForState(ControlState::Normal), nullptr);
  EXPECT_EQ(b->infolab()->text(), "");
  EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("0"));
  EXPECT_EQ(b->frame(), Rect(10, 7, 290, 30));
}

TEST_F(qmxUICheckButtonTest, SilentStateChangeTellsNobody) {
  auto b = box("notitle=否|yestitle=是");
  checks->log.clear();
  b->setCheckButtonState(true);
  EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("1"));
  EXPECT_EQ(b->infolab()->text(), "否") << "the caption stays";
  EXPECT_TRUE(checks->log.empty());
}

}  // namespace

namespace {

// The selected state set through a plain control reference (a radio group's owner, the
// platform's helpers) is the check box's own state change: caption, event and delegate.
TEST_F(qmxUICheckButtonTest, SelectedStateThroughThePlatformTypeUpdatesTheCaption) {
  auto b = box("notitle=不同意|yestitle=同意|rect=0,0,200,40");
  checks->log.clear();
  int changes = 0;
  b->addAction([&](platform::Control&) { ++changes; }, platform::ControlEvent::ValueChanged);
  // Calling through the base type shows that setSelected is dispatched to the check box, not just
  // to the platform control.
  platform::Control& plain = *b;
  plain.setSelected(true);
  EXPECT_EQ(b->infolab()->text(), "同意");
  EXPECT_TRUE(b->checkbtn()->isSelected()) << "the box carries the same flag";
  EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("1"));
  EXPECT_EQ(checks->log, Log({"checked:7:1"}));
  EXPECT_EQ(changes, 1);
  plain.setSelected(false);
  EXPECT_EQ(b->infolab()->text(), "不同意");
  EXPECT_FALSE(b->checkbtn()->isSelected());

  // The two events counted so far come from the two setSelected calls; the quiet setter must not
  // add a third.
  b->setCheckButtonState(true);
  EXPECT_EQ(b->infolab()->text(), "不同意") << "the radio group's quiet setter changes no caption";
  EXPECT_EQ(changes, 2);
}

}  // namespace
