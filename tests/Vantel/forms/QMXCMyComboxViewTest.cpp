/*
 * Runs the combo view through its two ways of showing the wheel and checks what its receiver
 * hears. With the default environment the view looks at the top screen of g_navigationController
 * and asks it, through a method registered by name, to present a popup. With a system version
 * below 8 it builds an action sheet that opens on the next turn of the run loop. Presentation
 * starts while the combo view is being created, so the host screen or the version has to be in
 * place before combo() is called. Rows are supplied afterwards with SetCombox, and the Chooser
 * logs each report.
 */
#include "Vantel/forms/QMXCMyComboxView.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxUINavigationController.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Environment.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

namespace {

// The host's screen class, which the combo view finds by its name.
class QMXUIBaseViewController : public platform::ViewController {
 public:
  QMX_OBJECT(QMXUIBaseViewController, platform::ViewController)
};

using platform::Rect;

// Every report as "id:row:text".
class Chooser : public QMXMyComboxSelect {
 public:
  std::vector<std::string> log;
  void OnComboxSel(uint32_t id, int64_t row, const std::string& text) override {
    log.push_back(std::to_string(id) + ":" + std::to_string(row) + ":" + text);
  }
};

// Only the version differs from a default environment. The result takes effect through an
// Environment::Scope, which has to stay alive for as long as the combo view is under test.
platform::Environment withVersion(const char* version) {
  platform::Environment env;
  env.systemVersion = version;
  return env;
}

class QMXCMyComboxViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::View::create<platform::Window>();
    window->makeKeyAndVisible();
    // The host presents the popup in its own view, where it was asked to.
    platform::MethodRegistry::shared().addMethod(
        QMXUIBaseViewController::staticClassName(), std::string(QMXCMyComboxView::kPresentSelector),
        [this](platform::Object& self, const std::any& a1, const std::any& a2) -> std::any {
          // The arguments arrive untyped: first the popup, then the rectangle. If either is of
          // another type nothing is recorded, and the test fails on the count of `presented`
          // instead of on a bad cast.
          auto popup = std::dynamic_pointer_cast<QMXCMyComboxViewPopup>(platform::anyObject(a1));
          const Rect* rect = std::any_cast<Rect>(&a2);
          if (!popup || !rect) return {};
          presented.push_back(popup);
          popup->view()->setFrame(*rect);
          // The cast holds because the method is registered for QMXUIBaseViewController. Putting
          // the popup into the screen's view also brings the wheel into the window, without which
          // it could not be touched.
          static_cast<platform::ViewController&>(self).view()->addSubview(popup->view());
          return {};
        });
  }
  void TearDown() override {
    // The registry is shared by the whole process and the lambda captures this fixture, so a
    // method left behind would call into a destroyed object.
    platform::MethodRegistry::shared().removeMethod(QMXUIBaseViewController::staticClassName(),
                                                    QMXCMyComboxView::kPresentSelector);
    g_navigationController.reset();
    platform::Dialog::clearRegistry();
    platform::Application::shared()->removeAllWindows();
  }

  // A navigation controller on screen whose top screen is `top`.
  void hostShows(std::shared_ptr<platform::ViewController> top) {
    navigation = platform::NavigationController::withRoot(std::move(top));
    window->addSubview(navigation->view());
    navigation->view()->setFrame(window->bounds());
    // The combo view finds the top screen through this global, so it has to be set before the view
    // is created.
    g_navigationController = navigation;
  }
  std::shared_ptr<QMXCMyComboxView> combo(const Rect& showRect = Rect(0, 0, 0, 0)) {
    auto c = QMXCMyComboxView::initWithFrame(Rect(0, 0, 320, 568), showRect);
    window->addSubview(c);
    // The receiver is set after creation, so a report made while the view is being built would not
    // be heard.
    c->setDelegate(chooser);
    return c;
  }
  // The user turns the wheel by `rows` rows (positive: later rows).
  void turn(platform::PickerView& wheel, int64_t rows) {
    auto w = wheel.window();
    ASSERT_NE(w, nullptr) << "the wheel is not on screen";
    // The row height and the component's rectangle are measured next, so the layout has to be up
    // to date.
    w->layoutIfNeeded();
    const Rect r = wheel.rectForComponent(0);
    const platform::Point start = wheel.convertPointTo(platform::Point{r.midX(), r.midY()}, w.get());
    // Dragging up brings later rows to the middle, hence the minus sign: one row on is a drag of
    // one row height upwards, and -2 is a drag of two row heights downwards.
    const double dy = -static_cast<double>(rows) * wheel.rowSizeForComponent(0).height;
    w->sendTouch(platform::TouchPhase::Began, start);
    w->sendTouch(platform::TouchPhase::Moved, platform::Point{start.x, start.y + dy});
    w->sendTouch(platform::TouchPhase::Ended, platform::Point{start.x, start.y + dy});
  }
  std::shared_ptr<platform::ActionSheet> sheetOnScreen() {
    // The sheet is shown by work queued on the main run loop, so nothing is visible until that
    // work has run.
    platform::RunLoop::main().runPending();
    auto sheets = platform::ActionSheet::visibleSheets();
    return sheets.empty() ? nullptr : sheets.back();
  }

  testsupport::ManualClock clock;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::NavigationController> navigation;
  std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
  std::vector<std::shared_ptr<QMXCMyComboxViewPopup>> presented;
};

