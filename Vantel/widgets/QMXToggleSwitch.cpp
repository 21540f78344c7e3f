/*
 * Sets the platform switch first, then reports its resulting state, holding the switch so the
 * delegate may drop it meanwhile.
 */
#include "Vantel/widgets/QMXToggleSwitch.h"

#include "Vantel/widgets/QMXToggleSwitchDelegate.h"

void QMXToggleSwitch::setOn(bool on, bool animated) {
  const std::shared_ptr<platform::View> keep = sharedView();
  Switch::setOn(on, animated);
  if (auto delegate = std::dynamic_pointer_cast<QMXToggleSwitchDelegate>(qmxDelegate()))
    delegate->qmxToggleSwitchChanged(*this, isOn());
}
