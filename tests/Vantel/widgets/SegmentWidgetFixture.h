#pragma once
// What the tests of the segment view, section header, tag strip and function bar share:
// a throw-away application whose bundle holds the images they load, the manual clock,
// text metrics that are exact, the phone, a skin that is put back, and a window to tap
// through.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/support/DeviceEnvironment.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/ViewTaps.h"

namespace segmenttest {

class SegmentWidgetFixture : public ::testing::Test {
 protected:
  void SetUp() override { platform::Animation::clearRecords(); }
  void TearDown() override {
    platform::Application::shared()->removeAllWindows();
    g_nSkinType = savedSkin_;
  }

  // A colour as 0xRRGGBB, each component rounded (theme colours are kept in single
  // precision); 0xFF000000 for none.
  static uint32_t rgb(const std::optional<platform::Color>& c) {
    if (!c) return 0xFF000000u;
    const auto part = [](double v) { return static_cast<uint32_t>(std::lround(v * 255)); };
    return part(c->redComponent()) << 16 | part(c->greenComponent()) << 8 | part(c->blueComponent());
  }

  // An image of one colour, `width` x `height` points, in the bundle's image folder.
  void writeImage(const std::string& fileName, double width, double height) {
    const auto image = platform::Image::withColor(platform::Color(0.9, 0.9, 0.9), {width, height});
    const platform::Data png = image->pngData();
    app.writeBundleFile("image/" + fileName, std::string(png.begin(), png.end()));
  }

  // A key window of the screen's size holding the view.
  std::shared_ptr<platform::Window> show(const std::shared_ptr<platform::View>& view) {
    window_ = testsupport::showInKeyWindow(view);
    return window_;
  }
  // A tap at the middle of a shown view, through its window.
  static void tapView(const platform::View& view) { testsupport::tapMiddleOf(view); }

  testsupport::TempAppBundle app;
  testsupport::ManualClock clock;
  platform::TextMeasurer::Scope metrics{std::make_shared<platform::FixedTextMeasurer>()};
  platform::Environment::Scope environment{testsupport::device(false)};
  std::shared_ptr<platform::Window> window_;
  int savedSkin_ = g_nSkinType.load();
};

}  // namespace segmenttest
