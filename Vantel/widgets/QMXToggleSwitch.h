#pragma once
// QMXToggleSwitch: the platform's toggle switch that also tells an owner of every state it
// is given. Each state change (setOn from code, the end of a tap or a drag) reports to
// qmxDelegate when that adopts QMXToggleSwitchDelegate, after the knob was placed and, at
// the end of a touch, before the switch's ValueChanged (which comes only when the touch
// changed the state). The report comes also when the state stays the same; the state the
// switch is made with is never reported.
//
// Main thread only.

#include <memory>

#include "platform/ui/Switch.h"

class QMXToggleSwitch : public platform::Switch {
 public:
  QMX_VIEW(QMXToggleSwitch, platform::Switch)

  // Not retained; any object, told only when it adopts QMXToggleSwitchDelegate.
  std::shared_ptr<platform::Object> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<platform::Object> delegate) { qmxDelegate_ = std::move(delegate); }

  using platform::Switch::setOn;
  void setOn(bool on, bool animated) override;

 protected:
  QMXToggleSwitch() = default;

 private:
  std::weak_ptr<platform::Object> qmxDelegate_;
};
