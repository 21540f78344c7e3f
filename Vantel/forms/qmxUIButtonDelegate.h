#pragma once
// qmxUIButtonDelegate: a push button tells its owner (not retained) that it was pressed,
// and asks before it acts whether the data it depends on passes the check. A relay passes
// on the first sender. Optional operations.

#include <optional>

#include "platform/ui/View.h"

class qmxUIButtonDelegate {
 public:
  virtual ~qmxUIButtonDelegate() = default;

  virtual void OnButtonClick(platform::View& sender) { (void)sender; }
  // YES lets the button act; nothing: the receiver does not answer this question.
  virtual std::optional<bool> OnCheckData(platform::View& sender) {
    (void)sender;
    return std::nullopt;
  }
};
