/*
 * Checks the functions and view methods that show a message, and the qmxblock layer that lets
 * alerts and sheets answer a callback. On a phone a message becomes a QMXUIMessageBox and after
 * usePad() an AlertView, so the tests cast the returned view to the kind they expect. A press
 * reaches the callback or delegate as a button index. The global g_nqmxHaveBtnOK decides whether a
 * phone box without a type of its own gets an OK button, so tests that depend on it set it before
 * showing anything.
 */
#include "Vantel/foundation/qmxAfxMessageBox.h"

#include <gtest/gtest.h>

#include "Vantel/foundation/UIView_qmxExtern.h"
#include "Vantel/foundation/qmxUIAlertView.h"
#include "Vantel/foundation/qmxblock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Toolbar.h"
#include "tests/Vantel/foundation/MessageBoxFixture.h"

namespace {

using platform::Rect;

using qmxAfxMessageBoxTest = MessageBoxFixture;

TEST_F(qmxAfxMessageBoxTest, AnEmptyMessageShowsNothing) {
  EXPECT_EQ(qmxAfxMessageBox(""), nullptr);
  EXPECT_EQ(qmxAfxMessageBlock("", "t", {}, 3, [](int64_t) {}), nullptr);
  auto view = platform::View::create();
  EXPECT_EQ(UIView_qmxExtern::showMessageBox(*view, "", 1, 0), nullptr);
  EXPECT_TRUE(g_ayMessageBox.empty());
  // From here the same call takes the tablet path, so the check moves from the box stack to the
  // platform's visible dialogs.
  usePad();
  EXPECT_EQ(qmxAfxMessageBox(""), nullptr);
  EXPECT_TRUE(platform::Dialog::visibleDialogs().empty());
}

TEST_F(qmxAfxMessageBoxTest, DefaultsOfTitleTypeAndButtonTitles) {
  g_nqmxHaveBtnOK = 0;
  // The empty title falls back to g_nsMessageBoxTitle, and as no type is passed the setting picks
  // it: 0 gives type 0, 1 gives type 1.
  auto plain = std::dynamic_pointer_cast<QMXUIMessageBox>(qmxAfxMessageTitle("hello", ""));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->m_nsTitle(), g_nsMessageBoxTitle.get());
  EXPECT_EQ(plain->m_nType(), 0) << "no OK button when the setting is 0";
  window_->tap({10, 10});
  EXPECT_TRUE(plain->bDismiss()) << "closes on the next touch";

  g_nqmxHaveBtnOK = 1;
  auto withOK = std::dynamic_pointer_cast<QMXUIMessageBox>(qmxAfxMessageBox("hello"));
  ASSERT_TRUE(withOK);
  EXPECT_EQ(withOK->m_nType(), 1);
  withOK->hide();

  // Button titles go by position, OK first and cancel second: {"好"} leaves cancel at its default,
  // while {"a", "b", "c"} below makes it "b". An empty callback is accepted.
  auto titled = std::dynamic_pointer_cast<QMXUIMessageBox>(qmxAfxMessageBlock("m", "T", {"好"}, 3, {}));
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->m_nsTitle(), "T");
  EXPECT_EQ(titled->m_nsOK(), "好");
  EXPECT_EQ(titled->m_nsCancel(), "取消") << "one title replaces only OK";
  EXPECT_EQ(titled->window(), window_);

  auto closable = std::dynamic_pointer_cast<QMXUIMessageBox>(qmxAfxMessageBlockAndClose("m", "", {"a", "b", "c"}, 2, {}, true, {}));
  ASSERT_TRUE(closable);
  EXPECT_TRUE(closable->bHasClose());
  EXPECT_EQ(closable->m_nsCancel(), "b");
}

