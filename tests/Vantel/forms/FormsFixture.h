#pragma once
// What the text-input tests of the forms share: a phone with an application window, the
// demo's stock keyboard layout in a throw-away main bundle, a delegate that writes down
// every callback, and key presses on the stock keyboard through its window.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "Vantel/forms/qmxKeyboardView.h"
#include "Vantel/forms/qmxUIBaseViewTextDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/DeviceEnvironment.h"

namespace formstest {

// Every callback as "name:text", in order, with the keyboard notifications of the forms.
class Recorder : public qmxUIBaseViewTextDelegate {
 public:
  std::vector<std::string> log;
  void qmxUIBaseView_willChangeHeight(platform::View&, double height) override {
    log.push_back("height:" + std::to_string(static_cast<int>(height)));
  }
  void qmxUIBaseView_textchange(platform::View&, const std::string& t) override { log.push_back("change:" + t); }
  void qmxUIBaseView_textmaxlen(platform::View&, const std::string& t) override { log.push_back("maxlen:" + t); }
  void qmxUIBaseView_focuseChanged(platform::View&, const std::string& t) override { log.push_back("focus:" + t); }
  void qmxUIBaseView_beginEditText(platform::View&, const std::string& t) override { log.push_back("begin:" + t); }
};

using testsupport::device;

class FormsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmxStockKeyboardView.plist",
                               app.mainBundle() + "/qmxStockKeyboardView.plist");
    qmxKeyboardView::resetShareKeyboardView();
    platform::Keyboard::shared().reset();
    window = platform::View::create<platform::Window>();
    window->makeKeyAndVisible();
    auto& center = platform::NotificationCenter::defaultCenter();
    tokens.push_back(center.addObserver(std::string(kQmxShowKeyBoardNotification), nullptr,
                                        [this](const platform::Notification&) { recorder->log.push_back("show"); }));
    tokens.push_back(center.addObserver(std::string(kQmxHideKeyBoardNotification), nullptr,
                                        [this](const platform::Notification&) { recorder->log.push_back("hide"); }));
  }
  void TearDown() override {
    for (auto t : tokens) platform::NotificationCenter::defaultCenter().removeObserver(t);
    if (auto first = platform::Responder::firstResponder()) first->resignFirstResponder();
    qmxKeyboardView::resetShareKeyboardView();
    platform::Keyboard::shared().reset();
    platform::Application::shared()->removeAllWindows();
  }

  // Taps the stock keyboard's key of that tag where it shows.
  void pressStockKey(int64_t tag) {
    auto keyboard = qmxKeyboardView::shareKeyboardView();
    ASSERT_NE(keyboard, nullptr);
    auto key = keyboard->viewWithTag(tag);
    ASSERT_NE(key, nullptr) << tag;
    auto keyWindow = key->window();
    ASSERT_NE(keyWindow, nullptr) << "the stock keyboard is not on show";
    const platform::Rect r = key->convertRectTo(key->bounds(), keyWindow.get());
    keyWindow->tap(platform::Point{r.midX(), r.midY()});
  }

  platform::Environment::Scope phone{device(false)};
  testsupport::TempAppBundle app;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::vector<platform::NotificationCenter::Token> tokens;
};

}  // namespace formstest
