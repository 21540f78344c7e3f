#pragma once
// What the function-grid and more-panel tests share: a throw-away application whose
// bundle has function titles and icon images of known sizes, a phone on the manual clock,
// no trade rights left from an earlier test, a delegate that records the clicks, and a
// window to tap through.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/widgets/qmxNineCellData.h"
#include "Vantel/widgets/qmxNineGridViewDelegate.h"
#include "Vantel/widgets/qmxUINineGridView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Object.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/support/DeviceEnvironment.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/ViewTaps.h"

namespace ninegridtest {

// One click as the delegate heard it.
struct Click {
  std::shared_ptr<qmxUINineGridView> grid;
  std::shared_ptr<qmxNineCellData> data;
};

// A delegate of the grid and of the more panel (an object, as the panel's owner is).
class ClickRecorder : public platform::Object, public qmxNineGridViewDelegate {
 public:
  void qmxNineGridView_clickCellData(const std::shared_ptr<qmxUINineGridView>& gridView,
                                     const std::shared_ptr<qmxNineCellData>& cellData) override {
    clicks.push_back({gridView, cellData});
    if (onClick) onClick();
  }
  std::vector<Click> clicks;
  std::function<void()> onClick;
};

class NineGridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app.writeStringsTable("qmxLocalizable", {{"Fuction:1201", "买入"}, {"Fuction:1202", "卖出"}});
    app.writeStringsTable("qmxLocalizable", {}, "qmx");
    writeImage("icon46.png", 46, 46);
    writeImage("icon20.png", 20, 20);
    writeImage("icon80.png", 80, 80);
    g_ayTradeRights.reset();
  }
  void TearDown() override {
    platform::Application::shared()->removeAllWindows();
    g_ayTradeRights.reset();
    g_nSkinType = savedSkin_;
  }

  void writeImage(const std::string& name, double width, double height) {
    const auto image = platform::Image::withColor(platform::Color(0.2, 0.4, 0.8), {width, height});
    const platform::Data png = image->pngData();
    app.writeBundleFile("image/" + name, std::string(png.begin(), png.end()));
  }

  // "icon|text|id" for the ids, with texts "F<id>".
  static std::vector<std::string> cells(const std::vector<int>& ids, const std::string& icon = "icon46.png") {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(icon + "|F" + std::to_string(id) + "|" + std::to_string(id));
    return out;
  }
  static std::vector<int64_t> idsOf(const std::vector<std::shared_ptr<qmxNineCellData>>& records) {
    std::vector<int64_t> ids;
    for (const auto& r : records) ids.push_back(r->cmdid());
    return ids;
  }
  // The ids on the cells the grid shows, in tag order.
  static std::vector<int64_t> shownIds(qmxUINineGridView& grid) {
    std::vector<int64_t> ids;
    for (int64_t i = 0;; ++i) {
      auto cell = std::dynamic_pointer_cast<qmxNineCellView>(grid.viewWithTag(qmxUINineGridView::kCellTagBase + i));
      if (!cell) break;
      if (!cell->isHidden()) ids.push_back(cell->cellData()->cmdid());
    }
    return ids;
  }

  static void postTradeRights(platform::Value object) {
    platform::NotificationCenter::defaultCenter().post(qmxUINineGridView::kCheckTradeGrid, nullptr, std::move(object));
  }

  // A key window of the phone's size holding the view.
  std::shared_ptr<platform::Window> show(const std::shared_ptr<platform::View>& view) {
    return testsupport::showInKeyWindow(view);
  }
  // A tap at the middle of a view, through its window.
  static void tapView(const platform::View& view) { testsupport::tapMiddleOf(view); }
  static void tapAt(platform::Window& window, platform::Point p) {
    window.tap(p);
    window.layoutIfNeeded();
  }

  testsupport::TempAppBundle app;
  platform::Environment::Scope environment{testsupport::device(false)};
  testsupport::ManualClock clock;
  std::shared_ptr<ClickRecorder> recorder = std::make_shared<ClickRecorder>();
  int savedSkin_ = g_nSkinType.load();
};

}  // namespace ninegridtest
