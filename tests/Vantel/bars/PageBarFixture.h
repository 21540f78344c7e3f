#pragma once
// What the page bar and tab bar tests share: a throw-away application with a system
// configuration, tab-bar profiles written as list files, images of chosen sizes and
// colours in the resource bundle, the tab status file in the web root, a window, and a
// fresh shared profile and skin for every test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxUINavigationController.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/support/DeviceEnvironment.h"
#include "tests/support/TempAppBundle.h"

namespace barstest {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// A profile list: the page item strings (nothing: an entry without "qmxToolbarItem")
// and further settings.
inline Dictionary profileList(const std::vector<std::optional<std::string>>& items, const Dictionary& settings = {}) {
  Array entries;
  for (const auto& item : items) {
    Dictionary entry;
    if (item) entry.set("qmxToolbarItem", Value(*item));
    entries.push_back(Value(std::move(entry)));
  }
  Dictionary list = settings;
  list.set("qmxToolbar", Value(std::move(entries)));
  return list;
}

class PageBarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSkin_ = g_nSkinType.load();
    g_nSkinType = 0;
    g_pQMXTabBarProfile.reset();
    QMXCSystermConfig::freeShareClass();
    QMXCSystermConfig::initShareClass();
    window = platform::View::create<platform::Window>(platform::Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    g_pQMXTabBarProfile.reset();
    QMXCSystermConfig::freeShareClass();
    g_nSkinType = savedSkin_;
    g_navigationController.reset();
    if (g_ayPushedViewController) g_ayPushedViewController->clear();
    platform::Application::shared()->removeAllWindows();
  }

  // An image of `width` x `height` points at scale 2 in one colour (grey level `level`).
  void writeImage(const std::string& name, double width, double height, double level = 0.5) const {
    const auto image = platform::Image::withColor(platform::Color::white(level), {width, height}, 2);
    const platform::Data png = image->pngData();
    const std::string base = name.substr(0, name.rfind('.'));
    app.writeBundleFile("image/" + base + "@2x.png", std::string(png.begin(), png.end()));
  }
  static void writeProfile(std::string_view listName, const Dictionary& list) {
    ASSERT_TRUE(SetDictByListName(&list, listName));
  }
  static void writeStatus(const Dictionary& status) {
    const std::string path = qmxHttpPrivate::qmxHttpfilepath(QMXTabBarProfile::kTabStatusFile);
    ASSERT_FALSE(path.empty());
    std::filesystem::create_directories(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(platform::PropertyList::writeXml(Value(status), path));
  }
  // Makes and loads the shared profile for the current skin.
  static std::shared_ptr<QMXTabBarProfile> loadProfile() {
    g_pQMXTabBarProfile = std::make_shared<QMXTabBarProfile>();
    g_pQMXTabBarProfile->LoadTabBarItem();
    return g_pQMXTabBarProfile;
  }

  platform::Environment::Scope phone{testsupport::device(false)};
  testsupport::TempAppBundle app;
  std::shared_ptr<platform::Window> window;

 private:
  int savedSkin_ = 0;
};

}  // namespace barstest
