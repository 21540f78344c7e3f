/*
 * Exercises a drop-down row that can be edited, masked, opened as a table or handed to a delegate
 * for dates and missing values. A recording owner logs the calls in order, and the tests compare
 * that log with the value, code and frames the list ends up with. Message boxes, their count, the
 * dialog registry and the configuration are global, so they are cleared after each test. Touches
 * and typing go through the fixture's window and the shared keyboard, so a list must be in the
 * window, and focused before text is typed.
 */
#include "Vantel/forms/qmxUIDroplistView.h"

#include <gtest/gtest.h>

#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "tests/Vantel/forms/ChoiceFixture.h"

namespace {

using platform::AlertView;
using platform::Rect;
using Log = std::vector<std::string>;
using Values = qmxUIDroplistView::Values;

// Writes down every call of the drop list and of its text relays, and may fill the list,
// take the open table or remove a deleted row.
class Owner : public qmxUIDroplistViewDelegate, public qmxUIBaseViewTextDelegate {
 public:
  Log log;
  // Switches on the owner's claim to the open table, made from inside the showlist call while the
  // list is opening.
  bool takeList = false;
  bool removeDeleted = false;
  // Handed over as both values and codes, so a list filled this way has each value as its own
  // code.
  std::shared_ptr<Values> fill;

