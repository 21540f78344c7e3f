#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardKeyView.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// A delegate that records what it is asked and refuses what it is told to.
class RecordingDelegate : public TextFieldDelegate {
 public:
  std::vector<std::string> calls;
  std::string refuse;  // replacement text to refuse
  bool allowClear = true;
  bool allowEnd = true;

  void textFieldDidBeginEditing(TextField&) override { calls.push_back("begin"); }
  void textFieldDidEndEditing(TextField&) override { calls.push_back("end"); }
  bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
  bool textField_shouldChangeCharactersInRange(TextField&, TextRange range, std::string_view s) override {
    calls.push_back("change " + std::to_string(range.location) + "," + std::to_string(range.length) + " " +
                    std::string(s));
    return refuse.empty() || s != refuse;
  }
  bool textFieldShouldClear(TextField&) override {
    calls.push_back("clear");
    return allowClear;
  }
  bool textFieldShouldReturn(TextField&) override {
    calls.push_back("return");
    return true;
  }
};

class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>();
    window->makeKeyAndVisible();
    field = View::create<TextField>(Rect(10, 100, 300, 30));
    window->addSubview(field);
    changes = NotificationCenter::defaultCenter().addObserver(
        std::string(kTextFieldTextDidChangeNotification), nullptr,
        [this](const Notification& n) { changed.push_back(n.senderAs<TextField>()->text()); });
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(changes);
    if (auto first = Responder::firstResponder()) first->resignFirstResponder();
    Keyboard::shared().reset();
    Application::shared()->removeAllWindows();
  }

  Environment::Scope phone{Environment{}};
  std::shared_ptr<Window> window;
  std::shared_ptr<TextField> field;
  NotificationCenter::Token changes = 0;
  std::vector<std::string> changed;  // the text at each change notification
};

TEST_F(TextFieldTest, TypingAsksTheDelegateThenAnnouncesTheChange) {
  auto delegate = std::make_shared<RecordingDelegate>();
  delegate->refuse = "x";
  field->setDelegate(delegate);
  int editingChanged = 0;
  field->addAction([&](Control&) { ++editingChanged; }, ControlEvent::EditingChanged);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(Keyboard::shared().typeText("axb"));
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(changed, (std::vector<std::string>{"a", "ab"}));
  EXPECT_EQ(editingChanged, 2);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "change 0,0 a", "change 1,0 x", "change 1,0 b"}));

  // Setting the text is no typing: nobody is asked or told.
  delegate->calls.clear();
  field->setText("set");
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(changed.size(), 2u);
}