TEST_F(QMXCMyComboxViewTest, TheHostScreenPresentsThePopupAndEveryStopOfTheWheelReports) {
  hostShows(platform::ViewController::create<QMXUIBaseViewController>());
  auto c = combo(Rect(7, 300, 10, 10));
  ASSERT_EQ(presented.size(), 1u);
  // Only the origin of the asked rectangle is used; its size of 10 by 10 gives way to the popup's
  // own 305 by 250.
  EXPECT_EQ(presented[0]->view()->frame(), Rect(7, 300, 305, 250));
  EXPECT_EQ(presented[0]->preferredStyle(), QMXCMyComboxViewPopup::Style::ActionSheet);
  EXPECT_EQ(c->alpha(), 0);
  EXPECT_EQ(c->baseSheet(), nullptr);
  auto wheel = c->pickerView();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->superview(), presented[0]->view());
  EXPECT_EQ(wheel->frame(), Rect(0, 0, 305, 250));

  c->SetCombox(42, {"沪A 账户", "深A 账户", "信用账户"}, 1);
  EXPECT_EQ(wheel->selectedRowInComponent(0), 1);
  // Selecting a row from code is silent; only the user's turns are reported.
  EXPECT_TRUE(chooser->log.empty());
  // The wheel stands on row 1, so one row on reports row 2, and two rows back from there report
  // row 0.
  turn(*wheel, 1);
  turn(*wheel, -2);
  EXPECT_EQ(chooser->log, (std::vector<std::string>{"42:2:信用账户", "42:0:沪A 账户"}));
  EXPECT_EQ(c->nSelectIndex(), 0);
}

TEST_F(QMXCMyComboxViewTest, WithoutTheHostsScreenClassOnTopNothingShows) {
  struct Case {
    const char* why;
    bool navigation;
  };
  for (const Case& c : {Case{"another screen class on top", true}, Case{"no navigation controller", false}}) {
    SCOPED_TRACE(c.why);
    if (c.navigation) hostShows(platform::ViewController::create());
    auto view = combo();
    EXPECT_TRUE(presented.empty());
    // The wheel is still created, so the view can be given data, but it is in no window.
    EXPECT_EQ(view->pickerView()->window(), nullptr);
    // Without this the second case would still find the navigation controller of the first one.
    g_navigationController.reset();
  }
}

TEST_F(QMXCMyComboxViewTest, BeforeSystem8TheSheetOpensOnTheNextTurnWhereItIsAsked) {
  struct Case {
    const char* version;
    Rect showRect;
    platform::ActionSheet::Anchor anchor;
    Rect wheel;
    bool whiteWheel;
  };
  // A zero rectangle anchors the sheet to the view, any other to that rectangle. From 7 the wheel
  // starts at 35 and has a background; on 6.1 it starts at 22 and has none.
  const Case cases[] = {
      {"7.1", Rect(0, 0, 0, 0), platform::ActionSheet::Anchor::View, Rect(0, 35, 275, 215), true},
      {"7.1", Rect(40, 200, 100, 30), platform::ActionSheet::Anchor::Rect, Rect(0, 35, 275, 215), true},
      {"6.1", Rect(0, 0, 0, 0), platform::ActionSheet::Anchor::View, Rect(0, 22, 275, 220), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    platform::Environment::Scope device(withVersion(c.version));
    auto view = combo(c.showRect);
    ASSERT_NE(view->baseSheet(), nullptr);
    EXPECT_TRUE(platform::ActionSheet::visibleSheets().empty()) << "shown at once";
    auto sheet = sheetOnScreen();
    ASSERT_EQ(sheet, view->baseSheet());
    EXPECT_EQ(sheet->anchor(), c.anchor);
    EXPECT_EQ(sheet->shownInView(), view);
    if (c.anchor == platform::ActionSheet::Anchor::Rect) {
      EXPECT_EQ(sheet->anchorRect(), c.showRect);
    }
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"", "", "", "", "确定", "取消"}));
    // The index counts the four empty titles as well, which puts confirm at 4 and cancel at 5.
    EXPECT_EQ(sheet->cancelButtonIndex(), 5);
    EXPECT_EQ(view->pickerView()->superview(), sheet);
    EXPECT_EQ(view->pickerView()->frame(), c.wheel);
    EXPECT_EQ(view->pickerView()->backgroundColor().has_value(), c.whiteWheel);
    // A second build keeps the one sheet.
    view->CreateSheetAndPicker(Rect());
    EXPECT_EQ(view->baseSheet(), sheet);
    // The next case expects no visible sheet right after creation, so this one must be gone by
    // then.
    platform::Dialog::clearRegistry();
  }
}

