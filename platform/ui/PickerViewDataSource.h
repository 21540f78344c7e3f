#pragma once
// PickerViewDataSource: where a picker wheel gets its components and rows (not retained).

#include <cstdint>

namespace platform {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;

  virtual int64_t numberOfComponentsInPickerView(PickerView& pickerView) = 0;
  virtual int64_t pickerView_numberOfRowsInComponent(PickerView& pickerView, int64_t component) = 0;
};

}  // namespace platform
