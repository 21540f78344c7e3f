#pragma once
// What the title bar tests share: a throw-away bundle holding the bar's pictures at known
// sizes, a key window, a text measurer with fixed metrics, and an owner whose methods by
// name are chosen per test and write every call down as "<method> <sender's tag>".

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/DeviceEnvironment.h"
#include "tests/support/TempAppBundle.h"

namespace barstest {

using Log = std::vector<std::string>;

// The methods an owner of a bar may have.
inline const std::vector<std::string> kAllOwnerMethods = {
    "OnReturnBack",   "OnBtnPreStock:",  "OnBtnNextStock:", "OnBtnEditUserStock:", "OnBtnFullScreen:",
    "OnBtnAddStock:", "OnSetButton:",    "OnContactUS:",    "OnBtnClose",          "OnIpadSearchStock:",
    "OnToolbarMenuClick:"};

class Owner : public platform::Object {
 public:
  // Gives the owner exactly these methods.
  void answer(const std::vector<std::string>& methods) {
    auto& registry = platform::MethodRegistry::shared();
    for (const auto& m : kAllOwnerMethods) registry.removeMethod(*this, m);
    for (const auto& m : methods) {
      registry.addMethod(*this, m, [this, m](platform::Object&, const std::any& sender, const std::any&) {
        auto object = platform::anyObject(sender);
        auto view = std::dynamic_pointer_cast<platform::View>(object);
        senders.push_back(object);
        log.push_back(m + " " + (view ? std::to_string(view->tag()) : std::string("-")));
        return std::any();
      });
    }
  }
  Log take() {
    Log out = log;
    log.clear();
    senders.clear();
    return out;
  }
  Log log;
  std::vector<std::shared_ptr<platform::Object>> senders;
};

class TitleBarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const struct {
      const char* name;
      double w, h;
      platform::Color colour;
    } images[] = {
        {"QMXnavbarbackbg.png", 44, 30, {0.1, 0.1, 0.1}},   {"QMXLogo.png", 60, 30, {0.2, 0.1, 0.1}},
        {"QMXLogo+1.png", 60, 30, {0.3, 0.1, 0.1}},         {"QMXNavButtonBG.png", 50, 32, {0.4, 0.1, 0.1}},
        {"QMXnavbarsearch.png", 36, 30, {0.5, 0.1, 0.1}},   {"QMXAddButton.png", 36, 30, {0.6, 0.1, 0.1}},
        {"QMXNoAccount.png", 36, 30, {0.7, 0.1, 0.1}},      {"QMXTabButtonBg.png", 48, 30, {0.8, 0.1, 0.1}},
        {"QMXFuncButtonBg.png", 45, 44, {0.9, 0.1, 0.1}},   {"QMXReturnBack.png", 36, 30, {0.1, 0.2, 0.1}},
        {"QMXArrow_Left.png", 12, 20, {0.1, 0.3, 0.1}},     {"QMXArrow_Right.png", 12, 20, {0.1, 0.4, 0.1}},
        {"QMXEditUserStock.png", 30, 30, {0.1, 0.5, 0.1}},  {"QMXMainTitleEx.png", 140, 30, {0.1, 0.6, 0.1}},
        {"QMXHKIcon.png", 12, 9, {0.1, 0.7, 0.1}},          {"QMXRZRQIcon.png", 12, 9, {0.1, 0.8, 0.1}},
        {"QMXButtonClose.png", 32, 32, {0.1, 0.9, 0.1}},    {"QMXFullScreenBtn.png", 24, 24, {0.1, 0.1, 0.2}},
    };
    for (const auto& i : images) {
      const platform::Data png = platform::Image::withColor(i.colour, {i.w, i.h}, 1)->pngData();
      app.writeBundleFile(std::string("image/") + i.name, std::string(png.begin(), png.end()));
    }
    qmxMoblieStockComm::setApplicationIconBadgeNumber(0);
    window = platform::View::create<platform::Window>();
    window->makeKeyAndVisible();
    owner->answer(kAllOwnerMethods);
  }
  void TearDown() override {
    if (auto first = platform::Responder::firstResponder()) first->resignFirstResponder();
    qmxMoblieStockComm::setApplicationIconBadgeNumber(0);
    QMXCSystermConfig::freeShareClass();
    platform::Application::shared()->removeAllWindows();
  }

  // A bar of the type on the window, owned by `owner`, laid out at the frame.
  std::shared_ptr<QMXUIBaseTitleViewOld> bar(int type, const platform::Rect& frame = {0, 0, 320, 64},
                                             const std::function<void(QMXUIBaseTitleViewOld&)>& before = {}) {
    auto b = QMXUIBaseTitleViewOld::initWithFrame(platform::Rect(), type);
    b->setPDelegate(owner);
    if (before) before(*b);
    window->addSubview(b);
    b->setFrame(frame);
    return b;
  }

  // What one tap on the control delivers to its actions.
  static void press(platform::Control& control) {
    control.sendActionsForControlEvents(platform::ControlEvent::TouchDown);
    control.sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
  }

  // The same picture as the bundle's image of that name.
  static bool isImage(const std::shared_ptr<const platform::Image>& image, const std::string& name) {
    const auto want = imageQmxNamed(name);
    return image && want && image->pngData() == want->pngData();
  }

  platform::Environment::Scope screen{testsupport::device(false)};
  testsupport::TempAppBundle app;
  platform::TextMeasurer::Scope metrics{std::make_shared<platform::FixedTextMeasurer>()};
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

}  // namespace barstest