  platform::Point qmxDroplistView_point(qmxUIDroplistView&, platform::Point p) override { return p; }
  bool qmxDroplistView_showlistview(qmxUIDroplistView& d, const std::shared_ptr<platform::Object>&) override {
    log.push_back("showlist");
    if (takeList) d.setNShowSuper(true);
    return true;
  }
  void qmxDroplistViewWithDataview(qmxUIDroplistView&) override { log.push_back("picker"); }
  void qmxDroplistViewBeginShowData(qmxUIDroplistView&) override { log.push_back("begin"); }
  void qmxDroplistViewGetData(qmxUIDroplistView& d) override {
    log.push_back("getdata");
    if (fill) {
      d.setAyValue(fill);
      d.setAyData(fill);
    }
  }
  bool qmxDroplistView_didDeleteIndex(qmxUIDroplistView& d, int64_t row) override {
    log.push_back("delete:" + std::to_string(row));
    // The vector is the list's own, reached through the shared pointer, so erasing here is what
    // makes the row disappear.
    if (removeDeleted) d.ayValue()->erase(d.ayValue()->begin() + row);
    return true;
  }
  void qmxDroplistView_didSelectIndex(qmxUIDroplistView&, int64_t row) override {
    log.push_back("select:" + std::to_string(row));
  }
  void qmxDroplistViewWithDataviewHide(qmxUIDroplistView&) override { log.push_back("hidden"); }
  void qmxUIBaseView_textchange(platform::View&, const std::string& t) override { log.push_back("change:" + t); }
  void qmxUIBaseView_beginEditText(platform::View&, const std::string& t) override { log.push_back("edit:" + t); }
};

class qmxUIDroplistViewTest : public formstest::ChoiceFixture {
 protected:
  void TearDown() override {
    // The loop walks a copy, so it holds even if removing a box changes the global list.
    for (const auto& box : std::vector(g_ayMessageBox)) box->removeFromSuperview();
    g_ayMessageBox.clear();
    QMXMessageBoxCount = 0;
    // The dialog registry and the shared configuration outlive a test as well; a mask length left
    // behind would change the masked texts expected elsewhere.
    platform::Dialog::clearRegistry();
    QMXCSystermConfig::freeShareClass();
    ChoiceFixture::TearDown();
  }
  std::shared_ptr<qmxUIDroplistView> list(const std::string& property) {
    auto d = qmxUIDroplistView::initWithProperty(property);
    d->setQmxdelegate(owner);
    window->addSubview(d);
    window->layoutIfNeeded();
    // Whatever the list reports while it is set up is dropped, so a test's log starts with its own
    // actions.
    owner->log.clear();
    return d;
  }
  // The label of the open table's row, after a layout.
  std::string rowText(qmxUIDroplistView& d, int64_t row) {
    // The layout has to run first, because the table only has cells for rows it has laid out. The
    // tag 999 finds the label inside a cell, and the bracketed texts make a missing cell or label
    // readable in a failed comparison.
    window->layoutIfNeeded();
    auto cell = d.listView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row));
    if (!cell) return "<none>";
    auto label = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(999));
    return label ? label->text() : "<no label>";
  }
  void tapRow(qmxUIDroplistView& d, int64_t row) {
    window->layoutIfNeeded();
    auto cell = d.listView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(cell, nullptr) << row;
    auto label = cell->contentView()->viewWithTag(999);
    tapView(*label);
  }
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(qmxUIDroplistViewTest, ReadsItsModesFromType) {
  struct Case {
    const char* property;
    int64_t bits;
    int32_t maxLen;
  };
  // Modes are joined with "&" and add up as bits: listedit 0x1 and listsecure 0x10 make 0x11.
  // Capitals are accepted, an unknown mode adds nothing, and password=1 sets the same bit as
  // listsecure. In the first case textlen=0 turns into a limit of 6, while a row without the key
  // keeps 0.
  const Case cases[] = {
      {"type=listedit&listsecure|textlen=0", 0x11, 6},
      {"type=listedit|textlen=8", 0x1, 8},
      {"type=LISTDATE", 0x100, 0},
      {"type=listhour&bogus", 0x1000, 0},
      {"password=1", 0x10, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    auto d = list(c.property);
    EXPECT_EQ(d->droplistViewType(), c.bits);
    EXPECT_EQ(d->nTextMaxLen(), c.maxLen);
    // The lowest bit decides which of the two shows the value: the text field when the row can be
    // edited, the button otherwise.
    EXPECT_EQ(d->textfield()->isHidden(), (c.bits & 1) == 0);
    EXPECT_EQ(d->textbtn()->isHidden(), (c.bits & 1) != 0);
  }
  EXPECT_EQ(qmxUIDroplistView::initWithFrame(Rect(0, 0, 200, 30))->droplistViewType(), 1) << "a bare frame edits";
  auto kb = list("type=listedit|keyboardtype=Number");
  EXPECT_EQ(kb->textfield()->keyboardType(), list("type=listedit")->textfield()->keyboardType())
      << "unchanged by a capital";
  EXPECT_EQ(list("type=listedit|keyboardtype=numberonly")->textfield()->keyboardType(), platform::KeyboardType::NumberPad);
}

TEST_F(qmxUIDroplistViewTest, OpensAtMostFourRowsAndChoosesARow) {
  // Seven values open only four rows of 30, so the table is 120 high and starts below the row at
  // 30. The whole view grows from 30 to 150 and shrinks back once a row is chosen.
  auto d = list("listvalue=A股,B股,港股,美股,基金,债券,期权|listdata=1,2,3,4,5,6,7|rect=10,50,200,30");
  d->doShowList();
  EXPECT_FALSE(d->listView()->isHidden());
  EXPECT_EQ(d->nShowListRow(), 4);
  EXPECT_EQ(d->frame(), Rect(10, 50, 200, 150));
  EXPECT_EQ(d->listView()->frame(), Rect(0, 30, 200, 120));
  EXPECT_EQ(d->selectindex(), 0) << "an invalid index becomes 0 at opening";
  // Opening reports "hidden" before "showlist" although no table was open.
  EXPECT_EQ(owner->log, Log({"begin", "hidden", "showlist"}));
  EXPECT_EQ(rowText(*d, 1), "B股");
  owner->log.clear();
  tapRow(*d, 2);
  // The table is closed before the choice is reported, so the owner finds the list back at its
  // normal height when it hears of the row.
  EXPECT_EQ(owner->log, Log({"hidden", "select:2"}));
  EXPECT_TRUE(d->listView()->isHidden());
  EXPECT_EQ(d->frame(), Rect(10, 50, 200, 30));
  EXPECT_EQ(d->getqmxUIBaseViewValue(), std::optional<std::string>("港股"));
  // The code comes from listdata at the chosen row: row 2 is the third entry, "3".
  EXPECT_EQ(d->nsData(), std::optional<std::string>("3"));
  EXPECT_EQ(d->selectindex(), 2);
  EXPECT_EQ(d->textbtn()->titleForState(platform::ControlState::Normal), "港股");
}

TEST_F(qmxUIDroplistViewTest, TheDelegateMayTakeTheOpenTable) {
  owner->takeList = true;
  auto d = list("listvalue=甲,乙|rect=10,50,200,30");
  d->doShowList();
  EXPECT_EQ(d->nShowListRow(), 2);
  EXPECT_EQ(d->frame().height(), 30) << "a table placed elsewhere leaves the row one high";
  // The owner's claim applies to one opening only. The next call just closes the table, and the
  // one after that opens it inside the view again: 30 + 2 * 30 = 90.
  owner->takeList = false;
  d->doShowList();
  EXPECT_TRUE(d->listView()->isHidden()) << "the second tap closes";
  d->doShowList();
  EXPECT_EQ(d->frame().height(), 90) << "two rows below the row";
}

TEST_F(qmxUIDroplistViewTest, DateHourAndEmptyListsAskTheDelegateInstead) {
  struct Case {
    const char* property;
    Log want;
  };
  // A date list goes to the picker even when it has values of its own. An editable list without
  // values asks the owner for data in place of opening an empty table.
  const Case cases[] = {
      {"type=listdate|listvalue=a", {"begin", "hidden", "picker"}},
      {"type=listhour", {"begin", "hidden", "picker"}},
      {"type=listedit", {"begin", "hidden", "getdata"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    auto d = list(c.property);
    tapView(*d->dropbtn());
    EXPECT_EQ(owner->log, c.want);
    EXPECT_TRUE(d->listView()->isHidden());
  }
  // Filled by the delegate, the next tap opens.
  owner->fill = std::make_shared<Values>(Values{"一", "二"});
  auto d = list("rect=10,50,200,30");
  // The first tap only fetches the values and leaves the table closed; the second finds them there
  // and opens it.
  tapView(*d->dropbtn());
  EXPECT_TRUE(d->listView()->isHidden());
  tapView(*d->dropbtn());
  EXPECT_FALSE(d->listView()->isHidden());
}

TEST_F(qmxUIDroplistViewTest, ChosenRowCarriesTheCheckMarkByValueAndCode) {
  // Without this image on disk no row could show a mark, and the checks for a marked row would
  // fail.
  writeImage("QMXChoosed.png", 16, 16);
  auto same = list("listvalue=甲,乙,丙|text=乙|rect=10,50,200,30");
  same->doShowList();
  window->layoutIfNeeded();
  const auto mark = [&](qmxUIDroplistView& d, int64_t row) {
    return d.listView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row))->imageView()->image() != nullptr;
  };
  EXPECT_FALSE(mark(*same, 0));
  EXPECT_TRUE(mark(*same, 1)) << "without codes the value is its own code";
  // Both rows read the same, so the value alone cannot tell which was chosen; code "2" limits the
  // mark to the second row.
  auto coded = list("listvalue=甲,甲|listdata=1,2|rect=10,50,200,30");
  coded->setSelectindex(1);
  EXPECT_EQ(coded->nsData(), std::optional<std::string>("2"));
  coded->doShowList();
  window->layoutIfNeeded();
  EXPECT_FALSE(mark(*coded, 0));
  EXPECT_TRUE(mark(*coded, 1));
  // The index itself is stored as given, but value and code are looked up only for an index inside
  // the list.
  coded->setSelectindex(9);
  EXPECT_EQ(coded->selectindex(), 9);
  EXPECT_EQ(coded->getqmxUIBaseViewValue(), std::optional<std::string>("甲")) << "an index outside changes nothing";
}

TEST_F(qmxUIDroplistViewTest, SecureValuesAreMaskedInListAndConfirmation) {
  // The 19 digits keep their first 16 and the last one, with two stars between. The second value
  // has just four characters and is shown as it is.
  auto d = list("type=listsecure|listvalue=6222020200112345678,6222|dropdelete=1|title=银行卡|rect=10,50,300,30");
  d->setSelectindex(0);
  // Masking touches only what is displayed; the form still reads the full value.
  EXPECT_EQ(d->getqmxUIBaseViewValue(), std::optional<std::string>("6222020200112345678"));
  EXPECT_EQ(d->textbtn()->titleForState(platform::ControlState::Normal), "6222020200112345**8");
  d->doShowList();
  EXPECT_EQ(rowText(*d, 0), "6222020200112345**8");
  EXPECT_EQ(rowText(*d, 1), "6222");
  auto cell = d->listView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0));
  auto del = std::dynamic_pointer_cast<platform::Button>(cell->accessoryView());
  ASSERT_NE(del, nullptr) << "the delete button is the row's accessory view";
  tapView(*del);
  EXPECT_EQ(AlertView::topAlert(), nullptr) << "the system's message box asks, not a platform alert";
  ASSERT_EQ(g_ayMessageBox.size(), 1u);
  auto box = g_ayMessageBox.back();
  EXPECT_EQ(box->m_nType(), 3);
  EXPECT_EQ(box->m_nsTitle(), "删除银行卡");
  EXPECT_EQ(box->m_nsContent(), "确定要删除 银行卡: 6222020200112345**8的信息记录么？") << "never the value in the clear";
  EXPECT_EQ(box->m_nsOK(), "确定");
  EXPECT_EQ(box->m_nsCancel(), "取消");
}

