#pragma once
// qmxPageControlDelegate: what a page indicator tells its owner (not retained). Both
// operations are optional; the defaults do nothing.

#include <cstdint>

class qmxPageControl;

class qmxPageControlDelegate {
 public:
  virtual ~qmxPageControlDelegate() = default;

  // For owners that ask it themselves before moving the indicator; the indicator never
  // asks. YES by default.
  virtual bool qmxPageControl_shouldUpdateToPage(qmxPageControl& pageControl, int64_t page) {
    (void)pageControl;
    (void)page;
    return true;
  }
  // After every setPage, with the page set (also one outside the pattern).
  virtual void qmxPageControl_didUpdateTpPage(qmxPageControl& pageControl, int64_t page) {
    (void)pageControl;
    (void)page;
  }
};
