#pragma once
// qmxUIBaseViewDelegate: the value interface every form control implements, so forms
// read and write controls as text and find them by tag code. The value is the label's
// and the text inputs' text, a button's title, "1"/"0" for check boxes and switches,
// the drop list's text. The tag code names the control inside its form (the "tag" key
// of its property string); it is unrelated to the view tag.

#include <optional>
#include <string>

class qmxUIBaseViewDelegate {
 public:
  virtual ~qmxUIBaseViewDelegate() = default;

  virtual std::optional<std::string> getqmxUIBaseViewValue() const = 0;
  virtual void setqmxUIBaseViewValue(const std::optional<std::string>& value) = 0;
  virtual const std::optional<std::string>& qmxtagcode() const = 0;
  virtual void setQmxtagcode(std::optional<std::string> tagcode) = 0;
};