TEST_F(qmxAfxMessageBoxTest, OnATabletTheFunctionsShowAnAlertThatAnswersTheCallback) {
  usePad();
  struct Case {
    int32_t type;
    std::vector<std::string> buttons;
    int64_t press;
  };
  // Types 0 to 2 show just the given title and type 3 adds 取消. Type 3 appears twice so that both
  // of its indexes are pressed.
  const Case cases[] = {{0, {"OK!"}, 0}, {1, {"OK!"}, 0}, {2, {"OK!"}, 0}, {3, {"OK!", "取消"}, 1}, {3, {"OK!", "取消"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<int64_t> called;
    auto view = qmxAfxMessageBlock("message", "", {"OK!"}, c.type, [&](int64_t i) { called.push_back(i); });
    auto alert = std::dynamic_pointer_cast<platform::AlertView>(view);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->buttonTitles(), c.buttons);
    alert->pressButton(c.press);
    // Comparing the whole vector also catches a callback that runs twice: pressing 1 must leave
    // exactly {1}.
    EXPECT_EQ(called, std::vector<int64_t>{c.press});
    EXPECT_FALSE(alert->isVisible());
  }
}

TEST_F(qmxAfxMessageBoxTest, TheCallbackRunsOnceThenTheEarlierDelegateIsBack) {
  auto earlier = std::make_shared<RecordingDelegate>();
  auto alert = platform::AlertView::withTitle("t", "m", earlier, "OK", {"Other"});
  std::vector<int64_t> called;
  // The alert becomes its own delegate and remembers the earlier one. On the click it runs the
  // callback and puts the earlier delegate back, which is why that one hears the dismissal with
  // index 1 but not the click.
  qmxblock::qmxshowWithCompletionHandler(*alert, [&](int64_t i) { called.push_back(i); });
  EXPECT_NE(alert->delegate(), earlier) << "the alert answers itself";
  alert->pressButton(1);
  EXPECT_EQ(called, std::vector<int64_t>{1});
  EXPECT_TRUE(earlier->alertAnswers.empty()) << "the click went to the callback";
  EXPECT_EQ(alert->delegate(), earlier);
  EXPECT_EQ(earlier->dismissals, std::vector<int64_t>{1}) << "the earlier delegate hears the rest";

  // A second take-over keeps the first saved delegate; a gone one is not put back.
  auto other = platform::AlertView::withTitle("t", "m", earlier, "OK");
  qmxblock::qmxconfig(*other, [](int64_t) {});
  // The later callback replaces the first: pressing 0 appends 0 + 10, so called grows from {1} to
  // {1, 10}.
  qmxblock::qmxconfig(*other, [&](int64_t i) { called.push_back(i + 10); });
  // Must come before the press. Neither alert keeps the delegate alive, so there is nothing left
  // to restore and delegate() ends up null.
  earlier.reset();
  other->show();
  other->pressButton(0);
  EXPECT_EQ(called, (std::vector<int64_t>{1, 10}));
  EXPECT_EQ(other->delegate(), nullptr);

  // Without a callback nothing is taken over.
  auto plain = platform::AlertView::withTitle("t", "m", {}, "OK");
  qmxblock::qmxshowWithCompletionHandler(*plain, {});
  EXPECT_TRUE(plain->isVisible());
  // The callback is kept on the alert as an associated object, so an empty slot shows that nothing
  // was stored.
  EXPECT_FALSE(plain->associatedObject(&completionHandlerKey).has_value());
}

TEST_F(qmxAfxMessageBoxTest, ASheetShownFromAnywhereAnswersItsCallback) {
  auto screen = platform::View::create(Rect(0, 0, 320, 480));
  window_->addSubview(screen);
  auto toolbar = platform::View::create<platform::Toolbar>(Rect(0, 436, 320, 44));
  auto item = platform::BarButtonItem::withTitle("更多", platform::BarButtonItemStyle::Plain);
  toolbar->setItems({platform::BarButtonItem::withSystemItem(platform::BarButtonSystemItem::FlexibleSpace), item});
  auto tabBar = platform::View::create<platform::TabBar>(Rect(0, 431, 320, 49));
  screen->addSubview(toolbar);
  screen->addSubview(tabBar);

  using Anchor = platform::ActionSheet::Anchor;
  // One way of showing a sheet, with the anchor and view the sheet must then report. A rectangle
  // reports the view it was given with, a bar item reports the item's own view.
  struct Case {
    const char* why;
    Anchor anchor;
    std::function<void(platform::ActionSheet&, qmxblock::Completion)> show;
    std::shared_ptr<platform::View> expectedView;
  };
  const Case cases[] = {
      {"in a view", Anchor::View, [&](auto& s, auto c) { qmxblock::qmxshowInView(s, screen, c); }, screen},
      {"from a toolbar", Anchor::Toolbar, [&](auto& s, auto c) { qmxblock::qmxshowFromToolbar(s, toolbar, c); },
       toolbar},
      {"from a tab bar", Anchor::TabBar, [&](auto& s, auto c) { qmxblock::qmxshowFromTabBar(s, tabBar, c); }, tabBar},
      {"from a rectangle", Anchor::Rect,
       [&](auto& s, auto c) { qmxblock::qmxshowFromRect(s, Rect(10, 10, 40, 20), screen, false, c); }, screen},
      {"from a bar item", Anchor::BarButtonItem,
       [&](auto& s, auto c) { qmxblock::qmxshowFromBarButtonItem(s, item, true, c); }, item->view()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each way gets a fresh sheet, since the press at the end of a round dismisses it.
    auto sheet = platform::ActionSheet::withTitle("选择", {}, "取消", "", {"一", "二"});
    std::vector<int64_t> called;
    c.show(*sheet, [&](int64_t i) { called.push_back(i); });
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->anchor(), c.anchor);
    EXPECT_EQ(sheet->shownInView(), c.expectedView);
    ASSERT_TRUE(sheet->dialogWindow());
    sheet->pressButton(1);
    EXPECT_EQ(called, std::vector<int64_t>{1});
    EXPECT_FALSE(sheet->isVisible());
  }
  // Guards the bar item case: with no view on the item, its comparison could pass by matching null
  // with null.
  EXPECT_TRUE(item->view());
}

TEST_F(qmxAfxMessageBoxTest, ViewMethodsShowATaggedBox) {
  g_nqmxHaveBtnOK = 1;
  // This view is in no window, yet the box must still land in the fixture's window.
  auto view = platform::View::create();
  auto delegate = std::make_shared<RecordingDelegate>();
  auto box = UIView_qmxExtern::showMessageBox(*view, "check the price", 0, 7, delegate);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->m_nType(), 1) << "type 0 gets OK when the setting asks for it";
  EXPECT_EQ(box->tag(), 7);
  EXPECT_EQ(box->m_nsTitle(), g_nsMessageBoxTitle.get());
  EXPECT_EQ(box->window(), window_);
  press(box->buttonOK());
  EXPECT_EQ(delegate->boxAnswers, std::vector<int64_t>{0});

  g_nqmxHaveBtnOK = 0;
  // With the setting at 0 the type stays 0, and the given titles are stored on the box all the
  // same.
  auto bare = UIView_qmxExtern::showMessageBox(*view, "m", 0, 1, {}, "T", "是", "否", false);
  EXPECT_EQ(bare->m_nType(), 0);
  EXPECT_EQ(bare->m_nsOK(), "是");
  EXPECT_EQ(bare->m_nsCancel(), "否");
}

