#pragma once
// Shared set-up of the dialog tests: a phone (or tablet) with a key window, fixed text
// metrics (at 15 points a character is 7.5 wide and a line 18 high), manual time, and no
// boxes, alerts or windows left from an earlier test.

#include <gtest/gtest.h>

#include <memory>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

class MessageBoxFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clearAll();
    savedHaveBtnOK_ = g_nqmxHaveBtnOK.load();
    makeKeyWindow();
  }
  void TearDown() override {
    clearAll();
    g_nqmxHaveBtnOK = savedHaveBtnOK_;
  }

  void usePad() {
    platform::Environment e = platform::Environment::current();
    e.idiom = platform::Idiom::Pad;
    e.screenSize = {768, 1024};
    platform::Environment::setCurrent(e);
    makeKeyWindow();
  }

  void makeKeyWindow() {
    window_ = platform::View::create<platform::Window>();
    window_->makeKeyAndVisible();
  }

  static void press(const std::shared_ptr<platform::Button>& button) {
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
  }

  static void clearAll() {
    for (const auto& box : std::vector(g_ayMessageBox)) box->removeFromSuperview();
    g_ayMessageBox.clear();
    QMXMessageBoxCount = 0;
    platform::Dialog::clearRegistry();
    platform::Window::setKeyWindow(nullptr);
    platform::Application::shared()->removeAllWindows();
  }

  platform::Environment::Scope environment_{platform::Environment()};
  platform::TextMeasurer::Scope metrics_{std::make_shared<platform::FixedTextMeasurer>()};
  testsupport::ManualClock clock_;
  std::shared_ptr<platform::Window> window_;
  int savedHaveBtnOK_ = 1;
};

// Records what a box tells its delegate, and what an alert tells it on a tablet.
class RecordingDelegate : public QMXUIMessageBoxDelegate, public platform::AlertViewDelegate {
 public:
  void QMXUIMessageBox_clickedButtonAtIndex(QMXUIMessageBox& box, int64_t index) override {
    (void)box;
    boxAnswers.push_back(index);
  }
  void alertViewClickedButtonAtIndex(platform::AlertView& alert, int64_t index) override {
    (void)alert;
    alertAnswers.push_back(index);
  }
  void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int64_t index) override {
    (void)alert;
    dismissals.push_back(index);
  }

  std::vector<int64_t> boxAnswers;
  std::vector<int64_t> alertAnswers;
  std::vector<int64_t> dismissals;
};