TEST_F(TextFieldTest, DeletingRemovesWholeCharacters) {
  struct Case {
    const char* why;
    const char* text;
    std::vector<std::string> after;  // after each deleteBackward
  };
  const Case cases[] = {
      {"ASCII", "ab", {"a", ""}},
      {"a surrogate pair goes at once", "a\xF0\x9F\x98\x80", {"a", ""}},
      {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", {"\xE4\xB8\xAD", ""}},
      {"nothing left to delete", "", {""}},
  };
  ASSERT_TRUE(field->becomeFirstResponder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    field->setText(c.text);
    for (const std::string& want : c.after) {
      field->deleteBackward();
      EXPECT_EQ(field->text(), want);
    }
  }
}

TEST_F(TextFieldTest, InsertingReplacesTheSelectionAtWholeCharacters) {
  field->setText("a\xF0\x9F\x98\x80" "b");
  // A range that would end inside the pair is widened to the whole character.
  field->setSelectedRange(TextRange{1, 1});
  EXPECT_EQ(field->selectedRange(), (TextRange{1, 0}));
  field->setSelectedRange(TextRange{1, 2});
  field->insertText("c");
  EXPECT_EQ(field->text(), "acb");
  EXPECT_EQ(field->selectedRange(), (TextRange{2, 0}));
}

TEST_F(TextFieldTest, SecureFieldsShowDotsAndKeepTheTextOutOfTheirDescription) {
  field->setSecureTextEntry(true);
  field->setText("pa\xE4\xB8\xADss");
  EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022\u2022\u2022");
  EXPECT_EQ(field->description().find("pa"), std::string::npos);
  RecordingContext context;
  field->drawRect(context, field->bounds());
  for (const std::string& text : context.texts()) EXPECT_EQ(text.find("pa"), std::string::npos);
}

TEST_F(TextFieldTest, TheClearButtonEmptiesTheFieldWhenTheDelegateAgrees) {
  auto delegate = std::make_shared<RecordingDelegate>();
  field->setDelegate(delegate);
  field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  field->setText("abc");
  EXPECT_FALSE(field->isClearButtonShown()) << "only while editing";
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(field->isClearButtonShown());
  const Rect clear = field->convertRectTo(field->clearButtonRectForBounds(field->bounds()), nullptr);
  const Point middle{clear.midX(), clear.midY()};

  delegate->allowClear = false;
  window->tap(middle);
  EXPECT_EQ(field->text(), "abc");
  delegate->allowClear = true;
  window->tap(middle);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(changed, (std::vector<std::string>{""}));
  EXPECT_FALSE(field->isClearButtonShown());
}

TEST_F(TextFieldTest, ATouchFocusesTheFieldAndTheKeyboardComesAndGoesWithTheFocus) {
  std::vector<std::string> posts;
  std::vector<Rect> ends;
  std::vector<NotificationCenter::Token> tokens;
  for (auto name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification, kKeyboardWillHideNotification,
                    kKeyboardDidHideNotification}) {
    tokens.push_back(NotificationCenter::defaultCenter().addObserver(std::string(name), nullptr,
                                                                     [&](const Notification& n) {
                                                                       posts.push_back(n.name);
                                                                       const Value* end = n.userInfo.asDictionary()->find(
                                                                           kKeyboardFrameEndUserInfoKey);
                                                                       ends.push_back(*rectFromDictionary(*end));
                                                                     }));
  }
  window->tap(Point{50, 115});
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  EXPECT_EQ(Keyboard::shared().frame(), Rect(0, 568 - 216, 320, 216));
  // With one application window the keyboard's is the next one.
  const auto windows = Application::shared()->windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[1], Keyboard::shared().window());

  auto delegate = std::make_shared<RecordingDelegate>();
  field->setDelegate(delegate);
  delegate->allowEnd = false;
  EXPECT_FALSE(field->resignFirstResponder());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  delegate->allowEnd = true;
  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(Keyboard::shared().isVisible());
  EXPECT_TRUE(Keyboard::shared().window()->isHidden());
  EXPECT_TRUE(Keyboard::shared().keyViews().empty());
  EXPECT_EQ(posts, (std::vector<std::string>{std::string(kKeyboardWillShowNotification),
                                             std::string(kKeyboardDidShowNotification),
                                             std::string(kKeyboardWillHideNotification),
                                             std::string(kKeyboardDidHideNotification)}));
  EXPECT_EQ(ends[0], Rect(0, 352, 320, 216));
  EXPECT_EQ(ends[3], Rect(0, 568, 320, 216));
  for (auto t : tokens) NotificationCenter::defaultCenter().removeObserver(t);

  field->setEnabled(false);
  window->tap(Point{50, 115});
  EXPECT_FALSE(field->isFirstResponder()) << "a disabled field takes no focus";
}

TEST_F(TextFieldTest, TheKeyboardHeightFollowsTheDevice) {
  struct Case {
    const char* why;
    Idiom idiom;
    Size screen;
    double height;
  };
  const Case cases[] = {{"phone", Idiom::Phone, {320, 568}, 216}, {"tablet", Idiom::Pad, {768, 1024}, 264}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Environment env;
    env.idiom = c.idiom;
    env.screenSize = c.screen;
    Environment::Scope scope(env);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(Keyboard::shared().frame(), Rect(0, c.screen.height - c.height, c.screen.width, c.height));
    field->resignFirstResponder();
  }
}

