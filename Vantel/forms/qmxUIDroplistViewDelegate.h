#pragma once
// qmxUIDroplistViewDelegate: the callbacks of the drop-list control to its delegate (not
// retained), normally the form view, which relays them to the form container. Every
// operation is optional; the default body gives the result the drop list uses when its
// delegate lacks the operation, so a relay without a receiver answers the same. The
// first argument is always the drop list.

#include <cstdint>
#include <memory>

#include "Vantel/forms/qmxSysKeyboardDelegate.h"
#include "platform/core/Object.h"
#include "platform/ui/Geometry.h"

class qmxUIDroplistView;

class qmxUIDroplistViewDelegate : public qmxSysKeyboardDelegate {
 public:
  // Where the list opens: the given point unchanged by default.
  virtual platform::Point qmxDroplistView_point(qmxUIDroplistView& droplistView, platform::Point point) {
    (void)droplistView;
    return point;
  }
  // YES when the delegate placed the open list in a view of its own.
  virtual bool qmxDroplistView_showlistview(qmxUIDroplistView& droplistView,
                                            const std::shared_ptr<platform::Object>& listView) {
    (void)droplistView;
    (void)listView;
    return false;
  }
  virtual void qmxDroplistViewWithDataview(qmxUIDroplistView& droplistView) { (void)droplistView; }
  virtual void qmxDroplistViewBeginShowData(qmxUIDroplistView& droplistView) { (void)droplistView; }
  virtual void qmxDroplistViewGetData(qmxUIDroplistView& droplistView) { (void)droplistView; }
  // YES lets the row go.
  virtual bool qmxDroplistView_didDeleteIndex(qmxUIDroplistView& droplistView, int64_t row) {
    (void)droplistView;
    (void)row;
    return true;
  }
  virtual void qmxDroplistView_didSelectIndex(qmxUIDroplistView& droplistView, int64_t row) {
    (void)droplistView;
    (void)row;
  }
  virtual void qmxDroplistViewWithDataviewHide(qmxUIDroplistView& droplistView) { (void)droplistView; }
};