TEST_F(qmxUIDroplistViewTest, MasksByTheConfiguredLength) {
  struct Case {
    int32_t n;
    std::optional<std::string> in;
    const char* want;
  };
  // With length 4, ten characters keep (10 - 4) / 2 = 3 at each end. Nine keep 2 at each end, so
  // the result is one character shorter than the text. Five would keep none, so the other form is
  // used: all but the last three characters, two stars, then the last character. Length 0 uses
  // that form too, and four characters or fewer stay plain. Chinese text is counted by character,
  // not by byte.
  const Case cases[] = {
      {4, "0123456789", "012****789"}, {4, "012345678", "01****78"}, {0, "0123456789", "0123456**9"},
      {4, "01234", "01**4"},           {0, "01234", "01**4"},         {4, "0123", "0123"},
      {4, std::nullopt, ""},           {2, "银行卡号码", "银**码"},
  };
  auto d = list("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // The length is set anew for each case on the same list, so the mask must follow the current
    // configuration.
    QMXCSystermConfig::getShareClass()->setNSecLength(c.n);
    EXPECT_EQ(d->securetext(c.in), c.want);
  }
  QMXCSystermConfig::freeShareClass();
  EXPECT_EQ(d->securetext(std::string("0123456789")), "0123456**9") << "no configuration: the second form";
}

