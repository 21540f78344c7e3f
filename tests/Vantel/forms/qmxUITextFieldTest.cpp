/*
 * Covers a text field whose keyboard, limits and look come from a property string, from the choice
 * of keyboard to the loss of focus. A field has either one shared stock keyboard as its input view
 * or none, which brings up the platform's keyboard; over that one the stock keyboard can lay a
 * button that leads back. Typed and pasted text is held to limits on length and decimal places.
 * Callbacks and keyboard notifications land in the fixture's recorder, so its log shows their
 * order as well as their content, and tests clear it just before the step they examine.
 */
#include "Vantel/forms/qmxUITextField.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/QMXUITextField.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "platform/core/FileUtil.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/KeyboardKeyView.h"
#include "platform/ui/RecordingContext.h"
#include "tests/Vantel/forms/FormsFixture.h"

namespace {

using formstest::FormsFixture;
using platform::Keyboard;
using platform::KeyboardType;
using platform::Rect;
using Log = std::vector<std::string>;

class qmxUITextFieldTest : public FormsFixture {
 protected:
  // The delegate is attached after the property string has been applied, so no callback from the
  // construction reaches it through this field. The field joins the window because the tests go on
  // to give it the focus.
  std::shared_ptr<qmxUITextField> field(const std::string& property) {
    auto f = qmxUITextField::initWithProperty(property);
    f->setQmxdelegate(recorder);
    window->addSubview(f);
    return f;
  }
};

TEST_F(qmxUITextFieldTest, ChoosesTheKeyboardByItsKeys) {
  struct Case {
    const char* why;
    bool pad;
    const char* property;
    // The words of type add up as bits: isnumber alone gives 1, as the tablet row shows, and the
    // row with three words gives 5. The rows with issys or with a keyboardtype other than number
    // give 8.
    int32_t bits;
    bool stock;
    // Checked for stock rows too, where the input view covers it: this is the keyboard that
    // appears once the input view is taken away.
    KeyboardType platformType;
  };
  const Case cases[] = {
      {"no keyboard type: the stock keyboard", false, "text=1", 0, true, KeyboardType::ASCIICapable},
      {"number in any case", false, "keyboardtype=NuMbEr", 0, true, KeyboardType::ASCIICapable},
      {"numberonly: the number pad", false, "keyboardtype=numberonly", 8, false, KeyboardType::NumberPad},
      {"chinese", false, "keyboardtype=Chinese", 8, false, KeyboardType::Default},
      {"email", false, "keyboardtype=email", 8, false, KeyboardType::EmailAddress},
      {"another word", false, "keyboardtype=other", 8, false, KeyboardType::NumbersAndPunctuation},
      {"type words, any case", false, "type=ISNUMBER&nodot&bogus", 5, true, KeyboardType::ASCIICapable},
      {"issys in type beats number", false, "keyboardtype=number|type=issys", 8, false,
       KeyboardType::NumbersAndPunctuation},
      {"a tablet never uses it", true, "type=isnumber", 1, false, KeyboardType::NumbersAndPunctuation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The device decides between the keyboards, so it must be set before the field is made. The
    // same type=isnumber that gets the stock keyboard on a phone gets none on a tablet.
    platform::Environment::Scope env(formstest::device(c.pad));
    auto f = field(c.property);
    EXPECT_EQ(f->qmxKeyboardType(), c.bits);
    EXPECT_EQ(f->keyboardType(), c.platformType);
    EXPECT_EQ(f->inputView() != nullptr, c.stock);
    if (c.stock) {
      // All the fields share one keyboard object, so identity is compared and not just the type.
      EXPECT_EQ(f->inputView(), qmxKeyboardView::shareKeyboardView());
    }
  }
}

TEST_F(qmxUITextFieldTest, AppliesItsKeysAndResetsTheDefaultsOnEveryCall) {
  auto f = field("tag=1201|rect=,,200,|placeholder=代码|text=600001|maxlen=6|maxaction=1|checkdata=1|password=1|"
                 "enabled=0|borderwidth=2|bordercolor=1,2,3|backgroundcolor=clearcolor|cornerradius=4|type=isnumber|");
  EXPECT_EQ(f->qmxtagcode(), std::optional<std::string>("1201"));
  // Only the width is given in rect=,,200, and the empty parts take the defaults: x 10, y 7 and
  // height 30.
  EXPECT_EQ(f->frame(), Rect(10, 7, 200, 30));
  EXPECT_EQ(f->placeholder(), "代码");
  EXPECT_EQ(f->text(), "600001");
  EXPECT_EQ(f->textAlignment(), platform::TextAlignment::Center) << "a text is centred";
  EXPECT_EQ(f->maxlen(), 6);
  EXPECT_TRUE(f->qmxsendaction());
  EXPECT_TRUE(f->qmxcheckdate());
  EXPECT_TRUE(f->isSecureTextEntry());
  EXPECT_FALSE(f->isEnabled());
  EXPECT_EQ(f->layer().borderWidth(), 2);
  EXPECT_EQ(*f->backgroundColor(), platform::Color::clear());
  EXPECT_EQ(f->layer().cornerRadius(), 4);
  EXPECT_TRUE(f->adjustsFontSizeToFitWidth());

  // A second string that names almost nothing separates the two groups: what survives a reload and
  // what each call puts back to its default.
  f->setProperty("maxaction=1");
  // Kept: tag code, maxlen, placeholder, enabled and secure states.
  EXPECT_EQ(f->qmxtagcode(), std::optional<std::string>("1201"));
  EXPECT_EQ(f->maxlen(), 6);
  EXPECT_EQ(f->placeholder(), "代码");
  EXPECT_FALSE(f->isEnabled());
  EXPECT_TRUE(f->isSecureTextEntry());
  // Reset.
  EXPECT_EQ(f->text(), "");
  EXPECT_FALSE(f->qmxcheckdate());
  EXPECT_EQ(f->qmxKeyboardType(), 0);
  // Each call puts the number of decimal places back to 2, so a caller who wants another number
  // has to set it after setProperty.
  EXPECT_EQ(f->qmxdotvalue(), 2);
  EXPECT_EQ(f->layer().borderWidth(), 0.5);
  EXPECT_EQ(f->layer().cornerRadius(), 1.2);
  EXPECT_EQ(f->frame(), Rect(10, 7, 290, 30));
  // The string has no maxlen, but the 6 from the first call still stands, and maxaction needs a
  // limit to report on.
  EXPECT_TRUE(f->qmxsendaction()) << "maxaction counts with the kept maxlen";

  auto fresh = field("maxaction=1");
  EXPECT_FALSE(fresh->qmxsendaction()) << "no maxlen, no report";
  // A frame given at creation gives way to the default rectangle.
  EXPECT_EQ(platform::View::create<qmxUITextField>(Rect(1, 2, 3, 4))->frame(), Rect(10, 7, 290, 30));
}

TEST_F(qmxUITextFieldTest, FocusPostsAndReportsInOrder) {
  auto f = field("text=12");
  ASSERT_TRUE(f->becomeFirstResponder());
  // With no textalignment key the text is centred until the field first gets the focus. The field
  // with the explicit right below is left alone.
  EXPECT_EQ(f->textAlignment(), platform::TextAlignment::Left) << "no explicit alignment: left while editing";
  EXPECT_TRUE(f->resignFirstResponder());
  // show and hide come from the keyboard notifications, begin and focus from the delegate. The
  // focus callback with the final text comes before the hide.
  EXPECT_EQ(recorder->log, (Log{"show", "begin:12", "focus:12", "hide"}));
  EXPECT_EQ(f->textAlignment(), platform::TextAlignment::Left) << "and it stays left";

  // Asked again without the focus: the notification, no callback.
  recorder->log.clear();
  EXPECT_TRUE(f->resignFirstResponder());
  EXPECT_EQ(recorder->log, (Log{"hide"}));

  auto aligned = field("text=12|textalignment=right");
  ASSERT_TRUE(aligned->becomeFirstResponder());
  EXPECT_EQ(aligned->textAlignment(), platform::TextAlignment::Right);
}

TEST_F(qmxUITextFieldTest, OneTypedCharacterIsOneChangeEvenAfterReconfiguring) {
  // The string is applied three times in all. If each call connected the change handling once
  // more, the single b below would be logged several times.
  auto f = field("keyboardtype=chinese");
  f->setProperty("keyboardtype=chinese");
  f->setProperty("keyboardtype=chinese|text=a");
  ASSERT_TRUE(f->becomeFirstResponder());
  // Taking the focus has already logged its own entries, which would spoil the exact comparison.
  recorder->log.clear();
  Keyboard::shared().typeText("b");
  EXPECT_EQ(recorder->log, (Log{"change:ab"}));
}

TEST_F(qmxUITextFieldTest, TheLengthLimitEndsEditingAndCutsAtWholeCharacters) {
  struct Case {
    const char* why;
    int maxlen;
    const char* typed;  // typed character by character
    const char* pasted;
    const char* want;
  };
  // The emoji counts as two towards the limit, as in UTF-16. After two Chinese characters a limit
  // of 3 would fall inside it, so it is dropped whole and two characters remain; a limit of 4 has
  // room for it and cuts only the x.
  const Case cases[] = {
      {"typing the last character", 6, "1234567", nullptr, "123456"},
      {"pasting past the limit", 6, nullptr, "12345678", "123456"},
      {"Chinese text", 3, nullptr, "中文字符", "中文字"},
      {"an emoji that would be split", 3, nullptr, "中文\xF0\x9F\x98\x80x", "中文"},
      {"an emoji that fits", 4, nullptr, "中文\xF0\x9F\x98\x80x", "中文\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The chinese keyboard type leaves the field on the platform keyboard, which the typing and
    // pasting below go through. maxaction=1 adds the maxlen report at the end of the log.
    auto f = field("keyboardtype=chinese|maxaction=1|maxlen=" + std::to_string(c.maxlen));
    ASSERT_TRUE(f->becomeFirstResponder());
    recorder->log.clear();
    if (c.typed) Keyboard::shared().typeText(c.typed);
    if (c.pasted) Keyboard::shared().pasteText(c.pasted);
    EXPECT_EQ(f->text(), c.want);
    // The limit counts characters while the text is stored as bytes, so a cut in the wrong place
    // would leave a broken sequence.
    EXPECT_TRUE(platform::isValidUtf8(f->text()));
    EXPECT_FALSE(f->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    // Stops the test before end() - 4 could reach in front of the log's beginning.
    ASSERT_GE(recorder->log.size(), 4u);
    const std::vector<std::string> tail(recorder->log.end() - 4, recorder->log.end());
    // The focus goes first and the change and limit reports follow. The focus entry already
    // carries the shortened text, so the cut comes before the field gives up the focus.
    EXPECT_EQ(tail, (Log{"focus:" + std::string(c.want), "hide", "change:" + std::string(c.want),
                         "maxlen:" + std::string(c.want)}));
  }
}

TEST_F(qmxUITextFieldTest, TheDecimalRuleHoldsForEveryKeyboard) {
  struct Case {
    const char* why;
    bool pad;
    // issys keeps a numeric field on the platform keyboard on a phone, so that the rule is tested
    // without the stock keyboard's own handling of keys.
    const char* property;
    const char* typed;
    const char* pasted;
    const char* want;
    bool editing;  // still editing afterwards
  };
  const Case cases[] = {
      {"platform keyboard on a phone", false, "type=isnumber&issys", "12.345", nullptr, "12.34", true},
      {"pasted on a phone", false, "type=isnumber&issys", nullptr, "3.14159", "3.14", true},
      {"no places", false, "type=isnumber&issys", "12.5", nullptr, "12.", true},
      {"a tablet ends editing", true, "type=isnumber", "12.345", nullptr, "12.34", false},
      {"not numeric: no rule", false, "keyboardtype=chinese", "1.2345", nullptr, "1.2345", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment::Scope env(formstest::device(c.pad));
    auto f = field(c.property);
    // Only this row needs another number of places, set after the field is made because the
    // property string resets it to 2. The point itself is still accepted, which is why 12.5 ends
    // as 12. with nothing after it.
    if (std::string(c.why) == "no places") f->setQmxdotvalue(0);
    ASSERT_TRUE(f->becomeFirstResponder());
    if (c.typed) Keyboard::shared().typeText(c.typed);
    if (c.pasted) Keyboard::shared().pasteText(c.pasted);
    EXPECT_EQ(f->text(), c.want);
    EXPECT_EQ(f->isFirstResponder(), c.editing);
    // Gives up the focus before the next row, since the field stays in the window and would
    // otherwise still be editing.
    f->resignFirstResponder();
  }
}

TEST_F(qmxUITextFieldTest, CheckValidCountsThePlacesAfterTheFirstPoint) {
  auto f = field("type=isnumber");
  struct Case {
    const char* text;
    int64_t places;
    bool valid;
  };
  // The count runs from the first point to the next one or to the end. 12.345 has three places and
  // fails at 2, 1.23.4 has two, and 1..345 has none because the second point follows at once.
  // Without a point, as in 1234, there is nothing to count.
  for (const Case& c : {Case{"12.", 2, true}, Case{"12.34", 2, true}, Case{"1234", 2, true}, Case{"12.345", 2, false},
                        Case{"12.5", 0, false}, Case{"1..345", 2, true}, Case{"1.23.4", 2, true}}) {
    SCOPED_TRACE(c.text);
    f->setQmxdotvalue(c.places);
    EXPECT_EQ(f->CheckValid(c.text), c.valid);
  }
  // Without a numeric type the rule is off, so five places pass.
  auto plain = field("");
  EXPECT_TRUE(plain->CheckValid("1.23456"));
}

TEST_F(qmxUITextFieldTest, TheDataCheckWantsTextOnlyFromVisibleRequiredFields) {
  auto f = field("checkdata=1");
  EXPECT_FALSE(f->onCheckdata());
  // Hiding the field lets the same empty text pass; only a visible field has to be filled in.
  f->setHidden(true);
  EXPECT_TRUE(f->onCheckdata());
  f->setHidden(false);
  f->setqmxUIBaseViewValue(std::string("x"));
  EXPECT_TRUE(f->onCheckdata());
  EXPECT_EQ(f->getqmxUIBaseViewValue(), std::optional<std::string>("x"));
  EXPECT_TRUE(recorder->log.empty()) << "setting the value reports nothing";
  // Empty as well, but without checkdata nothing is required of it.
  EXPECT_TRUE(field("")->onCheckdata());
}

TEST_F(qmxUITextFieldTest, TypesThroughTheStockKeyboard) {
  auto f = field("type=isnumber|maxlen=12");
  ASSERT_TRUE(f->becomeFirstResponder());
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  EXPECT_EQ(Keyboard::shared().shownInputView(), keyboard);
  // The shared keyboard is tied to the field that has the focus, and takes over its type bits and
  // its number of places.
  EXPECT_EQ(keyboard->textView(), f);
  EXPECT_EQ(keyboard->keyboardViewType(), 1);
  EXPECT_EQ(keyboard->qmxdotvalue(), 2);
  EXPECT_EQ(keyboard->frame().width(), 320);
  recorder->log.clear();
  // The first 901 on an empty field gives 0. and the second changes nothing. Then 1 and 2 fill the
  // two places, so 3 and 4 are refused. Refused keys leave no change entry, hence three entries
  // for six presses.
  for (int64_t tag : {901, 901, 1, 2, 3, 4}) pressStockKey(tag);
  EXPECT_EQ(f->text(), "0.12") << "0. for the first point, the second refused, two places";
  EXPECT_EQ(recorder->log, (Log{"change:0.", "change:0.1", "change:0.12"}));
  // 904 takes off the last character, 909 empties the field and 902 ends the editing.
  pressStockKey(904);
  EXPECT_EQ(f->text(), "0.1");
  pressStockKey(909);
  EXPECT_EQ(f->text(), "");
  pressStockKey(902);
  EXPECT_FALSE(f->isFirstResponder());
  EXPECT_EQ(keyboard->textView(), nullptr) << "the keyboard lets the field go";
  // Six presses in the loop and three after it make nine, so refused keys click too. The check is
  // a lower bound.
  EXPECT_GE(Keyboard::shared().inputClickCount(), 9u);
}

TEST_F(qmxUITextFieldTest, The123ButtonBringsTheStockKeyboardBack) {
  auto f = field("keyboardtype=number");
  ASSERT_TRUE(f->becomeFirstResponder());
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  EXPECT_EQ(keyboard->customButton(), nullptr) << "no platform keyboard on show";
  // 908 takes the stock keyboard off the field. With no input view left, the platform keyboard
  // comes up and the overlay button is laid on one of its keys.
  pressStockKey(908);
  EXPECT_EQ(f->inputView(), nullptr);
  ASSERT_NE(Keyboard::shared().keyView("More-Key"), nullptr) << "the platform keyboard shows";
  auto overlay = keyboard->customButton();
  ASSERT_NE(overlay, nullptr);
  const auto moreKey = Keyboard::shared().keyView("More-Key");
  // The key's bounds are converted to window coordinates, because the overlay sits in the
  // keyboard's window and not inside the key.
  EXPECT_EQ(overlay->frame(), moreKey->convertRectTo(moreKey->bounds(), nullptr));
  EXPECT_EQ(overlay->window(), Keyboard::shared().window());
  Keyboard::shared().typeText("ab");
  EXPECT_EQ(f->text(), "ab");

  // The "More-Key" tap lands on the overlay.
  EXPECT_TRUE(Keyboard::shared().tapKey("More-Key"));
  // The tap undoes the whole switch: the input view is back and on show, and the overlay is gone
  // from both the keyboard object and its parent view.
  EXPECT_EQ(f->inputView(), keyboard);
  EXPECT_EQ(Keyboard::shared().shownInputView(), keyboard);
  EXPECT_EQ(keyboard->customButton(), nullptr);
  EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(qmxUITextFieldTest, TheOverlayComesWithFocusOnThePlatformKeyboardUnlessIssys) {
  // Without a stock layout the numeric field keeps the platform keyboard.
  std::filesystem::remove(app.mainBundle() + "/qmxStockKeyboardView.plist");
  // The shared keyboard may have been built by an earlier use, so it is dropped once the layout
  // file is gone; the next request then has to look for the file again.
  qmxKeyboardView::resetShareKeyboardView();
  auto f = field("type=isnumber");
  EXPECT_EQ(f->inputView(), nullptr);
  EXPECT_EQ(f->keyboardType(), KeyboardType::ASCIICapable);
  // The layout arrives: the next focus lays the button over the platform keyboard.
  std::filesystem::copy_file(std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmxStockKeyboardView.plist",
                             app.mainBundle() + "/qmxStockKeyboardView.plist");
  // The field was made while there was no layout, so it still has no input view and the platform
  // keyboard shows, now with the button over it.
  ASSERT_TRUE(f->becomeFirstResponder());
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  ASSERT_NE(keyboard, nullptr);
  EXPECT_NE(keyboard->customButton(), nullptr);
  f->resignFirstResponder();
  EXPECT_EQ(keyboard->customButton(), nullptr) << "resigning takes it away";

  auto sys = field("keyboardtype=email");
  ASSERT_TRUE(sys->becomeFirstResponder());
  EXPECT_EQ(keyboard->customButton(), nullptr);
  // The type is handed over at focus even though this field does not use the stock keyboard as its
  // input view.
  EXPECT_EQ(keyboard->keyboardViewType(), 8);
}

TEST_F(qmxUITextFieldTest, SecureTextNeverReachesTheLogOrTheConsole) {
  const int savedLevel = g_qmxLogLevel.load();
  // Turns on the log levels in the low eight bits, so that a message is not missing merely because
  // its level is off. The old level is put back after the typing.
  g_qmxLogLevel = 0xFF;
  // The text typed below has exactly eight characters, so it goes through the change handling and
  // fills the field to its limit.
  auto f = field("password=1|keyboardtype=chinese|maxlen=8|maxaction=1");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(f->becomeFirstResponder());
  Keyboard::shared().typeText("s3cr3tpw");
  const std::string console = testing::internal::GetCapturedStderr();
  g_qmxLogLevel = savedLevel;
  EXPECT_EQ(f->text(), "s3cr3tpw");
  // Looks for the beginning of the text only, so that a message written halfway through the typing
  // is found as well.
  EXPECT_EQ(console.find("s3cr3t"), std::string::npos);
  const auto logFile = platform::FileUtil::readTextFile(platform::FileUtil::join(app.home(), "qmxLog/qmxLog.file"), 1u << 22);
  // The log file need not exist; then there is nothing to search.
  if (logFile) {
    EXPECT_EQ(logFile->find("s3cr3t"), std::string::npos);
  }
}

TEST_F(qmxUITextFieldTest, ThePlaceholderDrawsInItsColourOrGrey) {
  auto f = field("placeholder=请输入|placeholdertextcolor=255,0,0|rect=0,0,200,30");
  EXPECT_EQ(f->clPlaceHolder(), platform::Color(1, 0, 0));
  // Lets work queued on the main loop run before the drawing is recorded.
  platform::RunLoop::main().runPending();
  platform::RecordingContext context;
  f->drawRect(context, f->bounds());
  auto texts = context.operationsOf(platform::RecordingContext::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "请输入");
  EXPECT_EQ(texts[0].style.color, platform::Color(1, 0, 0));
  // The default corner radius of 1.2 plus a margin of 3 puts the text at x 4.2.
  EXPECT_EQ(texts[0].rect.minX(), 1.2 + 3) << "the text rectangle starts after the corner radius";

  auto grey = field("placeholder=请输入|rect=0,0,200,30");
  context.clear();
  grey->drawRect(context, grey->bounds());
  texts = context.operationsOf(platform::RecordingContext::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].style.color, platform::Color::gray());
}

TEST_F(qmxUITextFieldTest, TheFocusedSubclassRecoloursAndReportsTheRealResult) {
  auto f = QMXUITextField::initWithProperty("text=1");
  window->addSubview(f);
  EXPECT_TRUE(f->becomeFirstResponder());
  // This type keeps the text centred during editing, where the field in the focus test goes to the
  // left.
  EXPECT_EQ(f->textAlignment(), platform::TextAlignment::Center);
  EXPECT_EQ(f->layer().borderColor(), platform::Color::gray());
  // The left edge moves in by 5 and the width shrinks by the same 5, so the right edge stays at
  // 100.
  EXPECT_EQ(f->textRectForBounds(Rect(0, 0, 100, 30)), Rect(5, 0, 95, 30));
  f->resignFirstResponder();
  f->setEnabled(false);
  EXPECT_FALSE(f->becomeFirstResponder()) << "a field that cannot take the focus says so";
}

TEST_F(qmxUITextFieldTest, ClosingTheKeyboardOfATreeAsksEveryFieldInIt) {
  auto form = platform::View::create(Rect(0, 0, 320, 400));
  window->addSubview(form);
  // Both fields are made without the helper and get no delegate, so only the keyboard
  // notifications can reach the log.
  auto first = qmxUITextField::initWithProperty("keyboardtype=chinese");
  auto inner = platform::View::create(Rect(0, 50, 320, 100));
  auto second = qmxUITextField::initWithProperty("keyboardtype=chinese");
  form->addSubview(first);
  form->addSubview(inner);
  // One field lies directly in the form and the other a level deeper, so the search has to go down
  // the whole tree.
  inner->addSubview(second);
  ASSERT_TRUE(second->becomeFirstResponder());
  recorder->log.clear();
  // The result is false although the keyboard does close, so it cannot be read as a sign of
  // success.
  EXPECT_FALSE(QMXUIBaseView::OnCloseKeybord(form.get()));
  EXPECT_FALSE(second->isFirstResponder());
  EXPECT_FALSE(Keyboard::shared().isVisible());
  EXPECT_EQ(recorder->log, (Log{"hide", "hide"})) << "each field is asked, with or without the focus";
}

}  // namespace
