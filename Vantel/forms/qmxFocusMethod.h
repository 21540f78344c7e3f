#pragma once
// A text control's focus handler, registered under its method name so the responder
// chain reaches it by name, as the platform sends it; a host may give another responder
// the same method.

#include <any>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/MethodRegistry.h"

template <class Control>
bool qmxAddFocusMethod(std::string_view selector,
                       void (Control::*handler)(const std::shared_ptr<platform::Object>&)) {
  platform::MethodRegistry::shared().addMethod(
      Control::staticClassName(), std::string(selector),
      [handler](platform::Object& self, const std::any& sender, const std::any&) {
        if (auto* control = dynamic_cast<Control*>(&self)) (control->*handler)(platform::anyObject(sender));
        return std::any();
      });
  return true;
}
