/*
 * Exercises the form container: it builds tables of controls from list files in the bundle, fills
 * and reads them by tag, checks required input and moves itself clear of the keyboard and open
 * drop lists. A test writes or copies a list file first, then makes a container with a delegate
 * and gives it the list's name, which builds the forms. What the controls report goes through the
 * form and the container to the delegate, whose log the tests read. Shifts are compared as frames
 * in the window, with the container's running total beside them.
 */
#include "Vantel/forms/qmxUIVCBaseView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "Vantel/forms/qmxUIBaseControlsCell.h"
#include "Vantel/forms/qmxUIBaseControlsView.h"
#include "Vantel/forms/qmxUIButton.h"
#include "Vantel/forms/qmxUICheckButton.h"
#include "Vantel/forms/qmxUILabel.h"
#include "Vantel/forms/qmxUITextField.h"
#include "Vantel/forms/qmxUITextView.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ViewController.h"
#include "tests/Vantel/forms/FormContainerFixture.h"

namespace {

using formstest::ItemSpec;
using formstest::RowSpec;
using formstest::tableOf;
using platform::Keyboard;
using platform::Rect;
using platform::View;
using Log = std::vector<std::string>;

constexpr const char* kOrderForm = "qmxDemoOrderForm";

class qmxUIVCBaseViewTest : public formstest::FormContainerFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, then the demo's order form is copied to where the container
    // looks for lists.
    FormContainerFixture::SetUp();
    std::filesystem::create_directories(app.bundlePath() + "/plist");
    std::filesystem::copy_file(std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmx_iphone.bundle/plist/" + kOrderForm +
                                   ".plist",
                               app.bundlePath() + "/plist/" + kOrderForm + ".plist");
  }

  // A form list file in the bundle's "plist" folder.
  void writeList(const std::string& name, const std::vector<platform::Dictionary>& tables) {
    // The root of a list file is an array with one dictionary for each table, in the order the
    // container builds them. The file must be written before a container is given its name.
    platform::Array list(tables.begin(), tables.end());
    const auto xml = platform::PropertyList::toXml(platform::Value(std::move(list)));
    ASSERT_TRUE(xml);
    app.writeBundleFile("plist/" + name + ".plist", *xml);
  }

  // The name of the list is set last, when the frame, the delegate and the window are in place,
  // because that call builds the forms. The container stays in the window until a test removes it.
  std::shared_ptr<qmxUIVCBaseView> container(const std::string& list, const Rect& frame = Rect(0, 64, 320, 504)) {
    auto c = qmxUIVCBaseView::initWithFrame(frame);
    c->setQmxDelegate(delegate);
    window->addSubview(c);
    c->setTableConfig(list);
    return c;
  }

  // Gives null both for an unknown tag and for a control of another class, so a plain truth check
  // on the result also tests the class.
  template <class T>
  static std::shared_ptr<T> control(const std::shared_ptr<qmxUIVCBaseView>& c, int tag) {
    return std::dynamic_pointer_cast<T>(c->getViewWithTag(tag));
  }

  bool heard(const std::string& entry) const {
    return std::find(delegate->log.begin(), delegate->log.end(), entry) != delegate->log.end();
  }

  // Fills every required input of the order form.
  void fillOrder(const std::shared_ptr<qmxUIVCBaseView>& c) {
    // The stock code, price, amount and account are set through the calls a screen would use, so
    // each value passes through its control. The account is a one-entry list with entry 0
    // selected, since the data check looks for a choice there.
    c->setEditorText("800001", std::nullopt, 1201);
    c->setEditorText("10.50", std::nullopt, 1202);
    c->setEditorText("100", std::nullopt, 1203);
    c->setComBoxData(nullptr, std::make_shared<qmxUIVCBaseView::Values>(qmxUIVCBaseView::Values{"A123456789"}), 0,
                     1204);
    c->setComBoxText("20261215", 1205);
    c->setCheckBoxValue(true, 1206);
  }
};

