#pragma once
// qmxUIBaseViewTextDelegate: what the text field and the text view report to their owner
// (not retained), on top of the platform's text-field and text-view delegates, which the
// same object becomes. Every operation is optional and does nothing by default; the first argument
// is the sending control, the second its current text (the height for a growing view).
// Several interfaces of the form engine share the first part of these names, so the
// later parts are joined with "_".

#include <string>

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/View.h"

class qmxUIBaseViewTextDelegate : public platform::TextFieldDelegate, public platform::TextViewDelegate {
 public:
  // A growing text view is about to change its height.
  virtual void qmxUIBaseView_willChangeHeight(platform::View& control, double height) {
    (void)control;
    (void)height;
  }
  // The user changed the text.
  virtual void qmxUIBaseView_textchange(platform::View& control, const std::string& text) {
    (void)control;
    (void)text;
  }
  // The text reached the control's maximum length.
  virtual void qmxUIBaseView_textmaxlen(platform::View& control, const std::string& text) {
    (void)control;
    (void)text;
  }
  // A text field gave up the focus.
  virtual void qmxUIBaseView_focuseChanged(platform::View& control, const std::string& text) {
    (void)control;
    (void)text;
  }
  // A text field took the focus.
  virtual void qmxUIBaseView_beginEditText(platform::View& control, const std::string& text) {
    (void)control;
    (void)text;
  }
};
