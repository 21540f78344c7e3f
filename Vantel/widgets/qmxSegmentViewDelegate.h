#pragma once
// qmxSegmentViewDelegate: what a segment view (or a header wrapping one) tells its owner
// (not retained). The operation is optional; the default does nothing.

#include <cstdint>

namespace platform {
class View;
}

class qmxSegmentViewDelegate {
 public:
  virtual ~qmxSegmentViewDelegate() = default;

  // The user tapped a segment (also the one already selected), after the selection was
  // made. `sender` is the segment view, or the section header that wraps it.
  virtual void qmxSegmentView_didSelectAtIndex(platform::View& sender, int64_t index) {
    (void)sender;
    (void)index;
  }
};
