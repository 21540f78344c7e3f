/*
 * Builds text views from property strings and checks how they pick a keyboard, read their keys,
 * grow with their text, cut at a length limit and report to a delegate. The helper attaches the
 * shared recorder as delegate and puts the view in the window, and the input then comes through
 * the shared keyboard or the stock keyboard's keys. Reports land in the recorder's log, so tests
 * empty that log after taking the focus and before the input they want to judge.
 */
#include "Vantel/forms/qmxUITextView.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/KeyboardKeyView.h"
#include "tests/Vantel/forms/FormsFixture.h"

namespace {

using formstest::FormsFixture;
using platform::Keyboard;
using platform::Rect;
using Log = std::vector<std::string>;

// Fixed metrics: at 10 points a line is 12 high, so n lines with the text container's
// insets (8 above and below) take 12 n + 16.
class qmxUITextViewTest : public FormsFixture {
 protected:
  std::shared_ptr<qmxUITextView> textView(const std::string& property) {
    auto v = qmxUITextView::initWithProperty(property);
    v->setQmxdelegate(recorder);
    window->addSubview(v);
    return v;
  }
  // A member is built before SetUp and lives until the fixture goes, so every view of a test is
  // measured with these metrics.
  platform::TextMeasurer::Scope fixed{std::make_shared<platform::FixedTextMeasurer>()};
};

TEST_F(qmxUITextViewTest, UsesThePlatformKeyboardUnlessAskedForNumbers) {
  struct Case {
    const char* why;
    const char* property;
    int32_t bits;
    bool stock;
  };
  // The last row's 9 is the 8 of a view without the key plus 1: "issys" keeps the platform
  // keyboard although the number keyboard was asked for.
  const Case cases[] = {
      {"no key", "text=a", 8, false},
      {"number", "keyboardtype=number", 0, true},
      {"Number in another case is ignored", "keyboardtype=Number", 8, false},
      {"issys beats number", "keyboardtype=number|type=issys&isnumber", 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto v = textView(c.property);
    EXPECT_EQ(v->qmxKeyboardType(), c.bits);
    EXPECT_EQ(v->inputView() != nullptr, c.stock);
  }
  // The scope must exist before the view is made. The string that gave a stock keyboard above now
  // gives no input view.
  platform::Environment::Scope tablet(formstest::device(true));
  EXPECT_EQ(textView("keyboardtype=number")->inputView(), nullptr);
}

TEST_F(qmxUITextViewTest, AppliesItsKeys) {
  // An empty place in "rect" keeps the default: ",,200," changes the width alone and leaves x 10,
  // y 3 and height 37. The text holds a backslash and a letter, which the view turns into a real
  // line feed and carriage return.
  auto v = textView("tag=7|rect=,,200,|text=a\\nb\\rc|textalignment=center|font=10|textcolor=0,0,255|checkdata=1|"
                    "password=1|maxlen=5|maxaction=1");
  EXPECT_EQ(v->qmxtagcode(), std::optional<std::string>("7"));
  EXPECT_EQ(v->frame(), Rect(10, 3, 200, 37));
  EXPECT_EQ(v->text(), "a\nb\rc");
  EXPECT_EQ(v->textAlignment(), platform::TextAlignment::Center);
  EXPECT_EQ(v->font().pointSize(), 10);
  EXPECT_EQ(v->textColor(), platform::Color(0, 0, 1));
  EXPECT_TRUE(v->qmxcheckdate());
  EXPECT_TRUE(v->isSecureTextEntry());
  EXPECT_EQ(v->maxlen(), 5);
  EXPECT_TRUE(v->qmxsendaction());
  EXPECT_EQ(v->layer().cornerRadius(), 5);

  auto off = textView("enabled=0|rect=,,,");
  EXPECT_FALSE(off->isEditable());
  EXPECT_FALSE(off->isUserInteractionEnabled());
  EXPECT_EQ(*off->backgroundColor(), platform::Color::clear());
  EXPECT_EQ(off->frame(), Rect(10, 3, 290, 37));
}

TEST_F(qmxUITextViewTest, TheDataCheckFailsForARequiredEmptyVisibleView) {
  auto v = textView("checkdata=1");
  EXPECT_FALSE(v->onCheckdata());
  // Hiding a required empty view lets it pass, so a form is not held up by a field the user can't
  // see.
  v->setHidden(true);
  EXPECT_TRUE(v->onCheckdata());
  v->setHidden(false);
  v->setqmxUIBaseViewValue(std::string("x"));
  EXPECT_TRUE(v->onCheckdata());
  EXPECT_TRUE(textView("")->onCheckdata());
}

TEST_F(qmxUITextViewTest, GrowsBetweenItsLineLimits) {
  // The rect's height of 20 is below the two-line minimum of 40, so the view starts at 40.
  auto v = textView("minlines=2|maxlines=4|font=10|rect=0,10,110,20");
  EXPECT_EQ(v->minHeight(), 2 * 12 + 16);
  EXPECT_EQ(v->maxHeight(), 4 * 12 + 16);
  EXPECT_EQ(v->frame().height(), 40) << "the minimum from the start";
  ASSERT_TRUE(v->becomeFirstResponder());
  recorder->log.clear();
  // 100 points of text width: 20 characters a line.
  Keyboard::shared().pasteText(std::string(45, 'a'));  // 3 lines
  // 45 characters at 20 a line need 3 lines, 52 high, reported as 52 + 2 * 10 = 72. The second
  // paste makes 105 characters, 6 lines or 88 high, which is held at 64 and reported as 84.
  EXPECT_EQ(v->frame().height(), 3 * 12 + 16);
  Keyboard::shared().pasteText(std::string(60, 'a'));  // 6 lines: held at 4
  EXPECT_EQ(v->frame().height(), 64);
  EXPECT_EQ(recorder->log, (Log{"height:72", "change:" + std::string(45, 'a'), "height:84",
                                "change:" + std::string(105, 'a')}))
      << "the new height plus twice the y, before each change";

  // Shrinking takes one line's height first, the computed height at the next change.
  v->setText("a");
  // Setting the unchanged frame runs the height calculation again. The first pass gives 28, below
  // the minimum of 40, and the second pass restores the minimum.
  v->setFrame(v->frame());
  EXPECT_EQ(v->frame().height(), 12 + 16);
  v->setFrame(v->frame());
  EXPECT_EQ(v->frame().height(), 40);

  // The font changes the line heights.
  v->setFont(platform::Font::systemFont(20));
  EXPECT_EQ(v->maxHeight(), 4 * 24 + 16);

  auto fixedHeight = textView("font=10|rect=0,0,110,20");
  ASSERT_TRUE(fixedHeight->becomeFirstResponder());
  // The 100 characters need 5 lines, 76 high, yet the frame stays at 20.
  Keyboard::shared().pasteText(std::string(100, 'a'));
  EXPECT_EQ(fixedHeight->frame().height(), 20) << "no limits: the rect's height stays";
}

TEST_F(qmxUITextViewTest, TheLengthLimitCutsQuietlyOrEndsEditing) {
  struct Case {
    const char* why;
    const char* pasted;
    const char* typed;
    const char* want;
    Log log;
  };
  // The emoji counts as two units, as in UTF-16: 8 digits and the emoji fill the limit of 10 and
  // the "x" is dropped. A Chinese character counts as one, whatever its length in UTF-8.
  const Case cases[] = {
      {"pasting past the limit cuts without a report", "123456789012", nullptr, "1234567890", {}},
      {"typing the last character ends editing", nullptr, "1234567890", "1234567890",
       {"change:1234567890", "maxlen:1234567890"}},
      {"an emoji is never split", "12345678\xF0\x9F\x98\x80" "x", nullptr, "12345678\xF0\x9F\x98\x80", {}},
      {"Chinese", "一二三四五六七八九十百", nullptr, "一二三四五六七八九十", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto v = textView("maxlen=10|maxaction=1|keyboardtype=other");
    ASSERT_TRUE(v->becomeFirstResponder());
    recorder->log.clear();
    if (c.pasted) Keyboard::shared().pasteText(c.pasted);
    if (c.typed) Keyboard::shared().typeText(c.typed);
    EXPECT_EQ(v->text(), c.want);
    if (c.typed) {
      // Each character before the last is reported as typed; the last ends editing.
      ASSERT_GE(recorder->log.size(), 2u);
      EXPECT_EQ(Log(recorder->log.end() - 2, recorder->log.end()), c.log);
      EXPECT_FALSE(v->isFirstResponder());
    } else {
      EXPECT_EQ(recorder->log, c.log);
    }
    // A pasted case leaves the view focused; the next case needs the focus for its own view.
    v->resignFirstResponder();
  }
}

TEST_F(qmxUITextViewTest, FocusAndTheStockKeyboard) {
  auto v = textView("keyboardtype=number|type=isnumber");
  ASSERT_TRUE(v->becomeFirstResponder());
  EXPECT_EQ(recorder->log, (Log{"show"})) << "no begin callback from a text view";
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  EXPECT_EQ(keyboard->textView(), v);
  EXPECT_EQ(keyboard->keyboardViewType(), 1);
  pressStockKey(901);
  pressStockKey(5);
  // The two presses together leave "0.", so the second one adds nothing.
  EXPECT_EQ(v->text(), "0.") << "the places the last text field left: none yet, so no digit after the point";
  recorder->log.clear();
  EXPECT_TRUE(v->resignFirstResponder());
  EXPECT_EQ(recorder->log, Log{}) << "nothing posted when it gives the focus up";
  // The stock keyboard is shared by the fields, so it must let go of a view that lost the focus.
  EXPECT_EQ(keyboard->textView(), nullptr);
}

TEST_F(qmxUITextViewTest, TypedTextNeverReachesTheConsole) {
  // The level is global to the process and is put back below for the tests that follow.
  const int savedLevel = g_qmxLogLevel.load();
  g_qmxLogLevel = 0xFF;
  auto v = textView("keyboardtype=other");
  ASSERT_TRUE(v->becomeFirstResponder());
  testing::internal::CaptureStderr();
  Keyboard::shared().typeText("topsecret");
  const std::string console = testing::internal::GetCapturedStderr();
  g_qmxLogLevel = savedLevel;
  EXPECT_EQ(v->text(), "topsecret");
  // Without this check the two below would also pass if nothing had been traced at all.
  EXPECT_NE(console.find("UITextViewTextDidChangeNotification"), std::string::npos) << "the trace is still there";
  EXPECT_EQ(console.find("topsecret"), std::string::npos);
  // Typing arrives one character at a time, so a leak could show a part of the word without ever
  // showing the whole.
  EXPECT_EQ(console.find("topsec"), std::string::npos);
}

}  // namespace
