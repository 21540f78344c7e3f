/*
 * Drives a text view through focus, typing, pasting and deletion, then checks the text, the
 * selection and what its delegate and notification observers hear. Touches enter through the
 * window and keys through the shared keyboard, so the path from focus to text change is covered as
 * a whole. The fixture gives each test a fresh window and view under fixed text metrics, and
 * clears the shared state afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

class Refuser : public TextViewDelegate {
 public:
  std::vector<std::string> calls;
  bool allowBegin = true;
  bool textViewShouldBeginEditing(TextView&) override { return allowBegin; }
  void textViewDidBeginEditing(TextView&) override { calls.push_back("begin"); }
  void textViewDidEndEditing(TextView&) override { calls.push_back("end"); }
  // The request is logged before the verdict, so a refused "!" still leaves an entry. An "h" typed
  // into an empty text is logged as "0,0 h".
  bool textView_shouldChangeTextInRange(TextView&, TextRange range, std::string_view s) override {
    calls.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " " + std::string(s));
    return s != "!";
  }
  void textViewDidChange(TextView& v) override { calls.push_back("changed " + v.text()); }
};

class TextViewEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>();
    window->makeKeyAndVisible();
    view = View::create<TextView>(Rect(10, 100, 110, 40));
    view->setFont(Font::systemFont(10));
    window->addSubview(view);
    view->setDelegate(delegate);
  }
  // The first responder, the keyboard and the application's windows are shared by the whole
  // process, so anything left there would reach the next test.
  void TearDown() override {
    if (auto first = Responder::firstResponder()) first->resignFirstResponder();
    Keyboard::shared().reset();
    Application::shared()->removeAllWindows();
  }

  // Declared before the window and the view, so the environment and the metrics are destroyed
  // after them.
  Environment::Scope phone{Environment{}};
  TextMeasurer::Scope fixed{std::make_shared<FixedTextMeasurer>()};
  std::shared_ptr<Window> window;
  std::shared_ptr<TextView> view;
  std::shared_ptr<Refuser> delegate = std::make_shared<Refuser>();
};

TEST_F(TextViewEditingTest, ATouchFocusesAnEditableViewAndTheKeysTypeIntoIt) {
  int posted = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      std::string(kTextViewTextDidChangeNotification), view.get(), [&](const Notification&) { ++posted; });
  window->tap(Point{20, 110});
  ASSERT_TRUE(view->isFirstResponder());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  EXPECT_TRUE(Keyboard::shared().tapKey("h"));
  Keyboard::shared().typeText("i!");
  EXPECT_TRUE(Keyboard::shared().tapKey("Return"));
  Keyboard::shared().pasteText("ok");
  EXPECT_EQ(view->text(), "hi\nok");
  // One post each for "h", "i", Return and the whole pasted "ok"; the refused "!" posts nothing.
  EXPECT_EQ(posted, 4);
  view->deleteBackward();
  EXPECT_EQ(view->text(), "hi\no");
  view->resignFirstResponder();
  EXPECT_EQ(delegate->calls.front(), "begin");
  EXPECT_EQ(delegate->calls.back(), "end");
  EXPECT_EQ(delegate->calls[1], "0,0 h");
  NotificationCenter::defaultCenter().removeObserver(token);

  // Read-only or refused by the delegate: no focus.
  view->setEditable(false);
  window->tap(Point{20, 110});
  EXPECT_FALSE(view->isFirstResponder());
  view->setEditable(true);
  delegate->allowBegin = false;
  EXPECT_FALSE(view->becomeFirstResponder());
}

TEST_F(TextViewEditingTest, TypingKeepsTheRunsAroundItAndScrollsToTheEnd) {
  AttributedString text("abcd");
  // Only "b" is red. The replacement for "c" starts right after it, so "XY" turns red while "d"
  // keeps the view's colour, and the caret ends at 2 + 2 = 4.
  text.addAttributes(TextAttributes{std::nullopt, Color::red(), std::nullopt}, TextRange{1, 1});
  view->setAttributedText(text);
  ASSERT_TRUE(view->becomeFirstResponder());
  view->setSelectedRange(TextRange{2, 1});  // "c"
  view->insertText("XY");
  EXPECT_EQ(view->text(), "abXYd");
  const AttributedString after = view->attributedText();
  EXPECT_EQ(after.attributesAt(1).foregroundColor, Color::red());
  EXPECT_EQ(after.attributesAt(3).foregroundColor, Color::red()) << "typed text takes the attributes before it";
  EXPECT_EQ(after.attributesAt(4).foregroundColor, view->textColor());
  EXPECT_EQ(after.attributesAt(0).foregroundColor, view->textColor());
  EXPECT_EQ(view->selectedRange(), (TextRange{4, 0}));

  // A text taller than the view keeps its end in sight.
  view->setSelectedRange(TextRange{5, 0});
  // The 65 characters fit 20 to a line, so they need at least four lines, 48 high, which is
  // already more than the view's 40.
  Keyboard::shared().typeText(std::string(60, 'x'));
  EXPECT_GT(view->contentSize().height, 40);
  EXPECT_EQ(view->contentOffset().y, view->contentSize().height - 40);
}

TEST_F(TextViewEditingTest, DeletingAndSelectingKeepWholeCharacters) {
  // Ranges count UTF-16 units: "a" is at 0, the four-byte character takes 1 and 2, and the last
  // one is at 3. Offset 4 is therefore the end of the text, and one backspace there must remove a
  // whole character.
  view->setText("a\xF0\x9F\x98\x80\xE4\xB8\xAD");
  ASSERT_TRUE(view->becomeFirstResponder());
  view->setSelectedRange(TextRange{2, 0});  // inside the pair: back to its start
  EXPECT_EQ(view->selectedRange(), (TextRange{1, 0}));
  view->setSelectedRange(TextRange{4, 0});
  view->deleteBackward();
  EXPECT_EQ(view->text(), "a\xF0\x9F\x98\x80");
  view->deleteBackward();
  EXPECT_EQ(view->text(), "a");
}

}  // namespace
}  // namespace platform
