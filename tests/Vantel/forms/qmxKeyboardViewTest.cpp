/*
 * Types on the shared keyboard and checks what reaches the focused input, how the keys look and
 * follow the screen, and when no keyboard can be built. The usual path starts with a field from
 * focused(), which takes the focus; a key then goes to onButtonPressed(), or a tap to the
 * keyboard's own window, and the field's text is compared. The keyboard instance is shared and
 * cached, so its places, type bits and text view persist between calls. Screen changes are scoped
 * overrides that end with the test.
 */
#include "Vantel/forms/qmxKeyboardView.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxUITextField.h"
#include "platform/core/FileUtil.h"
#include "platform/ui/KeyboardKeyView.h"
#include "tests/Vantel/forms/FormsFixture.h"

namespace {

using formstest::FormsFixture;
using platform::Keyboard;

class qmxKeyboardViewTest : public FormsFixture {
 protected:
  // The field joins the window before it asks for the focus. Gaining the focus is what ties it to
  // the shared keyboard: several tests press keys for it without calling setTextView().
  std::shared_ptr<qmxUITextField> focused(const std::string& property) {
    auto f = qmxUITextField::initWithProperty(property);
    f->setQmxdelegate(recorder);
    window->addSubview(f);
    EXPECT_TRUE(f->becomeFirstResponder());
    return f;
  }
  // A loose button that is not part of the keyboard; its tag and title are what the key handler
  // has to go by.
  static std::shared_ptr<platform::Button> key(int64_t tag, const std::string& title) {
    auto b = platform::Button::buttonWithType(platform::ButtonType::Custom);
    b->setTag(tag);
    b->setTitle(title, platform::ControlState::Normal);
    return b;
  }
};

TEST_F(qmxKeyboardViewTest, NumericKeysFollowTheDecimalAndLeadingZeroRules) {
  struct Case {
    const char* why;
    const char* text;
    int64_t places;
    int64_t tag;
    const char* title;
    const char* want;
  };
  // For example, "1.2" with 3 places has room for two more digits, so "600" adds "60" and gives
  // "1.260". "000" shrinks to "0" on an empty input but fills two places after "12.".
  const Case cases[] = {
      {"point into an empty input", "", 2, 901, ".", "0."},
      {"a second point is refused", "0.", 2, 901, ".", "0."},
      {"a digit replaces a lone zero", "0", 2, 5, "5", "5"},
      {"the 000 row on an empty input", "", 2, 0, "000", "0"},
      {"second place", "12.3", 2, 4, "4", "12.34"},
      {"third place refused", "12.34", 2, 5, "5", "12.34"},
      {"the 000 row after the point", "12.", 2, 0, "000", "12.00"},
      {"no places at all", "12.", 0, 7, "7", "12."},
      {"a prefix row is cut to the places", "1.2", 3, 600, "600", "1.260"},
      {"leading zeros go", "00", 2, 0, "0", "0"},
  };
  // type=isnumber brings the decimal rules in; the keyboardtype=number field of the next test
  // takes "600" and "." as they come.
  auto f = focused("type=isnumber");
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    f->setText(c.text);
    // Field and keyboard both hold a places limit, so both are set for each case; the shared
    // keyboard would otherwise carry over the value of the case before.
    f->setQmxdotvalue(c.places);
    keyboard->setQmxdotvalue(c.places);
    keyboard->onButtonPressed(key(c.tag, c.title));
    EXPECT_EQ(f->text(), c.want);
  }
}

TEST_F(qmxKeyboardViewTest, OtherInputsTypeEveryKeyAtTheCursor) {
  auto f = focused("keyboardtype=number");
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  f->setText("ab");
  // The cursor stands after "a" with nothing selected. "600" gives "a600b", and the point ends up
  // behind the digits only if the cursor moved past them.
  f->setSelectedRange(platform::TextRange{1, 0});
  // Asking must not type: the final text holds a single "600".
  EXPECT_TRUE(keyboard->CanInsert(*key(600, "600")));
  keyboard->onButtonPressed(key(600, "600"));
  keyboard->onButtonPressed(key(901, "."));
  EXPECT_EQ(f->text(), "a600.b");
  // Delete on an empty input, and the keys without action, change nothing.
  f->setText("");
  // The title "x" would show up in the text if one of these tags fell through to typing.
  for (int64_t tag : {904, 905, 906, 900, 950}) keyboard->onButtonPressed(key(tag, "x"));
  EXPECT_EQ(f->text(), "");
  EXPECT_TRUE(f->isFirstResponder());
}

