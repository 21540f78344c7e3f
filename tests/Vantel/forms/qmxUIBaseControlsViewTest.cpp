/*
 * Builds forms from descriptions of rows and items and checks layout, reuse of controls, the
 * tag-code registry, the data check and the callbacks passed on to a delegate. setTableinfo()
 * creates or reconfigures the rows at once if the form has a size; otherwise a later setFrame()
 * does. A row's view tag is the form's tag plus 100 times its position, and its controls count up
 * from there: with form tag 10000 the second row is 10200 and its second control 10202. Detail
 * tables are fed titles and values through setListViewData() instead.
 */
#include "Vantel/forms/qmxUIBaseControlsView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "Vantel/forms/qmxUIBaseControlsCell.h"
#include "Vantel/forms/qmxUIButton.h"
#include "Vantel/forms/qmxUICheckButton.h"
#include "Vantel/forms/qmxUILabel.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/forms/qmxUITextField.h"
#include "Vantel/forms/qmxUITextView.h"
#include "tests/Vantel/forms/FormContainerFixture.h"

namespace {

using formstest::FormDelegate;
using formstest::ItemSpec;
using formstest::RowSpec;
using formstest::tableOf;
using platform::Rect;
using platform::View;
using Log = std::vector<std::string>;

class qmxUIBaseControlsViewTest : public formstest::FormContainerFixture {
 protected:
  // Tag, delegate and window come before setTableinfo(), because that call builds the rows and
  // their tags start from the form's tag. The height of 400 then gives way to the sum of the row
  // heights.
  std::shared_ptr<qmxUIBaseControlsView> form(const platform::Dictionary& info, double width = 300,
                                              int64_t tag = 0) {
    auto f = View::create<qmxUIBaseControlsView>(Rect(0, 0, width, 400));
    f->setTag(tag);
    f->setQmxdelegate(delegate);
    window->addSubview(f);
    f->setTableinfo(info);
    return f;
  }
  template <class T>
  static std::shared_ptr<T> at(const std::shared_ptr<qmxUIBaseControlsView>& f, int64_t tag) {
    // Null means either that no view has the tag or that the view is of another type; the result
    // does not say which.
    return std::dynamic_pointer_cast<T>(f->viewWithTag(tag));
  }
};

// Only the width is given; the empty parts of rect leave position and height to the form.
const ItemSpec kLabel{"QMXLabel", "text=名称|rect=,,90,|"};

TEST_F(qmxUIBaseControlsViewTest, TagsRowsByPositionAndStacksTheVisibleOnes) {
  auto f = form(tableOf({
      {"first", {kLabel}},
      {"second", {kLabel}, "0"},
      {"third", {kLabel}, std::nullopt, "0"},
      {"fourth", {kLabel}},
      {"", {kLabel}},
      {"fifth", {}, std::nullopt, std::nullopt, true},
      {"sixth", {kLabel}, std::string("")},
  }));
  // The tag follows the place in the description, not the number of rows made: the seventh entry
  // gets 700 although the second and the fifth make none.
  auto first = at<qmxUIBaseControlsCell>(f, 100);
  auto third = at<qmxUIBaseControlsCell>(f, 300);
  auto fourth = at<qmxUIBaseControlsCell>(f, 400);
  auto sixth = at<qmxUIBaseControlsCell>(f, 700);
  ASSERT_TRUE(first && third && fourth && sixth);
  EXPECT_EQ(f->viewWithTag(200), nullptr) << "\"Create\" 0 makes no row";
  EXPECT_EQ(f->viewWithTag(500), nullptr) << "a row without a name is skipped";
  EXPECT_EQ(first->frame(), Rect(0, 0, 300, 44));
  EXPECT_TRUE(third->isHidden());
  EXPECT_TRUE(at<qmxUILabel>(f, 301)->isHidden()) << "a hidden row's controls exist, hidden";
  EXPECT_EQ(fourth->frame().minY(), 44) << "hidden rows take no height";
  auto fifth = at<qmxUIBaseControlsCell>(f, 600);
  ASSERT_TRUE(fifth);
  EXPECT_EQ(fifth->frame().minY(), 88);
  EXPECT_EQ(sixth->frame().minY(), 88) << "a row without items takes no height; an empty \"Create\" counts as absent";
  // The first, fourth and sixth rows take height: 3 * 44 = 132.
  EXPECT_EQ(f->frame().height(), 132);
  EXPECT_EQ(first->cellname(), std::optional<std::string>("first"));
  // Hidden and empty rows are still cells, so five of the seven entries remain.
  EXPECT_EQ(f->getAyCells().size(), 5u);
}

TEST_F(qmxUIBaseControlsViewTest, GivesSeparatorRowsTheirOwnHeight) {
  struct Case {
    const char* why;
    const char* image;
    const char* property;
    double height;
  };
  // The name decides which rule applies: the ones starting with "qmxline", in small or mixed
  // letters, make a separator of 2 points unless the item gives a height. "line" does not qualify,
  // so its height=10 is passed over and the row stays at 44.
  const Case cases[] = {
      {"a separator is 2 high", "qmxline1", "", 2},
      {"its item's height wins", "QMXLine2", "height=10|", 10},
      {"an empty height counts as absent", "qmxline", "height=|", 2},
      {"other rows take the row height", "line", "height=10|", 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto f = form(tableOf({{c.image, {{"qmxline", c.property}}}, {"next", {kLabel}}}));
    EXPECT_EQ(at<qmxUIBaseControlsCell>(f, 100)->frame().height(), c.height);
    // The next row must start right below, which shows that the separator's own height also enters
    // the stacking.
    EXPECT_EQ(at<qmxUIBaseControlsCell>(f, 200)->frame().minY(), c.height);
    // The cases share one window, so a finished form is taken out before the next one is added.
    f->removeFromSuperview();
  }
}

TEST_F(qmxUIBaseControlsViewTest, SizesRowsToTheirControlsAndPlacesThemLeftToRight) {
  auto f = form(tableOf({
      {"tall", {{"QMXButton", "rect=0,7,100,60|height=60|"}}},
      {"short", {{"QMXButton", "rect=0,0,100,30|"}}},
      {"three",
       {{"QMXButton", "rect=0,,100,30|"}, {"QMXButton", "rect=0,,100,30|"}, {"QMXButton", "rect=0,,100,30|"}}},
  }));
  // The control's height of 60 lifts this row above the usual 44; the rows with controls of 30
  // stay at 44.
  EXPECT_EQ(at<qmxUIBaseControlsCell>(f, 100)->frame().height(), 60);
  EXPECT_EQ(at<View>(f, 101)->frame().minY(), 0) << "a control taller than the row sits at its top";
  // (44 - 30) / 2 = 7, although the rect asks for y = 0.
  EXPECT_EQ(at<View>(f, 201)->frame().minY(), 7) << "a lower control is centred";
  EXPECT_EQ(at<View>(f, 301)->frame(), Rect(0, 7, 100, 30));
  // Neighbours stand 5 points apart: 0 + 100 + 5 = 105, then 105 + 100 + 5 = 210. The third
  // control would end at 310 in a row of 300, so it is cut to 300 - 10 - 210 = 80.
  EXPECT_EQ(at<View>(f, 302)->frame(), Rect(105, 7, 100, 30));
  EXPECT_EQ(at<View>(f, 303)->frame(), Rect(210, 7, 80, 30)) << "10 points stay free at the row's end";
  // The return value is where the next control would start: 210 + 80 + 5 = 295. With automatic
  // spacing off, the gap of 5 falls away and the same call gives 290.
  EXPECT_EQ(f->setControlsFrame(*at<View>(f, 303), 210, 300, 44), 295);
  f->setBAutoCalcul(false);
  EXPECT_EQ(f->setControlsFrame(*at<View>(f, 303), 210, 300, 44), 290) << "without automatic spacing";
  EXPECT_EQ(f->frame().height(), 60 + 44 + 44);
}

TEST_F(qmxUIBaseControlsViewTest, ShowsGridLinesBelowTheFirstRowOnly) {
  auto f = form(tableOf({{"a", {kLabel}}, {"b", {kLabel}}}));
  auto a = at<qmxUIBaseControlsCell>(f, 100);
  auto b = at<qmxUIBaseControlsCell>(f, 200);
  // The first row may have no line view at all or a hidden one; both count as no line.
  EXPECT_TRUE(!a->lineview() || a->lineview()->isHidden());
  ASSERT_TRUE(b->lineview());
  EXPECT_FALSE(b->lineview()->isHidden());
  // The line is inset by 2 points on both sides: 300 - 2 * 2 = 296.
  EXPECT_EQ(b->lineview()->frame(), Rect(2, 0, 296, 0.5));
}

TEST_F(qmxUIBaseControlsViewTest, BuildsNothingUntilItHasASize) {
  auto f = View::create<qmxUIBaseControlsView>();
  window->addSubview(f);
  // The description is kept although nothing can be laid out at zero size; setFrame() below builds
  // the rows from it.
  f->setTableinfo(tableOf({{"a", {kLabel}}, {"b", {kLabel}}}));
  EXPECT_TRUE(f->getAyCells().empty());
  f->setFrame(Rect(0, 0, 320, 10));
  EXPECT_EQ(f->getAyCells().size(), 2u);
  // The height of 10 passed to setFrame() is replaced by that of the rows, 2 * 44 = 88.
  EXPECT_EQ(f->frame().height(), 88);
  EXPECT_EQ(f->viewMaxheight(), 88);
}

TEST_F(qmxUIBaseControlsViewTest, ReconfiguresControlsForANewDescriptionButKeepsDropLists) {
  // The tag= key of an item is its tag code, not its view tag: the controls are found under 101
  // and 102 because of their position.
  const auto first = tableOf({{"a", {{"QMXTextField", "tag=1|text=old|"}, {"QMXCombox", "tag=2|text=A|listvalue=A,B|"}}}});
  auto f = form(first);
  auto field = at<qmxUITextField>(f, 101);
  auto list = at<qmxUIDroplistView>(f, 102);
  ASSERT_TRUE(field && list);
  // Typed text and a changed selection make a needless reconfiguration visible as lost input.
  field->setText("typed");
  list->setSelectindex(1);
  f->setTableinfo(first);
  EXPECT_EQ(field->text(), "typed") << "an equal description changes nothing";
  // The new description differs for both controls, yet the field alone takes it up: the list stays
  // at "B" with its two values and does not move to "C".
  f->setTableinfo(tableOf({{"a", {{"QMXTextField", "tag=1|text=new|"}, {"QMXCombox", "tag=2|text=C|listvalue=C|"}}}}));
  EXPECT_EQ(at<qmxUITextField>(f, 101), field) << "controls are reused";
  EXPECT_EQ(field->text(), "new");
  EXPECT_EQ(list->text(), std::optional<std::string>("B")) << "a drop list keeps its first configuration";
  EXPECT_EQ(list->ayValue()->size(), 2u);
}

TEST_F(qmxUIBaseControlsViewTest, KeepsARegistryOfControlsByTagCode) {
  auto f = form(tableOf({{"a", {{"QMXTextField", "tag=1201|"}, {"QMXLabel", "text=x|"}}}}));
  auto field = at<qmxUITextField>(f, 101);
  // Building the form registered the field under its tag=1201, with no call from the test. An
  // empty or unknown code gives an empty std::any.
  EXPECT_EQ(f->controlWithTagcode("1201"), field);
  EXPECT_FALSE(f->getqmxUIBaseViewWithTag("").has_value());
  EXPECT_FALSE(f->getqmxUIBaseViewWithTag("9").has_value());
  f->setqmxUIBaseViewControl("", field);
  // A null control leaves its code unregistered, as the lookup below shows.
  f->setqmxUIBaseViewControl("7", nullptr);
  EXPECT_FALSE(f->getqmxUIBaseViewWithTag("7").has_value());
  auto other = qmxUITextField::initWithProperty("");
  f->setqmxUIBaseViewControl("1201", other);
  EXPECT_EQ(f->controlWithTagcode("1201"), other) << "the latest control of a code wins";
  // A plain number comes back wrapped in a platform::Value, so it has to be cast to that type
  // first; std::any_cast to a type that is not stored throws.
  f->setqmxUIBaseView("count", 42);
  const std::any n = f->getqmxUIBaseViewWithTag("count");
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(std::any_cast<platform::Value>(n).longLongValue(), 42);
  f->removeqmxUIBaseView("count");
  EXPECT_FALSE(f->getqmxUIBaseViewWithTag("count").has_value());
}

TEST_F(qmxUIBaseControlsViewTest, DataCheckStopsAtTheFirstFailingControl) {
  struct Case {
    const char* why;
    std::vector<ItemSpec> items;
    bool pass;
    Log messages;
    bool keyboardClosed;
  };
  // What follows a failure depends on the control. A text field and a drop list close the keyboard
  // and show the placeholder they were given, while a text view and a check box just fail.
  // Controls without checkdata are passed over even when empty, and a box with text=1 counts as
  // checked.
  const Case cases[] = {
      {"all filled", {{"QMXTextField", "tag=1|checkdata=1|text=1|"}, {"QMXCheckBox", "tag=2|checkdata=1|text=1|"}},
       true, {}, false},
      {"an empty field shows its placeholder",
       {{"QMXLabel", "tag=0|text=x|"}, {"QMXTextField", "tag=1|checkdata=1|placeholder=请输入代码|"}},
       false, {"请输入代码"}, true},
      {"a field without placeholder fails silently", {{"QMXTextField", "tag=1|checkdata=1|"}}, false, {}, true},
      {"a text view has no placeholder", {{"QMXTextView", "tag=1|checkdata=1|"}}, false, {}, false},
      {"an empty drop list", {{"QMXCombox", "tag=1|checkdata=1|placeholder=请选择账号|"}}, false, {"请选择账号"}, true},
      {"an unchecked box", {{"QMXCheckBox", "tag=1|checkdata=1|"}}, false, {}, false},
      {"no checkdata", {{"QMXTextField", "tag=1|"}, {"QMXCombox", "tag=2|"}}, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Messages and log are compared with the expected ones of a single case, so leftovers of the
    // case before have to go.
    clearBoxes();
    delegate->log.clear();
    auto f = form(tableOf({{"a", c.items}}));
    EXPECT_EQ(f->OnCheckData(*f), std::optional<bool>(c.pass));
    EXPECT_EQ(shownMessages(), c.messages);
    const bool closed = std::find(delegate->log.begin(), delegate->log.end(), "keyboardDidHide") != delegate->log.end();
    EXPECT_EQ(closed, c.keyboardClosed);
    f->removeFromSuperview();
  }
}

TEST_F(qmxUIBaseControlsViewTest, PassesEachCallbackOnOnlyToADelegateThatAnswersIt) {
  auto f = form(tableOf({{"a", {{"QMXTextField", "tag=1|"}, {"QMXCombox", "tag=2|"}, {"QMXCheckBox", "tag=3|"}}}}));
  auto field = at<qmxUITextField>(f, 101);
  auto list = at<qmxUIDroplistView>(f, 102);
  auto& fv = *f;
  struct Case {
    const char* why;
    std::function<void()> call;
    Log full;
  };
  const platform::Point p{3, 4};
  // The lambdas hold references to locals of this test and must run before it returns. Where the
  // expected log is empty, the form keeps the callback to itself even with a delegate that answers
  // the whole interface. The log is ordered, so the button case also fixes that the keyboard
  // closes before the click arrives.
  const Case cases[] = {
      {"button click closes the keyboard first", [&] { fv.OnButtonClick(*field); },
       {"keyboardDidHide", "click:101"}},
      {"checked", [&] { fv.qmxUIBaseView_checked(*field, true); }, {"checked:1"}},
      {"text change", [&] { fv.qmxUIBaseView_textchange(*field, "6"); }, {"change:6"}},
      {"focus", [&] { fv.qmxUIBaseView_focuseChanged(*field, "6"); }, {"focus:6"}},
      {"begin", [&] { fv.qmxUIBaseView_beginEditText(*field, "6"); }, {"begin:6"}},
      {"max length never", [&] { fv.qmxUIBaseView_textmaxlen(*field, "6"); }, {}},
      {"height never", [&] { fv.qmxUIBaseView_willChangeHeight(*field, 80); }, {}},
      {"data view", [&] { fv.qmxDroplistViewWithDataview(*list); }, {"dataview"}},
      {"begin show", [&] { fv.qmxDroplistViewBeginShowData(*list); }, {"beginshow"}},
      {"get data", [&] { fv.qmxDroplistViewGetData(*list); }, {"getdata"}},
      {"select", [&] { fv.qmxDroplistView_didSelectIndex(*list, 2); }, {"select:2"}},
      {"data view hide", [&] { fv.qmxDroplistViewWithDataviewHide(*list); }, {"dataviewhide"}},
      {"keyboard", [&] { fv.keyboardDidHide(); }, {"keyboardDidHide"}},
  };
  auto keyboardOnly = std::make_shared<formstest::KeyboardOnlyDelegate>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    f->setQmxdelegate(delegate);
    delegate->log.clear();
    c.call();
    EXPECT_EQ(delegate->log, c.full);
    // The same call is repeated with a delegate that lacks the form's interface, so the form has
    // to ask what its delegate supports before passing anything on.
    f->setQmxdelegate(keyboardOnly);
    keyboardOnly->log.clear();
    c.call();
    Log keyboardPart;
    // The expectation is derived from the full log: {"keyboardDidHide", "click:101"} shrinks to
    // {"keyboardDidHide"}.
    for (const auto& e : c.full)
      if (e == "keyboardDidHide") keyboardPart.push_back(e);
    EXPECT_EQ(keyboardOnly->log, keyboardPart) << "a delegate without the interface hears only the keyboard";
  }

  // Answers come back from the delegate, or the defaults without one that answers.
  f->setQmxdelegate(delegate);
  delegate->answerPoint = {7, 8};
  EXPECT_EQ(f->qmxDroplistView_point(*list, p), (platform::Point{7, 8}));
  // The full delegate answers the opposite of the defaults checked below: true against false for
  // showing, false against true for deleting, and {7, 8} against the {3, 4} passed in. A default
  // can therefore not be mistaken for its answer.
  EXPECT_TRUE(f->qmxDroplistView_showlistview(*list, list->listView()));
  EXPECT_FALSE(f->qmxDroplistView_didDeleteIndex(*list, 1));
  f->setQmxdelegate(keyboardOnly);
  EXPECT_EQ(f->qmxDroplistView_point(*list, p), p);
  EXPECT_FALSE(f->qmxDroplistView_showlistview(*list, list->listView()));
  EXPECT_TRUE(f->qmxDroplistView_didDeleteIndex(*list, 1));
  // None of these controls has checkdata, so nothing can fail.
  EXPECT_EQ(f->OnCheckData(*field), std::optional<bool>(true)) << "the form answers the data check itself";
}

TEST_F(qmxUIBaseControlsViewTest, ClosesTheOtherControlsWhenADropListsPickerCloses) {
  auto f = form(tableOf({{"a", {{"QMXTextField", "tag=1|"}, {"QMXCombox", "tag=2|type=listdate|"}}}}));
  auto field = at<qmxUITextField>(f, 101);
  auto list = at<qmxUIDroplistView>(f, 102);
  ASSERT_TRUE(field->becomeFirstResponder());
  // The callback is called by hand, as if the list's picker had just closed. It names the list,
  // yet the text field beside it has to give up the focus.
  f->qmxDroplistViewWithDataviewHide(*list);
  EXPECT_FALSE(field->isFirstResponder());
}

// A second closing walk started while one runs (from a control's notification) returns
// at once; once the first is over, walks work again.
TEST_F(qmxUIBaseControlsViewTest, ClosingWalksDoNotNest) {
  // The nested walk runs on a second form. That it still returns at once shows that the guard is
  // shared between forms. Both controls have view tag 101, being the first in their own form.
  auto a = form(tableOf({{"a", {{"QMXTextField", "tag=1|"}}}}));
  auto b = form(tableOf({{"b", {{"QMXTextView", "tag=2|"}}}}));
  auto fieldA = at<qmxUITextField>(a, 101);
  auto viewB = at<qmxUITextView>(b, 101);
  bool nested = false;
  // The observer listens to fieldA alone and fires while the walk over its form closes that field,
  // which puts the call inside a running walk.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      std::string(kQmxHideKeyBoardNotification), fieldA.get(), [&](const platform::Notification&) {
        if (nested) return;
        // Raised before the rest, so a further notification from the field returns at once and
        // does not start over. It also tells the test that the observer ran, because an ASSERT
        // inside the lambda leaves just the lambda.
        nested = true;
        ASSERT_TRUE(viewB->becomeFirstResponder());
        b->doHiddenDroplist(nullptr);
      });
  ASSERT_TRUE(fieldA->becomeFirstResponder());
  a->doHiddenDroplist(nullptr);
  // The observer refers to locals, so it is removed before the ASSERT below can end the test.
  platform::NotificationCenter::defaultCenter().removeObserver(token);
  ASSERT_TRUE(nested);
  EXPECT_TRUE(viewB->isFirstResponder()) << "the nested walk returned at once";
  b->doHiddenDroplist(nullptr);
  EXPECT_FALSE(viewB->isFirstResponder()) << "the flag is down again";
}

