/*
 * Turns short row descriptions into the nested dictionaries a form is built from, and records what
 * the form reports back. A test passes RowSpec values to tableOf, hands the result to a form and
 * compares the order of entries in the FormDelegate log. The message box list, its counter and the
 * dialog registry are global, so the fixture empties them before and after each test.
 */
#pragma once
// What the tests of the form view and the form container share: the choice fixture on the
// manual clock with no message box left over, table descriptions written compactly, and a
// delegate that writes down every callback of the forms it receives.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/forms/qmxUIBaseViewCheckDelegate.h"
#include "Vantel/forms/qmxUIBaseViewTextDelegate.h"
#include "Vantel/forms/qmxUIButtonDelegate.h"
#include "Vantel/forms/qmxUIDroplistView.h"
#include "Vantel/forms/qmxUIDroplistViewDelegate.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/ui/Dialog.h"
#include "tests/Vantel/forms/ChoiceFixture.h"
#include "tests/support/ManualClock.h"

namespace formstest {

// Ends up as one dictionary in a row's "itemarray", under the keys "itemtype" and "itemproperty".
struct ItemSpec {
  std::string type;
  std::string property;
};

// An unset `create` or `show` leaves its key out of the row, while an empty string writes the key
// with an empty value. `noItems` leaves out "itemarray" altogether, which differs from an empty
// `items`, where the key holds an empty array.
struct RowSpec {
  std::string image;
  std::vector<ItemSpec> items;
  std::optional<std::string> create = std::nullopt;
  std::optional<std::string> show = std::nullopt;
  bool noItems = false;
};

// One row with image "a" and one item of type "t" and property "p" gives a "tablelist" of one
// dictionary: "Image" is "a", and "itemarray" holds one dictionary with "t" and "p". "Image" is
// written even when it is empty.
inline platform::Dictionary tableOf(const std::vector<RowSpec>& rows, const std::string& tableproperty = "") {
  platform::Array list;
  for (const RowSpec& r : rows) {
    platform::Dictionary row{{"Image", r.image}};
    if (r.create) row.set("Create", *r.create);
    if (r.show) row.set("Show", *r.show);
    if (!r.noItems) {
      platform::Array items;
      for (const ItemSpec& i : r.items)
        items.push_back(platform::Dictionary{{"itemtype", i.type}, {"itemproperty", i.property}});
      row.set("itemarray", std::move(items));
    }
    list.push_back(std::move(row));
  }
  platform::Dictionary table{{"tablelist", std::move(list)}};
  // An empty property string means no key, so a table with an empty "tableproperty" can't be
  // described through this function.
  if (!tableproperty.empty()) table.set("tableproperty", tableproperty);
  return table;
}

// Every callback as "name[:detail]", in order.
class FormDelegate : public platform::Object,
                     public qmxUIDroplistViewDelegate,
                     public qmxUIBaseViewTextDelegate,
                     public qmxUIBaseViewCheckDelegate,
                     public qmxUIButtonDelegate {
 public:
  std::vector<std::string> log;
  // The three answers below are returned to the droplist unchanged, so a test sets them before it
  // triggers the callback.
  platform::Point answerPoint{-1, -1};
  bool answerShow = true;
  bool answerDelete = false;

  // qmxSysKeyboardDelegate is not among the bases listed above; this callback is inherited through
  // one of the other interfaces.
  void keyboardDidHide() override { log.push_back("keyboardDidHide"); }
  void OnButtonClick(platform::View& sender) override { log.push_back("click:" + std::to_string(sender.tag())); }
  // The check is logged and passes every time, so a button's "check" entry can be followed by its
  // "click".
  std::optional<bool> OnCheckData(platform::View&) override {
    log.push_back("check");
    return true;
  }
  void qmxUIBaseView_checked(platform::View&, bool checked) override {
    log.push_back(std::string("checked:") + (checked ? "1" : "0"));
  }
  // The new height is left out of the entry, so a test can tell that a change was announced but
  // not its size.
  void qmxUIBaseView_willChangeHeight(platform::View&, double) override { log.push_back("height"); }
  void qmxUIBaseView_textchange(platform::View&, const std::string& t) override { log.push_back("change:" + t); }
  void qmxUIBaseView_textmaxlen(platform::View&, const std::string& t) override { log.push_back("maxlen:" + t); }
  void qmxUIBaseView_focuseChanged(platform::View&, const std::string& t) override { log.push_back("focus:" + t); }
  void qmxUIBaseView_beginEditText(platform::View&, const std::string& t) override { log.push_back("begin:" + t); }
  platform::Point qmxDroplistView_point(qmxUIDroplistView&, platform::Point) override {
    log.push_back("point");
    return answerPoint;
  }
  bool qmxDroplistView_showlistview(qmxUIDroplistView&, const std::shared_ptr<platform::Object>&) override {
    log.push_back("showlist");
    return answerShow;
  }
  void qmxDroplistViewWithDataview(qmxUIDroplistView&) override { log.push_back("dataview"); }
  void qmxDroplistViewBeginShowData(qmxUIDroplistView&) override { log.push_back("beginshow"); }
  void qmxDroplistViewGetData(qmxUIDroplistView&) override { log.push_back("getdata"); }
  bool qmxDroplistView_didDeleteIndex(qmxUIDroplistView&, int64_t row) override {
    log.push_back("delete:" + std::to_string(row));
    return answerDelete;
  }
  void qmxDroplistView_didSelectIndex(qmxUIDroplistView&, int64_t row) override {
    log.push_back("select:" + std::to_string(row));
  }
  void qmxDroplistViewWithDataviewHide(qmxUIDroplistView&) override { log.push_back("dataviewhide"); }
};

// Answers nothing but the keyboard request.
class KeyboardOnlyDelegate : public platform::Object, public qmxSysKeyboardDelegate {
 public:
  std::vector<std::string> log;
  void keyboardDidHide() override { log.push_back("keyboardDidHide"); }
};

class FormContainerFixture : public ChoiceFixture {
 protected:
  // Boxes left by an earlier test are cleared once the base class has put up the window, and on
  // the way out before the base class removes all windows.
  void SetUp() override {
    ChoiceFixture::SetUp();
    clearBoxes();
  }
  void TearDown() override {
    clearBoxes();
    ChoiceFixture::TearDown();
  }

  static void clearBoxes() {
    // The loop runs over a copy, since a box that leaves the global list while it is being removed
    // would invalidate an iteration over the list itself.
    for (const auto& box : std::vector(g_ayMessageBox)) box->removeFromSuperview();
    g_ayMessageBox.clear();
    // The counter is kept apart from the list, so emptying the list alone would leave the two in
    // disagreement.
    QMXMessageBoxCount = 0;
    platform::Dialog::clearRegistry();
  }
  // The messages of the boxes on show, oldest first.
  static std::vector<std::string> shownMessages() {
    std::vector<std::string> out;
    for (const auto& box : g_ayMessageBox) out.push_back(box->m_nsContent());
    return out;
  }

  // As a member of the fixture the clock outlives TearDown, so the boxes are still cleared on
  // manual time.
  testsupport::ManualClock clock;
  std::shared_ptr<FormDelegate> delegate = std::make_shared<FormDelegate>();
};

}  // namespace formstest