TEST_F(qmxUIVCBaseViewTest, BuildsTheOrderFormFromTheBundlesListFile) {
  auto c = container(kOrderForm);
  ASSERT_EQ(c->tablelist().size(), 1u);
  auto form = c->tablelist().front();
  // Forms and rows get tags of their own, apart from the controls' tags in the list file: the form
  // has 10000 and the price row, found by its name below, has 10200.
  EXPECT_EQ(form->tag(), 10000);
  EXPECT_EQ(form->frame().minX(), 5);
  EXPECT_EQ(form->frame().minY(), 5);
  EXPECT_EQ(form->frame().width(), 310);
  // Six rows of 44, a gap of 8 and the button's row of 44 make 316. The width is 320 less a margin
  // of 5 on either side.
  EXPECT_EQ(form->frame().height(), 6 * 44 + 8 + 44);
  EXPECT_TRUE(control<qmxUITextField>(c, 1201));
  EXPECT_TRUE(control<qmxUITextField>(c, 1202));
  EXPECT_TRUE(control<qmxUITextField>(c, 1203));
  auto account = control<qmxUIDroplistView>(c, 1204);
  auto date = control<qmxUIDroplistView>(c, 1205);
  ASSERT_TRUE(account && date);
  EXPECT_TRUE(date->droplistViewType() & qmxUIDroplistView::kListDate);
  EXPECT_TRUE(control<qmxUICheckButton>(c, 1206));
  EXPECT_TRUE(control<qmxUIButton>(c, 1207));
  EXPECT_EQ(control<qmxUITextField>(c, 1201)->inputView(), qmxKeyboardView::shareKeyboardView())
      << "the stock code takes the stock keyboard";
  EXPECT_EQ(c->getCellWithFlag("qmxprice")->tag(), 10200);
  EXPECT_EQ(c->getCellWithFlag("none"), nullptr);
  ASSERT_TRUE(c->getBaseControlsWithtableConfig(kOrderForm));
  EXPECT_EQ(c->getBaseControlsWithtableConfig(kOrderForm)->size(), 1u);
  EXPECT_EQ(c->getBaseControlsWithtableConfig(""), nullptr);
  // The size ends at the form's bottom edge: the top margin of 5 and the form's 316 make 321. That
  // is less than the view's 504, so the content height below takes the view's.
  EXPECT_EQ(c->getTableShowSize(), (platform::Size{5, 5 + 316}));
  EXPECT_EQ(c->contentSize().height, 504) << "content shorter than the view: the view's height";
  EXPECT_EQ(form->backgroundColor(), qmxThemeBackgroundColorTableJY());
}

TEST_F(qmxUIVCBaseViewTest, TakesAnOrderTypedPickedAndCheckedAndReadsItByTag) {
  auto c = container(kOrderForm);
  // The keyboard types into whichever control has the focus, so each field is focused through the
  // container before its text is sent.
  c->setEditorBecomeFirstResponder(1201);
  ASSERT_TRUE(control<qmxUITextField>(c, 1201)->isFirstResponder());
  Keyboard::shared().typeText("8000012");
  EXPECT_EQ(c->GetEidtorText(1201), std::optional<std::string>("800001")) << "six digits at most";
  EXPECT_TRUE(heard("change:800001"));

  c->setEditorBecomeFirstResponder(1202);
  // The third decimal is refused while "10.55" stays, so the limit acts on each character as it is
  // typed and not on the finished text.
  Keyboard::shared().typeText("10.555");
  EXPECT_EQ(c->GetEidtorText(1202), std::optional<std::string>("10.55")) << "two decimals";
  c->setEditorBecomeFirstResponder(1203);
  Keyboard::shared().typeText("100");
  EXPECT_EQ(c->GetEidtorText(1203), std::optional<std::string>("100"));
  c->setEditorResignFirstResponder(1203);

  auto account = control<qmxUIDroplistView>(c, 1204);
  tapView(*account->textbtn());
  ASSERT_FALSE(account->listView()->isHidden());
  // A list held by the form would be bound to the form's area; in the container it can reach past
  // it.
  EXPECT_EQ(account->listView()->superview(), c) << "the list opens in the container";
  EXPECT_TRUE(account->nShowSuper());
  EXPECT_TRUE(heard("showlist"));
  // Picks the second row by calling the table's callback. The index, the shown account and the
  // hidden data are parallel, so row 1 gives "0123456789" together with "SZA".
  account->tableView_didSelectRowAtIndexPath(*account->listView(), platform::IndexPath::forRow(1));
  EXPECT_EQ(c->getComBoxText(1204), "0123456789");
  EXPECT_EQ(c->getComBoxSelctedIndex(1204), 1);
  EXPECT_EQ(account->nsData(), std::optional<std::string>("SZA"));
  EXPECT_TRUE(heard("select:1"));

  c->setComBoxText("20261215", 1205);
  EXPECT_EQ(c->getComBoxText(1205), "20261215");
  tapView(*control<qmxUICheckButton>(c, 1206));
  EXPECT_TRUE(c->getCheckBoxValue(1206));
  EXPECT_TRUE(heard("checked:1"));

  // The form is complete from here on, which the submit button needs: it runs the same check
  // before it reports a click.
  EXPECT_TRUE(c->CheckInput());
  // The typing, the list and the check box have filled the log; emptied, it must hold the click
  // and nothing else.
  delegate->log.clear();
  tapView(*control<qmxUIButton>(c, 1207));
  EXPECT_EQ(delegate->log, (Log{"click:10801"})) << "the submit button reaches the screen";
  EXPECT_TRUE(shownMessages().empty());
}