TEST_F(qmxKeyboardViewTest, ThePrefixListTypesItsRows) {
  auto f = focused("type=isnumber");
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  auto table = keyboard->tableView();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->numberOfRowsInSection(0), 4);
  std::vector<std::string> rows;
  for (const auto& cell : table->visibleCells()) rows.push_back(cell->textLabel()->text());
  EXPECT_EQ(rows, (std::vector<std::string>{"600", "601", "000", "300"}));
  EXPECT_EQ(table->rectForRowAtIndexPath(platform::IndexPath::forRow(1)).height(), 39);
  EXPECT_EQ(table->separatorStyle(), platform::TableViewCellSeparatorStyle::None);

  // The row's rectangle is in the table's coordinates, while the tap goes to the window; a null
  // target converts to window coordinates.
  const platform::Rect row = table->convertRectTo(table->rectForRowAtIndexPath(platform::IndexPath::forRow(0)), nullptr);
  Keyboard::shared().window()->tap(platform::Point{row.midX(), row.midY()});
  EXPECT_EQ(f->text(), "600");
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt) << "the row does not stay selected";
}

TEST_F(qmxKeyboardViewTest, OnAWiderScreenThePrefixRowsTakeTheWidthOfTheirColumn) {
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  ASSERT_NE(keyboard, nullptr);
  auto table = keyboard->tableView();
  ASSERT_NE(table, nullptr);
  // Forces the rows to exist at the narrow width. Without this step they would first be made on
  // the wide screen, and the test would not show that existing rows are widened.
  table->layoutIfNeeded();
  ASSERT_FALSE(table->visibleCells().empty()) << "rows made at the phone's width";

  platform::Environment::Scope wide(formstest::device(true));
  auto f = focused("type=isnumber");
  // Setting the keyboard as input view and reloading fits it to the new screen; the width of 768
  // confirms that this happened before the rows are measured.
  f->setInputView(keyboard);
  f->reloadInputViews();
  ASSERT_EQ(keyboard->frame().width(), 768);
  table->layoutIfNeeded();
  const double width = table->bounds().width();
  // Guards the comparison below: a collapsed column would match equally collapsed rows.
  ASSERT_GT(width, 100);
  for (const auto& cell : table->visibleCells()) {
    SCOPED_TRACE(cell->textLabel()->text());
    EXPECT_EQ(cell->frame().width(), width);
    // The line is recognised by its height of 0.5. Exactly one per row also shows that widening
    // does not add a second.
    int lines = 0;
    for (const auto& sub : cell->subviews())
      if (sub->frame().height() == 0.5) {
        ++lines;
        EXPECT_EQ(sub->frame().width(), width) << "the row's line spans the column";
      }
    EXPECT_EQ(lines, 1);
  }
}

TEST_F(qmxKeyboardViewTest, StylesTheLayoutAndTheKeyStates) {
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->frame(), platform::Rect(0, 0, 320, 216));
  for (int64_t tag : {600, 601, 602, 603, 1000}) EXPECT_TRUE(keyboard->viewWithTag(tag)->isHidden()) << tag;
  auto digit = std::dynamic_pointer_cast<platform::Button>(keyboard->viewWithTag(5));
  ASSERT_NE(digit, nullptr);
  EXPECT_EQ(digit->font().pointSize(), 18);
  EXPECT_EQ(digit->layer().cornerRadius(), 6.5);
  EXPECT_EQ(digit->titleColorForState(platform::ControlState::Highlighted), platform::Color::black());
  auto clear = std::dynamic_pointer_cast<platform::Button>(keyboard->viewWithTag(909));
  EXPECT_EQ(clear->font().pointSize(), 14);

  struct Case {
    int64_t bits;
    bool abc, dot;
  };
  // Bit 2 turns off key 908 and bit 4 turns off key 901, so 6 turns off both. Going from 2 to 4
  // also shows that a key is enabled again once its bit is gone.
  for (const Case& c : {Case{0, true, true}, Case{2, false, true}, Case{4, true, false}, Case{6, false, false}}) {
    keyboard->setKeyboardViewType(c.bits);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::Control>(keyboard->viewWithTag(908))->isEnabled(), c.abc);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::Control>(keyboard->viewWithTag(901))->isEnabled(), c.dot);
  }

  // Shown on a wider screen, the keys follow the width.
  platform::Environment::Scope wide(formstest::device(true));
  auto f = focused("type=isnumber");
  f->setInputView(keyboard);
  f->reloadInputViews();
  EXPECT_EQ(keyboard->frame().width(), 768);
  // A right edge beyond 700 is out of reach for the 320-point layout, so the key must have moved
  // with the width.
  EXPECT_GT(keyboard->viewWithTag(909)->frame().maxX(), 700);
}