TEST_F(qmxUIDroplistViewTest, DeletionIsConfirmedThenLeftToTheDelegate) {
  // The owner has to erase the row itself; the list only reports which one was confirmed.
  owner->removeDeleted = true;
  auto d = list("listvalue=张三,李四,王五|dropdelete=1|title=联系人|rect=10,50,300,30");
  d->doShowList();
  window->layoutIfNeeded();
  const auto pressDelete = [&](int64_t row) {
    auto cell = d->listView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->accessoryView(), nullptr);
    tapView(*cell->accessoryView());
  };
  // The action is sent straight to the button, so the box's place on the screen does not matter.
  const auto press = [](const std::shared_ptr<platform::Button>& button) {
    ASSERT_NE(button, nullptr);
    button->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
  };
  owner->log.clear();
  pressDelete(1);
  ASSERT_EQ(g_ayMessageBox.size(), 1u);
  EXPECT_EQ(g_ayMessageBox.back()->m_nsContent(), "确定要删除 联系人: 李四的信息记录么？");
  press(g_ayMessageBox.back()->buttonCancel());
  EXPECT_TRUE(g_ayMessageBox.empty()) << "the box closes";
  EXPECT_TRUE(owner->log.empty()) << "cancelling changes nothing";
  // After cancelling, the table stays open, so the same row can be pressed again below.
  EXPECT_FALSE(d->listView()->isHidden());
  EXPECT_EQ(d->ayValue()->size(), 3u);

  pressDelete(1);
  ASSERT_EQ(g_ayMessageBox.size(), 1u);
  press(g_ayMessageBox.back()->buttonOK());
  // The table closes before the owner hears of the deletion, so it is already hidden when the
  // owner changes the values.
  EXPECT_EQ(owner->log, Log({"hidden", "delete:1"}));
  EXPECT_TRUE(d->listView()->isHidden());
  EXPECT_EQ(*d->ayValue(), Values({"张三", "王五"}));

  // A button whose row lies beyond the list deletes the last row.
  auto stray = platform::Button::buttonWithType(platform::ButtonType::Custom);
  // The tag of a delete button is its row. Tag 7 lies beyond the two names that are left, so the
  // index becomes 1.
  stray->setTag(7);
  d->doDeleteData(*stray);
  EXPECT_EQ(d->deleteindex(), 1);
}

