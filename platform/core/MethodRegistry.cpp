#include "platform/core/MethodRegistry.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace platform {

namespace {
// Ordered maps with transparent comparison so string_view lookups need no allocation.
using SelectorMap = std::map<std::string, MethodRegistry::Method, std::less<>>;
}  // namespace

struct MethodRegistry::State {
  mutable std::shared_mutex mutex;
  std::map<std::string, SelectorMap, std::less<>> byClass;
  std::unordered_map<uint64_t, SelectorMap> byObject;
  // How many classes and objects have each selector: most lookups are of hooks nobody
  // added, and are answered here without walking the receiver's class chain.
  std::map<std::string, size_t, std::less<>> holders;
  // One bit per hash of the selectors in holders, read without the lock: a selector whose
  // bit is clear is held by nobody, and its lookup takes no lock at all.
  std::atomic<uint64_t> heldBits{0};

  static uint64_t bitOf(std::string_view selector) { return uint64_t{1} << (std::hash<std::string_view>{}(selector) & 63); }
  bool maybeHeld(std::string_view selector) const {
    return (heldBits.load(std::memory_order_acquire) & bitOf(selector)) != 0;
  }
  void held(const std::string& selector) {
    if (++holders[selector] == 1) heldBits.fetch_or(bitOf(selector), std::memory_order_release);
  }
  void released(std::string_view selector) {
    auto it = holders.find(selector);
    if (it == holders.end() || --it->second != 0) return;
    holders.erase(it);
    uint64_t bits = 0;
    for (const auto& entry : holders) bits |= bitOf(entry.first);
    heldBits.store(bits, std::memory_order_release);
  }
};

MethodRegistry& MethodRegistry::shared() {
  // Never destroyed: objects may be released during static destruction.
  static MethodRegistry* registry = new MethodRegistry;
  return *registry;
}

MethodRegistry::MethodRegistry() : s_(std::make_unique<State>()) {}
MethodRegistry::~MethodRegistry() = default;

void MethodRegistry::addMethod(std::string_view className, std::string selector, Method method) {
  if (!method) return;
  std::unique_lock lock(s_->mutex);
  auto it = s_->byClass.find(className);
  if (it == s_->byClass.end()) it = s_->byClass.emplace(std::string(className), SelectorMap{}).first;
  auto [entry, added] = it->second.try_emplace(std::move(selector));
  if (added) s_->held(entry->first);
  entry->second = std::move(method);
}

void MethodRegistry::addMethod(const Object& object, std::string selector, Method method) {
  if (!method) return;
  std::unique_lock lock(s_->mutex);
  auto [entry, added] = s_->byObject[object.objectId()].try_emplace(std::move(selector));
  if (added) s_->held(entry->first);
  entry->second = std::move(method);
}

bool MethodRegistry::removeMethod(std::string_view className, std::string_view selector) {
  std::unique_lock lock(s_->mutex);
  auto it = s_->byClass.find(className);
  if (it == s_->byClass.end()) return false;
  auto m = it->second.find(selector);
  if (m == it->second.end()) return false;
  s_->released(selector);
  it->second.erase(m);
  return true;
}

bool MethodRegistry::removeMethod(const Object& object, std::string_view selector) {
  std::unique_lock lock(s_->mutex);
  auto it = s_->byObject.find(object.objectId());
  if (it == s_->byObject.end()) return false;
  auto m = it->second.find(selector);
  if (m == it->second.end()) return false;
  s_->released(selector);
  it->second.erase(m);
  if (it->second.empty()) s_->byObject.erase(it);
  return true;
}

void MethodRegistry::forgetObject(uint64_t objectId) {
  {
    std::shared_lock lock(s_->mutex);
    if (s_->byObject.find(objectId) == s_->byObject.end()) return;
  }
  std::unique_lock lock(s_->mutex);
  auto it = s_->byObject.find(objectId);
  if (it == s_->byObject.end()) return;
  for (const auto& entry : it->second) s_->released(entry.first);
  s_->byObject.erase(it);
}

MethodRegistry::Method MethodRegistry::find(const Object& receiver, std::string_view selector) const {
  if (!s_->maybeHeld(selector)) return {};
  {
    std::shared_lock lock(s_->mutex);
    if (s_->holders.find(selector) == s_->holders.end()) return {};
  }
  std::vector<std::string_view> chain = receiver.classChain();
  std::shared_lock lock(s_->mutex);
  if (auto it = s_->byObject.find(receiver.objectId()); it != s_->byObject.end()) {
    if (auto m = it->second.find(selector); m != it->second.end()) return m->second;
  }
  for (std::string_view cls : chain) {
    auto it = s_->byClass.find(cls);
    if (it == s_->byClass.end()) continue;
    if (auto m = it->second.find(selector); m != it->second.end()) return m->second;
  }
  return {};
}

bool MethodRegistry::responds(const Object* receiver, std::string_view selector) const {
  return receiver && static_cast<bool>(find(*receiver, selector));
}

std::any MethodRegistry::perform(Object* receiver, std::string_view selector, const std::any& a1,
                                 const std::any& a2) const {
  if (!receiver) return {};
  // Copied out so the method runs without the lock and may itself register or perform.
  Method method = find(*receiver, selector);
  if (!method) return {};
  return method(*receiver, a1, a2);
}

bool responds(const Object* receiver, std::string_view selector) {
  return MethodRegistry::shared().responds(receiver, selector);
}

std::any perform(Object* receiver, std::string_view selector) {
  return MethodRegistry::shared().perform(receiver, selector);
}

std::any perform(Object* receiver, std::string_view selector, const std::any& a1) {
  return MethodRegistry::shared().perform(receiver, selector, a1);
}

std::any perform(Object* receiver, std::string_view selector, const std::any& a1, const std::any& a2) {
  return MethodRegistry::shared().perform(receiver, selector, a1, a2);
}

Value anyValue(const std::any& a) {
  if (!a.has_value()) return {};
  if (auto v = std::any_cast<Value>(&a)) return *v;
  if (auto v = std::any_cast<bool>(&a)) return Value(*v);
  if (auto v = std::any_cast<int>(&a)) return Value(*v);
  if (auto v = std::any_cast<unsigned>(&a)) return Value(*v);
  if (auto v = std::any_cast<long>(&a)) return Value(*v);
  if (auto v = std::any_cast<long long>(&a)) return Value(*v);
  if (auto v = std::any_cast<unsigned long>(&a)) return Value(*v);
  if (auto v = std::any_cast<unsigned long long>(&a)) return Value(*v);
  if (auto v = std::any_cast<double>(&a)) return Value(*v);
  if (auto v = std::any_cast<float>(&a)) return Value(double{*v});
  if (auto v = std::any_cast<std::string>(&a)) return Value(*v);
  if (auto v = std::any_cast<const char*>(&a)) return *v ? Value(*v) : Value();
  if (auto v = std::any_cast<Dictionary>(&a)) return Value(*v);
  if (auto v = std::any_cast<Dictionary*>(&a)) return *v ? Value(**v) : Value();
  if (auto v = std::any_cast<Array>(&a)) return Value(*v);
  return {};
}

std::shared_ptr<Object> anyObject(const std::any& a) {
  if (auto v = std::any_cast<std::shared_ptr<Object>>(&a)) return *v;
  return nullptr;
}

Dictionary* anyDictionary(const std::any& a) {
  if (auto v = std::any_cast<Dictionary*>(&a)) return *v;
  return nullptr;
}

}  // namespace platform