TEST_F(qmxAfxMessageBoxTest, AClosableAlertHasOneCloseButtonThatAnswersZero) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // The last argument is the type: 0 brings the close button, while type 1 at the end of the test
  // has none.
  auto alert = qmxUIAlertView::initWithTitle("t", "m", delegate, "左", "右", 0);
  alert->show();
  alert->setFrame(Rect(0, 0, 284, 200));
  // A second frame change must move the existing close button, not add another.
  alert->setFrame(Rect(10, 10, 284, 180));
  int closes = 0;
  std::shared_ptr<platform::Button> close;
  // Counted by hand because viewWithTag returns a single view and would hide a duplicate.
  for (const auto& sub : alert->subviews())
    if (sub->tag() == qmxUIAlertView::kCloseButtonTag) {
      ++closes;
      close = std::dynamic_pointer_cast<platform::Button>(sub);
    }
  EXPECT_EQ(closes, 1);
  ASSERT_TRUE(close);
  // In a width of 284 the button ends at 254 + 20 = 274, which leaves 10 to the right edge.
  EXPECT_EQ(close->frame(), Rect(254, 4, 20, 20));
  press(close);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(delegate->dismissals, std::vector<int64_t>{0});

  auto typed = qmxUIAlertView::initWithTitle("t", "m", {}, "左", "右", 1);
  typed->setFrame(Rect(0, 0, 284, 200));
  EXPECT_EQ(typed->viewWithTag(qmxUIAlertView::kCloseButtonTag), nullptr);
}

}  // namespace
