#pragma once
// A pie chart of 300 x 200 points in a window (radius 90, the container at (60, 10) of the
// chart, the pie centre at (90, 90) of the container), fed by a data source of plain values
// and watched by a delegate that writes down what it is told.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxPieView.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/DeviceEnvironment.h"
#include "tests/support/ManualClock.h"

namespace piefixture {

constexpr double kPi = std::numbers::pi;

class Source : public qmxPieViewDataSource {
 public:
  std::vector<double> values;
  std::vector<std::optional<platform::Color>> colours;  // by index; missing: none given
  std::vector<std::string> texts;                       // by index; empty list: no texts

  size_t numberOfSlicesInPieView(qmxPieView&) override { return values.size(); }
  double qmxPieView_valueForSliceAtIndex(qmxPieView&, size_t i) override { return values.at(i); }
  std::optional<platform::Color> qmxPieView_colorForSliceAtIndex(qmxPieView&, size_t i) override {
    return i < colours.size() ? colours[i] : std::nullopt;
  }
  std::optional<std::string> qmxPieChart(qmxPieView&, size_t i) override {
    if (texts.empty()) return std::nullopt;
    return i < texts.size() ? texts[i] : "";
  }
};

class Reports : public qmxPieViewDelegate {
 public:
  std::vector<std::string> log;
  void qmxPieView_willSelectSlictAtIndex(qmxPieView&, size_t i) override { log.push_back("will select " + std::to_string(i)); }
  void qmxPieView_didSelectSliceAtIndex(qmxPieView&, size_t i) override { log.push_back("did select " + std::to_string(i)); }
  void qmxPieView_willDeselectSliceAtIndex(qmxPieView&, size_t i) override {
    log.push_back("will deselect " + std::to_string(i));
  }
  void qmxPieView_didDeselectSliceAtIndex(qmxPieView&, size_t i) override {
    log.push_back("did deselect " + std::to_string(i));
  }
};

class PieFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::View::create<platform::Window>();
    chart = platform::View::create<qmxPieView>(platform::Rect(10, 20, 300, 200));
    window->addSubview(chart);
    chart->setQmxDataSource(source);
    chart->setQmxDelegate(reports);
  }

  // Reloads with the values and lets every animation run out.
  void load(std::vector<double> values) {
    source->values = std::move(values);
    chart->reloadData();
    settle();
  }
  void settle() {
    clock.advance(chart->fAnimationSpeed + 0.1);
    platform::RunLoop::main().runPending();
  }
  // A tap at a point of the pie's container.
  void tapPie(platform::Point p) { window->tap(chart->pieView()->convertPointTo(p, window.get())); }
  // A tap at the angle (radians, 0 pointing right, growing clockwise on the screen) halfway
  // out from the centre.
  void tapAt(double angle) { tapPie({90 + 45 * std::cos(angle), 90 + 45 * std::sin(angle)}); }
  std::vector<double> valuesShown() const {
    std::vector<double> out;
    for (const auto& s : chart->slices()) out.push_back(s->value);
    return out;
  }

  platform::Environment::Scope phone{testsupport::device(false)};
  testsupport::ManualClock clock;
  platform::TextMeasurer::Scope metrics{std::make_shared<platform::FixedTextMeasurer>()};
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<qmxPieView> chart;
};

}  // namespace piefixture
