#pragma once
// QMXToggleSwitchDelegate: what a toggle switch tells its owner (not retained). An owner
// that does not adopt it is told nothing.

class QMXToggleSwitch;

class QMXToggleSwitchDelegate {
 public:
  virtual ~QMXToggleSwitchDelegate() = default;

  // Every state the switch is given, by code or by touch, also the state it already had.
  virtual void qmxToggleSwitchChanged(QMXToggleSwitch& toggleSwitch, bool on) {
    (void)toggleSwitch;
    (void)on;
  }
};
