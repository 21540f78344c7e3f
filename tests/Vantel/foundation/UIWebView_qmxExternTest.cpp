/*
 * Drives the alert and confirm panels of a web view directly, with the fixture's clock showing how
 * long each one held its caller. An alert leaves its box in g_ayMessageBox and returns, while a
 * confirm turns the run loop until a button is pressed, so a test must schedule the press on a
 * timer before it calls confirm. The phone cases answer a QMXUIMessageBox, the tablet case a
 * platform AlertView, and either answer comes back as a bool.
 */
#include "Vantel/foundation/UIWebView_qmxExtern.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxWebViewPrivate.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Timer.h"
#include "platform/ui/WebView.h"
#include "tests/Vantel/foundation/MessageBoxFixture.h"

namespace {

// The page handlers reach the web view's methods by name, as a page's alert and confirm do.
class UIWebView_qmxExternTest : public MessageBoxFixture {
 protected:
  void SetUp() override {
    MessageBoxFixture::SetUp();
    UIWebView_qmxExtern::registerMethods();
    web_ = platform::View::create<platform::WebView>(platform::Rect(0, 0, 320, 480));
  }

  bool confirm(const std::string& message) {
    return webView_runJavaScriptConfirmPanelWithMessage_initiatedByFrame(*web_, {}, message, {});
  }

  // Presses a button of the newest box once the clock reaches `at`.
  void pressLater(double at, bool ok) {
    // Fires inside the waiting confirm, which is what turns the loop; ok is captured by value
    // because pressLater has returned by then.
    platform::Timer::performAfter(at, [ok] {
      ASSERT_FALSE(g_ayMessageBox.empty());
      auto box = g_ayMessageBox.back();
      press(ok ? box->buttonOK() : box->buttonCancel());
    });
  }

  std::shared_ptr<platform::WebView> web_;
};

TEST_F(UIWebView_qmxExternTest, EveryWebViewAnswersBothByName) {
  EXPECT_TRUE(platform::responds(web_.get(), "qmxWebViewShowAlert:option:"));
  EXPECT_TRUE(platform::responds(web_.get(), "qmxWebViewConfirm:option:"));
}

TEST_F(UIWebView_qmxExternTest, AlertShowsTheMessageAndReturnsAtOnce) {
  webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(*web_, {}, "已保存", {});
  ASSERT_EQ(g_ayMessageBox.size(), 1u);
  EXPECT_EQ(g_ayMessageBox[0]->m_nsContent(), "已保存");
  EXPECT_FALSE(g_ayMessageBox[0]->bDismiss());
  EXPECT_EQ(clock_.elapsed(), 0) << "no wait";
}

TEST_F(UIWebView_qmxExternTest, ConfirmWaitsTurningTheLoopUntilAnswered) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    // Both rounds share one clock, so the second starts at 2.5 or later and only the difference
    // tells how long it waited.
    const double start = clock_.elapsed();
    pressLater(2.5, ok);
    EXPECT_EQ(confirm("确认委托?"), ok);
    EXPECT_GE(clock_.elapsed() - start, 2.5) << "the timer ran during the wait";
    EXPECT_TRUE(g_ayMessageBox.empty());
    EXPECT_EQ(QMXMessageBoxCount, 0);
  }
}

TEST_F(UIWebView_qmxExternTest, ConfirmKeepsItsBoxAliveWhileItWaits) {
  // A weak pointer, so that the test itself does not keep the box alive and hide a confirm that
  // fails to hold it.
  std::weak_ptr<QMXUIMessageBox> seen;
  platform::Timer::performAfter(1, [&] {
    // Everything else lets the box go: the stack and the window.
    seen = g_ayMessageBox.back();
    g_ayMessageBox.clear();
    seen.lock()->removeFromSuperview();
  });
  platform::Timer::performAfter(2, [&] {
    auto box = seen.lock();
    ASSERT_TRUE(box) << "the waiting confirm still holds it";
    press(box->buttonOK());
  });
  EXPECT_TRUE(confirm("sure?"));
}

TEST_F(UIWebView_qmxExternTest, ConfirmAnswersNoAtOnceWhenNothingCanBeShown) {
  // No press is scheduled here, so a confirm that waited would find nobody to answer it.
  EXPECT_FALSE(confirm(""));
  EXPECT_TRUE(g_ayMessageBox.empty());
  platform::Window::setKeyWindow(nullptr);
  EXPECT_FALSE(confirm("no window"));
  EXPECT_EQ(clock_.elapsed(), 0);
  EXPECT_EQ(QMXMessageBoxCount, 0);
}

TEST_F(UIWebView_qmxExternTest, ConfirmOnATabletWaitsForTheAlert) {
  usePad();
  // Button 0 is 确定 and must give true, button 1 is 取消 and must give false.
  for (int64_t button : {0, 1}) {
    SCOPED_TRACE(button);
    platform::Timer::performAfter(3, [button] {
      auto alert = platform::AlertView::topAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"确定", "取消"}));
      alert->pressButton(button);
    });
    EXPECT_EQ(confirm("sure?"), button == 0);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
  }
}

}  // namespace
