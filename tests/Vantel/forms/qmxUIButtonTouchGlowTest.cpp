// A form button asked to show touches glows where the finger lands: on its value button.

#include <gtest/gtest.h>

#include "Vantel/forms/qmxUIButton.h"
#include "platform/ui/Button.h"

namespace {

// Each property string is turned into a button and the flag is then read in two places, on the
// button itself and on the inner one that valuebtn() returns. Both 1 and 2 switch it on, while 0
// or a left-out key keeps it off.
TEST(qmxUIButtonTouchGlowTest, TheFlagReachesTheButtonAndTheButtonInside) {
  struct Case {
    const char* why;
    const char* property;
    bool glows;
  };
  const Case cases[] = {
      {"asked", "title=买入|rect=10,10,100,30|showstouchwhenhighlighted=1", true},
      {"asked on an image button", "type=imagebutton|title=买入|rect=10,10,100,30|showstouchwhenhighlighted=2", true},
      {"zero is not asking", "title=买入|rect=10,10,100,30|showstouchwhenhighlighted=0", false},
      {"not asked", "title=买入|rect=10,10,100,30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto b = qmxUIButton::initWithProperty(c.property);
    EXPECT_EQ(b->showsTouchWhenHighlighted(), c.glows);
    // The next line dereferences the inner button, so a null has to end the test here.
    ASSERT_NE(b->valuebtn(), nullptr);
    EXPECT_EQ(b->valuebtn()->showsTouchWhenHighlighted(), c.glows);
  }
}

}  // namespace
