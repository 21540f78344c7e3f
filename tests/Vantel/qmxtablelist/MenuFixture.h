#pragma once
// What the menu tests share: a throw-away application (home folder and resource bundle),
// menu and outline list files written as real property lists into the documents folder
// or the bundle's "plist" folder, images written into the bundle's "image" folder, the
// device (phone or tablet) and a window to tap through.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/DeviceEnvironment.h"
#include "tests/support/ViewTaps.h"

namespace menutest {

inline platform::Array texts(std::initializer_list<const char*> items) {
  platform::Array array;
  for (const char* item : items) array.emplace_back(item);
  return array;
}

using testsupport::device;

class MenuFixture : public ::testing::Test {
 protected:
  // Without the resource bundle and the fallback bundle the title lookup answers its key
  // text; the menus run with both, as in the application.
  void SetUp() override {
    app.writeStringsTable("qmxLocalizable", {});
    app.writeStringsTable("qmxLocalizable", {}, "qmx");
  }
  void TearDown() override {
    platform::Application::shared()->removeAllWindows();
    g_nSkinType = savedSkin_;
  }

  static std::string xml(const platform::Dictionary& dict) {
    auto text = platform::PropertyList::toXml(platform::Value(dict));
    EXPECT_TRUE(text);
    return text.value_or("");
  }
  void writeBundleList(const std::string& name, const platform::Dictionary& dict) {
    app.writeBundleFile("plist/" + name + ".plist", xml(dict));
  }
  void writeDocumentsList(const std::string& name, const platform::Dictionary& dict) {
    app.writeDocumentsFile(name + ".plist", xml(dict));
  }
  // An image of one colour in the resource bundle's image folder.
  void writeImage(const std::string& name, double width = 13, double height = 13) {
    const auto image = platform::Image::withColor(platform::Color(0.2, 0.4, 0.8), {width, height});
    const platform::Data png = image->pngData();
    app.writeBundleFile("image/" + name, std::string(png.begin(), png.end()));
  }
  // The old scope puts its device back first, then the new one takes over.
  void useDevice(bool pad) {
    environment_.reset();
    environment_ = std::make_unique<platform::Environment::Scope>(device(pad));
  }
  void useSkin(int skin) { g_nSkinType = skin; }

  // A key window of the screen's size holding the view.
  std::shared_ptr<platform::Window> show(const std::shared_ptr<platform::View>& view) {
    return testsupport::showInKeyWindow(view);
  }
  // A tap at the middle of a view, through its window.
  static void tapView(const platform::View& view) { testsupport::tapMiddleOf(view); }

  testsupport::TempAppBundle app;
  std::unique_ptr<platform::Environment::Scope> environment_ = std::make_unique<platform::Environment::Scope>(device(false));
  int savedSkin_ = g_nSkinType.load();
};

}  // namespace menutest