TEST_F(QMXCMyComboxViewTest, BeforeSystem8ConfirmReportsTheWheelAgainAfterATenthOfASecond) {
  platform::Environment::Scope device(withVersion("7.0"));
  auto view = combo();
  view->SetCombox(3, {"一", "二", "三"}, 1);
  auto sheet = sheetOnScreen();
  ASSERT_NE(sheet, nullptr);
  turn(*view->pickerView(), 1);
  // The turn itself is reported at once, before any button is pressed.
  EXPECT_EQ(chooser->log, (std::vector<std::string>{"3:2:三"}));
  sheet->pressButtonTitled("确定");
  clock.advance(0.09);
  EXPECT_EQ(chooser->log.size(), 1u) << "reported before its 0.1 s";
  clock.advance(0.01);
  // Confirm repeats the row the wheel rests on, so a receiver must cope with hearing the same
  // choice twice.
  EXPECT_EQ(chooser->log, (std::vector<std::string>{"3:2:三", "3:2:三"}));
  EXPECT_FALSE(sheet->isVisible());
}

TEST_F(QMXCMyComboxViewTest, BeforeSystem8NothingIsReportedForCancelNoDataOrAGoneReceiver) {
  platform::Environment::Scope device(withVersion("7.0"));
  struct Case {
    const char* why;
    std::vector<std::string> rows;
    const char* button;
    bool dropReceiver;
    bool dropCombo;
  };
  const Case cases[] = {
      {"cancel", {"一", "二"}, "取消", false, false},
      {"no data: the wheel has no row", {}, "确定", false, false},
      {"the receiver went before the report", {"一", "二"}, "确定", true, false},
      {"the combo view went before the report", {"一", "二"}, "确定", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A case may have dropped the receiver, and combo() hands over whatever `chooser` holds, so
    // each case starts with a new one.
    chooser = std::make_shared<Chooser>();
    // The weak pointer lets the log be checked if something else still holds the receiver, without
    // keeping it alive itself.
    std::weak_ptr<Chooser> heard = chooser;
    auto view = combo();
    view->SetCombox(9, c.rows, 0);
    auto sheet = sheetOnScreen();
    ASSERT_NE(sheet, nullptr);
    sheet->pressButtonTitled(c.button);
    if (c.dropReceiver) chooser.reset();
    if (c.dropCombo) {
      // The window owns the view too, so it has to leave its superview before the test's own
      // reference is released.
      view->removeFromSuperview();
      view.reset();
    }
    // This is well past the 0.1 s delay, so a pending report would have been made by now.
    clock.advance(1);
    if (auto receiver = heard.lock()) {
      EXPECT_TRUE(receiver->log.empty());
    }
    platform::Dialog::clearRegistry();
  }
}

TEST_F(QMXCMyComboxViewTest, TheWheelShowsTheTextsAndNoRowsWithoutData) {
  hostShows(platform::ViewController::create<QMXUIBaseViewController>());
  auto view = combo();
  auto& wheel = *view->pickerView();
  EXPECT_EQ(view->pickerView_numberOfRowsInComponent(wheel, 0), 0);
  // The row -1 is kept as it is and not moved to a valid row, as nSelectIndex shows below.
  view->SetCombox(1, {"甲", "乙"}, -1);
  EXPECT_EQ(view->numberOfComponentsInPickerView(wheel), 1);
  EXPECT_EQ(view->pickerView_numberOfRowsInComponent(wheel, 0), 2);
  EXPECT_EQ(view->pickerView_titleForRow_forComponent(wheel, 1, 0), "乙");
  // Two texts make rows 0 and 1; a row outside that range gives an empty title instead of reading
  // past the list.
  EXPECT_EQ(view->pickerView_titleForRow_forComponent(wheel, 2, 0), "");
  EXPECT_EQ(view->pickerView_titleForRow_forComponent(wheel, -1, 0), "");
  EXPECT_EQ(view->nSelectIndex(), -1);
  EXPECT_EQ(view->nComboxID(), 1u);
}

}  // namespace
