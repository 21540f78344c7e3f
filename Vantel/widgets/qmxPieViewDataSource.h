#pragma once
// qmxPieViewDataSource: what a pie chart asks its host for. The slice count and values
// must be given; a colour or info text the source leaves out (nothing) gets the chart's
// default colour, and the slice keeps its text.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/ui/Color.h"

class qmxPieView;

class qmxPieViewDataSource {
 public:
  virtual ~qmxPieViewDataSource() = default;

  virtual size_t numberOfSlicesInPieView(qmxPieView& pieView) = 0;
  virtual double qmxPieView_valueForSliceAtIndex(qmxPieView& pieView, size_t index) = 0;
  virtual std::optional<platform::Color> qmxPieView_colorForSliceAtIndex(qmxPieView& pieView, size_t index) {
    (void)pieView;
    (void)index;
    return std::nullopt;
  }
  // The info text of a slice.
  virtual std::optional<std::string> qmxPieChart(qmxPieView& pieView, size_t index) {
    (void)pieView;
    (void)index;
    return std::nullopt;
  }
};
