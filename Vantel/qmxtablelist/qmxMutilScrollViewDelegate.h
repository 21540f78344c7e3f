#pragma once
// qmxMutilScrollViewDelegate: the multi-page scroller tells its owner (not retained)
// which page has settled in view. Optional: the default does nothing.

#include <cstdint>

class qmxMutilScrollViewDelegate {
 public:
  virtual ~qmxMutilScrollViewDelegate() = default;

  virtual void qmxMutilPageViewDidAppear(int64_t nCurPage) { (void)nCurPage; }
};
