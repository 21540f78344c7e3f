#pragma once
// Responder: what can take the first-responder role and pass actions on. The chain runs
// from a view to its view controller (when it is that controller's view) or else its
// superview, from a controller to its view's superview, and from a window to the
// application. One responder of the process is first at a time (the one that takes the
// keyboard); it is held weakly, so a responder that goes away stops being first.
// Main thread only.

#include <memory>
#include <string_view>

#include "platform/core/Object.h"

namespace platform {

class Responder : public Object {
 public:
  QMX_OBJECT(Responder, Object)

  // The next link of the chain; nothing at its end.
  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Takes the role from the current first responder, which must give it up first. False
  // when this responder cannot take it, or the current one refuses to give it up.
  virtual bool becomeFirstResponder();
  // Gives the role up. A responder that does not hold it has nothing to give up: true.
  // False only when it holds the role and refuses.
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;

  // The first responder, or nothing.
  static std::shared_ptr<Responder> firstResponder();
  // Performs the method named `selector` (invocation by method name) with `sender` as its
  // argument: on `target` when given (when it has the method), else on the first link of
  // the chain from the first responder that has it. False when nobody had the method.
  static bool sendAction(std::string_view selector, Object* target, const std::shared_ptr<Object>& sender);

 protected:
  Responder() = default;
  // After the role was taken or given up.
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
};

}  // namespace platform