TEST_F(qmxKeyboardViewTest, Key907SwitchesEvenWhen908IsDisabled) {
  platform::Dictionary button{{"class", "button"}, {"frame", "0,0,50,40"}, {"tag", 907}, {"title", "ABC"}};
  // The frame has three numbers instead of four, so no view is made, and the keyboard has no key
  // 908 when setKeyboardViewType(2) runs below.
  platform::Dictionary unreadable{{"class", "button"}, {"frame", "0,0,50"}, {"tag", 908}};
  auto keyboard = qmxKeyboardView::keyboardWithLayout(
      platform::Dictionary{{"views", platform::Array{button, unreadable}}});
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->subviews().size(), 1u) << "an entry without a frame is skipped";
  EXPECT_EQ(qmxKeyboardView::keyboardWithLayout(platform::Dictionary{}), nullptr);

  auto f = focused("keyboardtype=number|type=noabc");
  keyboard->setTextView(f);
  keyboard->setKeyboardViewType(2);
  keyboard->onButtonPressed(std::dynamic_pointer_cast<platform::Button>(keyboard->viewWithTag(907)));
  // The field gives up its custom input view, so the platform keyboard comes up; finding its
  // "More-Key" confirms that.
  EXPECT_EQ(f->inputView(), nullptr);
  EXPECT_NE(Keyboard::shared().keyView("More-Key"), nullptr);
}

TEST_F(qmxKeyboardViewTest, AMissingLayoutGivesNoKeyboardUntilItArrives) {
  std::filesystem::remove(app.mainBundle() + "/qmxStockKeyboardView.plist");
  // The cached instance has to go as well, or shareKeyboardView() could return a keyboard built
  // earlier without reading the layout again.
  qmxKeyboardView::resetShareKeyboardView();
  EXPECT_EQ(qmxKeyboardView::shareKeyboardView(), nullptr);
  platform::FileUtil::writeAtomically(app.mainBundle() + "/qmxStockKeyboardView.plist", "not a list", 0644);
  // A failed load is not cached: the call made after the file is restored builds the keyboard, and
  // from then on the same object comes back.
  EXPECT_EQ(qmxKeyboardView::shareKeyboardView(), nullptr);
  // copy_file() without options fails when the target exists, so the unreadable file is removed
  // first.
  std::filesystem::remove(app.mainBundle() + "/qmxStockKeyboardView.plist");
  std::filesystem::copy_file(std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmxStockKeyboardView.plist",
                             app.mainBundle() + "/qmxStockKeyboardView.plist");
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(qmxKeyboardView::shareKeyboardView(), keyboard);
}

TEST_F(qmxKeyboardViewTest, LandscapeMakesAWideLowKeyboard) {
  platform::Environment env = formstest::device(false);
  env.deviceOrientation = platform::DeviceOrientation::LandscapeLeft;
  // The orientation must be in force before the keyboard is asked for; 480 by 162 then replaces
  // the 320 by 216 of an upright phone.
  platform::Environment::Scope landscape(env);
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  EXPECT_EQ(keyboard->frame(), platform::Rect(0, 0, 480, 162));
}

TEST_F(qmxKeyboardViewTest, AnInputOfAnotherKindIsRefusedAndLogged) {
  // The log level is global. It is restored before the first ASSERT, which could leave the test
  // early and keep the changed level for other tests.
  const int savedLevel = g_qmxLogLevel.load();
  g_qmxLogLevel = 1;
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  auto other = platform::View::create(platform::Rect(0, 0, 10, 10));
  keyboard->setTextView(other);
  EXPECT_FALSE(keyboard->CanInsert(*key(1, "1")));
  keyboard->onButtonPressed(key(1, "1"));
  g_qmxLogLevel = savedLevel;
  // The shared keyboard may outlive this view, so the view is detached before the test ends.
  keyboard->setTextView(nullptr);
  const auto log = platform::FileUtil::readTextFile(platform::FileUtil::join(app.home(), "qmxLog/qmxLog.file"), 1u << 20);
  ASSERT_TRUE(log.has_value());
  EXPECT_NE(log->find("Function=-[qmxKeyboardView CanInsert:]\r\nLine=381\r\ntextView类型:View不支持"), std::string::npos);
  EXPECT_NE(log->find("Function=-[qmxKeyboardView onButtonPressed:]\r\nLine=147\r\ntextView类型:View不支持"),
            std::string::npos);
  EXPECT_NE(log->find("File=qmxKeyboardView\r\n"), std::string::npos);
}

TEST_F(qmxKeyboardViewTest, FindsPlatformKeysOnlyInTheSecondWindow) {
  auto keyboard = qmxKeyboardView::shareKeyboardView();
  EXPECT_EQ(keyboard->findKeyView(std::string_view("More-Key")), nullptr) << "one window only";
  // Focusing this field opens the second window that findKeyView() searches. Without a name the
  // call accepts any key view; an unknown name still gives null.
  auto f = focused("keyboardtype=chinese");
  auto any = keyboard->findKeyView(std::nullopt);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->className(), platform::KeyboardKeyView::staticClassName());
  auto more = keyboard->findKeyView(std::string_view("More-Key"));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(static_cast<platform::KeyboardKeyView&>(*more).keyName(), "More-Key");
  EXPECT_EQ(keyboard->findKeyView(std::string_view("No-Such-Key")), nullptr);
}

}  // namespace
