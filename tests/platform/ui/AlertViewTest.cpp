/*
 * Follows alerts from creation through showing to dismissal, checking button order, callback order
 * and lifetime. A listener and a completion write into one log, so their relative order can be
 * compared as a list of strings. The dialog registry keeps shown alerts, both the visible ones and
 * the history, and is shared between tests.
 */
#include "platform/ui/AlertView.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class Listener : public AlertViewDelegate {
 public:
  std::vector<std::string> log;
  void alertViewClickedButtonAtIndex(AlertView& a, int64_t i) override {
    log.push_back("clicked " + std::to_string(i) + " tag " + std::to_string(a.tag()));
  }
  void alertViewWillDismissWithButtonIndex(AlertView&, int64_t i) override {
    log.push_back("will dismiss " + std::to_string(i));
  }
  void alertViewDidDismissWithButtonIndex(AlertView&, int64_t i) override {
    log.push_back("did dismiss " + std::to_string(i));
  }
};

class AlertViewTest : public ::testing::Test {
 protected:
  // Cleared on both sides, because alerts left in the registry would show up in the next test's
  // lists.
  void SetUp() override { Dialog::clearRegistry(); }
  void TearDown() override { Dialog::clearRegistry(); }
};

TEST_F(AlertViewTest, ShownAlertsAreRecordedWithWhatTheyShow) {
  auto listener = std::make_shared<Listener>();
  auto alert = AlertView::withTitle("系统提示", "连接失败", listener, "取消", {"重试", "设置"});
  EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "not shown yet";
  alert->show();
  ASSERT_EQ(AlertView::topAlert(), alert);
  EXPECT_EQ(alert->title(), "系统提示");
  EXPECT_EQ(alert->message(), "连接失败");
  EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"取消", "重试", "设置"}));
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  // An index past the last button yields an empty title.
  EXPECT_EQ(alert->buttonTitleAtIndex(5), "");

  // With an empty cancel title no cancel button is made, and its index is -1.
  auto noCancel = AlertView::withTitle("t", "m", {}, "", {"好"});
  EXPECT_EQ(noCancel->cancelButtonIndex(), -1);
  EXPECT_EQ(noCancel->buttonTitles(), (std::vector<std::string>{"好"}));
}

TEST_F(AlertViewTest, PressingAButtonTellsTheDelegateThenTheCompletionThenCloses) {
  auto listener = std::make_shared<Listener>();
  std::weak_ptr<AlertView> watch;
  {
    auto alert = AlertView::withTitle("提示", "确定退出?", listener, "取消", {"确定"});
    alert->setTag(7);
    alert->setCompletion([&](AlertView&, int64_t i) { listener->log.push_back("completion " + std::to_string(i)); });
    alert->show();
    // The only strong pointer in the test ends with this block, so the lock below succeeds only if
    // showing the alert keeps it alive.
    watch = alert;
  }
  auto shown = watch.lock();
  ASSERT_TRUE(shown) << "an alert on screen is kept alive";
  shown->pressButton(9);
  EXPECT_TRUE(listener->log.empty()) << "an index out of range does nothing";
  EXPECT_TRUE(shown->pressButtonTitled("确定"));
  EXPECT_EQ(listener->log, (std::vector<std::string>{"clicked 1 tag 7", "completion 1", "will dismiss 1",
                                                     "did dismiss 1"}));
  EXPECT_FALSE(shown->isVisible());
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
  ASSERT_EQ(Dialog::shownDialogs().size(), 1u) << "the history still has it";
  shown->pressButton(0);
  EXPECT_EQ(listener->log.size(), 4u) << "a closed alert takes no more presses";
  // The history holds the alert too, so both this pointer and the registry must let go before the
  // weak pointer expires.
  shown.reset();
  Dialog::clearRegistry();
  EXPECT_TRUE(watch.expired());
}

TEST_F(AlertViewTest, DismissingFromCodeSkipsTheClickAndAGoneDelegateIsSkipped) {
  auto listener = std::make_shared<Listener>();
  auto alert = AlertView::withTitle("a", "b", listener, "OK");
  alert->show();
  // The two dismissal callbacks still run, but no "clicked" entry is logged.
  alert->dismissWithClickedButtonIndex(0, true);
  EXPECT_EQ(listener->log, (std::vector<std::string>{"will dismiss 0", "did dismiss 0"}));

  // Nothing outside the alert owns this listener once the statement ends. The press must close the
  // alert all the same.
  auto orphan = AlertView::withTitle("a", "b", std::make_shared<Listener>(), "OK");
  orphan->show();
  orphan->pressButton(0);
  EXPECT_FALSE(orphan->isVisible());
}

}  // namespace
}  // namespace platform
