#pragma once
// Invocation by method name: how the libraries call hooks of the host application (and
// Kestrum calls into the interface library) without linking against them. Every object
// has these three forms; the receiver carries on with nothing when it lacks the method.
//
// The name is the full method name, colons included: "OnToolbarMenuClick:" is the
// one-argument method, "OnToolbarMenuClick" a different, argument-less one. The method
// runs synchronously on the caller's thread; its result comes back unchanged. A missing
// receiver, an empty name or a method the receiver lacks gives an empty std::any,
// silently. Arguments and results follow platform::MethodRegistry (empty std::any is nil).

#include <any>
#include <memory>
#include <string_view>

#include "platform/core/MethodRegistry.h"
#include "platform/core/Object.h"

std::any qmxperformSelector(platform::Object* receiver, std::string_view name);
std::any qmxperformSelector(platform::Object* receiver, std::string_view name, const std::any& object);
std::any qmxperformSelector(platform::Object* receiver, std::string_view name, const std::any& object1,
                            const std::any& object2);

template <class T>
std::any qmxperformSelector(const std::shared_ptr<T>& receiver, std::string_view name) {
  return qmxperformSelector(static_cast<platform::Object*>(receiver.get()), name);
}
template <class T>
std::any qmxperformSelector(const std::shared_ptr<T>& receiver, std::string_view name, const std::any& object) {
  return qmxperformSelector(static_cast<platform::Object*>(receiver.get()), name, object);
}
template <class T>
std::any qmxperformSelector(const std::shared_ptr<T>& receiver, std::string_view name, const std::any& object1,
                            const std::any& object2) {
  return qmxperformSelector(static_cast<platform::Object*>(receiver.get()), name, object1, object2);
}
