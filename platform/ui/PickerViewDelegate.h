#pragma once
// PickerViewDelegate: what a picker wheel asks and tells its delegate (not retained).
// Every operation has the platform's answer for a delegate without it as its default.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class PickerView;
class View;

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;

  // Nothing: the components share the width.
  virtual std::optional<double> pickerView_widthForComponent(PickerView& pickerView, int64_t component) {
    (void)pickerView;
    (void)component;
    return std::nullopt;
  }
  // Nothing: PickerView::kDefaultRowHeight.
  virtual std::optional<double> pickerView_rowHeightForComponent(PickerView& pickerView, int64_t component) {
    (void)pickerView;
    (void)component;
    return std::nullopt;
  }
  // The text of the row; nothing shows the row empty (a "?" on the platform; here blank).
  virtual std::optional<std::string> pickerView_titleForRow_forComponent(PickerView& pickerView, int64_t row,
                                                                          int64_t component) {
    (void)pickerView;
    (void)row;
    (void)component;
    return std::nullopt;
  }
  // A view to show for the row instead of a title; `reusingView` is the one the row had
  // before, if any. Nothing: the title.
  virtual std::shared_ptr<View> pickerView_viewForRow_forComponent_reusingView(PickerView& pickerView, int64_t row,
                                                                               int64_t component,
                                                                               std::shared_ptr<View> reusingView) {
    (void)pickerView;
    (void)row;
    (void)component;
    (void)reusingView;
    return nullptr;
  }
  // The user turned the component and it came to rest on the row.
  virtual void pickerView_didSelectRow_inComponent(PickerView& pickerView, int64_t row, int64_t component) {
    (void)pickerView;
    (void)row;
    (void)component;
  }
};

}  // namespace platform
