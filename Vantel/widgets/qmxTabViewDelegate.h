#pragma once
// qmxTabViewDelegate: what a closable tab view tells its owner (not retained). Both are
// optional; the defaults do nothing.

#include <memory>

#include "platform/ui/View.h"

class qmxTabView;

class qmxTabViewDelegate {
 public:
  virtual ~qmxTabViewDelegate() = default;

  // Another tab became active (or the active one was tapped again); `item` is nil: the
  // delegate asks GetActiveTabView.
  virtual void qmxTabView_didSwitchItem(qmxTabView& tabView, const std::shared_ptr<platform::View>& item) {
    (void)tabView;
    (void)item;
  }
  // A tab is about to close; `item` is its hosted view, still hosted during the call.
  virtual void qmxTabView_didCloseItem(qmxTabView& tabView, const std::shared_ptr<platform::View>& item) {
    (void)tabView;
    (void)item;
  }
};
