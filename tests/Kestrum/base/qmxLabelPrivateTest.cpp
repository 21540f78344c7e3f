/*
 * Checks the two calls that push a label's text to its top or bottom by filling the lines it
 * leaves free. Each free line becomes a line holding one space, added after the text for the top
 * and before it for the bottom.
 */
#include "Kestrum/base/qmxLabelPrivate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/FixedTextMeasurer.h"

using platform::Rect;

namespace {

// With the fixed measurer at 10 points a character is 5 wide and a line 12 high.
class qmxLabelPrivateTest : public testing::Test {
 protected:
  platform::TextMeasurer::Scope measurer_{std::make_shared<platform::FixedTextMeasurer>()};
};

TEST_F(qmxLabelPrivateTest, PadsTheTextWithTheLinesItLeavesFree) {
  struct Case {
    const char* why;
    int lines;
    double width;
    const char* text;
    const char* top;
    const char* bottom;
  };
  // "abcd efgh" is 45 points wide and wraps to two lines at 20, so a label of three gets one
  // filler. Nothing is added when no line is free, the count is unlimited or the text is empty.
  const Case cases[] = {
      {"one line of two", 2, 100, "abc", "abc\n ", " \nabc"},
      {"one line of four", 4, 100, "abc", "abc\n \n \n ", " \n \n \nabc"},
      {"a wrapped text fills two of three", 3, 20, "abcd efgh", "abcd efgh\n ", " \nabcd efgh"},
      {"a full label", 1, 100, "abc", "abc", "abc"},
      {"a text longer than the label", 2, 20, "aaa bbb ccc", "aaa bbb ccc", "aaa bbb ccc"},
      {"unlimited lines", 0, 100, "abc", "abc", "abc"},
      {"no text", 3, 100, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (bool top : {true, false}) {
      // A new label for each direction, because aligning changes the text itself.
      auto label = platform::View::create<platform::Label>(Rect(0, 0, c.width, 100));
      label->setFont(platform::Font::systemFont(10));
      label->setNumberOfLines(c.lines);
      label->setLineBreakMode(platform::LineBreakMode::WordWrap);
      label->setText(c.text);
      if (top) {
        alignTop(*label);
        EXPECT_EQ(label->text(), c.top);
      } else {
        alignBottom(*label);
        EXPECT_EQ(label->text(), c.bottom);
      }
    }
  }
}

}  // namespace
