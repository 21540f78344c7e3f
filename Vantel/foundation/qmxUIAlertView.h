#pragma once
// qmxUIAlertView: the platform alert with a type; an alert of type 0 gets a small close
// button (tag kCloseButtonTag) in its top right corner, placed again at every frame change,
// which dismisses the alert as if its button 0 had been pressed. Offered to the host;
// nothing in the libraries makes one.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/AlertView.h"

class qmxUIAlertView : public platform::AlertView {
 public:
  QMX_VIEW(qmxUIAlertView, platform::AlertView)

  static constexpr int64_t kCloseButtonTag = 8738;

  // The left title is the cancel button, the right title the only other one.
  static std::shared_ptr<qmxUIAlertView> initWithTitle(std::string title, std::string message,
                                                       std::weak_ptr<platform::AlertViewDelegate> delegate,
                                                       std::string leftTitle, std::string rightTitle, int32_t type);

  int32_t type() const { return _nType; }

  void setFrame(const platform::Rect& frame) override;
  // A sender with the close button's tag dismisses the alert with button 0.
  void OnBtn(const std::shared_ptr<platform::Object>& sender);

 protected:
  // The type is known before the first frame is set.
  explicit qmxUIAlertView(int32_t type = 0) : _nType(type) {}

 private:
  int32_t _nType = 0;
};
