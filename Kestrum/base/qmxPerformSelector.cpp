/*
 * Guards the calls by method name: a null receiver or empty name returns an empty result, and
 * other calls go on to platform::perform.
 */
#include "Kestrum/base/qmxPerformSelector.h"

// An empty name resolves to no method, so it never reaches the registry.

std::any qmxperformSelector(platform::Object* receiver, std::string_view name) {
  if (!receiver || name.empty()) return {};
  return platform::perform(receiver, name);
}

std::any qmxperformSelector(platform::Object* receiver, std::string_view name, const std::any& object) {
  // Only the receiver and name are checked; an empty object is still passed on as an argument.
  if (!receiver || name.empty()) return {};
  return platform::perform(receiver, name, object);
}

std::any qmxperformSelector(platform::Object* receiver, std::string_view name, const std::any& object1,
                            const std::any& object2) {
  if (!receiver || name.empty()) return {};
  return platform::perform(receiver, name, object1, object2);
}
