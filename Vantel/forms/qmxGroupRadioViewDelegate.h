#pragma once
// qmxGroupRadioViewDelegate: a radio group tells its owner (not retained) which choice
// changed and whether it is now checked. Optional: the default does nothing.

#include <cstdint>

class qmxGroupRadioView;

class qmxGroupRadioViewDelegate {
 public:
  virtual ~qmxGroupRadioViewDelegate() = default;

  virtual void qmxGroupRadioView_selectAtIndex_forState(qmxGroupRadioView& group, uint64_t index, bool checked) {
    (void)group;
    (void)index;
    (void)checked;
  }
};