TEST_F(qmxUIVCBaseViewTest, DataCheckFailsOnAMissingField) {
  struct Case {
    const char* why;
    std::function<void(qmxUIVCBaseView&)> clear;
    Log messages;
  };
  // Each case empties one field of a complete form, so a failure has a single cause. The account
  // is emptied by taking its values away, not its text. The unticked agreement has no prompt to
  // show, yet it still fails the check without a message.
  const Case cases[] = {
      {"stock code", [](qmxUIVCBaseView& c) { c.setEditorText("", std::nullopt, 1201); }, {"请输入证券代码"}},
      {"price", [](qmxUIVCBaseView& c) { c.setEditorText("", std::nullopt, 1202); }, {"请输入委托价格"}},
      {"amount", [](qmxUIVCBaseView& c) { c.setEditorText("", std::nullopt, 1203); }, {"请输入委托数量"}},
      {"account", [](qmxUIVCBaseView& c) { c.setComBoxData(nullptr, nullptr, 0, 1204); }, {"请选择股东账号"}},
      {"date", [](qmxUIVCBaseView& c) { c.setComBoxText("", 1205); }, {"请选择委托日期"}},
      {"agreement (no placeholder)", [](qmxUIVCBaseView& c) { c.setCheckBoxValue(false, 1206); }, {}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    clearBoxes();
    auto c = container(kOrderForm);
    fillOrder(c);
    // Shows that the form passes before the field is cleared; without it the failure below could
    // come from some other field.
    ASSERT_TRUE(c->CheckInput());
    cs.clear(*c);
    EXPECT_FALSE(c->CheckInput());
    EXPECT_EQ(shownMessages(), cs.messages);
    // The direct check has already shown its message and the edits have been logged, so both are
    // emptied before the tap.
    clearBoxes();
    delegate->log.clear();
    tapView(*control<qmxUIButton>(c, 1207));
    EXPECT_FALSE(heard("click:10801")) << "the submit button does not act";
    // The next case puts its container at the same place, and its taps must not meet this one.
    c->removeFromSuperview();
  }
  auto empty = qmxUIVCBaseView::initWithFrame(Rect(0, 0, 320, 400));
  EXPECT_FALSE(empty->CheckInput()) << "no forms: nothing to submit";
}

// Ten text fields, one per row: in a container at y 74 the field of row k ends at
// window y 116 + 44 k.
class qmxUIVCBaseViewLiftTest : public qmxUIVCBaseViewTest {
 protected:
  void SetUp() override {
    qmxUIVCBaseViewTest::SetUp();
    // Each field takes its row number as its tag, so a row can be focused and measured by the same
    // number. The field's bottom follows from the container's 74, the margin of 5, the field's
    // offset of 7 and its height of 30: 116 for row 0.
    std::vector<RowSpec> rows;
    for (int k = 0; k < 10; ++k)
      rows.push_back({"row" + std::to_string(k),
                      {{"QMXTextField", "tag=" + std::to_string(k) + "|keyboardtype=chinese|rect=10,7,200,30|"}}});
    // One table with all ten rows, so the fields keep a constant distance of 44.
    writeList("qmxLiftForm", {tableOf(rows, "layout=1|")});
    c = container("qmxLiftForm", Rect(0, 74, 320, 494));
  }
  // Converting to a null view gives window coordinates, so the result changes as the container
  // moves.
  double bottomOf(int k) const {
    auto f = control<qmxUITextField>(c, k);
    return f->convertRectTo(f->bounds(), nullptr).maxY();
  }
  std::shared_ptr<qmxUIVCBaseView> c;
};

TEST_F(qmxUIVCBaseViewLiftTest, LiftsTheFocusedFieldAboveTheKeyboard) {
  struct Case {
    const char* why;
    int row;
    double shift;
  };
  // A field is lifted until its bottom is at window y 308: 468 - 308 = 160 for row 8 and 336 - 308
  // = 28 for row 5. The bottoms of rows 4 and 0 are above 308 already, so nothing moves.
  const Case cases[] = {
      {"bottom at 468: up 160", 8, 160},
      {"bottom at 336: up 28", 5, 28},
      {"bottom at 292: stays", 4, 0},
      {"bottom at 116: stays", 0, 0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    // The starting place is checked in each round, since a shift left over from the round before
    // would falsify the next one.
    EXPECT_EQ(bottomOf(cs.row), 116 + 44 * cs.row);
    c->setEditorBecomeFirstResponder(cs.row);
    ASSERT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(c->frame().minY(), 74 - cs.shift);
    // Despite its name this is the distance the container has moved up, not the height of the
    // keyboard, and it is 0 whenever the container is in its own place.
    EXPECT_EQ(c->keyboardHeight(), cs.shift);
    EXPECT_LE(bottomOf(cs.row), Keyboard::shared().frame().minY()) << "the field shows above the keyboard";
    c->setEditorResignFirstResponder(cs.row);
    EXPECT_EQ(c->frame().minY(), 74) << "back when the keyboard goes";
    EXPECT_EQ(c->keyboardHeight(), 0);
  }
}

TEST_F(qmxUIVCBaseViewLiftTest, AddsTheShiftsOfFieldsStillTooLowAndTakesTheTotalBack) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // The notices are posted by hand with the control's address as their object, so two fields can
  // ask for room in turn without the first one giving up the focus and undoing its shift.
  auto low = control<qmxUITextField>(c, 8);
  auto lower = control<qmxUITextField>(c, 9);
  center.post(std::string(kQmxShowKeyBoardNotification), static_cast<const void*>(low.get()));
  EXPECT_EQ(c->frame().minY(), 74 - 160);
  center.post(std::string(kQmxShowKeyBoardNotification), static_cast<const void*>(lower.get()));
  // Row 9 ends at 512, and at 352 after the first shift; 44 more brings it to 308. The shift is
  // worked out from where the field is now, so it adds to the earlier one.
  EXPECT_EQ(c->frame().minY(), 74 - 160 - 44) << "row 9 still ended at 352";
  EXPECT_EQ(c->keyboardHeight(), 204);
  center.post(std::string(kQmxShowKeyBoardNotification), static_cast<const void*>(low.get()));
  // Row 8 ends at 468 - 204 = 264 by now, above 308.
  EXPECT_EQ(c->keyboardHeight(), 204) << "a field already in sight moves nothing";
  // One hide notice takes back the whole 204, although two fields asked for room and only one of
  // them reports.
  center.post(std::string(kQmxHideKeyBoardNotification), static_cast<const void*>(lower.get()));
  EXPECT_EQ(c->frame().minY(), 74);
  EXPECT_EQ(c->keyboardHeight(), 0);
}

TEST_F(qmxUIVCBaseViewLiftTest, MovesOnlyForItsOwnControlsButClosesListsForAnyone) {
  // Two containers share the window here, so each one hears the notices meant for the other and
  // has to sort out its own controls.
  auto order = container(kOrderForm, Rect(0, 0, 320, 300));
  auto account = control<qmxUIDroplistView>(order, 1204);
  // A text field elsewhere on the screen, low down.
  auto outside = qmxUITextField::initWithProperty("keyboardtype=chinese|rect=10,500,200,30|");
  window->addSubview(outside);
  auto outsideButton = qmxUIButton::initWithProperty("title=x|rect=10,10,50,30|");
  window->addSubview(outsideButton);

  // The last argument opens the list once its values are set, which saves a tap.
  order->setComBoxData(nullptr, std::make_shared<qmxUIVCBaseView::Values>(qmxUIVCBaseView::Values{"A", "B"}), 0,
                       1204, true);
  ASSERT_FALSE(account->listView()->isHidden());
  ASSERT_TRUE(outside->becomeFirstResponder());
  EXPECT_TRUE(account->listView()->isHidden()) << "any control taking the keyboard closes the open lists";
  EXPECT_EQ(order->frame().minY(), 0) << "another screen's field moves nothing";
  EXPECT_EQ(c->frame().minY(), 74);
  EXPECT_EQ(c->keyboardHeight(), 0);
  outside->resignFirstResponder();

  // The container is lifted for its own field first, so that a wrongly accepted hide notice would
  // show as a drop back to 74.
  c->setEditorBecomeFirstResponder(8);
  ASSERT_EQ(c->frame().minY(), 74 - 160);
  outsideButton->resignFirstResponder();  // posts the hide notification from outside
  EXPECT_EQ(c->frame().minY(), 74 - 160) << "another screen's control does not move it back";
  c->setEditorResignFirstResponder(8);
  EXPECT_EQ(c->frame().minY(), 74);
}

TEST_F(qmxUIVCBaseViewTest, LaysTablesOutSideBySideInRowsOrStacked) {
  const RowSpec one{"r", {{"QMXLabel", "text=x|"}}};
  struct Case {
    const char* why;
    std::vector<std::string> properties;
    std::vector<Rect> frames;
    bool pad = false;
  };
  // The height of 100 in the rects gives way to the one row: 44 on a phone, 35 on a tablet. Side
  // by side, the first table takes half of 310, so the second starts at 5 + 155 = 160 and runs to
  // 310. A new row starts at y 5 + 44 = 49 over the full width. Stacked tables lie 5 + 44 + 5 = 54
  // apart on a phone and 10 + 35 + 10 = 55 on a tablet.
  const Case cases[] = {
      {"side by side: the second takes the rest of the row",
       {"rect=0,0,50%,100|", "rect=0,0,,100|"},
       {Rect(5, 5, 155, 44), Rect(160, 5, 150, 44)}},
      {"a new row starts at the left edge below the first",
       {"rect=0,0,50%,100|", "rect=0,0,,100|row=1|"},
       {Rect(5, 5, 155, 44), Rect(0, 49, 320, 44)}},
      {"stacked, a margin apart", {"layout=1|", ""}, {Rect(5, 5, 310, 44), Rect(5, 54, 310, 44)}},
      {"stacked on a tablet, double margins", {"layout=1|", ""}, {Rect(10, 10, 748, 35), Rect(10, 55, 748, 35)}, true},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    // Margins and row heights depend on the device, so the scope must be in place before the
    // container builds its tables.
    platform::Environment::Scope env(formstest::device(cs.pad));
    std::vector<platform::Dictionary> tables;
    for (const auto& p : cs.properties) tables.push_back(tableOf({one}, p));
    // Each case writes its tables under the same name, and the new container made below reads
    // them.
    writeList("qmxLayoutForm", tables);
    const double width = cs.pad ? 768 : 320;
    auto c = container("qmxLayoutForm", Rect(0, 0, width, 400));
    // The frames are indexed in step with the tables, so a different count has to stop the test
    // first.
    ASSERT_EQ(c->tablelist().size(), cs.frames.size());
    for (size_t i = 0; i < cs.frames.size(); ++i) EXPECT_EQ(c->tablelist()[i]->frame(), cs.frames[i]) << i;
    c->removeFromSuperview();
  }
}

TEST_F(qmxUIVCBaseViewTest, AppliesTheTablePropertiesOfTheList) {
  const RowSpec one{"r", {{"QMXLabel", "text=x|"}}};
  // Each table tries one group of keys: sizes given as a share and switches, a clear background,
  // and a tint with its own border colour.
  writeList("qmxLookForm", {tableOf({one}, "rect=,,,200|cellheight=50%|radius=0|gridcolor=1,2,3|autocalcul=0|"),
                            tableOf({one}, "layout=1|backgroundcolor=clearcolor|borderwidth=3|cellheight=30|"),
                            tableOf({one}, "layout=1|backgroundcolor=10,20,30|coloralpha=0.5|bordercolor=1,2,3|")});
  auto c = container("qmxLookForm", Rect(0, 0, 320, 600));
  ASSERT_EQ(c->tablelist().size(), 3u);
  auto first = c->tablelist()[0];
  // The share is taken of the height in the rect, 200. With one row the table itself then ends up
  // 100 high.
  EXPECT_EQ(first->cellheight(), 100) << "50% of a 200 high table";
  EXPECT_EQ(first->frame().height(), 100);
  EXPECT_EQ(first->nRadius(), 0);
  EXPECT_FALSE(first->bAutoCalcul());
  EXPECT_EQ(first->nsgridcolor(), std::optional<std::string>("1,2,3"));
  auto clear = c->tablelist()[1];
  EXPECT_EQ(clear->clBackground(), platform::Color::clear());
  // The list asks for a border width of 3, which a clear background overrules.
  EXPECT_EQ(clear->layer().borderWidth(), 0) << "a clear table has no border";
  EXPECT_EQ(clear->cellheight(), 30);
  auto tinted = c->tablelist()[2];
  // The colour of the list is kept in clBackground(), each part divided by 255 and with the given
  // alpha. The layer's border and the view's background still come from the theme, so the list's
  // values don't show on screen.
  EXPECT_EQ(tinted->clBackground(), platform::Color(10 / 255.0, 20 / 255.0, 30 / 255.0, 0.5));
  EXPECT_EQ(tinted->backgroundColor(), qmxThemeBackgroundColorTableJY()) << "the theme's table look";
  EXPECT_EQ(tinted->layer().borderColor(), qmxThemeBorderColor());
}

TEST_F(qmxUIVCBaseViewTest, ReadsAndWritesControlsByTagAndIgnoresOtherClasses) {
  // A tag that belongs to another kind of control gives the same answer as no control: an empty
  // text, an index of -1, no value or false. A caller can't tell a wrong tag from an empty field
  // by these results.
  auto c = container(kOrderForm);
  EXPECT_EQ(c->getComBoxText(1201), "") << "a text field is no drop list";
  EXPECT_EQ(c->getComBoxSelctedIndex(1201), -1);
  EXPECT_EQ(c->GetEidtorText(1204), std::nullopt);
  EXPECT_EQ(c->GetLabelText(1201), std::nullopt);
  EXPECT_FALSE(c->getCheckBoxValue(1201));
  EXPECT_EQ(c->getButtonTitle(1206, platform::ControlState::Normal), std::nullopt);
  EXPECT_EQ(c->getViewWithTag(9999), nullptr);
  // Writing with the wrong kind is dropped as well: the text field with this tag stays empty.
  c->setLabelText("x", 1201);
  EXPECT_EQ(c->GetEidtorText(1201), std::optional<std::string>(""));

  // A negative number of decimals is ignored and the field keeps its 2.
  c->setEditorDotValue(-1, 1202);
  EXPECT_EQ(control<qmxUITextField>(c, 1202)->qmxdotvalue(), 2);
  c->setEditorDotValue(3, 1202);
  EXPECT_EQ(control<qmxUITextField>(c, 1202)->qmxdotvalue(), 3);
  // The last argument turns the change notice off; without it, as in the call further down, a text
  // set from code is reported as if it had been typed.
  c->setEditorText("1.5", std::string("价格"), 1202, false);
  EXPECT_FALSE(heard("change:1.5")) << "no notice asked for";
  EXPECT_EQ(control<qmxUITextField>(c, 1202)->placeholder(), "价格");
  c->setEditorText("2.5", std::nullopt, 1202);
  EXPECT_TRUE(heard("change:2.5")) << "the change is announced like typing";
  c->setEditorEnable(false, 1202);
  EXPECT_FALSE(control<qmxUITextField>(c, 1202)->isEnabled());

  // The first list holds the data and the second the texts shown. Index 1 picks the same place in
  // both, "B2" with "SZA".
  c->setComBoxData(std::make_shared<qmxUIVCBaseView::Values>(qmxUIVCBaseView::Values{"SHA", "SZA"}),
                   std::make_shared<qmxUIVCBaseView::Values>(qmxUIVCBaseView::Values{"A1", "B2"}), 1, 1204);
  EXPECT_EQ(c->getComBoxText(1204), "B2");
  EXPECT_EQ(control<qmxUIDroplistView>(c, 1204)->nsData(), std::optional<std::string>("SZA"));
  // Null values empty the drop list. The index 1 given with them points at nothing, so the
  // selection becomes -1 instead of staying.
  c->setComBoxData(nullptr, nullptr, 1, 1204);
  EXPECT_EQ(c->getComBoxText(1204), "");
  EXPECT_EQ(c->getComBoxSelctedIndex(1204), -1);
  EXPECT_TRUE(control<qmxUIDroplistView>(c, 1204)->ayValue()->empty());
  c->setComBoxShowType(qmxUIDroplistView::kListSecure, 1205);
  // Passing 0 does not clear the mode: the date bit from the list file and the secure bit just
  // added both remain.
  c->setComBoxShowType(0, 1205);
  EXPECT_EQ(control<qmxUIDroplistView>(c, 1205)->droplistViewType(),
            qmxUIDroplistView::kListDate | qmxUIDroplistView::kListSecure)
      << "bits are only added";
  c->setComBoxPlaceholder("选择", 1204);
  EXPECT_EQ(control<qmxUIDroplistView>(c, 1204)->placeholder(), "选择");

  c->setButtonTitle("卖出", platform::Color::red(), platform::ControlState::Normal, 1207);
  EXPECT_EQ(c->getButtonTitle(1207, platform::ControlState::Normal), std::optional<std::string>("卖出"));
  c->setCheckBoxValue(true, 1206);
  EXPECT_TRUE(c->getCheckBoxValue(1206));
  // Returns the control with the tag whatever its class, here a check button and not a drop list.
  EXPECT_EQ(c->getComBoxViewWith(1206), c->getViewWithTag(1206));
}

TEST_F(qmxUIVCBaseViewTest, HidesRowsByNameAtTheNextRefresh) {
  auto c = container(kOrderForm);
  // The cells are fetched once and read again after each refresh, which works because a refresh
  // moves the same cells instead of building new ones.
  auto amount = c->getCellWithFlag("qmxamount");
  auto account = c->getCellWithFlag("qmxaccount");
  ASSERT_EQ(account->frame().minY(), 132);
  // The flag says whether the row is shown, contrary to the method's name: false hides it and true
  // brings it back.
  c->SetImageHidenFlag("qmxprice", false);
  EXPECT_EQ(amount->frame().minY(), 88) << "nothing changes before the refresh";
  c->OnRefreshTableView();
  EXPECT_TRUE(c->getCellWithFlag("qmxprice")->isHidden());
  // The price row's 44 is closed up, so the amount moves from 88 to 44; a hidden row leaves no
  // gap.
  EXPECT_EQ(amount->frame().minY(), 44);
  c->SetImageHidenFlag("qmxprice", true);
  c->OnRefreshTableView();
  EXPECT_FALSE(c->getCellWithFlag("qmxprice")->isHidden());
  EXPECT_EQ(amount->frame().minY(), 88);
}

TEST_F(qmxUIVCBaseViewTest, ANewListReplacesTheFormsAndTheSameListKeepsThem) {
  auto c = container(kOrderForm);
  auto form = c->tablelist().front();
  c->setTableConfig(std::string(kOrderForm));
  // The same pointer means that the forms were not built again, so what the user has entered is
  // kept when a screen sets its list twice.
  EXPECT_EQ(c->tablelist().front(), form);
  c->setTableConfig(std::string(""));
  // An empty name is ignored and does not clear the container.
  EXPECT_EQ(c->tableConfig(), std::optional<std::string>(kOrderForm));
  writeList("qmxOtherForm", {tableOf({{"r", {{"QMXTextField", "tag=1|"}}}})});
  c->setTableConfig(std::string("qmxOtherForm"));
  ASSERT_EQ(c->tablelist().size(), 1u);
  // The test still owns the old form, so the new one can't have its address.
  EXPECT_NE(c->tablelist().front(), form);
  EXPECT_EQ(form->superview(), nullptr);
  EXPECT_EQ(c->getViewWithTag(1201), nullptr);
  EXPECT_TRUE(control<qmxUITextField>(c, 1));
  // A name without a file still removes the forms of the list before it; the container is left
  // empty and not with old controls.
  c->setTableConfig(std::string("qmxMissingForm"));
  EXPECT_TRUE(c->tablelist().empty()) << "a missing list builds nothing";
}

TEST_F(qmxUIVCBaseViewTest, PassesTheFormsEventsOnAndClosesTheKeyboardOnItsBackground) {
  writeList("qmxEventForm", {tableOf({{"r", {{"QMXTextField", "tag=1|"}, {"QMXTextView", "tag=2|"}}}})});
  auto c = container("qmxEventForm");
  auto field = control<qmxUITextField>(c, 1);
  auto view = control<qmxUITextView>(c, 2);
  auto form = c->tablelist().front();
  delegate->log.clear();
  // The form's callbacks are called directly, each with the control that would have sent it. A
  // text change and a change of focus are passed on for the text field, while all three reports of
  // the text view are dropped.
  form->qmxUIBaseView_textchange(*field, "a");
  form->qmxUIBaseView_textchange(*view, "b");
  form->qmxUIBaseView_beginEditText(*view, "b");
  form->qmxUIBaseView_focuseChanged(*view, "b");
  form->qmxUIBaseView_focuseChanged(*field, "a");
  EXPECT_EQ(delegate->log, (Log{"change:a", "focus:a"})) << "text reports only from text fields";

  // A text view takes the focus here because its own reports don't reach the delegate; the log is
  // emptied after the focus is taken.
  ASSERT_TRUE(view->becomeFirstResponder());
  delegate->log.clear();
  form->keyboardDidHide();
  EXPECT_FALSE(view->isFirstResponder());
  EXPECT_TRUE(delegate->log.empty()) << "the container closes the keyboard itself";
  ASSERT_TRUE(field->becomeFirstResponder());
  // A touch on the container's background ends editing too, and the empty set shows that no touch
  // details are needed.
  c->touchesBegan({});
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(qmxUIVCBaseViewTest, PlacesADropListsTableUnderItWithinTheScreen) {
  writeList("qmxListForm", {tableOf({{"r",
                                      {{"QMXCombox", "tag=1|rect=60,7,200,30|listvalue=A,B|"}}},
                                     {"s", {{"QMXCombox", "tag=2|rect=200,7,100,30|listvalue=A,B|"}}}})});
  auto c = container("qmxListForm");
  auto first = control<qmxUIDroplistView>(c, 1);
  auto second = control<qmxUIDroplistView>(c, 2);
  // The fraction is cut off before the height is used, so the expected values have to do the same.
  const double rowH = std::trunc(first->textbtn()->frame().height());
  // The control's x of 60 plus the form's margin of 5 gives 65. Its y of 7 plus the margin and the
  // row's height puts the table directly below it.
  EXPECT_EQ(c->qmxDroplistView_point(*first, {0, 0}), (platform::Point{65, rowH + 12}));
  first->setListviewwidth(300);
  // The control runs from 65 to 265, so its centre is 165; half of 300 to the left of that is 15.
  EXPECT_EQ(c->qmxDroplistView_point(*first, {0, 0}).x, 15) << "a wider table is centred under the control";
  second->setListviewwidth(300);
  // Centred, the table would start at 255 - 150 = 105 and end at 405. It is pushed back until its
  // right edge is at 320.
  EXPECT_EQ(c->qmxDroplistView_point(*second, {0, 0}).x, 20) << "held inside the screen";
  // Scrolling moves the control and its table together, so the offset of 30 must not enter into
  // the result.
  c->setContentOffset({0, 30});
  EXPECT_EQ(c->qmxDroplistView_point(*first, {0, 0}).y, rowH + 12) << "content coordinates";
}

TEST_F(qmxUIVCBaseViewTest, LiftsForAListOpeningUnderTheBottomBarAndDropsBackWhenItCloses) {
  // The container starts at 300, so a list opened from the fourth row would run past the window's
  // lower end without a lift.
  auto c = container(kOrderForm, Rect(0, 300, 320, 268));
  auto account = control<qmxUIDroplistView>(c, 1204);
  tapView(*account->textbtn());
  ASSERT_FALSE(account->listView()->isHidden());
  auto list = account->listView();
  const double bottom = list->convertRectTo(list->bounds(), nullptr).maxY();
  EXPECT_LE(bottom, 568 - 44) << "the open list ends above the bottom bar";
  // The same total that counts shifts for the keyboard counts this one, though no keyboard is up.
  EXPECT_GT(c->keyboardHeight(), 0);
  EXPECT_EQ(c->frame().minY(), 300 - c->keyboardHeight());
  // The container has moved since the first tap, so the button's place in the window is worked out
  // anew.
  tapView(*account->textbtn());
  EXPECT_TRUE(list->isHidden());
  EXPECT_EQ(c->frame().minY(), 300);
  EXPECT_EQ(c->keyboardHeight(), 0);
}

TEST_F(qmxUIVCBaseViewTest, TapIsHandedToADelegateThatHasIt) {
  auto c = container(kOrderForm);
  std::shared_ptr<platform::Object> seen;
  auto host = std::make_shared<formstest::KeyboardOnlyDelegate>();
  c->setQmxDelegate(host);
  c->OnTap(c);  // the delegate has no "OnTap:": nothing happens
  // The method is added to this one object while the test runs, so the container has to look it up
  // by name at the time of the tap. The sender it passes on is the view that was tapped.
  platform::MethodRegistry::shared().addMethod(*host, "OnTap:",
                                               [&](platform::Object&, const std::any& sender, const std::any&) {
                                                 seen = platform::anyObject(sender);
                                                 return std::any();
                                               });
  c->OnTap(c);
  // The registry is shared by the process and the added function refers to a local variable, so it
  // has to go before the test returns.
  platform::MethodRegistry::shared().removeMethod(*host, "OnTap:");
  EXPECT_EQ(seen, c);
}

}  // namespace