TEST_F(TextFieldTest, AnInputViewShowsInPlaceOfTheKeysAndTheAccessoryAboveIt) {
  auto pad = View::create(Rect(0, 0, 100, 180));
  auto bar = View::create(Rect(0, 0, 10, 40));
  field->setInputView(pad);
  field->setInputAccessoryView(bar);
  ASSERT_TRUE(field->becomeFirstResponder());
  Keyboard& keyboard = Keyboard::shared();
  EXPECT_EQ(keyboard.shownInputView(), pad);
  EXPECT_TRUE(keyboard.keyViews().empty());
  EXPECT_EQ(keyboard.frame(), Rect(0, 568 - 220, 320, 220));
  EXPECT_EQ(pad->frame(), Rect(0, 40, 320, 180)) << "sized to the screen's width";
  EXPECT_EQ(bar->frame(), Rect(0, 0, 320, 40));

  // A new input view shows once the input asks for it.
  field->setInputView(nullptr);
  field->setInputAccessoryView(nullptr);
  EXPECT_EQ(keyboard.shownInputView(), pad);
  field->reloadInputViews();
  EXPECT_EQ(keyboard.shownInputView(), nullptr);
  EXPECT_EQ(pad->superview(), nullptr);
  EXPECT_NE(keyboard.keyView("More-Key"), nullptr);
}

TEST_F(TextFieldTest, KeysTypeSwitchPlanesAndReturn) {
  auto delegate = std::make_shared<RecordingDelegate>();
  field->setDelegate(delegate);
  int returns = 0;
  field->addAction([&](Control&) { ++returns; }, ControlEvent::EditingDidEndOnExit);
  ASSERT_TRUE(field->becomeFirstResponder());
  Keyboard& keyboard = Keyboard::shared();
  EXPECT_EQ(keyboard.keyView("1"), nullptr);
  EXPECT_TRUE(keyboard.tapKey("Shift"));
  EXPECT_TRUE(keyboard.tapKey("a"));
  EXPECT_TRUE(keyboard.tapKey("b"));
  EXPECT_TRUE(keyboard.tapKey("More-Key"));
  ASSERT_NE(keyboard.keyView("1"), nullptr);
  EXPECT_EQ(keyboard.keyView("More-Key")->title(), "ABC");
  EXPECT_TRUE(keyboard.tapKey("1"));
  EXPECT_TRUE(keyboard.tapKey("Space"));
  EXPECT_TRUE(keyboard.tapKey("Delete"));
  EXPECT_TRUE(keyboard.tapKey("Return"));
  EXPECT_FALSE(keyboard.tapKey("no such key"));
  EXPECT_EQ(field->text(), "Ab1");
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(delegate->calls.back(), "return");
}

TEST_F(TextFieldTest, PadsHaveNoModeKey) {
  struct Case {
    KeyboardType type;
    const char* extra;  // the key left of 0
  };
  for (const Case& c : {Case{KeyboardType::NumberPad, nullptr}, Case{KeyboardType::DecimalPad, "."},
                        Case{KeyboardType::PhonePad, "+"}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    field->setKeyboardType(c.type);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(Keyboard::shared().keyView("More-Key"), nullptr);
    EXPECT_NE(Keyboard::shared().keyView("0"), nullptr);
    EXPECT_EQ(Keyboard::shared().keyViews().size(), c.extra ? 12u : 11u);
    field->resignFirstResponder();
  }
}

TEST_F(TextFieldTest, FocusMovesBetweenFieldsAndTheKeyboardFollows) {
  auto other = View::create<TextField>(Rect(10, 200, 300, 30));
  window->addSubview(other);
  other->setKeyboardType(KeyboardType::NumberPad);
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(other->becomeFirstResponder());
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(Keyboard::shared().input(), other);
  EXPECT_NE(Keyboard::shared().keyView("0"), nullptr);
  Keyboard::shared().typeText("42");
  EXPECT_EQ(other->text(), "42");
  EXPECT_EQ(field->text(), "");
  // A focused field leaving the screen closes the keyboard.
  other->removeFromSuperview();
  EXPECT_FALSE(Keyboard::shared().isVisible());
  EXPECT_FALSE(Keyboard::shared().typeText("x"));
}

}  // namespace
}  // namespace platform
