#pragma once
// qmxStatusBarDelegate: what the status-bar banner tells its delegate (not retained). The
// one operation is optional: the default does nothing.

#include <memory>

namespace platform {
class Object;
}

class qmxStatusBarDelegate {
 public:
  virtual ~qmxStatusBarDelegate() = default;

  // The banner's text was tapped. The banner's own text view calls it with no sender; the
  // banner calls its delegate with itself, whose qmxUserInfo holds the push payload.
  virtual void qmxStatusBarClicked(const std::shared_ptr<platform::Object>& sender) { (void)sender; }
};
