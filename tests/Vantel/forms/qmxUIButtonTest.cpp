/*
 * Checks a push button that is a container: its title shows on an inner value button, and
 * type=imagebutton adds a second inner button for the picture. A tap lands on the value button;
 * with checkdata=1 the container first asks a delegate that can answer, and a failed check stops
 * the click. Calling setProperty() again replaces the inner buttons, so pointers from valuebtn()
 * and imagebtn() must be fetched anew. Titles and colours set on the container go to the value
 * button, while the background stays on the container when there is an image button.
 */
#include "Vantel/forms/qmxUIButton.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/Vantel/forms/ChoiceFixture.h"

namespace {

using formstest::ButtonRecorder;
using platform::ButtonType;
using platform::ControlState;
using platform::Rect;
using Log = std::vector<std::string>;

class qmxUIButtonTest : public formstest::ChoiceFixture {
 protected:
  // The button joins the window so that tapView() can reach it, and its delegate is set before any
  // tap.
  std::shared_ptr<qmxUIButton> button(const std::string& property, double cellWidth = 300) {
    auto b = qmxUIButton::initWithProperty(property, cellWidth);
    b->setQmxdelegate(clicks);
    window->addSubview(b);
    return b;
  }
  // One recorder serves every button of a test. Its answers flag says whether it offers the data
  // check, and pass is the result it gives.
  std::shared_ptr<ButtonRecorder> clicks = std::make_shared<ButtonRecorder>();
};

TEST_F(qmxUIButtonTest, ClickReachesTheDelegateUnlessItsDataCheckFails) {
  struct Case {
    const char* why;
    const char* property;
    bool answers;
    bool pass;
    Log want;
  };
  // The log is ordered, so "check" must come before "click". pass = false has no effect where
  // nobody asks for it: without checkdata=1, or with a delegate that does not offer the check.
  const Case cases[] = {
      {"no data check: the click goes straight", "title=买入|rect=10,10,100,30", true, false, {"click"}},
      {"a passing check lets it act", "title=买入|checkdata=1|rect=10,10,100,30", true, true, {"check", "click"}},
      {"a failing check swallows the click", "title=买入|checkdata=1|rect=10,10,100,30", true, false, {"check"}},
      {"a delegate without the check hears the click", "title=买入|checkdata=1|rect=10,10,100,30", false, false,
       {"click"}},
      {"the image button clicks too", "type=imagebutton|title=买入|checkdata=1|rect=10,10,100,30", true, false,
       {"check"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    clicks->log.clear();
    clicks->answers = c.answers;
    clicks->pass = c.pass;
    auto b = button(c.property);
    tapView(*b->valuebtn());
    EXPECT_EQ(clicks->log, c.want);
    EXPECT_FALSE(b->isHighlighted());
    // The cases use the same rect in one window, so an old button would lie in the same place as
    // the next one.
    b->removeFromSuperview();
  }
}

TEST_F(qmxUIButtonTest, ANewPropertyStringRebuildsTheSubButtonsAndKeepsTheDelegate) {
  auto b = button("type=imagebutton|title=查询|tag=1201|checkdata=1");
  // Holding the old button keeps its memory in use, so the new one cannot turn up at the same
  // address and upset the comparison below.
  auto first = b->valuebtn();
  EXPECT_EQ(b->valuebtn()->buttonType(), ButtonType::Custom);
  ASSERT_NE(b->imagebtn(), nullptr);
  EXPECT_EQ(b->image(), 1) << "the image stands left by default";
  b->setProperty("type=contactadd|title=撤单");
  EXPECT_NE(b->valuebtn(), first);
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(b->imagebtn(), nullptr);
  EXPECT_EQ(b->image(), 0);
  EXPECT_EQ(b->valuebtn()->buttonType(), ButtonType::ContactAdd);
  // Keys missing from the new string fall back to their defaults and do not keep the old values;
  // the tap below therefore logs a click without a check.
  EXPECT_FALSE(b->qmxcheckdate());
  EXPECT_FALSE(b->qmxtagcode());
  EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("撤单"));
  tapView(*b->valuebtn());
  EXPECT_EQ(clicks->log, Log({"click"}));
}

TEST_F(qmxUIButtonTest, TypesGiveTheirKindOfValueButton) {
  struct Case {
    const char* type;
    ButtonType want;
  };
  // An unknown word such as "other" gives the same System button as "roundedrect".
  const Case cases[] = {{"roundedrect", ButtonType::System}, {"custom", ButtonType::Custom},
                        {"detaildisclosure", ButtonType::DetailDisclosure}, {"infolight", ButtonType::InfoLight},
                        {"infodark", ButtonType::InfoDark}, {"other", ButtonType::System}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto b = button(std::string("type=") + c.type + "|title=x");
    EXPECT_EQ(b->valuebtn()->buttonType(), c.want);
    EXPECT_EQ(b->imagebtn(), nullptr);
  }
}

TEST_F(qmxUIButtonTest, AnEmptyPropertyStringGivesABareButtonOfNoHeight) {
  auto b = button("");
  ASSERT_NE(b->valuebtn(), nullptr);
  EXPECT_EQ(b->valuebtn()->buttonType(), ButtonType::System);
  EXPECT_EQ(b->titleForState(ControlState::Normal), "");
  // No height is given, so it is 0. The width runs from x = 10 to the edge of the cell: 300 - 10 =
  // 290.
  EXPECT_EQ(b->frame(), Rect(10, 7, 290, 0));
}

TEST_F(qmxUIButtonTest, PlacesItsFrameAndValueButtonByRectAndHeight) {
  auto b = button("title=确定|rect=10%,,50%,|height=40", 300);
  // Percentages refer to the cell width: 10% of 300 is 30 and 50% is 150. The height comes from
  // the height key because the last part of rect is empty.
  EXPECT_EQ(b->frame(), Rect(30, 7, 150, 40));
  EXPECT_EQ(b->valuebtn()->frame(), Rect(0, 0, 150, 40));
  // The button was built for the phone; setProperty() lays it out again under the wide screen,
  // where the empty width gives 738 and no longer follows the cell's 300.
  platform::Environment::Scope pad(formstest::device(true));
  b->setProperty("title=确定|rect=,,,50%");
  EXPECT_EQ(b->frame(), Rect(10, 2, 738, 17.5));
}

TEST_F(qmxUIButtonTest, LaysTheImageButtonBesideTheTitle) {
  writeImage("arrow.png", 20, 20);
  writeImage("tall.png", 20, 80);
  const auto measurer = platform::TextMeasurer::current();
  const platform::Font font = platform::Font::named(g_nsFontName.get(), g_fDefaultFontSize.load());
  // The title is measured with the current measurer and the default font, so the expected frames
  // hold whatever the font's metrics are.
  const double tw = measurer->sizeOfLine("交易", font).width;
  // A quarter of the free width goes in front of the content, whose width is first cut to whole
  // points. A title 36.4 wide would give int(56.4) = 56 and (200 - 56) / 4 = 36.
  const double m = (200 - static_cast<int>(tw + 20)) / 4.0;

  auto left = button("type=imagebutton|title=交易|valueimage=arrow.png|rect=0,0,200,40");
  // The image is centred in height, (40 - 20) / 2 = 10, and the value button takes the rest of the
  // width after it.
  EXPECT_EQ(left->imagebtn()->frame(), Rect(m, 10, 20, 20));
  EXPECT_EQ(left->valuebtn()->frame(), Rect(m + 20, 0, 200 - 20 - m, 40));

  auto right = button("type=imagebutton|title=交易|valueimage=arrow.png|imagealignment=middle|rect=0,0,200,40");
  EXPECT_EQ(right->image(), 2) << "a word but left or right gives the right side";
  // The mirror image of the layout above: the margin lies at the right edge and the value button
  // starts at 0.
  EXPECT_EQ(right->valuebtn()->frame(), Rect(0, 0, 200 - 20 - m, 40));
  EXPECT_EQ(right->imagebtn()->frame(), Rect(200 - 20 - m, 10, 20, 20));

  auto tall = button("type=imagebutton|title=交易|valueimage=tall.png|imagealignment=right|rect=0,0,200,40");
  // The height of 80 has to fit into 40, so both sides are halved: 20 by 80 becomes 10 by 40.
  EXPECT_EQ(tall->imagebtn()->frame().size, platform::Size(10, 40)) << "scaled to the control's height";
  EXPECT_EQ(tall->imagebtn()->frame().minY(), 0);

  auto narrow = button("type=imagebutton|title=一段放不下的很长标题|valueimage=arrow.png|rect=0,0,60,40");
  // The free width would be negative here, so the margin stops at 0 and the title gets what the
  // image leaves, 60 - 20 = 40.
  EXPECT_EQ(narrow->imagebtn()->frame(), Rect(0, 10, 20, 20)) << "content wider than the control";
  EXPECT_EQ(narrow->valuebtn()->frame(), Rect(20, 0, 40, 40));

  auto noImage = button("type=imagebutton|title=交易|rect=0,0,200,40");
  const double m0 = (200 - static_cast<int>(tw)) / 4.0;
  EXPECT_EQ(noImage->valuebtn()->frame(), Rect(m0, 0, 200 - m0, 40));
}

TEST_F(qmxUIButtonTest, TitleColourAndBackgroundReachTheValueButton) {
  auto b = button("title=卖出|textcolor=255,0,0|backcolor=0,0,255|radius=6");
  // Colour parts from 0 to 255 become 0 to 1, and the title colour holds for the highlighted state
  // too.
  EXPECT_EQ(b->valuebtn()->titleColorForState(ControlState::Highlighted), platform::Color(1, 0, 0));
  EXPECT_EQ(b->valuebtn()->backgroundColor(), std::optional<platform::Color>(platform::Color(0, 0, 1)));
  EXPECT_EQ(b->layer().cornerRadius(), 6);
  writeImage("back.png", 10, 10);
  b->setBackgroundImage(platform::Image::withColor(platform::Color(0, 1, 0)), ControlState::Highlighted);
  EXPECT_NE(b->valuebtn()->backgroundImageForState(ControlState::Normal), nullptr)
      << "any state lands on the normal one";
  b->setqmxUIBaseViewValue(std::string("已撤"));
  EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("已撤"));
  EXPECT_TRUE(b->onCheckdata());
}

TEST_F(qmxUIButtonTest, PostsTheHideNotificationAroundItsFocus) {
  auto b = button("title=x");
  // The log is emptied so that the focus change alone counts; gaining and losing the focus post
  // two notifications in total.
  recorder->log.clear();
  EXPECT_TRUE(b->becomeFirstResponder());
  b->resignFirstResponder();
  EXPECT_EQ(recorder->log, Log({"hide", "hide"}));
}

}  // namespace

