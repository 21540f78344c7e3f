#pragma once
// What the tests of the quote-grid panes share: a phone (or tablet) with a window to tap
// in, the manual clock, exact text metrics, images written into the resource bundle, a
// system configuration to switch settings on, and a delegate that writes down every
// report of the panes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "Vantel/qmxTableGrid/QMXGridData.h"
#include "Vantel/qmxTableGrid/QMXGridDataTitle.h"
#include "Vantel/qmxTableGrid/qmxGridViewDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/DeviceEnvironment.h"

namespace gridpanetest {

// "should:<row>", "select:<row>:<click>" (with "+data" when row data came along) and
// "title:<column>:<tag>", in order.
class GridRecorder : public qmxGridViewDelegate {
 public:
  std::vector<std::string> log;
  void qmxGridView_shouldSelectRowAtIndex(platform::View*, int64_t row) override {
    log.push_back("should:" + std::to_string(row));
  }
  void qmxGridView_didSelectRowAtIndex(platform::View*, int64_t row, int64_t clicknum,
                                       const std::shared_ptr<QMXGridDataRow>& data) override {
    log.push_back("select:" + std::to_string(row) + ":" + std::to_string(clicknum) + (data ? "+data" : ""));
  }
  void qmxGridView_didClickTitle(platform::View*, int64_t index,
                                 const std::shared_ptr<QMXGridDataTitle>& title) override {
    log.push_back("title:" + std::to_string(index) + ":" + std::to_string(title ? title->tag() : -99));
  }
};

using testsupport::device;

inline std::shared_ptr<QMXGridData> cell(const std::string& text,
                                         std::optional<platform::Color> color = platform::Color::whiteColor()) {
  auto c = std::make_shared<QMXGridData>();
  c->setText(text);
  c->setTextColor(color);
  return c;
}

// Rows of cells "r<i>c<j>".
inline std::shared_ptr<QMXGridDataRows> rows(int count, int cells) {
  auto out = std::make_shared<QMXGridDataRows>();
  for (int i = 0; i < count; ++i) {
    auto row = std::make_shared<QMXGridDataRow>();
    for (int j = 0; j < cells; ++j) row->push_back(cell("r" + std::to_string(i) + "c" + std::to_string(j)));
    out->push_back(row);
  }
  return out;
}

inline std::shared_ptr<QMXGridDataTitle> title(const std::string& text) {
  auto t = std::make_shared<QMXGridDataTitle>();
  t->setText(text);
  t->setTagValue();
  return t;
}

class PaneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nUsePNGInTableGrid = 0;
    window = platform::View::create<platform::Window>();
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    g_nUsePNGInTableGrid = 0;
    QMXCSystermConfig::freeShareClass();
    platform::Application::shared()->removeAllWindows();
  }

  // An image of one colour in the resource bundle's image folder.
  void writeImage(const std::string& name, double width = 10, double height = 10) {
    const auto image = platform::Image::withColor(platform::Color(0.2, 0.4, 0.8), {width, height});
    const platform::Data png = image->pngData();
    app.writeBundleFile("image/" + name, std::string(png.begin(), png.end()));
  }
  // A system configuration whose list holds the entries.
  std::shared_ptr<QMXCSystermConfig> config(const platform::Dictionary& list, std::optional<std::string> orderMark) {
    auto c = QMXCSystermConfig::getShareClass();
    c->setPDict(list);
    c->setNsOrderIconString(std::move(orderMark));
    return c;
  }
  // What a display pass of the view paints itself: its children laid out and filled
  // first, then its own drawing (without the background and the children, which the
  // tests read from the child views).
  std::vector<platform::RecordingContext::Operation> paint(platform::View& view, platform::RecordingContext::Kind kind) {
    platform::RecordingContext context;
    view.layoutIfNeeded();
    view.drawRect(context, view.bounds());
    return context.operationsOf(kind);
  }
  // A touch at a point of the view.
  void touch(const platform::View& view, platform::TouchPhase phase, platform::Point p, int tapCount = 1) {
    window->sendTouch(phase, view.convertPointTo(p, window.get()), tapCount);
  }
  void tap(const platform::View& view, platform::Point p, int tapCount = 1) {
    window->tap(view.convertPointTo(p, window.get()), tapCount);
  }

  platform::Environment::Scope phone{device(false)};
  testsupport::ManualClock clock;
  testsupport::TempAppBundle app;
  platform::TextMeasurer::Scope metrics{std::make_shared<platform::FixedTextMeasurer>()};
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<GridRecorder> recorder = std::make_shared<GridRecorder>();
};

}  // namespace gridpanetest
