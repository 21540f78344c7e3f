#pragma once
// Object: base of objects with identity that take part in invocation by method name.
// Each object has a 64-bit id (unique for the process, never reused) and a class-name
// chain, most derived first and ending in "Object", along which MethodRegistry looks for
// class methods (so a subclass inherits what is added to its base).
//
// A subclass names itself with QMX_OBJECT in its class body:
//   class qmxMoblieStockComm : public platform::Object {
//    public:
//     QMX_OBJECT(qmxMoblieStockComm, platform::Object)
//     ...
//   };

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static constexpr std::string_view staticClassName() { return "Object"; }
  // The most derived class name.
  virtual std::string_view className() const { return staticClassName(); }
  // Class names from the most derived up to "Object".
  std::vector<std::string_view> classChain() const;
  // Is this object of class `name` or a subclass of it?
  bool isKindOf(std::string_view name) const;

  // shared_from_this() as the subclass; empty when not held by a shared_ptr or not a T.
  template <class T>
  std::shared_ptr<T> sharedAs() {
    return std::dynamic_pointer_cast<T>(weak_from_this().lock());
  }

  uint64_t objectId() const { return objectId_; }
  // "%@" text of the object: "<ClassName: 0x...>" unless a subclass says otherwise.
  virtual std::string description() const;

 protected:
  // Appends this class's name, then its base's chain; written by QMX_OBJECT.
  virtual void appendClassChain(std::vector<std::string_view>& chain) const;

 private:
  const uint64_t objectId_;
};

}  // namespace platform

// Declares the class name of an Object subclass and links it to its base's chain.
#define QMX_OBJECT(Name, Base)                                                           \
  static constexpr std::string_view staticClassName() { return #Name; }                \
  std::string_view className() const override { return staticClassName(); }            \
                                                                                         \
 protected:                                                                              \
  void appendClassChain(std::vector<std::string_view>& chain) const override {          \
    chain.push_back(#Name);                                                              \
    Base::appendClassChain(chain);                                                       \
  }                                                                                      \
                                                                                         \
 public:
