#pragma once
// QMXUIMessageBoxDelegate: how a message box answers its delegate (not retained) with the
// index of the pressed button. The one operation is optional: the default does nothing.
// On tablets the box shows the platform's alert instead, whose delegate interface
// (platform::AlertViewDelegate) a delegate that must work there answers as well.

#include <cstdint>

class QMXUIMessageBox;

class QMXUIMessageBoxDelegate {
 public:
  virtual ~QMXUIMessageBoxDelegate() = default;

  // The box and the index of its pressed button (0 OK, 1 Cancel in a two-button box).
  // Named with its second part too: by its first part alone it would hide the class
  // QMXUIMessageBox inside every class that adopts the interface.
  virtual void QMXUIMessageBox_clickedButtonAtIndex(QMXUIMessageBox& messageBox, int64_t buttonIndex) {
    (void)messageBox;
    (void)buttonIndex;
  }
};
