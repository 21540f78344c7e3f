/*
 * Keeps one weak reference for the whole process and moves it between responders: the holder has
 * to resign before another can be stored. An action without a target starts at that holder and
 * climbs nextResponder until a link has the method.
 */
#include "platform/ui/Responder.h"

#include "platform/core/MethodRegistry.h"

namespace platform {

namespace {

// Main thread only, as all responders.
std::weak_ptr<Responder>& firstSlot() {
  static std::weak_ptr<Responder> first;
  return first;
}

}  // namespace

std::shared_ptr<Responder> Responder::firstResponder() { return firstSlot().lock(); }

bool Responder::isFirstResponder() const { return firstSlot().lock().get() == this; }

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto self = sharedAs<Responder>();
  if (!self) return false;  // only responders held by a shared_ptr can be found again
  // A refusal here leaves the slot unchanged. The local pointer keeps the old holder alive through
  // its own didResignFirstResponder.
  if (auto current = firstResponder(); current && !current->resignFirstResponder()) return false;
  firstSlot() = self;
  didBecomeFirstResponder();
  return true;
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  firstSlot().reset();
  didResignFirstResponder();
  return true;
}

bool Responder::sendAction(std::string_view selector, Object* target, const std::shared_ptr<Object>& sender) {
  // True means the method was found and performed; its own result is not passed back.
  if (selector.empty()) return false;
  if (target) {
    if (!responds(target, selector)) return false;
    perform(target, selector, objectArg(sender));
    return true;
  }
  for (std::shared_ptr<Responder> r = firstResponder(); r; r = r->nextResponder()) {
    if (!responds(r.get(), selector)) continue;
    perform(r.get(), selector, objectArg(sender));
    return true;
  }
  return false;
}

}  // namespace platform