namespace {

// The base services' helpers take any platform button: given a push button, they reach
// what it shows, and a later state change of the container keeps it.
TEST_F(qmxUIButtonTest, BaseServicesButtonHelpersReachTheValueButton) {
  writeImage("back.png", 10, 10);
  for (const char* property : {"title=买入|rect=10,10,100,30", "type=imagebutton|title=买入|rect=10,10,100,30"}) {
    SCOPED_TRACE(property);
    auto b = button(property);
    // Through this reference the helpers see a plain platform::Button, so their calls reach the
    // inner button only by way of the container's overrides.
    platform::Button& plain = *b;
    const platform::Color red(1, 0, 0);
    setQmxTitle(plain, "卖出");
    setQmxTitleColor(plain, red);
    EXPECT_EQ(b->getqmxUIBaseViewValue(), std::optional<std::string>("卖出"));
    EXPECT_EQ(b->valuebtn()->titleForState(ControlState::Highlighted), "卖出");
    EXPECT_EQ(plain.titleForState(ControlState::Normal), "卖出") << "read through the platform type too";
    EXPECT_EQ(b->valuebtn()->titleColorForState(ControlState::Normal), red);
    EXPECT_EQ(b->valuebtn()->titleColorForState(ControlState::Highlighted), red);
    EXPECT_TRUE(b->titleLabel()->text().empty()) << "the container itself shows no title";
    // Going into the highlighted state and back would bring up an old title or colour if one of
    // the states had been missed.
    b->setHighlighted(true);
    b->setHighlighted(false);
    EXPECT_EQ(b->valuebtn()->titleLabel()->text(), "卖出") << "a state change keeps it";
    EXPECT_EQ(b->valuebtn()->titleLabel()->textColor(), red);

    setQmxBackgroundImage(plain, imageQmxNamed("back.png"));
    // An image value other than 0 means that there is an image button, which decides where the
    // background is expected.
    const bool imageButton = b->image() != 0;
    EXPECT_EQ(b->valuebtn()->backgroundImageForState(ControlState::Normal) != nullptr, !imageButton);
    // The qualified call skips the container's override and reads the background held by the
    // container itself.
    EXPECT_EQ(b->Button::backgroundImageForState(ControlState::Normal) != nullptr, imageButton)
        << "with an image button the container carries the background";
  }
}

}  // namespace