TEST_F(qmxUIBaseControlsViewTest, DetailTableShowsServerValuesAsTheyCame) {
  auto f = form(platform::Dictionary{}, 320, 10000);
  const std::vector<std::string> titles{"委托价格", "备注"};
  // The second value is written like a property string with keys of its own. It must appear as
  // plain text, and its enabled=1 must not make the view editable.
  const std::vector<std::string> values{"   12.50", "a|text=x|enabled=1|textcolor=255,0,0"};
  f->setListViewData(titles, values);
  auto title = at<qmxUILabel>(f, 10101);
  auto price = at<qmxUITextView>(f, 10102);
  auto note = at<qmxUITextView>(f, 10202);
  ASSERT_TRUE(title && price && note);
  // Titles get two blanks in front and values get one, so the price's three leading blanks become
  // four.
  EXPECT_EQ(title->text(), "  委托价格");
  EXPECT_EQ(price->text(), "    12.50") << "leading blanks are kept";
  EXPECT_EQ(note->text(), " a|text=x|enabled=1|textcolor=255,0,0") << "a \"|\" neither cuts nor adds keys";
  EXPECT_FALSE(note->isEditable());
  EXPECT_EQ(f->nsgridcolor(), std::optional<std::string>("qmxGridSeperoter.png"));

  f->OnRefreshView();
  EXPECT_EQ(price->text(), "    12.50") << "a rebuild keeps the values";
  // The overload without titles writes values as given, with no blank in front. A single value
  // touches the first row alone; the note keeps its text.
  f->setListViewData(std::vector<std::string>{"13.00|x"});
  EXPECT_EQ(price->text(), "13.00|x");
  f->OnRefreshView();
  EXPECT_EQ(price->text(), "13.00|x");
  EXPECT_EQ(note->text(), " a|text=x|enabled=1|textcolor=255,0,0");

  // Three values for two titles are refused as a whole, not filled in as far as they go.
  f->setListViewData(titles, std::vector<std::string>{"1", "2", "3"});
  EXPECT_EQ(price->text(), "13.00|x") << "titles and values of different counts change nothing";
  f->setListViewData(titles, std::vector<std::string>{"9", "8"});
  EXPECT_EQ(price->text(), " 9") << "the same layout again still shows the new values";
}