TEST_F(qmxUIDroplistViewTest, OnATabletTheBoxsAlertAnswersTheDropListOnce) {
  // The tablet setting is declared first so that it covers the making of the list, the box and the
  // press on its alert.
  platform::Environment::Scope pad{formstest::device(true)};
  auto d = list("listvalue=张三,李四|dropdelete=1|title=联系人|rect=10,50,300,30");
  d->doShowList();
  window->layoutIfNeeded();
  auto cell = d->listView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0));
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->accessoryView(), nullptr);
  owner->log.clear();
  tapView(*cell->accessoryView());
  // On a tablet the question appears as a platform alert, where the phone test finds none. The
  // answer has to travel back through the box and reach the owner a single time.
  auto alert = AlertView::topAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "删除联系人");
  EXPECT_EQ(alert->message(), "确定要删除 联系人: 张三的信息记录么？");
  alert->pressButtonTitled("确定");
  EXPECT_EQ(owner->log, Log({"hidden", "delete:0"})) << "one confirmation, one report";
}

TEST_F(qmxUIDroplistViewTest, TypedTextIsCutAtWholeCharactersAndKeptAsCut) {
  auto d = list("type=listedit|textlen=6|rect=10,50,200,30");
  // The shared keyboard types into the focused field, so focus must succeed before any text is
  // sent.
  ASSERT_TRUE(d->becomeFirstResponder());
  owner->log.clear();
  platform::Keyboard::shared().pasteText("1234567😀");
  EXPECT_EQ(d->textfield()->text(), "123456");
  EXPECT_EQ(d->getqmxUIBaseViewValue(), std::optional<std::string>("123456")) << "what shows is what the form reads";
  EXPECT_TRUE(owner->log.empty()) << "the cut itself reports nothing";

  auto emoji = list("type=listedit|textlen=6|rect=10,90,200,30");
  ASSERT_TRUE(emoji->becomeFirstResponder());
  // The emoji counts as two units, so five digits plus the emoji make seven against a limit of
  // six. Cutting at six would split it, so it is dropped whole and five characters remain.
  platform::Keyboard::shared().pasteText("12345😀");
  EXPECT_EQ(emoji->textfield()->text(), "12345") << "never half a character";
  EXPECT_EQ(emoji->getqmxUIBaseViewValue(), std::optional<std::string>("12345"));

  auto typed = list("type=listedit|textlen=6|rect=10,130,200,30");
  ASSERT_TRUE(typed->becomeFirstResponder());
  owner->log.clear();
  platform::Keyboard::shared().typeText("600001");
  // The sixth character is still reported before the keyboard closes, so the owner gets the
  // complete text.
  EXPECT_EQ(owner->log.back(), "change:600001");
  EXPECT_FALSE(typed->textfield()->isFirstResponder()) << "the sixth character closes the keyboard";
  EXPECT_EQ(typed->getqmxUIBaseViewValue(), std::optional<std::string>("600001"));
}

TEST_F(qmxUIDroplistViewTest, SecureEditFieldShowsTheValueMaskedUntilTheUserTypes) {
  // The limit of 20 leaves room for the 19 digits, so any change in the shown text comes from the
  // mask and not from cutting.
  auto d = list("type=listedit&listsecure|textlen=20|listvalue=6222020200112345678,6217000010002468|"
                "text=6222020200112345678|placeholder=请输入卡号|rect=10,50,300,30");
  EXPECT_EQ(d->textfield()->text(), "6222020200112345**8") << "masked as the list masks it";
  EXPECT_FALSE(d->textfield()->isSecureTextEntry()) << "the mask shows as it is, not as dots";
  EXPECT_EQ(d->getqmxUIBaseViewValue(), std::optional<std::string>("6222020200112345678"));
  d->doShowList();
  tapRow(*d, 1);
  EXPECT_EQ(d->textfield()->text(), "6217000010002**8") << "a chosen row shows masked too";
  EXPECT_EQ(d->getqmxUIBaseViewValue(), std::optional<std::string>("6217000010002468"));

  ASSERT_TRUE(d->becomeFirstResponder());
  owner->log.clear();
  // The first key press throws the whole mask away, so the first report is "6" and not the mask
  // with a 6 after it. From then on the field holds the real text and hides it as secure entry.
  platform::Keyboard::shared().typeText("6228");
  EXPECT_EQ(d->getqmxUIBaseViewValue(), std::optional<std::string>("6228")) << "typing replaces the mask";
  EXPECT_EQ(d->textfield()->text(), "6228");
  EXPECT_TRUE(d->textfield()->isSecureTextEntry()) << "what the user types is hidden";
  EXPECT_EQ(owner->log.front(), "change:6") << "the mask is never reported as typed";
  EXPECT_EQ(owner->log.back(), "change:6228");

  // Deleting from the mask clears it: the value is gone, the placeholder shows.
  auto other = list("type=listedit&listsecure|text=6222020200112345678|placeholder=请输入卡号|rect=10,90,300,30");
  ASSERT_TRUE(other->becomeFirstResponder());
  // One Delete removes the mask as a whole and empties the stored value with it, so no remains of
  // the mask can be read as a value.
  platform::Keyboard::shared().pressKey("Delete");
  EXPECT_EQ(other->textfield()->text(), "");
  EXPECT_EQ(other->getqmxUIBaseViewValue(), std::optional<std::string>(""));
  EXPECT_EQ(other->textfield()->placeholder(), "请输入卡号");
}

