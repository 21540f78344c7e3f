#pragma once
// MethodRegistry: invocation by method name. Methods are keyed by the full selector text,
// colons included ("OnRequestHeader:" and "OnRequestHeader" are different methods).
// A host adds a method to a class (every instance has it, instances the libraries create
// too, and subclasses inherit it along the class-name chain) or to one object, which wins
// over the class. Lookup: the object's own methods, then its class chain from the most
// derived class up to "Object". Registration and lookup are thread-safe; a method runs on
// the caller's thread, without any registry lock held, so it may register or perform.
//
// Arguments and results are untyped object references, carried as std::any:
// - empty std::any: nil (a missing argument, or "nothing" as a result);
// - platform::Value: strings, numbers, small integers and booleans, dictionaries and arrays
//   handed over by value (a hook that gets "the token type number" gets a Value integer);
// - platform::Dictionary*: a dictionary the method may change in place (a request header
//   filler adds fields to the caller's request); valid during the call only;
// - std::shared_ptr<platform::Object>: an object (a view controller, the message box itself);
// - anything else an agreed caller and method share (an opaque login-info object).
// The helpers below read the usual forms.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace platform {

class MethodRegistry {
 public:
  // `self` is the receiver; unused arguments are empty.
  using Method = std::function<std::any(Object& self, const std::any& a1, const std::any& a2)>;

  static MethodRegistry& shared();

  MethodRegistry();
  ~MethodRegistry();
  MethodRegistry(const MethodRegistry&) = delete;
  MethodRegistry& operator=(const MethodRegistry&) = delete;

  // Adds (or replaces) `selector` on every object of class `className` and its subclasses.
  void addMethod(std::string_view className, std::string selector, Method method);
  // Adds (or replaces) `selector` on `object` alone; dropped when the object is destroyed.
  void addMethod(const Object& object, std::string selector, Method method);
  bool removeMethod(std::string_view className, std::string_view selector);
  bool removeMethod(const Object& object, std::string_view selector);
  // Drops every per-object method of the object with this id (the Object destructor calls it).
  void forgetObject(uint64_t objectId);

  // The method `receiver` has for `selector`, or an empty function.
  Method find(const Object& receiver, std::string_view selector) const;
  bool responds(const Object* receiver, std::string_view selector) const;
  // Runs the method and returns its result; nothing for a null receiver or a missing method.
  std::any perform(Object* receiver, std::string_view selector, const std::any& a1 = {},
                   const std::any& a2 = {}) const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Invocation through the shared registry.
bool responds(const Object* receiver, std::string_view selector);
inline bool responds(const std::shared_ptr<Object>& receiver, std::string_view selector) {
  return responds(receiver.get(), selector);
}
std::any perform(Object* receiver, std::string_view selector);
std::any perform(Object* receiver, std::string_view selector, const std::any& a1);
std::any perform(Object* receiver, std::string_view selector, const std::any& a1, const std::any& a2);
template <class T>
std::any perform(const std::shared_ptr<T>& receiver, std::string_view selector, const std::any& a1 = {},
                 const std::any& a2 = {}) {
  return perform(static_cast<Object*>(receiver.get()), selector, a1, a2);
}

// Argument and result helpers.
// The value carried: a Value as is; bool, integers, double, std::string and const char*
// converted; a Dictionary or Dictionary* copied; anything else (and nil) gives null.
Value anyValue(const std::any& a);
// The object carried as std::shared_ptr<Object>, or null.
std::shared_ptr<Object> anyObject(const std::any& a);
// The changeable dictionary carried as Dictionary*, or null.
Dictionary* anyDictionary(const std::any& a);
// An object as an argument (upcast so anyObject() finds it).
inline std::any objectArg(std::shared_ptr<Object> object) {
  return object ? std::any(std::move(object)) : std::any();
}

}  // namespace platform