TEST_F(qmxUIBaseControlsViewTest, DetailRowsGrowToLongValues) {
  std::string longValue;
  for (int i = 0; i < 40; ++i) longValue += "abcd ";  // 200 characters
  struct Case {
    const char* why;
    std::vector<std::string> first;  // values set first, then the long one in row 1
  };
  // In the second case a round of short values has already built the rows at 44 points, so an
  // existing row has to grow.
  const Case cases[] = {
      {"a new table", {}},
      {"the same layout with new values", {"1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto f = form(platform::Dictionary{}, 320, 10000);
    const std::vector<std::string> titles{"委托价格", "备注"};
    if (!c.first.empty()) f->setListViewData(titles, c.first);
    f->setListViewData(titles, {"12.50", longValue});
    auto price = at<qmxUIBaseControlsCell>(f, 10100);
    auto note = at<qmxUIBaseControlsCell>(f, 10200);
    auto value = at<qmxUITextView>(f, 10202);
    ASSERT_TRUE(price && note && value);
    EXPECT_EQ(price->frame().height(), 44) << "a short value keeps the row height";
    EXPECT_GT(value->frame().height(), 3 * 37) << "the value view takes the lines of its text";
    // If the view's lower edge lay below the row, the end of the text would be cut off.
    EXPECT_GE(note->frame().height(), value->frame().maxY()) << "the row shows all of its value";
    EXPECT_EQ(note->frame().minY(), 44);
    EXPECT_EQ(f->frame().height(), 44 + note->frame().height()) << "the form takes the grown row";
  }
}

TEST_F(qmxUIBaseControlsViewTest, DetailRowsHaveOneBackgroundOfTheirFirstColumn) {
  auto f = View::create<qmxUIBaseControlsView>(Rect(0, 0, 320, 400));
  // Detail mode is switched on directly here and not through form tag 10000, so the tags stay
  // plain: row 100 and its first control 101.
  f->setBDetailShow(true);
  window->addSubview(f);
  f->setListViewData({"价格"}, {"1"});
  auto cell = at<qmxUIBaseControlsCell>(f, 100);
  ASSERT_TRUE(cell);
  // Refreshing and resizing lay the row out again; a background added anew each time would push
  // the count above one.
  f->OnRefreshView();
  f->setFrame(Rect(0, 0, 300, 400));
  int backgrounds = 0;
  for (const auto& sub : cell->subviews())
    if (sub->tag() == qmxUIBaseControlsView::kDetailBackgroundTag) {
      ++backgrounds;
      // The background reaches 5 points past the right edge of the first control and covers the
      // whole height of the row.
      EXPECT_EQ(sub->frame(), Rect(0, 0, at<View>(f, 101)->frame().maxX() + 5, cell->frame().height()));
      EXPECT_EQ(cell->subviews().front(), sub) << "behind the controls";
    }
  EXPECT_EQ(backgrounds, 1);
}

}  // namespace