TEST_F(qmxUIDroplistViewTest, FocusAndTextReachTheDelegate) {
  auto d = list("type=listedit|text=abc|rect=10,50,200,30");
  // list() clears only the owner's log; the recorder belongs to the fixture and also holds what
  // happened while the list was set up.
  recorder->log.clear();
  ASSERT_TRUE(d->becomeFirstResponder());
  EXPECT_EQ(owner->log, Log({"edit:abc"}));
  EXPECT_EQ(recorder->log.back(), "show");
  platform::Keyboard::shared().typeText("d");
  EXPECT_EQ(owner->log.back(), "change:abcd");
  recorder->log.clear();
  d->resignFirstResponder();
  EXPECT_EQ(recorder->log.front(), "hide");
  EXPECT_FALSE(d->textfield()->isFirstResponder());
}

TEST_F(qmxUIDroplistViewTest, LaysTheRowAndDropButtonOut) {
  writeImage("drop30.png", 30, 20);
  auto d = list("type=listedit|dropimage=drop30.png|rect=0,50,200,30");
  // A drop button takes its width less 7 from the text: an image 30 wide takes 23, so the field is
  // 200 - 23 - 0.5 = 176.5 wide. The button itself starts its width plus 1 before the right edge.
  EXPECT_EQ(d->textfield()->frame(), Rect(0.5, 0.5, 176.5, 29)) << "inside the back view's border";
  EXPECT_EQ(d->dropbtn()->frame().minX(), 200 - 31);
  auto none = list("type=listedit|dropbtn=0|rect=0,50,200,30");
  EXPECT_TRUE(none->dropbtn()->isHidden());
  // A hidden drop button takes nothing, so only the left border of 0.5 comes off the width.
  EXPECT_EQ(none->textfield()->frame(), Rect(0.5, 0.5, 199.5, 29));
  auto listMode = list("rect=0,50,200,30");
  EXPECT_EQ(listMode->textbtn()->frame(), Rect(5, 2, 200 - 13 - 10, 26)) << "a drop button of 20 takes 13";
  auto thick = list("type=listedit|borderwidth=2|rect=0,50,200,30");
  // The border sets the field's inset: 200 - 13 - 2 = 185 wide and 30 - 2 * 2 = 26 high.
  EXPECT_EQ(thick->textfield()->frame(), Rect(2, 2, 185, 26));

  // An editable row lines up with a list row: the same arrow in the same place.
  auto edit = list("type=listedit|rect=0,50,200,30");
  EXPECT_EQ(edit->dropbtn()->frame(), listMode->dropbtn()->frame());
  EXPECT_EQ(listMode->dropbtn()->frame(), Rect(200 - 21, 2, 20, 26));
  EXPECT_EQ(edit->pBackView()->frame(), listMode->pBackView()->frame());
}

TEST_F(qmxUIDroplistViewTest, DataCheckWantsAValueWhenRequired) {
  // The required check fails only for a visible row without a value; hiding the row or giving it
  // any text is enough to pass.
  auto d = list("checkdata=1");
  EXPECT_FALSE(d->onCheckdata());
  d->setHidden(true);
  EXPECT_TRUE(d->onCheckdata());
  d->setHidden(false);
  d->setText(std::string("x"));
  EXPECT_TRUE(d->onCheckdata());
  EXPECT_TRUE(list("")->onCheckdata());
}

}  // namespace
