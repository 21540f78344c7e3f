#pragma once
// Shared set-up of the command row tests: a throw-away bundle with a few images, fixed text
// metrics, a phone screen, a system configuration on demand, and a screen view that records
// the command buttons it is handed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Image.h"
#include "tests/support/DeviceEnvironment.h"
#include "tests/support/TempAppBundle.h"

namespace commandrowtest {

// A screen: records the tag of every command button it is handed, by either road (the
// command hook, or a trade row's own action by name).
class Screen : public QMXUIBaseView {
 public:
  QMX_VIEW(Screen, QMXUIBaseView)
  std::vector<int64_t> commands;
  bool OnToolbarMenuClick(const std::shared_ptr<platform::Object>& sender) override {
    auto view = std::dynamic_pointer_cast<platform::View>(sender);
    commands.push_back(view ? view->tag() : -1);
    return true;
  }

 protected:
  Screen() = default;
};

class CommandRowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QMXCSystermConfig::freeShareClass();
    platform::Image::clearNamedCache();
    g_nSkinType = 0;
    writeImage("QMXTabButtonBg", {40, 30});
    writeImage("QMXtoolbarBG", {45, 44});
    writeImage("QMXButton", {60, 28});
    writeImage("qmxIconSmall", {20, 20});
  }
  void TearDown() override {
    QMXCSystermConfig::freeShareClass();
    platform::Image::clearNamedCache();
  }

  void writeImage(const std::string& name, platform::Size size) {
    const std::string path = app_.writeBundleFile("image/" + name + "@2x.png", "");
    ASSERT_TRUE(platform::Image::withColor(platform::Color::red(), size, 2)->writePNG(path));
  }
  // The configuration made from the given settings.
  void configure(const platform::Dictionary& settings) {
    ASSERT_TRUE(SetDictByListName(&settings, QMXCSystermConfig::kListName));
    QMXCSystermConfig::getShareClass();
  }
  static void tap(const std::shared_ptr<platform::View>& view) {
    auto button = std::dynamic_pointer_cast<platform::Button>(view);
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
  }
  // The buttons among the view's subviews, in order.
  static std::vector<std::shared_ptr<platform::Button>> buttonsOf(const platform::View& view) {
    std::vector<std::shared_ptr<platform::Button>> buttons;
    for (const auto& sub : view.subviews())
      if (auto button = std::dynamic_pointer_cast<platform::Button>(sub)) buttons.push_back(button);
    return buttons;
  }

  testsupport::TempAppBundle app_;
  platform::TextMeasurer::Scope fixed_{std::make_shared<platform::FixedTextMeasurer>()};
  platform::Environment::Scope phone_{testsupport::device(false)};
};

}  // namespace commandrowtest
